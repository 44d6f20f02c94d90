/*
 * Turns numbers into decimal digits and lays those digits out as text. fromInteger(), fromDouble()
 * and parse() each collect a digit string and the power of ten of its first digit, then pass both
 * through fromParts(), which gives equal values equal parts. cellText() and appendDoubleCellText()
 * share the layout in appendCellText(), while plainText() keeps to fixed notation. The conversions
 * use std::to_chars and std::from_chars, which ignore the locale.
 */
#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace platform {

namespace {

// A text's exponent beyond this is no number a spreadsheet or a database holds; refusing it
// keeps the arithmetic on the exponent far from overflow.
constexpr int kMaxExponent = 100000;

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

NumberText NumberText::fromParts(bool negative, QByteArray digits, int exponent) {
    qsizetype lead = 0;
    while (lead < digits.size() && digits.at(lead) == '0')
        ++lead;
    digits.remove(0, lead);
    // Each leading zero dropped moves the first digit one place down: "007" with exponent 2
    // becomes "7" with exponent 0. Trailing zeros go without touching the exponent, as it belongs
    // to the first digit.
    exponent -= int(lead);
    while (!digits.isEmpty() && digits.back() == '0')
        digits.chop(1);
    NumberText n;
    if (digits.isEmpty())
        return n; // zero, whatever its sign
    n.m_negative = negative;
    n.m_digits = digits;
    n.m_exponent = exponent;
    return n;
}

NumberText NumberText::fromInteger(qint64 value) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    const bool negative = value < 0;
    // The digits are cut from the text instead of negating the value, because the smallest qint64
    // has no positive counterpart. For -1250 this gives "1250" with exponent 3, which fromParts()
    // trims to "125".
    QByteArray digits(buf + (negative ? 1 : 0), r.ptr - buf - (negative ? 1 : 0));
    const int exponent = int(digits.size()) - 1;
    return fromParts(negative, digits, exponent);
}

std::optional<NumberText> NumberText::fromDouble(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    // The shortest text that reads back as this very double: "d.ddde±x".
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const char* p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    QByteArray digits;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.')
            digits.append(*p);
    int exponent = 0;
    // std::from_chars reads a minus but refuses a plus, so the plus is stepped over: "e+20" is
    // read from "20", "e-07" from "-07".
    if (p < r.ptr)
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), r.ptr, exponent);
    return fromParts(negative, digits, exponent);
}

std::optional<NumberText> NumberText::parse(QStringView text) {
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = t.size();
    bool negative = false;
    if (i < n && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    QByteArray digits;
    int integerDigits = 0;
    for (; i < n && isDigit(t[i]); ++i, ++integerDigits)
        digits.append(char(t[i].unicode()));
    if (i < n && t[i] == QLatin1Char('.')) {
        for (++i; i < n && isDigit(t[i]); ++i)
            digits.append(char(t[i].unicode()));
    }
    if (digits.isEmpty())
        return std::nullopt;
    long long power = 0;
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        ++i;
        bool minus = false;
        if (i < n && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
            minus = t[i++] == QLatin1Char('-');
        const qsizetype start = i;
        // The limit is tested after every digit, so a long exponent is refused before power can
        // overflow.
        for (; i < n && isDigit(t[i]); ++i)
            if ((power = power * 10 + (t[i].unicode() - '0')) > kMaxExponent)
                return std::nullopt;
        if (i == start)
            return std::nullopt;
        if (minus)
            power = -power;
    }
    // Anything left over refuses the whole text, so "1,5" and "12abc" give no number instead of 1
    // and 12.
    if (i != n || digits.size() > kMaxExponent)
        return std::nullopt;
    // "12.50e3" has digits "1250", two of them before the point, and power 3: the exponent is 3 +
    // 2 - 1 = 4, for 1.25E+04. With ".5" no digit precedes the point, which gives -1.
    return fromParts(negative, digits, int(power) + integerDigits - 1);
}

bool NumberText::isNotANumber(QStringView text) {
    QStringView t = text.trimmed();
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')))
        t = t.mid(1);
    return t.compare(QLatin1String("nan"), Qt::CaseInsensitive) == 0 ||
           t.compare(QLatin1String("inf"), Qt::CaseInsensitive) == 0 ||
           t.compare(QLatin1String("infinity"), Qt::CaseInsensitive) == 0;
}

QByteArray NumberText::cellText() const {
    QByteArray out;
    appendCellText(out, m_negative, m_digits, m_exponent);
    return out;
}

void NumberText::appendCellText(QByteArray& out, bool negative, QByteArrayView digits,
                                int exponent) {
    if (digits.isEmpty() || (digits.size() == 1 && digits[0] == '0')) {
        out.append('0');
        return;
    }
    if (negative)
        out.append('-');
    const int x = exponent;
    const int count = int(digits.size());
    // These are the limits of "%.16G". Digits "125" give "1.25E+20" for exponent 20, "1.25E-05"
    // for -5, "0.00125" for -3, "12500" for 4 and "12.5" for 1.
    if (x < -4 || x >= 16) {
        out.append(digits[0]);
        if (count > 1) {
            out.append('.');
            out.append(digits.data() + 1, count - 1);
        }
        out.append(x < 0 ? "E-" : "E+");
        const int a = std::abs(x);
        // C writes at least two exponent digits, so 5 becomes "05".
        if (a < 10)
            out.append('0');
        char buf[12];
        const auto r = std::to_chars(buf, buf + sizeof buf, a);
        out.append(buf, r.ptr - buf);
    } else if (x < 0) {
        out.append("0.");
        for (int i = 0; i < -x - 1; ++i)
            out.append('0');
        out.append(digits.data(), count);
    } else if (count <= x + 1) {
        out.append(digits.data(), count);
        for (int i = 0; i < x + 1 - count; ++i)
            out.append('0');
    } else {
        out.append(digits.data(), x + 1);
        out.append('.');
        out.append(digits.data() + x + 1, count - x - 1);
    }
}

// Does the work of fromDouble() in stack buffers, sparing the allocations for each cell. The
// shortest form of a double has at most 17 digits, so 24 places are enough. The value must be
// finite: the letters of "inf" or "nan" would be taken as digits.
void NumberText::appendDoubleCellText(QByteArray& out, double value) {
    // The shortest text that reads back as this very double: "d.ddde±x".
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const char* p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[24];
    int count = 0;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.')
            digits[count++] = *p;
    int exponent = 0;
    if (p < r.ptr)
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), r.ptr, exponent);
    while (count > 1 && digits[count - 1] == '0')
        --count;
    appendCellText(out, negative && !(count == 1 && digits[0] == '0'),
                   QByteArrayView(digits, count), exponent);
}

QString NumberText::plainText(QChar decimalSeparator) const {
    QString out;
    if (m_negative)
        out.append(QLatin1Char('-'));
    const int x = m_exponent;
    const int count = int(m_digits.size());
    const QString digits = QString::fromLatin1(m_digits);
    if (x < 0) {
        out.append(QLatin1Char('0'));
        out.append(decimalSeparator);
        // Exponent -3 means two zeros after the separator: "7" becomes "0.007".
        out.append(QString(-x - 1, QLatin1Char('0')));
        out.append(digits);
    } else if (count <= x + 1) {
        out.append(digits);
        // Fills up to the units place, however large the exponent: 1E+20 becomes a 1 and twenty
        // zeros. Zero also passes here, as "0" with nothing to add.
        out.append(QString(x + 1 - count, QLatin1Char('0')));
    } else {
        out.append(digits.left(x + 1));
        out.append(decimalSeparator);
        out.append(digits.mid(x + 1));
    }
    return out;
}

} // namespace platform
