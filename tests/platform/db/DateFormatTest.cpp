// Oracle date formats: how they split into fields and literal text, which elements are
// refused, and how TO_DATE reads a text with them.
#include "platform/db/DbError.h"
#include "platform/db/SqlTranslatorDateFormat.h"

#include <gtest/gtest.h>

using namespace platform::sql;

namespace {

/// The pieces as a compact text: fields by their Oracle name, literal text in brackets.
std::string describe(const std::vector<DateFormatPiece>& pieces) {
    std::string out;
    for (const DateFormatPiece& p : pieces) {
        // Only a literal adds its own text; a field adds a fixed name, so the result shows the
        // kind and order of the pieces and not how the format spelled them. The format "hh:mi"
        // therefore comes out as HH12[:]MI.
        switch (p.kind) {
        case DateFormatPiece::Literal:
            // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict inside
            // libstdc++ for "literal" + std::string.
            out += '[';
            out += p.text.toStdString();
            out += ']';
            break;
        case DateFormatPiece::Year4:
            out += "YYYY";
            break;
        case DateFormatPiece::Year2:
            out += "YY";
            break;
        case DateFormatPiece::Month:
            out += "MM";
            break;
        case DateFormatPiece::Day:
            out += "DD";
            break;
        case DateFormatPiece::Hour24:
            out += "HH24";
            break;
        case DateFormatPiece::Hour12:
            out += "HH12";
            break;
        case DateFormatPiece::Minute:
            out += "MI";
            break;
        case DateFormatPiece::Second:
            out += "SS";
            break;
        }
    }
    return out;
}

// One format and the describe() text it must produce. The name becomes part of the test's name,
// where gtest accepts only letters, digits and underscores and wants no duplicates.
struct FormatCase {
    const char* name;
    const char* format;
    const char* pieces;
};

// DD/MM/YYYY gives five pieces: day, "/", month, "/", year. In the quoted case the quotes are
// dropped and the blank after them joins the same literal, hence one bracket pair around "Dia ".
// An empty format gives no pieces at all and is not refused.
const FormatCase kFormats[] = {
    {"DayMonthYear", "DD/MM/YYYY", "DD[/]MM[/]YYYY"},
    // HH24 is read before HH, so "24" never becomes literal text.
    {"DateAndTime", "DD/MM/YY HH24:MI:SS", "DD[/]MM[/]YY[ ]HH24[:]MI[:]SS"},
    {"TwelveHourClock", "hh:mi", "HH12[:]MI"},
    {"QuotedTextKept", "\"Dia\" DD", "[Dia ]DD"},
    {"NoSeparators", "YYYYMMDD", "YYYYMMDD"},
    {"Empty", "", ""},
};

class DateFormatPieces : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DateFormatPieces, SplitIntoFields) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(describe(parseDateFormat(QString::fromUtf8(c.format), QStringLiteral("TO_CHAR"))),
              c.pieces);
}

INSTANTIATE_TEST_SUITE_P(Cases, DateFormatPieces, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

// A format that must be refused, with a part of the message that has to name the reason.
struct RefusedCase {
    const char* name;
    const char* format;
    const char* message;
};

// The message quotes the element as the format spells it, and for 999.99 only the run up to the
// point. The leading DD in two of the cases is a valid field, so the refusal must come from what
// follows it.
const RefusedCase kRefused[] = {
    {"MonthName", "DD Month YYYY", "TO_DATE date format element \"Month\""},
    {"NumberFormat", "999.99", "\"999\""},
    {"UnterminatedQuote", "DD \"dia", "unterminated quoted text"},
    {"JulianDay", "J", "\"J\""},
};

class DateFormatRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(DateFormatRefused, NamesTheElement) {
    const RefusedCase& c = GetParam();
    try {
        // The result is dropped because only the exception counts. Returning normally reaches
        // ADD_FAILURE, and an exception of another type passes the handler and fails the test as
        // well.
        parseDateFormat(QString::fromUtf8(c.format), QStringLiteral("TO_DATE"));
        ADD_FAILURE() << "accepted";
    } catch (const platform::UnsupportedSql& e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message)))
            << e.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DateFormatRefused, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// A text read with a format; the word "error" stands for a refusal and is matched literally by the
// test.
struct ReadCase {
    const char* name;
    const char* text;
    const char* format;
    const char* expected; ///< yyyy-MM-dd HH:mm:ss, or "error"
};

// Today is 2026-12-15 for these cases: a missing year or month comes from it, a missing day
// is 1, and YY means this century.
const ReadCase kReads[] = {
    {"Full", "05/03/2024", "DD/MM/YYYY", "2024-03-05 00:00:00"},
    {"SingleDigits", "5/3/2024", "DD/MM/YYYY", "2024-03-05 00:00:00"},
    {"OtherPunctuation", "05-03.2024", "DD/MM/YYYY", "2024-03-05 00:00:00"},
    {"WithTime", "05/03/2024 14:07:09", "DD/MM/YYYY HH24:MI:SS", "2024-03-05 14:07:09"},
    {"NoSeparators", "20240305", "YYYYMMDD", "2024-03-05 00:00:00"},
    {"TwoDigitYear", "05/03/24", "DD/MM/YY", "2024-03-05 00:00:00"},
    {"MissingYearAndDay", "03", "MM", "2026-03-01 00:00:00"},
    {"InvalidDay", "31/02/2024", "DD/MM/YYYY", "error"},
    {"Letters", "xx/03/2024", "DD/MM/YYYY", "error"},
    {"TrailingText", "05/03/2024 x", "DD/MM/YYYY", "error"},
    {"HourOutOfRange", "05/03/2024 25", "DD/MM/YYYY HH24", "error"},
    {"TwelveHourWithoutMeridian", "05/03/2024 10", "DD/MM/YYYY HH", "error"},
};

class DateFormatRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(DateFormatRead, ReadsAsToDate) {
    const ReadCase& c = GetParam();
    QString why;
    // Today's date is passed in rather than taken from the clock, so "03" read with MM gives
    // 2026-03-01 on whatever day the test runs.
    const auto dt =
        readDate(QString::fromUtf8(c.text),
                 parseDateFormat(QString::fromUtf8(c.format), QStringLiteral("TO_DATE")),
                 QDate(2026, 12, 15), &why);
    // A refusal is turned into the word "error", so one comparison covers both outcomes and a
    // mismatch prints the reason the reader gave.
    const std::string got =
        dt ? dt->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString() : "error";
    EXPECT_EQ(got, c.expected) << why.toStdString();
    // A refusal must also explain itself; after a successful read the content of why is not
    // checked.
    if (!dt) {
        EXPECT_FALSE(why.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DateFormatRead, ::testing::ValuesIn(kReads),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
