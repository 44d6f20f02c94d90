#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

namespace platform {

/// A number exactly as a decimal: a sign, its significant digits (no leading or trailing
/// zeros; "0" alone for zero) and the power of ten of the first digit. 12.50 is "125" with
/// exponent 1; 0.007 is "7" with exponent -3.
///
/// Built from what a database hands over: a whole number, a double (its shortest text that reads
/// back as the same double, which is the decimal it was stored from whenever that had at most 15
/// significant digits), or a decimal's text (PostgreSQL's numeric, with every digit it holds).
class NumberText {
public:
    static NumberText fromInteger(qint64 value);
    /// Empty for NaN and infinity.
    static std::optional<NumberText> fromDouble(double value);
    /// "[+-]digits[.digits][(e|E)[+-]digits]", surrounding blanks allowed; empty for anything
    /// else (no separators, no "NaN": see isNotANumber()).
    static std::optional<NumberText> parse(QStringView text);
    /// PostgreSQL's texts for a numeric or float that is not a number: NaN, Infinity, -Infinity
    /// (any case, with "inf" and "+" forms as C reads them).
    static bool isNotANumber(QStringView text);

    int significantDigits() const { return int(m_digits.size()); }
    bool negative() const { return m_negative; }
    const QByteArray& digits() const { return m_digits; }
    int exponent() const { return m_exponent; }

    /// The text a number cell holds in the file, laid out as C's "%G" lays out a double (fixed
    /// from 1E-05 up to 16 integer digits, else "1.5E+20"), so that a value the spreadsheet
    /// library would print exactly gets the same bytes.
    QByteArray cellText() const;
    /// The same layout appended to `out`, from parts that need no NumberText: `digits` without
    /// leading or trailing zeros (empty or "0" for zero).
    static void appendCellText(QByteArray& out, bool negative, QByteArrayView digits, int exponent);
    /// A finite double's cell text appended to `out` without building a NumberText.
    static void appendDoubleCellText(QByteArray& out, double value);
    /// Fixed notation, every digit, with `decimalSeparator`: for a text cell.
    QString plainText(QChar decimalSeparator) const;

private:
    static NumberText fromParts(bool negative, QByteArray digits, int exponent);

    bool m_negative = false;
    QByteArray m_digits = "0";
    int m_exponent = 0;
};

} // namespace platform
