// The font measures: their cache, freed on request (as it is when the module unloads) and
// filled again with the same measures; texts' widths and wrapping.
#include "platform/report/TextMetrics.h"

#include <gtest/gtest.h>

using platform::ReportFont;
using platform::TextMetrics;
using namespace Qt::StringLiterals;

namespace {

TEST(TextMetricsCache, ReleasedFontsAreFreedAndMeasuredAgainAlike) {
    TextMetrics::releaseAll();
    ASSERT_EQ(TextMetrics::liveCount(), 0);
    const QString text = QStringLiteral("Total 1.234,56");
    const double plain = TextMetrics::of(ReportFont::arial(9)).advanceMm(text);
    const double bold = TextMetrics::of(ReportFont::arial(9, true)).advanceMm(text);
    TextMetrics::of(ReportFont::arial(9)); // the same font again: no new entry
    EXPECT_EQ(TextMetrics::liveCount(), 2);

    TextMetrics::releaseAll();
    EXPECT_EQ(TextMetrics::liveCount(), 0) << "every font's measures freed";

    EXPECT_EQ(TextMetrics::of(ReportFont::arial(9)).advanceMm(text), plain);
    EXPECT_EQ(TextMetrics::of(ReportFont::arial(9, true)).advanceMm(text), bold);
    EXPECT_EQ(TextMetrics::liveCount(), 2);
    TextMetrics::releaseAll();
}

} // namespace

namespace {

// A text's width is mostly its characters' advances added up, skipping Qt's shaping: that
// must give Qt's own figure to the last bit, and texts the shaping changes must still go
// through it (letters a lookup of the face acts on, marks, other scripts, controls, faces
// Qt falls back to).
TEST(TextMetricsWidths, EqualQtsShapingToTheLastBit) {
    const QStringList texts{
        u""_s,
        u" "_s,
        u"  leading and trailing  "_s,
        u"0123456789"_s,
        u"1.234.567,89"_s,
        u"-98.765.432.100,00"_s,
        u"31/12/2026 23:59:59"_s,
        u"AÇÃO DE DEVOLUÇÃO – Nº 42 (São Paulo/SP) à vista: 12% «ok» ¿?"_s,
        u"Ñandú Ærø Œuvre ß ÿ"_s,
        u"office fluffy ffi affl"_s,          // ligature-prone letter pairs
        u"AVAWAToTaVa LT P. Y, f."_s,         // kerning pairs: kerning is off
        u"e\u0301 a\u0300 o\u0302 n\u0303"_s, // combining marks
        u"tab\there"_s,
        u"soft\u00ADhyphen"_s,
        u"no\u00A0break\u202Fspace"_s,
        u"a\u200Bb\u200Dc\u2060d"_s, // zero-width and joiners
        u"שלום עולם 123"_s,          // right to left
        u"مرحبا"_s,
        u"Привет мир Ελληνικά"_s,
        u"中文 lote 7"_s, // a fallback face
        u"Cliente 😀 satisfeito ✓"_s,
        u"\u009C separated \u009C"_s,
        u"line\u2028separator\u2029paragraph\u0085next"_s,
        u"object \uFFFC replacement \uFFFD"_s,
        QString(400, u'W'),
    };
    for (const ReportFont& font :
         {ReportFont::arial(8), ReportFont::arial(9, true), ReportFont::arial(7, false, true),
          ReportFont::arial(12.5, true, true)}) {
        TextMetrics& tm = TextMetrics::of(font);
        for (const QString& text : texts) {
            SCOPED_TRACE(font.toString().toStdString() + " \"" + text.toStdString() + "\"");
            const double shaped = tm.shapedAdvanceMm(text);
            EXPECT_EQ(tm.advanceMm(text), shaped);
            EXPECT_EQ(tm.advanceMm(text), shaped) << "the second time, from what was kept";
        }
    }
}

// Wrapping: a text that fits stays whole, spaces and all; one that does not breaks at the
// same places whether its width comes from the characters or from the shaping.
TEST(TextMetricsWidths, WrapKeepsWhatFitsAndBreaksTheRest) {
    TextMetrics& tm = TextMetrics::of(ReportFont::arial(8));
    for (const QString& text : {u" DEVOLUÇÃO  parcial "_s, u"a\u0301gua  fria "_s, u""_s})
        EXPECT_EQ(tm.wrap(text, tm.advanceMm(text)), QStringList{text}) << text.toStdString();

    const QString plain = u"Produto acabado devolvido pelo cliente"_s;
    const QString shaped = u"Produto acabado devolvido pelo cliente\u0301"_s;
    const double width = tm.advanceMm(u"Produto acabado"_s);
    EXPECT_EQ(tm.wrap(plain, width),
              (QStringList{u"Produto acabado"_s, u"devolvido pelo"_s, u"cliente"_s}));
    EXPECT_EQ(tm.wrap(shaped, width),
              (QStringList{u"Produto acabado"_s, u"devolvido pelo"_s, u"cliente\u0301"_s}));
    EXPECT_EQ(tm.wrap(u"linha um\r\nlinha dois"_s, 100.0),
              (QStringList{u"linha um"_s, u"linha dois"_s}));
}

} // namespace
