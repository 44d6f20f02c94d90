// The font measures' cache: freed on request (as it is when the module unloads) and filled
// again on the next use with the same measures.
#include "platform/report/TextMetrics.h"

#include <gtest/gtest.h>

using platform::ReportFont;
using platform::TextMetrics;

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
