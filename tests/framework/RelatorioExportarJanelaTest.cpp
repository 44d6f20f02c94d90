// The export dialog over the report window's own queries, as the window leaves them after a
// preview: forward-only and read to the end. Every save reads its rows from the first.
#include "tests/support/PdfText.h"
#include "tests/support/XlsxReadBack.h"

#include "data/DataModule_Library.h"
#include "framework/C_Print_Form5.h"
#include "framework/U_Preview.h"
#include "framework/U_RelatorioExportar.h"
#include "hostdb/HostDb.h"
#include "module/Module.h"
#include "platform/db/Query.h"
#include "platform/report/Report.h"
#include "platform/ui/Application.h"
#include "platform/ui/Prompts.h"
#include "reports/RDevolucaoLote.h"
#include "reports/TcxDateEdit.h"
#include "reports/TcxRadioGroup.h"
#include "reports/U_RDevolucaoProdutoDestino.h"
#include "tests/reports/DadosDevolucao.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using platform::Prompts;
using printtest::readXlsx;
using testsupport::Backend;
using testsupport::TestDatabase;

namespace {

using testsupport::pdfText;

// One report layout to run the tests with; name ends up in the test name.
struct Layout {
    const char* name;
    int tipoRel; ///< 0 analytic, 1 synthetic
};

class RelatorioExportarJanelaTest : public ::testing::TestWithParam<std::tuple<Backend, Layout>> {
protected:
    // The order matters: the database and its rows exist before the module starts, the module is
    // given the connection before the company is chosen, and the form is created last, over a
    // ready data module.
    void SetUp() override {
        // A skip leaves SetUp here, with host and form still null. TearDown runs all the same and
        // has to cope with that.
        VELTA_SKIP_IF_NO_BACKEND(std::get<0>(GetParam()));
        host = std::make_unique<TestDatabase>(std::get<0>(GetParam()));
        dados::insere(host->db());
        Prompts::reset();
        veltamodule::StartUp();
        QSqlDatabase db = host->db();
        hostdb::setSessionUser(db, u"VELTA"_s);
        veltamodule::DBSync(db.driver());
        DataModule_Library->SetEmpresa(1);
        // Errors raised inside a button click go to this handler and not to the test body, so each
        // test must look at failures to notice them.
        platform::Application::instance().setExceptionHandler(
            [this](QObject*, const std::exception& e) { failures << QString::fromUtf8(e.what()); });
        form = platform::Application::instance().createForm<TF_RDevolucaoProdutoDestino>();
        form->show();
        QApplication::processEvents();
    }
    // Undoes SetUp in reverse: the form with its queries first, then the module, and the database
    // last. The checks on form and Started() cover a SetUp that stopped early.
    void TearDown() override {
        if (form) {
            form->hide();
            platform::Application::instance().destroyForm(form);
        }
        // The handler captures this fixture, so it is removed before the fixture goes away.
        platform::Application::instance().setExceptionHandler({});
        if (veltamodule::Started())
            veltamodule::LibExit();
        Prompts::reset();
        host.reset();
    }

    std::unique_ptr<TestDatabase> host;
    // Not owned by a smart pointer; TearDown hands it back to the application to be destroyed.
    TF_RDevolucaoProdutoDestino* form = nullptr;
    QStringList failures;
    // Holds every exported file and is deleted with the fixture, so the paths of one test never
    // meet those of another.
    QTemporaryDir dir;
};

TEST_P(RelatorioExportarJanelaTest, EverySaveOfOneShowingReadsTheRowsFromTheFirst) {
    const bool analitico = std::get<1>(GetParam()).tipoRel == 0;
    // The radio index is the layout number itself, 0 for analytic and 1 for synthetic; it decides
    // which query and report the view click uses.
    form->rdgTipoRel->setItemIndex(std::get<1>(GetParam()).tipoRel);
    form->cxDataInicial->setDate(QDate(2026, 3, 1));
    form->cxDataFinal->setDate(QDate(2026, 3, 31));
    Prompts::setModalHook([](QDialog* d) {
        // The preview generates its pages, reading the query to its end, and is closed.
        ASSERT_NE(qobject_cast<TF_Preview*>(d), nullptr);
        QApplication::processEvents();
        d->reject();
    });
    form->B_Visualiza->click();
    platform::Query* query = analitico ? form->Q_Analitico.get() : form->Q_Sintetico.get();
    platform::Report* report = analitico ? form->ppReportAnalitico() : form->ppReportSintetico();
    ASSERT_TRUE(query->active());
    // The precondition of the whole test: only a query already moved off its first row can show
    // that a save starts over instead of writing what is left.
    ASSERT_FALSE(query->bof()) << "the preview read the window's query past its first row";
    ASSERT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();

    // "No" to opening the spreadsheet; the PDF's success message needs only OK.
    Prompts::setScript([](const Prompts::Request&) { return Prompts::Answer{false, {}}; });
    // Drops the entry that the preview left, so that the log holds only what the export dialog
    // causes.
    Prompts::clearLog();
    const auto at = [&](const char* name) { return dir.filePath(QString::fromUtf8(name)); };
    // Replaces the preview's hook. It plays the user inside the modal dialog, making all four
    // saves in one showing before closing it.
    Prompts::setModalHook([&](QDialog* d) {
        auto* dialog = qobject_cast<TF_RelatorioExportar*>(d);
        ASSERT_NE(dialog, nullptr);
        // Fills in the format and the path, then clicks the button that saves. Format 0 writes a
        // spreadsheet and format 1 a PDF.
        const auto save = [&](const QString& path, int format) {
            dialog->cxComboFormaExportar->setCurrentIndex(format);
            dialog->caminho->setText(path);
            dialog->B_Localiza->click();
        };
        save(at("primeira.xlsx"), 0);
        save(at("segunda.xlsx"), 0);
        // The path has no extension here, yet primeira.pdf is looked for below, so the export must
        // add it.
        save(at("primeira"), 1);
        save(at("segunda"), 1);
        dialog->reject();
    });
    form->exportar_relatorio(query, report, 0);
    // The hook refers to local variables of this test, so it is cleared before they go out of
    // scope.
    Prompts::setModalHook({});

    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    QStringList texts;
    // The dialog's own showing is logged as Modal and left out, leaving one text per save: two
    // questions for the spreadsheets, then two success messages for the PDFs.
    for (const Prompts::Shown& s : Prompts::log())
        if (s.kind != Prompts::Kind::Modal)
            texts << s.text;
    const QString pergunta = u"Exportação concluída! \nDeseja visualizar a planilha?"_s;
    const QString sucesso = u"Relatório exportado com sucesso"_s;
    EXPECT_EQ(texts, (QStringList{pergunta, pergunta, sucesso, sucesso}));

    QString why;
    const auto primeira = readXlsx(at("primeira.xlsx"), &why);
    const auto segunda = readXlsx(at("segunda.xlsx"), &why);
    // The sheet counts differ, 2 against 3, so the files are compared by their first sheet, where
    // the rows are.
    ASSERT_EQ(primeira.size(), 2) << why.toStdString();
    ASSERT_EQ(segunda.size(), 3) << "the second file carries one more empty worksheet";
    EXPECT_GT(primeira.at(0).rows(), 1) << "the rows, not the header alone";
    EXPECT_EQ(segunda.at(0).rows(), primeira.at(0).rows());
    EXPECT_EQ(segunda.at(0).cells.size(), primeira.at(0).cells.size());

    ASSERT_TRUE(QFileInfo::exists(at("primeira.pdf")));
    ASSERT_TRUE(QFileInfo::exists(at("segunda.pdf")));
    const QString pdf1 = pdfText(at("primeira.pdf"));
    const QString pdf2 = pdfText(at("segunda.pdf"));
    EXPECT_TRUE(pdf1.contains(u"Destino"_s)) << pdf1.toStdString();
    // Form feeds in the extracted text count the pages. Together with the equal text length below,
    // this shows that the second PDF did not lose rows.
    EXPECT_EQ(pdf1.count(u'\f'), pdf2.count(u'\f')) << "the same pages both times";
    EXPECT_EQ(pdf1.size(), pdf2.size()) << pdf2.toStdString();
}

// Three separate ways to export the same filtered data must give byte-identical sheet XML. The
// window's own file serves as the reference for the other two.
TEST_P(RelatorioExportarJanelaTest, WindowDialogAndBatchWriteTheSameSheet) {
    const bool analitico = std::get<1>(GetParam()).tipoRel == 0;
    form->rdgTipoRel->setItemIndex(std::get<1>(GetParam()).tipoRel);
    form->cxDataInicial->setDate(QDate(2026, 3, 1));
    form->cxDataFinal->setDate(QDate(2026, 3, 31));
    Prompts::setModalHook([](QDialog* d) {
        QApplication::processEvents();
        d->reject();
    });
    form->B_Visualiza->click();
    // The same query object goes to the window's export and then to the dialog's, so the second
    // export starts from wherever the first one left it.
    platform::Query* query = analitico ? form->Q_Analitico.get() : form->Q_Sintetico.get();
    platform::Report* report = analitico ? form->ppReportAnalitico() : form->ppReportSintetico();
    ASSERT_TRUE(query->active());
    const auto at = [&](const char* name) { return dir.filePath(QString::fromUtf8(name)); };

    Prompts::setScript([](const Prompts::Request&) { return Prompts::Answer{false, {}}; });
    // The window's own export, then the export dialog's, over the window's query.
    form->exportar_excel2(query, at("janela.xlsx"));
    Prompts::setModalHook([&](QDialog* d) {
        auto* dialog = qobject_cast<TF_RelatorioExportar*>(d);
        ASSERT_NE(dialog, nullptr);
        dialog->cxComboFormaExportar->setCurrentIndex(0);
        dialog->caminho->setText(at("dialogo.xlsx"));
        dialog->B_Localiza->click();
        dialog->reject();
    });
    form->exportar_relatorio(query, report, 0);
    Prompts::setModalHook({});
    // The batch, with the window's filters.
    RDevolucaoLote lote(QStringList{analitico ? u"layout=A"_s : u"layout=S"_s, u"quebra=D"_s,
                                    u"de=01/03/2026"_s, u"ate=31/03/2026"_s, u"empresa=1"_s,
                                    u"xlsx="_s + at("lote.xlsx")});
    // The arguments repeat the window's state: layout A for index 0 or S for index 1, the whole of
    // March 2026, and company 1 as chosen in SetUp. A filter that differed would make the sheets
    // differ.
    const RDevolucaoLote::Tempos t = lote.gera();
    ASSERT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();

    const QByteArray janela = printtest::sheetXml(at("janela.xlsx"));
    ASSERT_FALSE(janela.isEmpty());
    EXPECT_GT(t.linhas, 1);
    // The batch's row count gives the expected size: 5 data rows would need 6 row elements, one
    // being the labels. The space in the searched text keeps longer tag names that begin with
    // "row" from being counted.
    EXPECT_EQ(janela.count("<row "), t.linhas + 1) << "the label row and every row";
    // Compares the whole sheet XML, so a difference in a style or in the order of cells fails as
    // surely as a wrong value.
    EXPECT_EQ(printtest::sheetXml(at("dialogo.xlsx")), janela) << "the export dialog";
    EXPECT_EQ(printtest::sheetXml(at("lote.xlsx")), janela) << "the batch";
    EXPECT_TRUE(janela.contains("s=\"1\"")) << "the movement dates are date cells everywhere";
}

const Layout kLayouts[] = {{"Analitico", 0}, {"Sintetico", 1}};

// Runs each test once for every pairing of a backend with a layout.
INSTANTIATE_TEST_SUITE_P(Backends, RelatorioExportarJanelaTest,
                         ::testing::Combine(testsupport::allBackends(),
                                            ::testing::ValuesIn(kLayouts)),
                         [](const auto& info) {
                             // backendName takes the parameter info of a plain Backend, so one is
                             // rebuilt from the first half of the pair; the layout name is then
                             // appended to keep the two layouts of a backend apart.
                             return testsupport::backendName(::testing::TestParamInfo<Backend>(
                                        std::get<0>(info.param), info.index)) +
                                    std::string(std::get<1>(info.param).name);
                         });

} // namespace
