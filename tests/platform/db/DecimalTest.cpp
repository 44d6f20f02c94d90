// The exact decimal behind report values and sums: what it reads, how it adds and rounds, and
// that it refuses rather than loses a digit.
#include "platform/db/Decimal.h"
#include "platform/db/DbError.h"

#include <QVariant>
#include <gtest/gtest.h>
#include <limits>

using platform::DbError;
using platform::Decimal;

namespace {

// Reads a number the test itself supplies. Text that is no number raises std::runtime_error rather
// than DbError, so a mistyped table entry cannot pass for the overflow that the sum cases expect.
// A number too large to hold still raises DbError from fromText.
Decimal dec(const char* text) {
    const std::optional<Decimal> d = Decimal::fromText(QString::fromLatin1(text));
    if (!d)
        throw std::runtime_error(std::string("not a number: ") + text);
    return *d;
}

// Plain notation without an exponent, so 1e3 appears as 1000. Comparing this text also pins the
// scale, since 12.500 must appear as 12.5.
std::string str(const Decimal& d) {
    return d.toString().toStdString();
}

// A text and its plain form, which also tells whether the text must be accepted.
struct TextCase {
    const char* name;
    const char* text;
    const char* plain; ///< toString(), or nullptr when the text is no number
};

// The limit of 38 counts significant digits. The 42-digit whole number is accepted because its
// last four digits are zeros, which leaves 38 to store. The exponent shifts the point: 25E-4 is 25
// times 0.0001, or 0.0025.
const TextCase kTextCases[] = {
    {"WeightBeyondDouble", "2000000305830.017",
     "2000000305830.017"}, // 16 digits: a double's 15 lose one
    {"TrailingZerosAreScaleOnly", "12.500", "12.5"},
    {"NegativeFraction", "-0.0010", "-0.001"},
    {"Exponent", "1e3", "1000"},
    {"NegativeExponent", "25E-4", "0.0025"},
    {"NoIntegerDigits", ".5", "0.5"},
    {"NoFractionDigits", "5.", "5"},
    {"BlanksAround", " 7 ", "7"},
    {"PlusSign", "+3.25", "3.25"},
    {"MinusZero", "-0.000", "0"},
    {"ThirtyEightDigits", "12345678901234567890123456789012345678",
     "12345678901234567890123456789012345678"},
    {"ThirtyEightDigitsOfFraction", "0.12345678901234567890123456789012345678",
     "0.12345678901234567890123456789012345678"},
    {"ZerosBeyondThirtyEightDigits", "123456789012345678901234567890123456780000.000",
     "123456789012345678901234567890123456780000"},
    {"NaNWord", "NaN", "NaN"},
    {"InfinityWord", "Infinity", "Infinity"},
    {"MinusInfinityWord", "-Infinity", "-Infinity"},
    {"ShortInfinity", "-inf", "-Infinity"},
    {"Empty", "", nullptr},
    {"Letters", "abc", nullptr},
    {"CommaDecimal", "12,5", nullptr}, // a comma is no decimal point in data
    {"TwoPoints", "1.2.3", nullptr},
    {"ExponentWithoutDigits", "1e", nullptr},
    {"OnlyExponent", "e5", nullptr},
    {"OnlySign", "-", nullptr},
    {"OnlyPoint", ".", nullptr},
    {"TextAfterNumber", "12kg", nullptr},
    {"InnerBlank", "1 2", nullptr},
};

class DecimalText : public ::testing::TestWithParam<TextCase> {};

TEST_P(DecimalText, ReadsAndWritesPlainText) {
    const TextCase& c = GetParam();
    const std::optional<Decimal> d = Decimal::fromText(QString::fromLatin1(c.text));
    if (!c.plain) {
        // The streamed text is evaluated only when the check fails, which is when d holds a value,
        // so the dereference is valid.
        EXPECT_FALSE(d.has_value()) << str(*d);
        return;
    }
    // Must be an ASSERT: it ends the test before the next line dereferences an empty optional.
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(str(*d), c.plain);
    // The same text goes through the entry that takes a pointer and a length, which must agree
    // with fromText.
    const QByteArray latin1(c.text);
    EXPECT_EQ(str(*Decimal::fromLatin1(latin1.constData(), latin1.size())), c.plain);
}

INSTANTIATE_TEST_SUITE_P(Texts, DecimalText, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Text that is no number gives an empty optional, but a number that does not fit raises an error,
// so a caller can tell the two apart.
TEST(DecimalLimits, MoreDigitsThanANumberHoldsAreRefused) {
    for (const char* text : {"123456789012345678901234567890123456789", // 39 digits
                             "0.123456789012345678901234567890123456789", "1e440", "1e-401"}) {
        try {
            Decimal::fromText(QString::fromLatin1(text));
            ADD_FAILURE() << text << " was read";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("ORA-01426: numeric overflow")) << text;
        }
    }
    EXPECT_EQ(str(dec("1e400")), "1" + std::string(400, '0'));
    // 1e401 can be held as 10 with exponent 400. The same shift for 1e440 would need a 1 and forty
    // zeros, 41 digits where 38 fit, so that text is refused above.
    EXPECT_EQ(str(dec("1e401")), "1" + std::string(401, '0')) << "zeros move into the coefficient";
}

struct DoubleCase {
    const char* name;
    double value;
    // The expected toString(), or nullptr where only the exponent is checked because the plain
    // text would run to 324 decimals.
    const char* plain;
};

// The sum 0.1 + 0.2 is computed in double before the conversion, so its 17 digits are the right
// answer here; adding two Decimals is tested separately below.
const DoubleCase kDoubleCases[] = {
    {"TenthIsOneTenth", 0.1, "0.1"}, // not 0.1000000000000000055...
    {"SumOfTenthsKeepsItsSeventeenDigits", 0.1 + 0.2, "0.30000000000000004"},
    {"LargeWithoutExponent", 1e20, "100000000000000000000"},
    {"NegativeZeroIsZero", -0.0, "0"},
    {"SmallestSubnormal", 5e-324, nullptr},
    {"SeventeenDigits", 123456789012345.67, "123456789012345.67"},
    {"NaN", std::numeric_limits<double>::quiet_NaN(), "NaN"},
    {"Infinity", std::numeric_limits<double>::infinity(), "Infinity"},
    {"MinusInfinity", -std::numeric_limits<double>::infinity(), "-Infinity"},
};

class DecimalFromDouble : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(DecimalFromDouble, TakesTheShortestRoundTripDigits) {
    const DoubleCase& c = GetParam();
    const Decimal d = Decimal::fromDouble(c.value);
    if (c.plain) {
        EXPECT_EQ(str(d), c.plain);
    } else {
        // The shortest digits for this value are a single 5, so the exponent is -324. Taking more
        // digits, such as 4.94, would push it down to -326.
        EXPECT_EQ(d.exponent(), -324);
    }
    // NaN differs from itself, so the exact comparison makes sense only for finite values.
    // Negative zero passes although its sign is dropped, because -0.0 equals 0.0.
    if (d.isFinite()) {
        EXPECT_EQ(d.toDouble(), c.value) << "round trip";
    }
}

INSTANTIATE_TEST_SUITE_P(Doubles, DecimalFromDouble, ::testing::ValuesIn(kDoubleCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct SumCase {
    const char* name;
    const char* a;
    const char* b;
    const char* sum; ///< nullptr: overflow
};

// Again significant digits decide. Thirty-eight nines plus 1 is a 1 followed by zeros and fits,
// while thirty-eight nines plus 0.1 needs 39 digits and must raise an error instead of being
// rounded.
const SumCase kSumCases[] = {
    {"WeightsBeyondDouble", "1000000152915.009", "1000000152915.008", "2000000305830.017"},
    {"DifferentScales", "1.5", "0.125", "1.625"},
    {"CarryToWholeNumber", "1999999999999.999", "0.001", "2000000000000"},
    {"OppositeSigns", "-5.25", "2", "-3.25"},
    {"CancelOut", "7.10", "-7.1", "0"},
    {"ExponentsFarApart", "1e30", "0.5", "1000000000000000000000000000000.5"},
    {"CarryPastThirtyEightDigitsEndsInZeros", "99999999999999999999999999999999999999", "1",
     "100000000000000000000000000000000000000"},
    {"ThirtyNineSignificantDigits", "99999999999999999999999999999999999999", "0.1", nullptr},
    {"FortyDigitsApart", "1e39", "1", nullptr},
    {"NaNPoisons", "NaN", "1", "NaN"},
    {"NaNPoisonsInfinity", "Infinity", "NaN", "NaN"},
    {"InfinityAbsorbs", "Infinity", "-1e30", "Infinity"},
    {"MinusInfinityAbsorbs", "5", "-Infinity", "-Infinity"},
    {"SameInfinities", "Infinity", "Infinity", "Infinity"},
    {"OppositeInfinitiesAreNaN", "Infinity", "-Infinity", "NaN"},
};

class DecimalSum : public ::testing::TestWithParam<SumCase> {};

TEST_P(DecimalSum, IsExactOrRefused) {
    const SumCase& c = GetParam();
    // Each pair is added in both orders, so the result may not depend on which operand has the
    // larger exponent or is the NaN or infinity.
    for (const auto& [x, y] : {std::pair{c.a, c.b}, std::pair{c.b, c.a}}) {
        if (!c.sum) {
            EXPECT_THROW(dec(x) + dec(y), DbError);
            continue;
        }
        EXPECT_EQ(str(dec(x) + dec(y)), c.sum);
    }
}

INSTANTIATE_TEST_SUITE_P(Sums, DecimalSum, ::testing::ValuesIn(kSumCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RoundCase {
    const char* name;
    const char* value;
    // Digits to keep after the decimal point; 0 rounds to a whole number.
    int decimals;
    const char* rounded;
};

const RoundCase kRoundCases[] = {
    {"TieAwayFromZero", "2.675", 2, "2.68"},
    {"NegativeTieAwayFromZero", "-2.675", 2, "-2.68"},
    {"BelowTie", "2.67499999999999999999", 2, "2.67"},
    {"HalfCentUp", "0.005", 2, "0.01"},
    {"UnderHalfCentIsZero", "-0.004", 2, "0"},
    {"HalfToWhole", "1.5", 0, "2"},
    {"MinusHalfToWhole", "-0.5", 0, "-1"},
    {"FewerDigitsUnchanged", "123", 2, "123"},
    {"FarBelowAUnit", "1e-60", 3, "0"},
    {"CarryThroughNines", "999999999999999.9995", 3, "1000000000000000"},
    {"NaNStays", "NaN", 2, "NaN"},
};

class DecimalRound : public ::testing::TestWithParam<RoundCase> {};

TEST_P(DecimalRound, HalfAwayFromZero) {
    const RoundCase& c = GetParam();
    // Rounding does not pad: 123 rounded to two decimals stays 123, not 123.00.
    EXPECT_EQ(str(dec(c.value).rounded(c.decimals)), c.rounded);
}

INSTANTIATE_TEST_SUITE_P(Rounding, DecimalRound, ::testing::ValuesIn(kRoundCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DecimalCompare, ByValueWithNonNumbersAtTheEnds) {
    EXPECT_EQ(dec("12.50"), dec("12.5"));
    EXPECT_EQ(dec("0"), dec("-0.000"));
    EXPECT_LT(dec("-1"), dec("0"));
    // Writing both values with one common exponent would take some 800 digits, so the comparison
    // has to work without that.
    EXPECT_LT(dec("1e-400"), dec("1e400"));
    EXPECT_LT(dec("99.99"), dec("100"));
    // Between negative numbers the larger magnitude is the smaller value, the reverse of the line
    // before.
    EXPECT_LT(dec("-100"), dec("-99.99"));
    EXPECT_LT(dec("-Infinity"), dec("-1e400"));
    EXPECT_LT(dec("1e400"), dec("Infinity"));
    EXPECT_EQ(dec("NaN"), dec("NaN")) << "a column of NaNs is one group";
    EXPECT_NE(dec("NaN"), dec("Infinity"));
}

TEST(DecimalVariant, TravelsInAQVariantAndComparesByValue) {
    const QVariant a = QVariant::fromValue(dec("12.50"));
    const QVariant b = QVariant::fromValue(dec("12.5"));
    // The operands were written with different scales, so equality must come from the value and
    // not from the text they were read from.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, QVariant::fromValue(dec("12.51")));
    EXPECT_EQ(str(a.value<Decimal>()), "12.5");
    // Checked while compiling, so a new member that takes Decimal past 24 bytes stops the build
    // here.
    static_assert(sizeof(Decimal) <= 24 && alignof(Decimal) <= alignof(double),
                  "held inline by a QVariant");
}

TEST(DecimalDouble, NearestDoubleAndNonNumbers) {
    EXPECT_EQ(dec("2000000305830.017").toDouble(), 2000000305830.017);
    EXPECT_TRUE(std::isnan(dec("NaN").toDouble()));
    EXPECT_EQ(dec("-Infinity").toDouble(), -std::numeric_limits<double>::infinity());
    // The largest finite double is about 1.8e308, so a larger Decimal becomes infinity instead of
    // raising an error.
    EXPECT_EQ(dec("1e400").toDouble(), std::numeric_limits<double>::infinity());
    // Too small for even the smallest subnormal, so it becomes zero. The comparison accepts 0.0
    // and -0.0 alike and leaves the sign open.
    EXPECT_EQ(dec("-1e-400").toDouble(), 0.0);
    EXPECT_TRUE(dec("NaN").isNaN());
    EXPECT_TRUE(dec("-inf").isInfinite());
    EXPECT_TRUE(dec("-inf").isNegative());
    EXPECT_FALSE(dec("NaN").isNegative());
}

} // namespace
