// The page viewer: layout into the viewer page by page, navigation, status, zoom and
// scrolling, on the sample report.
#include "ReportTestSupport.h"

#include "platform/report/PageViewer.h"
#include "platform/report/ReportError.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

using platform::PageViewer;
using platform::Report;

namespace {

// Joins the sample report to a visible viewer. The members are destroyed in reverse order, so the
// viewer goes before the report it was given, and the formats go last.
class ViewerTest : public ::testing::TestWithParam<hostdb::Backend> {
protected:
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        m_data = std::make_unique<reporttest::SampleData>(GetParam());
        m_data->insert(reporttest::sampleItems());
        m_query = m_data->openItems();
        reporttest::buildSampleReport(m_report);
        m_report.setDataSet(m_query.get());
        // A fixed window size keeps the scrolling tests meaningful: the page must be larger than
        // the window at 150 % and 200 %.
        m_viewer.resize(600, 500);
        m_viewer.setReport(&m_report);
        m_viewer.show();
    }
    void TearDown() override {
        // The viewer lets go of the report before the query and the database are taken away, so it
        // cannot ask for more pages from them.
        m_viewer.setReport(nullptr);
        m_query.reset();
        m_data.reset();
    }

    reporttest::ScopedFormat m_format;
    std::unique_ptr<reporttest::SampleData> m_data;
    std::unique_ptr<platform::Query> m_query;
    Report m_report;
    PageViewer m_viewer;

    /// Runs the event loop until every page is laid out (the slices come from the loop).
    void untilLaidOut() {
        // The limit on turns makes a layout that never finishes fail at the assertion below
        // instead of hanging the test run.
        for (int turn = 0; m_viewer.generating() && turn < 100000; ++turn)
            QCoreApplication::processEvents();
        ASSERT_FALSE(m_viewer.generating());
    }
};

TEST_P(ViewerTest, FirstPageShowsBeforeTheRestIsLaidOut) {
    // The spy is connected before printing, so it also counts the first page, which is laid out
    // inside printToScreen().
    QSignalSpy pages(&m_report, &Report::pageGenerated);
    m_viewer.printToScreen();
    EXPECT_EQ(m_viewer.absolutePageNo(), 1);
    EXPECT_EQ(m_viewer.pageCount(), 1);
    EXPECT_TRUE(m_viewer.generating());
    EXPECT_EQ(m_viewer.status(), QStringLiteral("Gerando página 2..."));
    // Going to the last page lays nothing out on the spot: the page is awaited while the
    // event loop goes on, and shows once the layout reaches it.
    m_viewer.lastPage();
    EXPECT_TRUE(m_viewer.generating());
    EXPECT_EQ(m_viewer.pageCount(), 1);
    EXPECT_EQ(m_viewer.absolutePageNo(), 1);
    // The number of the last page is not known until the layout ends, so only a lower bound is
    // checked here; 0 means that no page is awaited.
    EXPECT_GT(m_viewer.awaitedPage(), 1);
    EXPECT_EQ(m_viewer.status(), QStringLiteral("Gerando página 2..."));
    untilLaidOut();
    EXPECT_EQ(m_viewer.awaitedPage(), 0);
    EXPECT_EQ(m_viewer.pageCount(), 3);
    EXPECT_EQ(m_viewer.absolutePageNo(), 3);
    EXPECT_EQ(m_viewer.status(), QStringLiteral("Página 3 de 3"));
    EXPECT_EQ(pages.count(), 3);
}

TEST_P(ViewerTest, NavigationStaysWithinThePagesAndTellsOfChanges) {
    m_viewer.printToScreen();
    // Both spies start after the first page is on screen, so showing page 1 does not count as a
    // change below.
    QSignalSpy changed(&m_viewer, &PageViewer::pageChanged);
    QSignalSpy status(&m_viewer, &PageViewer::statusChanged);
    m_viewer.nextPage();
    EXPECT_EQ(m_viewer.absolutePageNo(), 2);
    // Page 99 does not exist, so the viewer waits while the layout runs and then settles on the
    // last page, 3.
    m_viewer.gotoPage(99);
    untilLaidOut();
    EXPECT_EQ(m_viewer.absolutePageNo(), 3);
    m_viewer.nextPage();
    EXPECT_EQ(m_viewer.absolutePageNo(), 3);
    m_viewer.priorPage();
    EXPECT_EQ(m_viewer.absolutePageNo(), 2);
    m_viewer.firstPage();
    m_viewer.priorPage();
    EXPECT_EQ(m_viewer.absolutePageNo(), 1);
    m_viewer.gotoPage(-5);
    EXPECT_EQ(m_viewer.absolutePageNo(), 1);
    EXPECT_EQ(changed.count(), 4); // 2, 3, 2, 1: staying put is no change
    EXPECT_GE(status.count(), 1);
    EXPECT_EQ(m_viewer.status(), QStringLiteral("Página 1 de 3"));
    EXPECT_EQ(m_viewer.currentPage().pageNumber, 1);
}

TEST_P(ViewerTest, AnAwaitedPageGivesWayToOtherNavigationAndToStopping) {
    struct Case {
        const char* name;
        std::function<void(PageViewer&)> then;
        int shown; ///< the page on screen once the layout is over
    };
    const Case cases[] = {
        {"FirstPage", [](PageViewer& v) { v.firstPage(); }, 1},
        {"LowerPage", [](PageViewer& v) { v.gotoPage(1); }, 1},
        {"Stop", [](PageViewer& v) { v.stopGeneration(); }, 1},
        {"AnotherPage", [](PageViewer& v) { v.gotoPage(2); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The query reads forward only, so each case opens a new one for its own layout.
        m_query = m_data->openItems();
        m_report.setDataSet(m_query.get());
        m_viewer.printToScreen();
        m_viewer.lastPage();
        // This runs before any event is processed, so page 1 is still the only one laid out and
        // the request for the last page is still pending.
        c.then(m_viewer);
        untilLaidOut();
        EXPECT_EQ(m_viewer.absolutePageNo(), c.shown);
        EXPECT_EQ(m_viewer.awaitedPage(), 0);
    }
}

TEST_P(ViewerTest, ZoomSettings) {
    m_viewer.printToScreen();
    const int vw = m_viewer.viewport()->width();
    const int vh = m_viewer.viewport()->height();
    m_viewer.setZoomSetting(PageViewer::ZoomSetting::PageWidth);
    // The page's 120 mm share the viewport's width less 60 pixels: a viewport 600 pixels wide
    // gives 540 / 120 = 4.5 pixels per mm.
    EXPECT_NEAR(m_viewer.pixelsPerMm(), (vw - 60) / 120.0, 1e-9);
    EXPECT_EQ(m_viewer.horizontalScrollBar()->maximum(), 0);
    m_viewer.setZoomSetting(PageViewer::ZoomSetting::WholePage);
    // The smaller of the two scales wins, so that the page fits both ways. A 600 x 500 viewport
    // gives 4.5 across and 440 / 90 = 4.89 down, so 4.5 is used.
    EXPECT_NEAR(m_viewer.pixelsPerMm(), std::min((vw - 60) / 120.0, (vh - 60) / 90.0), 1e-9);
    EXPECT_EQ(m_viewer.verticalScrollBar()->maximum(), 0);
    m_viewer.setZoomPercentage(150);
    EXPECT_EQ(m_viewer.zoomSetting(), PageViewer::ZoomSetting::Percentage);
    // Setting a percentage also switches the zoom mode. At 96 dpi, 150 % is 96 / 25.4 x 1.5 = 5.67
    // pixels per mm, so the 90 mm height becomes 511 pixels, or 571 with the 60 around it.
    EXPECT_NEAR(m_viewer.pixelsPerMm(), m_viewer.logicalDpiX() / 25.4 * 1.5, 1e-9);
    // 120 x 90 mm at 150 % is larger than the window: both bars scroll over the rest.
    const int contentH = int(std::ceil(90 * m_viewer.pixelsPerMm())) + 60;
    EXPECT_EQ(m_viewer.verticalScrollBar()->maximum(), contentH - m_viewer.visibleHeight());
    EXPECT_GT(m_viewer.horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(m_viewer.verticalScrollBar()->singleStep(), 0);
    EXPECT_EQ(m_viewer.visibleHeight(), m_viewer.viewport()->height());
}

TEST_P(ViewerTest, PageChangeScrollsToTheTop) {
    // Without the enlargement the page could fit the window, the scroll bar would stay at 0
    // whatever is set, and the check at the end would prove nothing.
    m_viewer.setZoomPercentage(200);
    m_viewer.printToScreen();
    m_viewer.verticalScrollBar()->setValue(100);
    m_viewer.nextPage();
    EXPECT_EQ(m_viewer.verticalScrollBar()->value(), 0);
}

TEST_P(ViewerTest, ErrorInLayoutIsThrownAndShownAsStatus) {
    // A detail band of 500 mm fits on no page of 90 mm, so the very first page fails and the error
    // comes straight out of printToScreen().
    m_report.detail()->setHeight(500);
    EXPECT_THROW(m_viewer.printToScreen(), platform::ReportError);
    EXPECT_FALSE(m_viewer.generating());
    EXPECT_TRUE(m_viewer.status().contains(QStringLiteral("detalhe")));
}

TEST_P(ViewerTest, ScreenDeviceGeneratesIntoTheAttachedViewer) {
    m_report.setDeviceType(QStringLiteral("Screen"));
    // No viewer is passed here: print() reaches the one that SetUp() tied to the report with
    // setReport().
    EXPECT_TRUE(m_report.print());
    EXPECT_EQ(m_viewer.absolutePageNo(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, ViewerTest, testsupport::allBackends(),
                         testsupport::backendName);

TEST(ViewerAlone, WithoutReportIsAnError) {
    PageViewer v;
    EXPECT_THROW(v.printToScreen(), platform::ReportError);
    // Page number 0 stands for no page at all, and navigation leaves it there.
    EXPECT_EQ(v.absolutePageNo(), 0);
    v.nextPage();
    EXPECT_EQ(v.absolutePageNo(), 0);
}

} // namespace
