// Preview from the print form: a new preview window in F_Preview showing the report, released
// when it closes; a second view click while the preview is open is refused.
#include "tests/support/UiTestSupport.h"

#include "framework/C_Print_Form5.h"
#include "framework/U_Preview.h"
#include "platform/report/PageViewer.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"

#include <QPointer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using frameworktest::ScopedUiState;
using platform::Application;
using platform::Prompts;

namespace {

/// A report form whose view button previews a one-page report.
class RelatorioPreview : public TF_Print_Form5 {
public:
    using TF_Print_Form5::TF_Print_Form5;
    platform::Report report;
    int views = 0;

    void buildLayout() override {
        TF_Print_Form5::buildLayout();
        report.pageHeader()->setHeight(10);
        report.pageHeader()->addLabel(QStringLiteral("titulo"), QStringLiteral("Devoluções"),
                                      QRectF(0, 0, 100, 8), platform::ReportFont::arial(12));
        setOnClick(B_Visualiza, [this](QObject* s) { B_VisualizaClick(s); });
    }
    void B_VisualizaClick(QObject* Sender) override {
        TF_Print_Form5::B_VisualizaClick(Sender);
        ++views;
        report.setDeviceType(platform::Report::screenDevice());
        Preview(Sender, &report);
    }
};

} // namespace

TEST(PrintFormPreviewTest, ShowsTheReportInANewPreviewReleasedAfterwards) {
    ScopedUiState ui;
    std::unique_ptr<RelatorioPreview> form(Application::instance().createForm<RelatorioPreview>());
    QPointer<TF_Preview> shown;
    int pages = -1;
    Prompts::setModalHook([&](QDialog* d) {
        shown = qobject_cast<TF_Preview*>(d);
        ASSERT_TRUE(shown);
        EXPECT_EQ(F_Preview, shown.data());
        EXPECT_EQ(shown->ppViewer1->report(), &form->report);
        // A click on the report window while its preview is open: refused by the guard.
        form->B_Visualiza->click();
        pages = shown->ppViewer1->pageCount();
    });
    form->B_Visualiza->click();
    EXPECT_EQ(form->views, 1);
    EXPECT_FALSE(form->botaoClicado());
    ASSERT_EQ(Prompts::log().size(), 1);
    EXPECT_EQ(Prompts::log().at(0).kind, Prompts::Kind::Modal);
    EXPECT_EQ(Prompts::log().at(0).title, QStringLiteral("Visualização"));
    EXPECT_GE(pages, 0);
    ScopedUiState::flushDeferredDeletes();
    EXPECT_TRUE(shown.isNull()) << "released once the event that closed it is done";
    EXPECT_EQ(F_Preview, nullptr);
}

TEST(PrintFormPreviewTest, TheReportsDeviceIsLeftAsTheCallerSetIt) {
    ScopedUiState ui;
    std::unique_ptr<TF_Print_Form5> form(Application::instance().createForm<TF_Print_Form5>());
    platform::Report report;
    report.setDeviceType(platform::Report::pdfFileDevice());
    form->Preview(form.get(), &report);
    EXPECT_EQ(report.deviceType(), platform::Report::pdfFileDevice());
    ScopedUiState::flushDeferredDeletes();
    EXPECT_EQ(F_Preview, nullptr);
}

TEST(PrintFormPreviewTest, NoReportIsAnErrorNotAnEmptyWindow) {
    ScopedUiState ui;
    std::unique_ptr<TF_Print_Form5> form(Application::instance().createForm<TF_Print_Form5>());
    EXPECT_THROW(form->Preview(form.get(), nullptr), std::exception);
    EXPECT_TRUE(Prompts::log().isEmpty());
}

// A report printed to the screen with no viewer of its own: the preview window the module
// installs shows it and is gone when it closes; with none installed, an error, not a bare window.
TEST(PrintFormPreviewTest, APrintToTheScreenWithoutAViewerShowsThePreviewWindow) {
    ScopedUiState ui;
    platform::Report report;
    report.pageHeader()->setHeight(10);
    report.pageHeader()->addLabel(QStringLiteral("titulo"), QStringLiteral("Devoluções"),
                                  QRectF(0, 0, 100, 8), platform::ReportFont::arial(12));
    report.setDeviceType(platform::Report::screenDevice());

    platform::Report::setScreenPresenter(nullptr);
    EXPECT_THROW(report.print(), platform::ReportError);
    EXPECT_TRUE(Prompts::log().isEmpty());

    platform::Report::setScreenPresenter(&TF_Preview::ShowReport);
    QPointer<TF_Preview> shown;
    int pages = -1;
    Prompts::setModalHook([&](QDialog* d) {
        shown = qobject_cast<TF_Preview*>(d);
        ASSERT_TRUE(shown);
        EXPECT_EQ(F_Preview, shown.data());
        EXPECT_EQ(shown->ppViewer1->report(), &report);
        pages = shown->ppViewer1->pageCount();
    });
    EXPECT_TRUE(report.print());
    platform::Report::setScreenPresenter(nullptr);
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(shown.isNull()) << "destroyed as the call ends";
    EXPECT_EQ(F_Preview, nullptr);
}
