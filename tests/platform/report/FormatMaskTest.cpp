// Display formats of report texts: the masks the layouts use, with the separators of
// FormatSettings (comma decimal, full-stop thousands, as the module is specified with).
#include "ReportTestSupport.h"

#include "platform/report/FormatMask.h"

#include "tests/support/ScopedTimeZone.h"

#include <gtest/gtest.h>
#include <limits>

using platform::FormatMask;

namespace {

struct FloatCase {
    // Becomes the last part of the test's name, so it must be unique within its table and hold
    // only letters, digits and underscores, as GoogleTest requires.
    const char* name;
    // Up to three sections split by ';': the first for positive values, then negative, then zero.
    // An absent negative section falls back to the first with a minus sign, so -5 under "#,0.00"
    // reads "-5,00".
    const char* mask;
    // Rounding is expected on the shortest decimal text of the double, not on its binary value:
    // 1.005 lies just under the tie in binary, yet two decimals must give 1,01.
    double value;
    const char* expected;
};

// Each row says why its expected text is right.
const FloatCase kFloatCases[] = {
    {"PriceThousands", "#,0.00;(#,0.00)", 1234.5, "1.234,50"}, // grouping, two decimals kept
    {"PriceNegativeInParens", "#,0.00;(#,0.00)", -1234.5, "(1.234,50)"}, // own section, no sign
    {"PriceZero", "#,0.00;(#,0.00)", 0.0, "0,00"},                       // first section for zero
    {"PriceNegativeRoundsToZero", "#,0.00;(#,0.00)", -0.004, "0,00"},    // zero, not "(0,00)"
    {"PriceHalfAwayFromZero", "#,0.00;(#,0.00)", 0.005, "0,01"},
    {"PriceDecimalNotBinary", "#,0.00;(#,0.00)", 1.005, "1,01"}, // 1.005 is 1.00499.. in binary
    {"PriceNegativeHalf", "#,0.00;(#,0.00)", -2.675, "(2,68)"},
    {"PriceMillions", "#,0.00;(#,0.00)", 1234567.891, "1.234.567,89"},
    {"QuantityOneDecimal", "#,0.0;-#,0.0", 12.25, "12,3"},
    {"QuantityNegativeSection", "#,0.0;-#,0.0", -12.25, "-12,3"},
    {"QuantityNegativeRoundsToZero", "#,0.0;-#,0.0", -0.04, "0,0"},
    {"QuantityCarryIntoThousands", "#,0.0;-#,0.0", 999.96, "1.000,0"},
    {"WeightThreeDecimals", "#,0.000;(#,0.000)", 1234.5678, "1.234,568"},
    {"WeightNegative", "#,0.000;(#,0.000)", -2.0, "(2,000)"},
    {"WeightSmall", "#,0.000;(#,0.000)", 0.0005, "0,001"},
    {"IntegerRounds", "#,0;-#,0", 1234.5, "1.235"},
    {"IntegerNegative", "#,0;-#,0", -1234.5, "-1.235"},
    {"IntegerCarry", "#,0;-#,0", 999.5, "1.000"},
    {"IntegerBelowHalf", "#,0;-#,0", 0.4, "0"},
    {"TotalCount", "Total:,0", 1234.0, "Total:1.234"},
    {"TotalZero", "Total:,0", 0.0, "Total:0"},
    {"TotalSmall", "Total:,0", 5.0, "Total:5"},
    {"OneSectionNegativeGetsMinus", "#,0.00", -5.0, "-5,00"},
    {"NoThousandsWithoutComma", "0.00", 1234.5, "1234,50"},
    {"OptionalDigitsOnly", "#.##", 0.5, ",5"},
    {"OptionalDecimalsDropped", "0.##", 2.0, "2"},
    {"LeadingZeros", "000", 7.0, "007"},
    {"ZeroSection", "#,0.00;(#,0.00);'zero'", 0.0, "zero"},
    {"QuotedLiteral", "\"R$ \"#,0.00", 3.5, "R$ 3,50"},
    {"EmptyMaskPlain", "", 1234.5, "1234,5"},
    {"Trillion", "#,0.00", 1e12, "1.000.000.000.000,00"},
    // A double shows the digits of its shortest round-trip text, not fifteen rounded ones.
    {"SeventeenDigitDouble", "#,0.00", 123456789012345.67, "123.456.789.012.345,67"},
    {"LargeDoubleWithoutExponent", "", 1e20, "100000000000000000000"},
    // A value that is no number is never shown as one ("0,00" before).
    {"NaNDouble", "#,0.00;(#,0.00)", std::numeric_limits<double>::quiet_NaN(), "NaN"},
    {"InfinityDouble", "#,0.000;(#,0.000)", std::numeric_limits<double>::infinity(), "Infinito"},
    {"MinusInfinityDouble", "#,0.0;-#,0.0", -std::numeric_limits<double>::infinity(), "-Infinito"},
    {"NaNWithoutMask", "", std::numeric_limits<double>::quiet_NaN(), "NaN"},
};

class FloatMask : public ::testing::TestWithParam<FloatCase> {
protected:
    // Built before the test body and destroyed after it, so it spans the formatting call; the
    // expected texts hold only under these settings.
    reporttest::ScopedFormat m_format;
};

TEST_P(FloatMask, Formats) {
    const FloatCase& c = GetParam();
    // Compared as std::string so that a failure prints both texts readably. A row such as -0.004
    // under "#,0.00;(#,0.00)" also checks the order of steps: the value rounds to zero first, and
    // the result then uses the first section, giving "0,00" without parentheses.
    EXPECT_EQ(FormatMask::formatFloat(QString::fromUtf8(c.mask), c.value).toStdString(),
              std::string(c.expected));
}

// The generator names each test after its row, so a failure reads as PriceZero rather than as an
// index that shifts when rows are added.
INSTANTIATE_TEST_SUITE_P(Masks, FloatMask, ::testing::ValuesIn(kFloatCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Holds its input as text because a double literal would lose digits before the formatter saw
// them, as with the 38-digit row.
struct DecimalCase {
    const char* name;
    const char* mask;
    const char* value; ///< exact decimal text, as PostgreSQL's numeric sends it
    const char* expected;
};

// The tie rows show that all the digits decide: 1234567890123.4549999 stays at ,45 while
// 1234567890123.455 goes up to ,46. In the carry row, 999999999999999.96 at one decimal turns
// fifteen nines into a 1 and fifteen zeros, so grouping has to follow rounding to place the extra
// separator.
const DecimalCase kDecimalCases[] = {
    // A numeric(15,3) total that a double prints as ...830,020.
    {"WeightTotalBeyondDouble", "#,0.000;(#,0.000)", "2000000305830.017", "2.000.000.305.830,017"},
    {"FifteenIntegerDigits", "#,0.000;(#,0.000)", "-999999999999999.999",
     "(999.999.999.999.999,999)"},
    {"ThirtyEightDigits", "#,0.00", "123456789012345678901234567890123456.78",
     "123.456.789.012.345.678.901.234.567.890.123.456,78"},
    {"TieAwayFromZero", "#,0.00", "0.125", "0,13"},
    {"NegativeTieAwayFromZero", "#,0.00;(#,0.00)", "-0.125", "(0,13)"},
    {"TieAtTheSixteenthDigit", "#,0.00", "1234567890123.455", "1.234.567.890.123,46"},
    {"JustBelowTie", "#,0.00", "1234567890123.4549999", "1.234.567.890.123,45"},
    {"CarryThroughEveryDigit", "#,0.0;-#,0.0", "999999999999999.96", "1.000.000.000.000.000,0"},
    {"RoundsToZeroIsZero", "#,0.000;(#,0.000)", "-0.0004", "0,000"},
    {"ZeroSectionForRoundedZero", "#,0.00;(#,0.00);'zero'", "0.001", "zero"},
    {"PlainDropsScaleZeros", "", "12.500", "12,5"},
    {"PlainSmall", "", "-0.0500", "-0,05"},
    {"PlainBeyondDouble", "", "2000000305830.017", "2000000305830,017"},
    {"ExponentTextPlain", "", "1E+20", "100000000000000000000"},
    {"NaN", "#,0.00;(#,0.00)", "NaN", "NaN"},
    {"Infinity", "#,0.00;(#,0.00)", "Infinity", "Infinito"},
    {"MinusInfinityKeepsItsSign", "#,0.00;(#,0.00)", "-Infinity", "-Infinito"},
};

class DecimalMask : public ::testing::TestWithParam<DecimalCase> {
protected:
    reporttest::ScopedFormat m_format;
};

TEST_P(DecimalMask, FormatsTheExactValue) {
    const DecimalCase& c = GetParam();
    // Every row's text must be one that fromText accepts, NaN and the infinities included, since
    // the result is dereferenced directly.
    const platform::Decimal value = *platform::Decimal::fromText(QString::fromUtf8(c.value));
    EXPECT_EQ(FormatMask::formatDecimal(QString::fromUtf8(c.mask), value).toStdString(),
              std::string(c.expected));
    // The same value wrapped in a QVariant must give the same text, so the variant route may not
    // pass through a double on the way.
    EXPECT_EQ(FormatMask::formatValue(QString::fromUtf8(c.mask), QVariant::fromValue(value))
                  .toStdString(),
              std::string(c.expected))
        << "a data text holding the value";
}

INSTANTIATE_TEST_SUITE_P(Masks, DecimalMask, ::testing::ValuesIn(kDecimalCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct DateCase {
    const char* name;
    const char* mask;
    QDateTime value;
    const char* expected;
};

// Month 12, day 5, hour 9 and minute 41 all differ, so a swapped field shows in the text, and the
// single-digit day and hour tell "dd" from "d". These constants must stay above kDateCases, which
// copies them during static initialization in order of definition.
const QDateTime kMorning(QDate(2026, 12, 5), QTime(9, 41, 7));
// With an empty mask, a time of exactly midnight is left out and only the date is printed.
const QDateTime kMidnight(QDate(2026, 12, 5), QTime(0, 0));
// Hour 15 separates the two clocks: "hh" gives 15, while "h" with "am/pm" gives 3 and "pm".
const QDateTime kAfternoon(QDate(2026, 3, 9), QTime(15, 4, 0));

// "mm" means month unless it follows an hour: "hh:mm" on kMorning must give 09:41, not 09:12,
// while the same letters in "dd/mm/yyyy" give 12.
const DateCase kDateCases[] = {
    {"ShortDate", "dd/mm/yyyy", kMorning, "05/12/2026"},
    {"ShortForms", "d/m/yy", kMorning, "5/12/26"},
    {"Time", "hh:nn:ss", kMorning, "09:41:07"},
    {"MAfterHourIsMinutes", "hh:mm", kMorning, "09:41"},
    {"DateAndTime", "dd/mm/yyyy hh:nn", kAfternoon, "09/03/2026 15:04"},
    {"EmptyMaskDateOnly", "", kMidnight, "05/12/2026"},
    {"EmptyMaskWithTime", "", kMorning, "05/12/2026 09:41:07"},
    {"QuotedText", "'Dia' dd", kMorning, "Dia 05"},
    {"MonthName", "dd mmm yyyy", kAfternoon, "09 mar. 2026"},
    {"AmPm", "h:nn am/pm", kAfternoon, "3:04 pm"},
};

class DateMask : public ::testing::TestWithParam<DateCase> {
protected:
    reporttest::ScopedFormat m_format;
};

TEST_P(DateMask, Formats) {
    const DateCase& c = GetParam();
    EXPECT_EQ(FormatMask::formatDateTime(QString::fromUtf8(c.mask), c.value).toStdString(),
              std::string(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Masks, DateMask, ::testing::ValuesIn(kDateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FormatMaskSeparators, FollowTheSystemSettings) {
    // Comes before the setters because they change the instance that other tests share.
    reporttest::ScopedFormat format;
    auto& fs = platform::FormatSettings::instance();
    fs.setDecimalSeparator(QLatin1Char('.'));
    fs.setThousandSeparator(QLatin1Char(','));
    fs.setShortDateFormat(QStringLiteral("dd-MM-yyyy"));
    // The ',' and '.' in a mask are roles, not output characters: grouping prints the thousand
    // separator and the point prints the decimal one, whatever those are set to.
    EXPECT_EQ(FormatMask::formatFloat(QStringLiteral("#,0.00;(#,0.00)"), -1234.5),
              QStringLiteral("(1,234.50)"));
    EXPECT_EQ(FormatMask::formatFloat(QStringLiteral("Total:,0"), 12345),
              QStringLiteral("Total:12,345"));
    // "/" in a date mask is the separator of the short date format.
    EXPECT_EQ(FormatMask::formatDateTime(QStringLiteral("dd/mm/yyyy"), kMorning),
              QStringLiteral("05-12-2026"));
}

struct ValueCase {
    const char* name;
    const char* mask;
    // The type held here steers the formatting: a null gives empty text, numbers and dates are
    // formatted as such, and a string is first examined for a date or a number.
    QVariant value;
    const char* expected;
};

// ISO-shaped text is treated as a date even with an empty mask, and its trailing "Z" causes no
// shift: 09:41:07 stays 09:41:07. Numeric text becomes a number when the mask is numeric, so "2.5"
// gives "2,500", but the 40-digit code exceeds the 38 digits of the longest decimal tested and
// passes through unchanged.
const ValueCase kValueCases[] = {
    {"NullIsEmpty", "#,0.00", QVariant(), ""},
    {"DateColumn", "", QVariant(QDate(2026, 12, 5)), "05/12/2026"},
    {"SqliteDateText", "", QVariant(QStringLiteral("2026-12-05")), "05/12/2026"},
    {"SqliteDateTimeText", "", QVariant(QStringLiteral("2026-12-05 09:41:07")),
     "05/12/2026 09:41:07"},
    {"DoublePlain", "", QVariant(1234.5), "1234,5"},
    {"DoubleMasked", "#,0.00;(#,0.00)", QVariant(-1234.5), "(1.234,50)"},
    {"IntegerPlain", "", QVariant(42), "42"},
    {"IntegerMasked", "#,0.0;-#,0.0", QVariant(qlonglong(1234)), "1.234,0"},
    {"NumericTextMasked", "#,0.000;(#,0.000)", QVariant(QStringLiteral("2.5")), "2,500"},
    {"NumericTextBeyondDouble", "#,0.000;(#,0.000)", QVariant(QStringLiteral("2000000305830.017")),
     "2.000.000.305.830,017"},
    // A code longer than any number is text, mask or not.
    {"LongDigitTextStaysText", "#,0.00",
     QVariant(QStringLiteral("1234567890123456789012345678901234567890")),
     "1234567890123456789012345678901234567890"},
    {"TextUnchanged", "", QVariant(QStringLiteral("Porca 10")), "Porca 10"},
    {"IsoTextWithZone", "", QVariant(QStringLiteral("2026-12-05T09:41:07Z")),
     "05/12/2026 09:41:07"},
};

class ValueFormat : public ::testing::TestWithParam<ValueCase> {
protected:
    reporttest::ScopedFormat m_format;
};

TEST_P(ValueFormat, Formats) {
    const ValueCase& c = GetParam();
    EXPECT_EQ(FormatMask::formatValue(QString::fromUtf8(c.mask), c.value).toStdString(),
              std::string(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Values, ValueFormat, ::testing::ValuesIn(kValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Dates and times are shown as the data hold them, with no time zone in between: on a day
// whose clocks moved forward at midnight (Brazil's, until 2019) the date still shows, and a
// date alone shows no time.
TEST(ValueFormatWithoutMidnight, ShowsTheDateAsTheDataHoldIt) {
    reporttest::ScopedFormat format;
    // Must be in force before the first QDateTime below, since local times are resolved against
    // the current zone.
    testsupport::ScopedTimeZone zone("America/Sao_Paulo");
    // Stops the test if midnight exists in this zone, because the rows below would then pass
    // without exercising the skipped hour.
    ASSERT_FALSE(QDateTime(QDate(2018, 11, 4), QTime(0, 0)).isValid())
        << "the zone's 2018 clocks skipped midnight of 4 November";
    // Inputs are dates and texts, not QDateTime values, as a local midnight on 4 November would
    // already be invalid before formatting. The fourth row asks for the time and must still print
    // 00:00, though no clock in the zone showed it; 5 November is the ordinary day for comparison.
    const struct {
        const char* mask;
        QVariant value;
        const char* expected;
    } cases[] = {
        {"", QVariant(QDate(2018, 11, 4)), "04/11/2018"},
        {"", QVariant(QStringLiteral("2018-11-04")), "04/11/2018"},
        {"", QVariant(QStringLiteral("2018-11-04 00:30:00")), "04/11/2018 00:30:00"},
        {"dd/mm/yyyy hh:nn", QVariant(QStringLiteral("2018-11-04")), "04/11/2018 00:00"},
        {"dd/mm/yyyy", QVariant(QDate(2018, 11, 5)), "05/11/2018"},
    };
    for (const auto& c : cases) {
        // One test covers all the rows, so the trace names the value that failed.
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(FormatMask::formatValue(QString::fromUtf8(c.mask), c.value).toStdString(),
                  std::string(c.expected));
        // The value must also be recognized as a date; a check resting on a valid local date-time
        // would take these days for plain text.
        EXPECT_TRUE(FormatMask::isValue(QString::fromUtf8(c.mask), c.value));
    }
}

struct IsValueCase {
    const char* name;
    const char* mask;
    QVariant value;
    bool isValue;
};

// The mask can decide for numeric text: "2.5" under "#,0.000" counts as a value, whereas "0042"
// with no mask does not, as reading it as a number would drop its leading zeros. A null is not a
// value even under a numeric mask.
const IsValueCase kIsValueCases[] = {
    {"Integer", "", QVariant(qlonglong(1234)), true},
    {"Double", "#,0.00", QVariant(2.5), true},
    {"Date", "", QVariant(QDate(2026, 3, 2)), true},
    {"DateTime", "", QVariant(QDateTime(QDate(2026, 3, 2), QTime(10, 0))), true},
    {"IsoDateText", "", QVariant(QStringLiteral("2026-03-02")), true},
    {"NumericTextMasked", "#,0.000", QVariant(QStringLiteral("2.5")), true},
    {"NumericTextPlain", "", QVariant(QStringLiteral("0042")), false}, // a code shown as text
    {"Text", "", QVariant(QStringLiteral("Porca 10")), false},
    {"Null", "#,0.00", QVariant(), false},
};

// Needs no ScopedFormat, since the result is a yes or no and no separator appears in it.
class IsValue : public ::testing::TestWithParam<IsValueCase> {};

TEST_P(IsValue, TellsNumbersAndDatesFromText) {
    const IsValueCase& c = GetParam();
    EXPECT_EQ(FormatMask::isValue(QString::fromUtf8(c.mask), c.value), c.isValue);
}

INSTANTIATE_TEST_SUITE_P(Values, IsValue, ::testing::ValuesIn(kIsValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
