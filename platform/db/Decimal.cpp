/*
 * Does exact decimal arithmetic on a signed 128-bit coefficient times a power of ten, with NaN and
 * the two infinities as separate kinds. Text is parsed into sign, magnitude and exponent, the
 * exponent is fitted into range, and the parts are packed into a value; doubles take the same path
 * through their shortest text form. Addition, rounding and comparison split values into sign and
 * unsigned magnitude, and the first two pack the result again with its coefficient below 10^38. A
 * finite result that does not fit throws DbError instead of silently losing digits.
 */
#include "Decimal.h"

#include "DbError.h"

#include <QVarLengthArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace platform {

namespace {

using Int128 = __int128;
using UInt128 = unsigned __int128;

/// 10^n for n in 0..38, computed by the compiler: nothing of this file runs at load.
struct PowersOfTen {
    UInt128 p[Decimal::kMaxDigits + 1];
};
constexpr PowersOfTen makePowersOfTen() {
    PowersOfTen t{};
    t.p[0] = 1;
    for (int i = 1; i <= Decimal::kMaxDigits; ++i)
        t.p[i] = t.p[i - 1] * 10;
    return t;
}
constexpr PowersOfTen kPowersOfTen = makePowersOfTen();

// Does not check n, which must lie in 0..38; callers test a computed shift before they pass it.
constexpr UInt128 powerOfTen(int n) {
    return kPowersOfTen.p[n];
}

// 10^38 is below 2^127, so such a coefficient fits the signed type with either sign, and twice the
// limit still fits the unsigned one.
constexpr UInt128 kLimit = powerOfTen(Decimal::kMaxDigits); // coefficients stay below this

[[noreturn]] void overflow() {
    throw DbError(QStringLiteral("ORA-01426: numeric overflow"));
}

// Negates in unsigned arithmetic, which wraps by definition; negating the lowest signed value
// directly would overflow.
UInt128 magnitude(Int128 c) {
    return c < 0 ? UInt128(0) - UInt128(c) : UInt128(c);
}

/// Decimal digits of `v`, most significant first, into the end of `buf`; returns the start.
char* digitsOf(UInt128 v, char* end) {
    char* p = end;
    // Most values fit 64 bits, where division is one instruction.
    while (v > std::numeric_limits<quint64>::max()) {
        *--p = char('0' + int(v % 10));
        v /= 10;
    }
    quint64 small = quint64(v);
    // Runs at least once, so zero yields "0". No terminator is written; the length is the distance
    // from the returned start to the end.
    do {
        *--p = char('0' + int(small % 10));
        small /= 10;
    } while (small != 0);
    return p;
}

int digitCount(UInt128 v) {
    int n = 1;
    // Stops at 38 so that the table is not read past its end. Zero counts as one digit, and 100
    // passes 10 and 100 but not 1000, giving 3.
    while (n < Decimal::kMaxDigits && v >= powerOfTen(n))
        ++n;
    return n;
}

// Characters beyond ASCII become '\0', which matches no digit, letter or point the parser looks
// for. Widening first also sends negative char values there.
template <typename Char> char lower(Char c) {
    const auto u = char16_t(c);
    return u < 128 ? char(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u) : '\0';
}

template <typename Char> bool isBlank(Char c) {
    const auto u = char16_t(c);
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f' || u == '\v';
}

/// A number as read from text, before it is checked against the ranges.
struct Parsed {
    Decimal::Kind kind = Decimal::Kind::Finite;
    bool negative = false;
    UInt128 coefficient = 0;
    int exponent = 0; ///< of the coefficient's last digit
};

// Returns nullopt for text that is not a number, but throws for a number with more significant
// digits than the coefficient holds.
template <typename Char> std::optional<Parsed> parse(const Char* p, qsizetype n) {
    qsizetype i = 0;
    while (i < n && isBlank(p[i]))
        ++i;
    while (n > i && isBlank(p[n - 1]))
        --n;
    Parsed out;
    if (i < n && (p[i] == Char('+') || p[i] == Char('-'))) {
        out.negative = p[i] == Char('-');
        ++i;
    }
    const qsizetype wordLength = n - i;
    auto wordIs = [&](const char* word) {
        qsizetype k = 0;
        for (; word[k]; ++k)
            if (k >= wordLength || lower(p[i + k]) != word[k])
                return false;
        // The whole rest of the text must match, so "nano" is not taken for "nan".
        return k == wordLength;
    };
    if (wordIs("nan")) {
        out.kind = Decimal::Kind::NaN;
        return out;
    }
    if (wordIs("inf") || wordIs("infinity")) {
        out.kind = out.negative ? Decimal::Kind::NegativeInfinity : Decimal::Kind::PositiveInfinity;
        return out;
    }
    int significant = 0;
    bool anyDigit = false;
    bool afterPoint = false;
    for (; i < n; ++i) {
        const char c = lower(p[i]);
        if (c == '.') {
            if (afterPoint)
                return std::nullopt;
            afterPoint = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        anyDigit = true;
        const int digit = c - '0';
        // Leading zeros use up none of the 38 digits, but after the point they still move the
        // exponent: "0.05" becomes coefficient 5 with exponent -2.
        if (significant == 0 && digit == 0) {
            if (afterPoint)
                --out.exponent;
        } else if (significant < Decimal::kMaxDigits) {
            out.coefficient = out.coefficient * 10 + UInt128(digit);
            ++significant;
            if (afterPoint)
                --out.exponent;
        } else if (digit != 0) {
            // From the 39th significant digit on only zeros are accepted: one before the point
            // raises the exponent, one after it is dropped.
            overflow(); // a digit that cannot be dropped without changing the value
        } else if (!afterPoint) {
            ++out.exponent;
        }
    }
    // Rejects empty text, a lone sign and a lone point, while "1." and ".5" pass.
    if (!anyDigit)
        return std::nullopt;
    if (i < n) {
        if (lower(p[i]) != 'e' || ++i >= n)
            return std::nullopt;
        bool negativeExponent = false;
        if (p[i] == Char('+') || p[i] == Char('-')) {
            negativeExponent = p[i] == Char('-');
            if (++i >= n)
                return std::nullopt;
        }
        int written = 0;
        for (; i < n; ++i) {
            const char c = lower(p[i]);
            if (c < '0' || c > '9')
                return std::nullopt;
            if (written < 1000000) // beyond every range already; the digits still count
                written = written * 10 + (c - '0');
        }
        // Added to the shift already gathered from the digits: "1.25e3" has -2 from the point and
        // ends with coefficient 125 and exponent 1.
        out.exponent += negativeExponent ? -written : written;
    }
    return out;
}

} // namespace

// The high half carries the sign, which is why other methods test m_hi < 0 instead of rebuilding
// the coefficient.
Decimal::Decimal(__int128 coefficient, int exponent)
    : m_lo(quint64(coefficient)), m_hi(qint64(coefficient >> 64)), m_exponent(exponent) {}

__int128 Decimal::coefficient() const {
    // Joins the halves as unsigned values, so that no negative number is shifted and the low half
    // is not sign-extended.
    return Int128((UInt128(quint64(m_hi)) << 64) | UInt128(m_lo));
}

namespace {

/// Brings an exponent into range by moving trailing zeros of the coefficient (or adding
/// some); throws when the value has no exact form inside it.
void fitExponent(UInt128& magnitude, int& exponent) {
    // Zero is settled first, so it takes exponent 0 however large the written one was: "0e9999999"
    // is a plain 0 and does not throw.
    if (magnitude == 0) {
        exponent = 0;
        return;
    }
    while (exponent < -Decimal::kMaxExponent && magnitude % 10 == 0) {
        magnitude /= 10;
        ++exponent;
    }
    // Multiplies only while the product stays below 10^38: coefficient 5 with an exponent 2 above
    // the maximum becomes 500 at the maximum.
    while (exponent > Decimal::kMaxExponent && magnitude < kLimit / 10) {
        magnitude *= 10;
        --exponent;
    }
    if (exponent < -Decimal::kMaxExponent || exponent > Decimal::kMaxExponent)
        overflow();
}

} // namespace

std::optional<Decimal> Decimal::fromText(QStringView text) {
    // A number's characters are all ASCII: anything else is no number, and the rest reads as
    // the Latin-1 text it is.
    QVarLengthArray<char, 64> latin1(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c > 0x7F)
            return std::nullopt;
        latin1[i] = char(c);
    }
    return fromLatin1(latin1.constData(), latin1.size());
}

// An empty result means the text is no number; a number outside the supported digits or exponents
// throws DbError instead.
std::optional<Decimal> Decimal::fromLatin1(const char* text, qsizetype length) {
    const std::optional<Parsed> p = parse(text, length);
    if (!p)
        return std::nullopt;
    if (p->kind == Kind::NaN)
        return nan();
    if (p->kind != Kind::Finite)
        return infinity(p->kind == Kind::NegativeInfinity);
    UInt128 magnitude = p->coefficient;
    int exponent = p->exponent;
    fitExponent(magnitude, exponent);
    return Decimal(p->negative ? -Int128(magnitude) : Int128(magnitude), exponent);
}

Decimal Decimal::fromInt64(qint64 value) {
    return Decimal(Int128(value), 0);
}

Decimal Decimal::fromDouble(double value) {
    if (std::isnan(value))
        return nan();
    if (std::isinf(value))
        return infinity(value < 0);
    char buf[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // so 0.1 becomes exactly 1e-1 and not its long binary expansion. That text has the form
    // parse() accepts, so the optional is dereferenced directly.
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value);
    return *fromLatin1(buf, r.ptr - buf);
}

Decimal Decimal::nan() {
    Decimal d;
    d.m_kind = Kind::NaN;
    return d;
}

Decimal Decimal::infinity(bool negative) {
    Decimal d;
    d.m_kind = negative ? Kind::NegativeInfinity : Kind::PositiveInfinity;
    return d;
}

bool Decimal::isNegative() const {
    return m_kind == Kind::NegativeInfinity || (m_kind == Kind::Finite && m_hi < 0);
}

Decimal Decimal::operator+(const Decimal& other) const {
    if (!isFinite() || !other.isFinite()) {
        if (isNaN() || other.isNaN())
            return nan();
        // Infinities of opposite sign add up to NaN; otherwise an infinity absorbs the other
        // operand.
        if (isInfinite() && other.isInfinite())
            return m_kind == other.m_kind ? *this : nan();
        return isInfinite() ? *this : other;
    }
    // A zero leaves before alignment: 0 plus a number with exponent -39 would otherwise need a
    // shift of 39 and throw.
    if (other.isZero())
        return *this;
    if (isZero())
        return other;
    const Int128 ca = coefficient();
    const Int128 cb = other.coefficient();
    // a: the addend with the larger exponent, brought down to b's.
    const bool thisFirst = m_exponent >= other.m_exponent;
    bool negA = (thisFirst ? ca : cb) < 0;
    bool negB = (thisFirst ? cb : ca) < 0;
    UInt128 a = magnitude(thisFirst ? ca : cb);
    UInt128 b = magnitude(thisFirst ? cb : ca);
    int ea = thisFirst ? m_exponent : other.m_exponent;
    int eb = thisFirst ? other.m_exponent : m_exponent;
    // Trailing zeros of b are given up first, to keep the shift of a small: for 1e2 + 500e-1, b
    // becomes 5e1, a becomes 10e1, and the sum is 15e1.
    while (ea > eb && b % 10 == 0) {
        b /= 10;
        ++eb;
    }
    const int shift = ea - eb;
    // The shift is tested first because powerOfTen() stops at 38. The second test ensures that the
    // scaled a stays below 10^38.
    if (shift > kMaxDigits || a >= kLimit / powerOfTen(shift))
        overflow();
    a *= powerOfTen(shift);
    UInt128 sum = 0;
    bool negative = false;
    if (negA == negB) {
        sum = a + b; // both below 10^38: no wrap in 128 unsigned bits
        negative = negA;
    } else if (a >= b) {
        // With opposite signs the smaller magnitude is taken from the larger, so the unsigned
        // difference cannot wrap, and the larger one gives the sign.
        sum = a - b;
        negative = negA;
    } else {
        sum = b - a;
        negative = negB;
    }
    int exponent = eb;
    // A sum may reach 39 digits and is shortened only by zeros: 6e37 + 6e37 with exponent 0 keeps
    // a coefficient of 1.2e37 with exponent 1.
    while (sum >= kLimit && sum % 10 == 0) {
        sum /= 10;
        ++exponent;
    }
    if (sum >= kLimit)
        overflow();
    fitExponent(sum, exponent);
    return Decimal(negative ? -Int128(sum) : Int128(sum), exponent);
}

Decimal Decimal::operator-() const {
    switch (m_kind) {
    case Kind::NaN:
        return *this;
    case Kind::PositiveInfinity:
        return infinity(true);
    case Kind::NegativeInfinity:
        return infinity(false);
    case Kind::Finite:
        break;
    }
    return Decimal(-coefficient(), m_exponent);
}

// Rounds halves away from zero, as it works on the magnitude: 1.235 to 2 decimals drops one digit,
// keeps 123, and the remainder 5 lifts it to 124, giving 1.24; -1.235 gives -1.24. Negative
// decimals round left of the point: 1250 with -2 becomes 13e2. A value already coarse enough comes
// back unchanged, without added zeros.
Decimal Decimal::rounded(int decimals) const {
    if (!isFinite() || m_exponent >= -decimals)
        return *this;
    const int drop = -decimals - m_exponent;
    if (drop > kMaxDigits)
        return Decimal(0, 0); // below 10^38 * 10^-39 of a unit: under half of one
    const Int128 c = coefficient();
    const UInt128 m = magnitude(c);
    const UInt128 unit = powerOfTen(drop);
    UInt128 kept = m / unit;
    // The remainder is below 10^38, so doubling it fits 128 unsigned bits.
    if ((m % unit) * 2 >= unit)
        ++kept;
    if (kept == 0)
        return Decimal(0, 0);
    return Decimal(c < 0 ? -Int128(kept) : Int128(kept), -decimals);
}

// Gives a total order, so NaN equals itself and ranks above positive infinity. The result is -1, 0
// or 1.
int Decimal::compare(const Decimal& other) const {
    auto rank = [](Kind k) {
        switch (k) {
        case Kind::NegativeInfinity:
            return 0;
        case Kind::Finite:
            return 1;
        case Kind::PositiveInfinity:
            return 2;
        case Kind::NaN:
            return 3;
        }
        return 3;
    };
    if (m_kind != other.m_kind || !isFinite())
        return rank(m_kind) < rank(other.m_kind) ? -1 : rank(m_kind) > rank(other.m_kind);
    const Int128 ca = coefficient();
    const Int128 cb = other.coefficient();
    const int sa = ca < 0 ? -1 : ca > 0;
    const int sb = cb < 0 ? -1 : cb > 0;
    if (sa != sb)
        return sa < sb ? -1 : 1;
    if (sa == 0)
        return 0;
    UInt128 ma = magnitude(ca);
    UInt128 mb = magnitude(cb);
    int ea = m_exponent;
    int eb = other.m_exponent;
    // Zeros have returned by now; on a zero this loop would not end. Stripping makes equal values
    // written differently meet: 150e-2 and 15e-1 both become 15e-1.
    while (ma % 10 == 0) {
        ma /= 10;
        ++ea;
    }
    while (mb % 10 == 0) {
        mb /= 10;
        ++eb;
    }
    // Digit count plus exponent places the leading digit: 12e1 gives 3 and 99 gives 2, so 120 is
    // larger without any scaling. Against 125, also 3, 12e1 is scaled to 120 and found smaller.
    const int da = digitCount(ma) + ea;
    const int db = digitCount(mb) + eb;
    int byMagnitude = 0;
    if (da != db) {
        byMagnitude = da < db ? -1 : 1;
    } else {
        // Same leading power of ten: the one with the larger exponent has fewer digits, and
        // scaled to the other's it still has at most 38.
        if (ea > eb)
            ma *= powerOfTen(ea - eb);
        else
            mb *= powerOfTen(eb - ea);
        byMagnitude = ma < mb ? -1 : ma > mb;
    }
    // Among negative values the larger magnitude is the smaller number.
    return sa > 0 ? byMagnitude : -byMagnitude;
}

QByteArray Decimal::coefficientDigits() const {
    char buf[48];
    char* end = buf + sizeof buf;
    const char* start = digitsOf(magnitude(coefficient()), end);
    return QByteArray(start, end - start);
}

// Writes up to 38 digits without sign or terminator and returns their count; the caller provides
// the room.
int Decimal::coefficientDigits(char* out) const {
    char buf[48];
    char* end = buf + sizeof buf;
    const char* start = digitsOf(magnitude(coefficient()), end);
    std::copy(start, static_cast<const char*>(end), out);
    return int(end - start);
}

QString Decimal::toString() const {
    switch (m_kind) {
    case Kind::NaN:
        return QStringLiteral("NaN");
    case Kind::PositiveInfinity:
        return QStringLiteral("Infinity");
    case Kind::NegativeInfinity:
        return QStringLiteral("-Infinity");
    case Kind::Finite:
        break;
    }
    if (isZero())
        return QStringLiteral("0");
    const QByteArray digits = coefficientDigits();
    QByteArray out;
    if (m_hi < 0)
        out += '-';
    if (m_exponent >= 0) {
        out += digits;
        out += QByteArray(m_exponent, '0');
        return QString::fromLatin1(out);
    }
    // Zero or negative when the value is below 1: coefficient 5 with exponent -3 gives -2, hence
    // two zeros before the digit and "0.005". Coefficient 12345 with exponent -2 gives 3 and
    // "123.45".
    const qsizetype point = digits.size() + m_exponent; // digits before the point
    QByteArray integer = point > 0 ? digits.left(point) : QByteArray("0");
    QByteArray fraction = point > 0 ? digits.mid(point) : QByteArray(-point, '0') + digits;
    // Zeros at the end carry no value: 1500e-3 prints as "1.5", and 200e-2 loses its whole
    // fraction and the point with it.
    while (fraction.endsWith('0'))
        fraction.chop(1);
    out += integer;
    if (!fraction.isEmpty())
        out += '.' + fraction;
    return QString::fromLatin1(out);
}

double Decimal::toDouble() const {
    switch (m_kind) {
    case Kind::NaN:
        return std::numeric_limits<double>::quiet_NaN();
    case Kind::PositiveInfinity:
        return std::numeric_limits<double>::infinity();
    case Kind::NegativeInfinity:
        return -std::numeric_limits<double>::infinity();
    case Kind::Finite:
        break;
    }
    // Locale-independent and correctly rounded, unlike strtod under a comma locale.
    QByteArray text = coefficientDigits();
    if (m_hi < 0)
        text.prepend('-');
    text += 'e' + QByteArray::number(m_exponent);
    double value = 0.0;
    const std::from_chars_result r =
        std::from_chars(text.constData(), text.constData() + text.size(), value);
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars leaves value untouched when out of range and does not say which way. With at
        // most 38 digits in the coefficient, only a positive exponent can be too large and only a
        // negative one too small, so 1e400 gives infinity and 1e-400 gives 0.
        const double beyond = m_exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        return m_hi < 0 ? -beyond : beyond;
    }
    return value;
}

} // namespace platform
