// What a cell holds in the sheet's XML: a number's exact decimal text, a text whole (NUL and
// escapes included), Excel's error value, and the values no cell of a kind can hold refused.
#include "TestFiles.h"
#include "tests/support/XlsxReadBack.h"

#include "platform/xlsx/NumberText.h"
#include "platform/xlsx/Workbook.h"
#include "platform/xlsx/Worksheet.h"

#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using platform::NumberText;
using platform::Workbook;
using platform::Worksheet;

namespace {

// Checks what the writer puts in a cell at two levels: the number's text on its own, then the XML
// of a saved sheet. Two tables drive NumberText::fromDouble and NumberText::parse, each row giving
// the expected text and its count of significant digits. The sheet tests take the whole path, with
// begin, the writes in row and column order and save, then search the raw XML before reading the
// file back. The last test takes the other side: one refused write makes the later save fail and
// leaves the folder empty.
struct DoubleCase {
    const char* name;
    double value;
    const char* cell;
    // Zeros that only place the decimal point do not count: 0.00012 has 2 and 1E+20 has 1. Zero
    // itself counts as 1.
    int digits;
    const char* why;
};

// The rows stand on both sides of each change of layout: 0.00012 stays fixed while 1.5e-7 takes an
// exponent, and 0.1 + 0.2 needs 17 digits because 0.3 is another double.
const DoubleCase kDoubles[] = {
    {"FifteenDigits", 843819.430684769, "843819.430684769", 15,
     "printed with 16 digits this is 843819.4306847689"},
    {"FifteenDigitsLarge", 86255059051.8939, "86255059051.8939", 15, "...05051.89391 at 16"},
    {"Tenth", 0.1, "0.1", 1, "the decimal it was stored from"},
    {"Whole", 1234.0, "1234", 4, "no fraction, no exponent"},
    {"Big", 1e20, "1E+20", 1, "the library's own layout beyond 16 integer digits"},
    {"Small", 1.5e-7, "1.5E-07", 2, "and below 1E-04"},
    {"SmallFixed", 0.00012, "0.00012", 2, "fixed down to 1E-04"},
    {"NegativeZero", -0.0, "0", 1, "no minus sign on zero"},
    {"Negative", -12.5, "-12.5", 3, "the sign kept"},
    {"BinaryNoise", 0.1 + 0.2, "0.30000000000000004", 17,
     "a double that is no short decimal keeps every digit that tells it apart"},
};

class NumberTextDoubles : public ::testing::TestWithParam<DoubleCase> {};

struct ParseCase {
    const char* name;
    const char* text;
    const char* cell; ///< nullptr: not a decimal
    int digits;
};

const ParseCase kTexts[] = {
    {"Numeric", "2000000305830.017", "2000000305830.017", 16},
    {"LeadingAndTrailingZeros", "000123.4500", "123.45", 5},
    {"Exponent", "1.5e3", "1500", 2},
    {"Plus", "+7", "7", 1},
    {"OnlyFraction", ".25", "0.25", 2},
    {"Comma", "12,5", nullptr, 0},
    {"Word", "abc", nullptr, 0},
    {"Dot", ".", nullptr, 0},
    {"NoExponentDigits", "1e", nullptr, 0},
    {"NaN", "NaN", nullptr, 0},
    {"Empty", "", nullptr, 0},
};

class NumberTextParse : public ::testing::TestWithParam<ParseCase> {};

// The row's name becomes the test's suffix, so names must be unique within a table and made of
// letters and digits.
template <typename Case> std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

} // namespace

TEST_P(NumberTextDoubles, ShortestTextThatReadsBackAsTheSameDouble) {
    const DoubleCase& c = GetParam();
    const auto n = NumberText::fromDouble(c.value);
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(n->cellText(), QByteArray(c.cell)) << c.why;
    EXPECT_EQ(n->significantDigits(), c.digits) << c.why;
    // Compared exactly, without a tolerance, since a text one digit too short would give a
    // neighbouring double. The -0.0 row passes with the text 0 because the two zeros compare
    // equal.
    EXPECT_EQ(n->cellText().toDouble(), c.value) << "reads back exactly";
}

INSTANTIATE_TEST_SUITE_P(Table, NumberTextDoubles, ::testing::ValuesIn(kDoubles),
                         caseName<DoubleCase>);

TEST_P(NumberTextParse, DecimalTextsKeepEveryDigit) {
    const ParseCase& c = GetParam();
    const auto n = NumberText::parse(QString::fromUtf8(c.text));
    // A refused row ends here, before the optional is dereferenced.
    if (!c.cell) {
        EXPECT_FALSE(n.has_value()) << "no number: " << c.text;
        return;
    }
    ASSERT_TRUE(n.has_value()) << c.text;
    EXPECT_EQ(n->cellText(), QByteArray(c.cell));
    EXPECT_EQ(n->significantDigits(), c.digits);
}

INSTANTIATE_TEST_SUITE_P(Table, NumberTextParse, ::testing::ValuesIn(kTexts), caseName<ParseCase>);

TEST(NumberText, NotANumberAndPlainText) {
    for (const char* t : {"NaN", "nan", "Infinity", "-Infinity", "inf", "+inf"})
        EXPECT_TRUE(NumberText::isNotANumber(QString::fromUtf8(t))) << t;
    // Begins like "inf" but is an ordinary word, so the whole text has to match and not just its
    // start.
    EXPECT_FALSE(NumberText::isNotANumber(u"Infinito"));
    EXPECT_FALSE(NumberText::fromDouble(std::nan("")).has_value());
    EXPECT_FALSE(NumberText::fromDouble(std::numeric_limits<double>::infinity()).has_value());

    // Above 2^53 a double no longer holds every integer; this one would come back as
    // 1234567890123456768, so the digits must not pass through a double.
    const NumberText big = NumberText::fromInteger(1234567890123456789LL);
    EXPECT_EQ(big.significantDigits(), 19);
    EXPECT_EQ(big.plainText(QLatin1Char(',')), QStringLiteral("1234567890123456789"));
    EXPECT_EQ(NumberText::parse(u"2000000305830.017")->plainText(QLatin1Char(',')),
              QStringLiteral("2000000305830,017"));
    // The plain form spells a tiny number out with all its zeros instead of using an exponent, and
    // puts the given separator in place of the point.
    EXPECT_EQ(NumberText::parse(u"-0.000000000000000012")->plainText(QLatin1Char(',')),
              QStringLiteral("-0,000000000000000012"));
    EXPECT_EQ(NumberText::fromInteger(-1200).cellText(), QByteArray("-1200"));
}

TEST(SheetCells, TheSheetXmlHoldsEachCellExactly) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("celulas.xlsx"));
    Workbook book;
    book.setFileName(path);
    ASSERT_TRUE(book.begin()) << book.errorString().toStdString();
    Worksheet& ws = *book.sheet(0);
    // The length is given because the text would otherwise end at the NUL.
    EXPECT_TRUE(ws.writeText(0, 0, QString::fromUtf16(u"a\0b", 3)));
    // This text already looks like an escape. Its first underscore is written as _x005F_,
    // otherwise a reader would turn _x0041_ into the letter A.
    EXPECT_TRUE(ws.writeText(0, 1, QStringLiteral("_x0041_ & <b>")));
    // An XML parser turns CR LF into a plain LF, so the CR survives only as an escape; the LF can
    // stay as it is.
    EXPECT_TRUE(ws.writeText(0, 2, QStringLiteral("linha\r\nnova")));
    // U+FFFF is not a legal XML character, even as a reference, so it too needs the escape.
    EXPECT_TRUE(ws.writeText(0, 3, QString(QChar(0xFFFF))));
    EXPECT_TRUE(ws.writeText(0, 4, QStringLiteral(" lado")));
    EXPECT_TRUE(ws.writeDecimal(1, 0, "843819.430684769"));
    EXPECT_TRUE(ws.writeNumber(1, 1, 843819.430684769));
    EXPECT_TRUE(ws.writeError(1, 2, Worksheet::ErrorValue::Num));
    EXPECT_TRUE(ws.writeError(1, 3, Worksheet::ErrorValue::NotAvailable));
    EXPECT_TRUE(ws.writeDateTime(1, 4, QDate(1900, 1, 1), QTime(0, 0)));
    // Column 27 is AB (Z is 25, AA is 26), which also stretches the dimension to AB2. The time is
    // 37230 of the day's 86400 seconds, hence the fraction .43090277778 after day 45366.
    EXPECT_TRUE(ws.writeDateTime(1, 27, QDate(2024, 3, 15), QTime(10, 20, 30)));
    ASSERT_TRUE(book.save()) << book.errorString().toStdString();

    const QByteArray xml = printtest::sheetXml(path);
    ASSERT_FALSE(xml.isEmpty());
    // Matched as substrings of the raw XML. Fragments that span several cells also fix their order
    // and that nothing stands between them; s="1" goes with the midnight date and s="2" with the
    // one that has a time.
    const char* expected[] = {
        "<dimension ref=\"A1:AB2\"/>",
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a_x0000_b</t></is></c>",
        "<t>_x005F_x0041_ &amp; &lt;b&gt;</t>",
        "<t>linha_x000D_\nnova</t>",
        "<t>_xFFFF_</t>",
        "<t xml:space=\"preserve\"> lado</t>",
        "<row r=\"2\"><c r=\"A2\"><v>843819.430684769</v></c><c r=\"B2\"><v>843819.430684769</v>",
        "<c r=\"C2\" t=\"e\"><v>#NUM!</v></c><c r=\"D2\" t=\"e\"><v>#N/A</v></c>",
        "<c r=\"E2\" s=\"1\"><v>1</v></c><c r=\"AB2\" s=\"2\"><v>45366.43090277778</v></c></row>",
    };
    for (const char* e : expected)
        EXPECT_TRUE(xml.contains(e)) << e << "\nin\n" << xml.constData();

    QString why;
    const auto sheets = printtest::readXlsx(path, &why);
    ASSERT_EQ(sheets.size(), 1) << why.toStdString();
    EXPECT_EQ(sheets.at(0).at(1, 2).type, QStringLiteral("e"));
    EXPECT_EQ(sheets.at(0).at(1, 2).value.toString(), QStringLiteral("#NUM!"));
    EXPECT_EQ(sheets.at(0).at(1, 4).value.toString(), QStringLiteral("1900-01-01T00:00:00"));
}

TEST(SheetCells, WhatNoCellCanHoldIsRefused) {
    struct Refusal {
        const char* what;
        std::function<bool(Worksheet&)> write;
    };
    // Each entry returns what its last write returned, and false is the expected answer.
    const Refusal refusals[] = {
        {"NaN as a number", [](Worksheet& w) { return w.writeNumber(0, 0, std::nan("")); }},
        {"infinity as a number",
         [](Worksheet& w) { return w.writeNumber(0, 0, std::numeric_limits<double>::infinity()); }},
        {"a decimal that is no number", [](Worksheet& w) { return w.writeDecimal(0, 0, "1,5"); }},
        {"a date before 1900",
         [](Worksheet& w) { return w.writeDateTime(0, 0, QDate(1899, 12, 31), QTime(0, 0)); }},
        {"a column before the last one of the row",
         [](Worksheet& w) {
             // Within a row the columns must rise: after column 3, column 1 comes too late.
             return w.writeText(0, 3, QStringLiteral("x")) &&
                    w.writeText(0, 1, QStringLiteral("y"));
         }},
        {"a column again",
         [](Worksheet& w) {
             return w.writeText(0, 3, QStringLiteral("x")) &&
                    w.writeText(0, 3, QStringLiteral("y"));
         }},
    };
    // A refusal stays with its workbook until the save, so every case gets a new workbook and an
    // empty folder.
    for (const Refusal& r : refusals) {
        QTemporaryDir dir;
        Workbook book;
        book.setFileName(dir.filePath(QStringLiteral("x.xlsx")));
        ASSERT_TRUE(book.begin());
        EXPECT_FALSE(r.write(*book.sheet(0))) << r.what;
        EXPECT_FALSE(book.save()) << r.what << ": a refused cell fails the file";
        // The listing includes hidden entries, so a working file left under a dotted name would
        // show up too.
        EXPECT_TRUE(printtest::entries(dir.path()).isEmpty()) << r.what;
    }
}
