#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace platform {

/// An exact decimal number as Oracle's NUMBER holds one: a coefficient of up to 38 decimal
/// digits times a power of ten (10^-400 to 10^400), or one of the values that are no number
/// which PostgreSQL and IEEE doubles can hold: NaN, +infinity and -infinity.
///
/// Arithmetic is exact or fails: a result that needs more than 38 significant digits or leaves
/// the exponent range throws DbError "ORA-01426: numeric overflow"; nothing wraps, nothing is
/// rounded behind the caller's back. The values that are no number follow IEEE: NaN poisons
/// every sum, an infinity absorbs finite numbers, +infinity plus -infinity is NaN.
///
/// Small enough (24 bytes, 8-aligned) for a QVariant to hold without an allocation.
class Decimal {
public:
    enum class Kind : quint8 { Finite, NaN, PositiveInfinity, NegativeInfinity };
    static constexpr int kMaxDigits = 38;
    static constexpr int kMaxExponent = 400;

    /// Zero.
    Decimal() = default;
    static Decimal fromInt64(qint64 value);
    /// A double as exactly the number its shortest round-trip text names ("0.1", not the
    /// binary 0.1000000000000000055...): the digits the double holds, none invented. NaN and
    /// the infinities keep their kind.
    static Decimal fromDouble(double value);
    /// Reads "[+-]digits[.digits][e[+-]digits]" (digits on either side of the point may be
    /// left out, not both), surrounding blanks allowed, and "NaN", "Infinity", "inf" with an
    /// optional sign in any case. std::nullopt when the text is no number; throws DbError
    /// "ORA-01426" when it is one with more significant digits than kMaxDigits or an exponent
    /// out of range.
    static std::optional<Decimal> fromText(QStringView text);
    static std::optional<Decimal> fromLatin1(const char* text, qsizetype length);
    static Decimal nan();
    static Decimal infinity(bool negative);

    Kind kind() const { return m_kind; }
    bool isFinite() const { return m_kind == Kind::Finite; }
    bool isNaN() const { return m_kind == Kind::NaN; }
    bool isInfinite() const {
        return m_kind == Kind::PositiveInfinity || m_kind == Kind::NegativeInfinity;
    }
    /// Below zero (-infinity included; NaN and zero are not).
    bool isNegative() const;
    /// Zero, whatever its exponent (finite only).
    bool isZero() const { return m_kind == Kind::Finite && m_lo == 0 && m_hi == 0; }

    /// Throws DbError "ORA-01426" when the exact sum needs more than kMaxDigits digits.
    Decimal operator+(const Decimal& other) const;
    Decimal& operator+=(const Decimal& other) { return *this = *this + other; }
    Decimal operator-() const;

    /// Rounded half away from zero to `decimals` digits after the point (decimals >= 0);
    /// a value with no more digits than that, or no number, is returned as it is.
    Decimal rounded(int decimals) const;

    /// Same number (12.50 equals 12.5); NaN equals NaN here, so that a column of NaNs groups
    /// as one value. Ordering: -infinity < finite numbers < +infinity < NaN.
    int compare(const Decimal& other) const;
    bool operator==(const Decimal& other) const { return compare(other) == 0; }
    bool operator!=(const Decimal& other) const { return compare(other) != 0; }
    bool operator<(const Decimal& other) const { return compare(other) < 0; }

    /// The digits of |coefficient| without leading zeros ("0" for zero), and the power of
    /// ten they are multiplied by: the value is +-digits * 10^exponent (finite only).
    QByteArray coefficientDigits() const;
    /// The same digits written to `out`, which has room for kMaxDigits of them; returns how
    /// many (for texts built without an allocation per number).
    int coefficientDigits(char* out) const;
    int exponent() const { return m_exponent; }

    /// Plain text with '.' as the decimal point and no exponent, trailing zeros after the
    /// point dropped ("-1234.5", "0.001", "120"); "NaN", "Infinity", "-Infinity".
    QString toString() const;
    /// The nearest double (correctly rounded from the exact text).
    double toDouble() const;

private:
    Decimal(__int128 coefficient, int exponent);
    __int128 coefficient() const;

    // The coefficient as two halves: a QVariant stores 8-aligned values of up to 24 bytes
    // inline, and __int128 is 16-aligned.
    quint64 m_lo = 0;
    qint64 m_hi = 0;
    qint32 m_exponent = 0;
    Kind m_kind = Kind::Finite;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::Decimal)
