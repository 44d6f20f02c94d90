// The preview window: generation once per showing on the page box's focus entry, the page box,
// its key table, the zoom list and the context menu's shortcuts, on both backends.
#include "tests/support/UiTestSupport.h"

#include "framework/NumEdit.h"
#include "framework/PageThumbnails.h"
#include "framework/U_Preview.h"
#include "platform/report/PageViewer.h"
#include "platform/report/Report.h"
#include "platform/report/ReportArchive.h"
#include "platform/report/ReportError.h"
#include "tests/platform/report/ReportTestSupport.h"
#include "tests/support/ScopedHome.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using frameworktest::ScopedUiState;
using platform::Application;
using platform::PageViewer;
using platform::Prompts;

namespace {

class PreviewTest : public ::testing::TestWithParam<hostdb::Backend> {
protected:
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        m_ui = std::make_unique<ScopedUiState>();
        m_data = std::make_unique<reporttest::SampleData>(GetParam());
        m_data->insert(reporttest::sampleItems());
        m_query = m_data->openItems();
        reporttest::buildSampleReport(m_report);
        m_report.setDataSet(m_query.get());
        m_report.setBeforePrint([this] { ++m_generations; });
        Application::instance().setExceptionHandler(
            [this](QObject*, const std::exception& e) { m_errors << QString::fromUtf8(e.what()); });
        m_form = Application::instance().createForm<TF_Preview>();
        F_Preview = m_form;
    }
    void TearDown() override {
        if (m_form)
            Application::instance().destroyForm(m_form);
        m_query.reset();
        m_data.reset();
        m_ui.reset();
    }

    /// Shows the window modally; `inside` runs while it is up; then it is closed if still open.
    void execute(const std::function<void(TF_Preview&)>& inside) {
        Prompts::setModalHook([&](QDialog*) {
            m_generationsAtShow = m_generations;
            inside(*m_form);
        });
        m_form->Execute(&m_report);
    }

    /// Runs the event loop until the viewer has laid out every page: the layout goes on in
    /// slices from the loop, and a page beyond it shows once it is reached.
    static void untilLaidOut(TF_Preview& f) {
        for (int turn = 0; f.ppViewer1->generating() && turn < 100000; ++turn)
            QCoreApplication::processEvents();
        ASSERT_FALSE(f.ppViewer1->generating());
    }

    /// Lays the report out again from page 1, whatever the event loop did before the window
    /// was handed over: only the first page is laid out afterwards.
    void layOutAfresh(TF_Preview& f) {
        f.ppViewer1->stopGeneration();
        m_query = m_data->openItems();
        m_report.setDataSet(m_query.get());
        f.ppViewer1->printToScreen();
    }

    static void key(TF_Preview& f, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(f.focusWidget() ? f.focusWidget() : static_cast<QWidget*>(&f), k, mods);
    }

    reporttest::ScopedFormat m_format;
    std::unique_ptr<ScopedUiState> m_ui;
    std::unique_ptr<reporttest::SampleData> m_data;
    std::unique_ptr<platform::Query> m_query;
    platform::Report m_report;
    TF_Preview* m_form = nullptr;
    int m_generations = 0;
    int m_generationsAtShow = 0;
    QStringList m_errors;
};

TEST_P(PreviewTest, OpeningGeneratesOnceWithThePageBoxFocused) {
    execute([&](TF_Preview& f) {
        EXPECT_EQ(f.focusWidget(), f.NumEdit1);
        EXPECT_TRUE(f.executed());
        EXPECT_EQ(f.ppViewer1->absolutePageNo(), 1);
        EXPECT_EQ(f.AdrockComboBox1->currentIndex(), 0);
        // To the zoom list and back: no second generation.
        key(f, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(f.focusWidget(), f.AdrockComboBox1);
        key(f, Qt::Key_G, Qt::ControlModifier);
        EXPECT_EQ(f.focusWidget(), f.NumEdit1);
    });
    EXPECT_EQ(m_generations, 1);
    EXPECT_EQ(m_generationsAtShow, 1);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
}

TEST_P(PreviewTest, TypedPageNumberAndEnterGoesThere) {
    execute([&](TF_Preview& f) {
        frameworktest::typeKeys(f.NumEdit1, QStringLiteral("3\r"));
        untilLaidOut(f);
        EXPECT_EQ(f.ppViewer1->absolutePageNo(), 3);
        EXPECT_EQ(f.NumEdit1->Value(), 3);
        EXPECT_EQ(f.L_Status->text(), QStringLiteral("Página 3 de 3"));
        // Typed and then a tool-bar button takes over: the exit goes to the page first.
        frameworktest::typeKeys(f.NumEdit1, QStringLiteral("2"));
        f.NumEdit1->clearFocus();
        EXPECT_EQ(f.ppViewer1->absolutePageNo(), 2);
    });
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
}

TEST_P(PreviewTest, AnOutOfRangePageLeavesTheBoxOnThePageShown) {
    execute([&](TF_Preview& f) {
        struct Row {
            const char* typed;
            int page;
        };
        // 0 and 999 are no pages of a three-page report: the viewer stays within its pages and
        // the box shows the one on screen, as the status line does.
        for (const Row& r : {Row{"2\r", 2}, Row{"0\r", 1}, Row{"999\r", 3}}) {
            frameworktest::typeKeys(f.NumEdit1, QString::fromLatin1(r.typed));
            untilLaidOut(f);
            EXPECT_EQ(f.ppViewer1->absolutePageNo(), r.page) << r.typed;
            EXPECT_EQ(f.NumEdit1->Value(), r.page) << r.typed;
            EXPECT_EQ(f.L_Status->text(), QStringLiteral("Página %1 de 3").arg(r.page));
        }
    });
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
}

TEST_P(PreviewTest, AnUnreadablePageNumberIsReportedOnceNotAgainOnClosing) {
    execute([&](TF_Preview& f) {
        f.SpeedButton5->click();
        // Wider than the box, so no key brings it; it stands for any number the conversion
        // cannot take.
        f.NumEdit1->setText(QStringLiteral("99999999999"));
        QTest::keyClick(f.NumEdit1, Qt::Key_Return);
        EXPECT_EQ(m_errors.size(), 1);
        EXPECT_EQ(f.NumEdit1->Value(), 2) << "the page on screen comes back";
        EXPECT_EQ(f.ppViewer1->absolutePageNo(), 2);
        f.NumEdit1->setText(QStringLiteral("99999999999"));
        QTest::keyClick(f.focusWidget(), Qt::Key_Escape);
    });
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(m_errors.size(), 1) << m_errors.join(QLatin1Char('\n')).toStdString();
}

TEST_P(PreviewTest, ThumbnailsDrawOnlyThePagesInSightAndAClickGoesToThePage) {
    execute([&](TF_Preview& f) {
        PageThumbnails* t = f.Miniaturas;
        ASSERT_NE(t, nullptr);
        // Room for one small page: only what comes into sight is ever drawn, and once.
        t->setFixedHeight(t->pageRect(1).height());
        f.ppViewer1->lastPage(); // every page laid out, the last one in sight
        untilLaidOut(f);
        QApplication::processEvents();
        (void)t->viewport()->grab();
        const int drawn = t->pagesDrawn();
        EXPECT_LE(drawn, 2) << "the first page at most, and the last; never the one between";
        (void)t->viewport()->grab();
        EXPECT_EQ(t->pagesDrawn(), drawn) << "drawn again from the cache";

        // The page shown scrolls into sight; a click on a page goes there.
        f.SpeedButton6->click();
        EXPECT_TRUE(t->viewport()->rect().intersects(t->pageRect(3)));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->pageRect(3).center());
        EXPECT_EQ(f.ppViewer1->absolutePageNo(), 3);
        t->verticalScrollBar()->setValue(0);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->pageRect(1).center());
        EXPECT_EQ(f.ppViewer1->absolutePageNo(), 1);
        EXPECT_EQ(f.NumEdit1->Value(), 1) << "the page box follows";
    });
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
}

TEST_P(PreviewTest, AThumbnailIsTheViewersOwnPaintingScaledDown) {
    execute([&](TF_Preview& f) {
        PageThumbnails* t = f.Miniaturas;
        t->setFixedHeight(600);
        QApplication::processEvents();
        const QImage strip = t->viewport()->grab().toImage();
        const QRect r = t->pageRect(1);
        // Paper is white and the page carries ink: the report is drawn, not a placeholder.
        int ink = 0;
        for (int y = r.top() + 1; y < r.bottom(); ++y)
            for (int x = r.left() + 1; x < r.right(); ++x)
                ink += qGray(strip.pixel(x * strip.width() / t->viewport()->width(),
                                         y * strip.height() / t->viewport()->height())) < 128;
        EXPECT_GT(ink, 20);
    });
}

TEST_P(PreviewTest, ToolBarButtonsPageAndTrackTheBox) {
    execute([&](TF_Preview& f) {
        f.SpeedButton6->click();
        untilLaidOut(f);
        EXPECT_EQ(f.ppViewer1->absolutePageNo(), 3);
        EXPECT_EQ(f.NumEdit1->Value(), 3);
        f.SpeedButton4->click();
        EXPECT_EQ(f.ppViewer1->absolutePageNo(), 2);
        f.SpeedButton3->click();
        EXPECT_EQ(f.ppViewer1->absolutePageNo(), 1);
        f.SpeedButton5->click();
        EXPECT_EQ(f.NumEdit1->Value(), 2);
    });
}

TEST_P(PreviewTest, TheLastPageIsAwaitedFromTheEventLoopAndEscapeStopsTheLayout) {
    // Ctrl+End, "Última página" and a high page number lay nothing out on the spot: the pages
    // come from the event loop, so the window paints, tells how far the layout got, and takes
    // Escape at once.
    struct Way {
        const char* name;
        std::function<void(TF_Preview&)> go;
    };
    const Way ways[] = {
        {"CtrlEnd", [](TF_Preview& f) { key(f, Qt::Key_End, Qt::ControlModifier); }},
        {"LastPageButton", [](TF_Preview& f) { f.SpeedButton6->click(); }},
        {"HighPageNumber",
         [](TF_Preview& f) { frameworktest::typeKeys(f.NumEdit1, QStringLiteral("3\r")); }},
    };
    bool closed = false, generatingAfterEscape = true;
    int pagesAtEscape = -1;
    execute([&](TF_Preview& f) {
        for (const Way& w : ways) {
            SCOPED_TRACE(w.name);
            layOutAfresh(f);
            w.go(f);
            EXPECT_EQ(f.ppViewer1->pageCount(), 1);
            EXPECT_EQ(f.ppViewer1->absolutePageNo(), 1);
            EXPECT_EQ(f.L_Status->text(), QStringLiteral("Gerando página 2..."));
            // Left alone, the loop lays the pages out and the awaited one shows, with the box.
            untilLaidOut(f);
            EXPECT_EQ(f.ppViewer1->absolutePageNo(), 3);
            EXPECT_EQ(f.NumEdit1->Value(), 3);
            EXPECT_EQ(f.L_Status->text(), QStringLiteral("Página 3 de 3"));
        }
        layOutAfresh(f);
        key(f, Qt::Key_End, Qt::ControlModifier);
        key(f, Qt::Key_Escape);
        closed = !f.isVisible();
        generatingAfterEscape = f.ppViewer1->generating();
        pagesAtEscape = f.ppViewer1->pageCount();
    });
    EXPECT_TRUE(closed);
    EXPECT_FALSE(generatingAfterEscape) << "closing stops the layout";
    EXPECT_EQ(pagesAtEscape, 1);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
}

TEST_P(PreviewTest, ZoomList) {
    execute([&](TF_Preview& f) {
        struct Row {
            const char* item;
            PageViewer::ZoomSetting setting;
            int percent;
        };
        const Row rows[] = {{"Página Inteira", PageViewer::ZoomSetting::WholePage, -1},
                            {"Tamanho Normal", PageViewer::ZoomSetting::Percentage, 100},
                            {"10%", PageViewer::ZoomSetting::Percentage, 10},
                            {"150%", PageViewer::ZoomSetting::Percentage, 150},
                            {"100%", PageViewer::ZoomSetting::Percentage, 100},
                            {"Largura da Página", PageViewer::ZoomSetting::PageWidth, -1}};
        for (const Row& r : rows) {
            f.AdrockComboBox1->setFocus();
            f.AdrockComboBox1->setCurrentText(QString::fromUtf8(r.item));
            EXPECT_EQ(f.ppViewer1->zoomSetting(), r.setting) << r.item;
            if (r.percent > 0) {
                EXPECT_EQ(f.ppViewer1->zoomPercentage(), r.percent) << r.item;
            }
            EXPECT_EQ(f.focusWidget(), f.NumEdit1) << r.item;
        }
    });
}

TEST_P(PreviewTest, TheZoomListShowsItsLongestTextsWhole) {
    execute([&](TF_Preview& f) {
        QComboBox* zoom = f.AdrockComboBox1;
        for (const char* item : {"Largura da Página", "Tamanho Normal", "Página Inteira"}) {
            zoom->setCurrentText(QString::fromUtf8(item));
            QStyleOptionComboBox option;
            option.initFrom(zoom);
            option.editable = false;
            const QRect text = zoom->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                             QStyle::SC_ComboBoxEditField, zoom);
            EXPECT_GE(text.width(), zoom->fontMetrics().horizontalAdvance(zoom->currentText()))
                << item;
            EXPECT_LE(zoom->geometry().right(), f.Panel3->contentsRect().right()) << item;
        }
    });
}

TEST_P(PreviewTest, PageKeysScrollAndCrossPages) {
    execute([&](TF_Preview& f) {
        f.ppViewer1->setZoomPercentage(300);
        QScrollBar* v = f.ppViewer1->verticalScrollBar();
        ASSERT_GT(v->maximum(), 10 * v->singleStep());
        // Page Down scrolls by ten lines, then at the bottom moves to the next page's top.
        key(f, Qt::Key_PageDown);
        EXPECT_EQ(v->value(), 10 * v->singleStep());
        key(f, Qt::Key_End);
        EXPECT_EQ(v->value(), v->maximum());
        EXPECT_EQ(f.ppViewer1->absolutePageNo(), 1);
        key(f, Qt::Key_PageDown);
        EXPECT_EQ(f.ppViewer1->absolutePageNo(), 2);
        EXPECT_EQ(v->value(), 0);
        // Page Up at the top goes to the bottom of the page before.
        key(f, Qt::Key_PageUp);
        EXPECT_EQ(f.ppViewer1->absolutePageNo(), 1);
        EXPECT_EQ(v->value(), v->maximum());
        key(f, Qt::Key_PageUp);
        EXPECT_EQ(v->value(), v->maximum() - 10 * v->singleStep());
        key(f, Qt::Key_Home);
        EXPECT_EQ(v->value(), 0);
        key(f, Qt::Key_Down);
        EXPECT_EQ(v->value(), v->singleStep());
        key(f, Qt::Key_Up);
        EXPECT_EQ(v->value(), 0);
        QScrollBar* h = f.ppViewer1->horizontalScrollBar();
        key(f, Qt::Key_Right);
        EXPECT_EQ(h->value(), h->singleStep());
        key(f, Qt::Key_Left);
        EXPECT_EQ(h->value(), 0);
        // Ctrl alone jumps; Ctrl+Shift+End only scrolls to the bottom of the page.
        key(f, Qt::Key_End, Qt::ControlModifier);
        untilLaidOut(f);
        EXPECT_EQ(f.ppViewer1->absolutePageNo(), 3);
        key(f, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(f.ppViewer1->absolutePageNo(), 1);
        key(f, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(f.ppViewer1->absolutePageNo(), 1);
        EXPECT_EQ(v->value(), v->maximum());
    });
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
}

TEST_P(PreviewTest, EscapeClosesAndCtrlPPrints) {
    bool closedByEscape = false;
    execute([&](TF_Preview& f) {
        Prompts::clearLog();
        Prompts::enqueue(Prompts::Answer{false, {}}); // the printer dialog: cancel
        key(f, Qt::Key_P, Qt::ControlModifier);
        ASSERT_FALSE(Prompts::log().isEmpty());
        EXPECT_EQ(Prompts::log().last().kind, Prompts::Kind::Printer);
        key(f, Qt::Key_Escape);
        closedByEscape = !f.isVisible();
    });
    EXPECT_TRUE(closedByEscape);
}

TEST_P(PreviewTest, PrinterDialogProposesTheReportsFileInTheDocumentsFolder) {
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    struct Caso {
        QString arquivo;
        bool paraArquivo;
        QString proposta;
    };
    const Caso casos[] = {
        {QStringLiteral("Relatorio.pdf"), true,
         QDir(documentos).filePath(QStringLiteral("Relatorio.pdf"))},
        {QStringLiteral("/srv/saida/R.pdf"), true, QStringLiteral("/srv/saida/R.pdf")},
        {QString(), true, QString()},
        {QStringLiteral("Relatorio.pdf"), false, QString()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.arquivo.toStdString());
        m_report.setOutputFileName(c.arquivo);
        m_report.setAllowPrintToFile(c.paraArquivo);
        QStringList propostas;
        Prompts::setScript([&](const Prompts::Request& r) {
            if (r.kind == Prompts::Kind::Printer)
                propostas << r.directory;
            return Prompts::Answer{false, {}};
        });
        execute([&](TF_Preview& f) { f.B_Imprime->click(); });
        EXPECT_EQ(propostas, QStringList{c.proposta});
        Prompts::reset();
    }
}

TEST_P(PreviewTest, AMissingDocumentsFolderIsMadeOrTheHomeFolderProposed) {
    // A fresh account has no documents folder: the proposal there would be refused as not
    // writable. The folder is made, as desktop file dialogs make it; where it cannot be (a
    // file of that name stands in the way), the file is proposed in the home folder.
    for (const bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "blocked" : "missing");
        testsupport::ScopedHome home;
        if (blocked) {
            QFile stone(home.documents());
            ASSERT_TRUE(stone.open(QIODevice::WriteOnly));
        }
        ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                  home.documents());
        m_report.setOutputFileName(QDir(home.documents()).filePath(QStringLiteral("Report.pdf")));
        m_report.setAllowPrintToFile(true);
        QStringList propostas;
        Prompts::setScript([&](const Prompts::Request& r) {
            if (r.kind == Prompts::Kind::Printer)
                propostas << r.directory;
            return Prompts::Answer{false, {}};
        });
        m_query = m_data->openItems();
        m_report.setDataSet(m_query.get());
        execute([&](TF_Preview& f) { f.B_Imprime->click(); });
        const QString folder = blocked ? home.path() : home.documents();
        EXPECT_EQ(propostas, QStringList{QDir(folder).filePath(QStringLiteral("Report.pdf"))});
        EXPECT_TRUE(QFileInfo(folder).isDir());
        Prompts::reset();
    }
}

TEST_P(PreviewTest, ArchiveShowsItsPagesWithoutTheReport) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ReportArchive.raf"));
    m_report.printToArchive(path);
    const QVector<QByteArray> paginas = platform::ReportArchive::read(path);
    ASSERT_GT(paginas.size(), 1);
    const int geracoes = m_generations;
    int vistas = 0;
    QString status;
    bool ultimaIgual = false;
    Prompts::setModalHook([&](QDialog*) {
        vistas = m_form->ppViewer1->pageCount();
        status = m_form->L_Status->text();
        key(*m_form, Qt::Key_End, Qt::ControlModifier);
        ultimaIgual =
            m_form->ppViewer1->currentPage() == platform::ReportPage::unpack(paginas.last());
    });
    m_form->ExecuteArchive(path);
    EXPECT_EQ(vistas, paginas.size());
    EXPECT_EQ(status, QStringLiteral("Página 1 de %1").arg(paginas.size()));
    EXPECT_TRUE(ultimaIgual);
    EXPECT_EQ(m_generations, geracoes) << "nothing laid out again";
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
    // A damaged archive is refused before the window shows.
    QFile f(path);
    ASSERT_TRUE(f.resize(f.size() - 1));
    Prompts::clearLog();
    EXPECT_THROW(m_form->ExecuteArchive(path), platform::ReportError);
    EXPECT_TRUE(Prompts::log().isEmpty());
}

TEST_P(PreviewTest, GenerationErrorGoesToTheErrorHandlerAndTheWindowStays) {
    m_report.detail()->setHeight(500);
    bool stillOpen = false;
    execute([&](TF_Preview& f) {
        stillOpen = f.isVisible();
        EXPECT_TRUE(f.L_Status->text().contains(QStringLiteral("detalhe")));
    });
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors.first().contains(QStringLiteral("detalhe")));
}

TEST_P(PreviewTest, ShowingAgainGeneratesAgain) {
    execute([](TF_Preview&) {});
    m_query = m_data->openItems();
    m_report.setDataSet(m_query.get());
    execute([](TF_Preview&) {});
    EXPECT_EQ(m_generations, 2);
}

TEST_P(PreviewTest, EveryZoomPaintsThePage) {
    // VELTA_SNAPSHOT_DIR keeps the pictures for a person to look at.
    const QString keep = qEnvironmentVariable("VELTA_SNAPSHOT_DIR");
    execute([&](TF_Preview& f) {
        f.resize(979, 692);
        for (int i = 0; i < f.AdrockComboBox1->count(); ++i) {
            f.AdrockComboBox1->setCurrentIndex(i);
            const QImage shot = f.grab().toImage();
            if (!keep.isEmpty())
                shot.save(QStringLiteral("%1/preview-%2.png").arg(keep).arg(i));
            // The page is white paper with dark text on the grey viewer background.
            const QImage view = f.ppViewer1->viewport()->grab().toImage();
            int white = 0, dark = 0;
            for (int y = 0; y < view.height(); ++y)
                for (int x = 0; x < view.width(); ++x) {
                    const QColor c = view.pixelColor(x, y);
                    white += c == Qt::white;
                    dark += c.lightness() < 128;
                }
            EXPECT_GT(white, 100) << f.AdrockComboBox1->itemText(i).toStdString();
            EXPECT_GT(dark, 5) << f.AdrockComboBox1->itemText(i).toStdString();
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Backends, PreviewTest, testsupport::allBackends(),
                         testsupport::backendName);

} // namespace
