// The export dialog: its save steps for both formats on both backends, the empty path, the
// browse button, the ".pdf" appended, and the hidden print form that lives with the dialog.
#include "ExportTestSupport.h"
#include "tests/support/PdfText.h"
#include "tests/support/XlsxReadBack.h"

#include "data/DataModule_Library.h"
#include "framework/C_Print_Form5.h"
#include "framework/U_RelatorioExportar.h"
#include "platform/db/Query.h"
#include "platform/report/Report.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using frameworktest::ScopedUiState;
using platform::Application;
using platform::Prompts;
using printtest::readXlsx;

namespace {

// These three texts are compared whole with the prompt log, so a change of accent, punctuation or
// the space before the line break in kSobrescrever fails the tests.
const QString kSemCaminho =
    QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!");
const QString kSucesso = QStringLiteral("Relatório exportado com sucesso");
const QString kSobrescrever =
    QStringLiteral("O Arquivo informado já existe. \nDeseja sobrescrever o arquivo existente?");

using testsupport::pdfText;

/// The dialog as exportar_relatorio leaves it, shown, over the export table's query and a
/// report that lists its names.
class RelatorioExportarTest : public ::testing::TestWithParam<hostdb::Backend> {
protected:
    // Builds from the bottom up: the connection and its table must exist before the query opens,
    // and the query must be open before the dialog is handed it.
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        ui = std::make_unique<ScopedUiState>();
        // By default a prompt is answered with false, which counts as "No". A test that needs
        // "Yes" sets its own script.
        Prompts::setScript([](const Prompts::Request&) { return Prompts::Answer{false, {}}; });
        // Exceptions that reach the application end up as text in failures, so a test can count
        // them. The lambda holds the fixture's address.
        Application::instance().setExceptionHandler(
            [this](QObject*, const std::exception& e) { failures << QString::fromUtf8(e.what()); });
        data = std::make_unique<frameworktest::DataBaseOnTestConnection>(GetParam());
        printtest::createExportTable(*data);
        query.setSql(printtest::exportSelect());
        query.setForwardOnly(true);
        query.open();

        // The same query feeds both formats: the report prints it as its data set, and the dialog
        // gets it as Q_Registro.
        report.setDataSet(&query);
        report.pageHeader()->setHeight(12);
        // The title is set only in the report, not in the table, so finding it in a PDF's text
        // proves that the report itself was printed.
        report.pageHeader()->addLabel(QStringLiteral("titulo"),
                                      QStringLiteral("Devoluções por Destino"),
                                      QRectF(0, 0, 120, 8), platform::ReportFont::arial(12, true));
        report.detail()->setHeight(6);
        report.detail()->addDataText(QStringLiteral("nome"), QStringLiteral("Nome"),
                                     QRectF(0, 0, 120, 5), platform::ReportFont::arial(9));

        // The form is created first and its fields filled before it is shown, the state
        // ExportarRelatorioShowsTheDialogModallyWithItsFields checks. NumeroTotalColunas keeps its
        // initial value here.
        dialog = Application::instance().createForm<TF_RelatorioExportar>();
        dialog->Q_Registro = &query;
        dialog->ppRelatorio = &report;
        frameworktest::showActive(dialog);
    }
    // GoogleTest runs this after a skipped SetUp too, so dialog and the two owners may still be
    // null. The dialog goes first because it points at the query and the report; the query is
    // closed before its connection is released.
    void TearDown() override {
        if (dialog)
            Application::instance().destroyForm(dialog);
        query.close();
        data.reset();
        ui.reset();
    }
    // Works the dialog as a user would. Format is the index in the combo box: 0 is Excel, 1 is
    // PDF. click() runs the button's handler before it returns, so the caller can check the log
    // and the folder at once.
    void save(const QString& path, int format) {
        dialog->cxComboFormaExportar->setCurrentIndex(format);
        dialog->caminho->setText(path);
        dialog->B_Localiza->click();
    }
    // Builds a name inside the temporary folder without creating anything there.
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir dir;
    std::unique_ptr<ScopedUiState> ui;
    std::unique_ptr<frameworktest::DataBaseOnTestConnection> data;
    platform::Query query{TDataModule_Library::DatabaseName()};
    // Declared after query, whose address it holds, so it is destroyed before it.
    platform::Report report;
    // Released through destroyForm, not by this pointer. A test that destroys the dialog itself
    // must set it to null, or TearDown would destroy it a second time.
    TF_RelatorioExportar* dialog = nullptr;
    QStringList failures;
};

} // namespace

TEST_P(RelatorioExportarTest, OpensOnExcelWithItsOwnPrintForm) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Exportar"));
    EXPECT_EQ(dialog->cxComboFormaExportar->currentText(), QStringLiteral("Excel"));
    EXPECT_EQ(dialog->B_Localiza->text(), QStringLiteral("&Salvar"));
    ASSERT_NE(dialog->printForm(), nullptr);
    EXPECT_EQ(F_Print_Form5, dialog->printForm());
    EXPECT_FALSE(dialog->printForm()->isVisible());

    // A QPointer turns null when its object is deleted; a plain pointer could not show that the
    // print form went with the dialog.
    QPointer<TF_Print_Form5> printForm(dialog->printForm());
    Application::instance().destroyForm(dialog);
    dialog = nullptr;
    EXPECT_TRUE(printForm.isNull()) << "released with the dialog";
    EXPECT_EQ(F_Print_Form5, nullptr);
}

TEST_P(RelatorioExportarTest, AnEmptyPathGivesTheMessageAndTheFocus) {
    // Puts the focus somewhere other than the path box, so the check below proves that the save
    // moved it.
    dialog->cxComboFormaExportar->setFocus();
    save(QString(), 0);
    ASSERT_EQ(Prompts::log().size(), 1);
    EXPECT_EQ(Prompts::log().at(0).kind, Prompts::Kind::Information);
    EXPECT_EQ(Prompts::log().at(0).text, kSemCaminho);
    EXPECT_EQ(dialog->focusWidget(), dialog->caminho);
    EXPECT_TRUE(printtest::folderEntries(dir.path()).isEmpty());
}

TEST_P(RelatorioExportarTest, ExcelWritesThePathAsTypedAndEachSaveAddsASheet) {
    {
        // Three bytes that are no workbook: reading sheets back from this name can succeed only if
        // the save replaced the contents. The block closes the file before the save starts.
        QFile old(path("devolucoes.xlsx"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    save(path("devolucoes.xlsx"), 0);
    ASSERT_EQ(Prompts::log().size(), 1) << "replaced without a question; then the open question";
    EXPECT_EQ(Prompts::log().at(0).title, QStringLiteral(".:: Processo Concluído ::."));
    const auto first = readXlsx(path("devolucoes.xlsx"));
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first.at(0).rows(), 4);

    // The first export has already read through the query, so it is opened again for the second
    // one.
    query.open();
    save(path("segundo.xlsx"), 0);
    // The same dialog saves twice, and the count goes from 2 sheets to 3 although the second file
    // is a new one.
    EXPECT_EQ(readXlsx(path("segundo.xlsx")).size(), 3) << "one more empty sheet than the first";
    EXPECT_EQ(dialog->caminho->text(), path("segundo.xlsx")) << "the dialog stays as it was";
    EXPECT_TRUE(dialog->isVisible());
}

TEST_P(RelatorioExportarTest, PdfAppendsTheExtensionAndPrintsTheReport) {
    save(path("devolucoes"), 1);
    // Checked first and fatally, so that an exception's own text is reported instead of a puzzling
    // mismatch further down.
    ASSERT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(Prompts::log().size(), 1);
    EXPECT_EQ(Prompts::log().at(0).text, kSucesso);
    // Comparing the whole listing shows both that ".pdf" was added to the typed name and that no
    // other file was left beside it.
    EXPECT_EQ(printtest::folderEntries(dir.path()), QStringList{QStringLiteral("devolucoes.pdf")});
    const QString text = pdfText(path("devolucoes.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Devoluções por Destino"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Alfa")));
    // A letter outside ASCII and the characters & < > must come through as plain text, neither
    // lost nor escaped.
    EXPECT_TRUE(text.contains(QStringLiteral("Çedilha & <x>")));
    EXPECT_EQ(report.deviceType(), QStringLiteral("PDFFile")) << "the report keeps the device";
    EXPECT_FALSE(report.showPrintDialog());
}

// The extension is added without looking at the name. The browse button makes up for this by
// taking ".pdf" off the chosen name, as the kBrowse table expects.
TEST_P(RelatorioExportarTest, APathEndingInPdfGetsItTwice) {
    save(path("devolucoes.pdf"), 1);
    EXPECT_EQ(printtest::folderEntries(dir.path()),
              QStringList{QStringLiteral("devolucoes.pdf.pdf")});
}

TEST_P(RelatorioExportarTest, AnExistingPdfIsReplacedOnlyAfterYes) {
    {
        QFile old(path("devolucoes.pdf"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // The typed name has no extension, yet the question is expected: the existence check has to
    // look at "devolucoes.pdf", the name that will be written.
    save(path("devolucoes"), 1);
    ASSERT_EQ(Prompts::log().size(), 1) << "No: nothing more";
    EXPECT_EQ(Prompts::log().at(0).kind, Prompts::Kind::Warning);
    EXPECT_EQ(Prompts::log().at(0).text, kSobrescrever);
    QFile old(path("devolucoes.pdf"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    old.close();

    // Empties the log so that the next count covers the second save alone: the question, now
    // answered "Yes", and then the success message.
    Prompts::clearLog();
    Prompts::setScript([](const Prompts::Request&) { return Prompts::Answer{true, {}}; });
    save(path("devolucoes"), 1);
    ASSERT_EQ(Prompts::log().size(), 2);
    EXPECT_EQ(Prompts::log().at(1).text, kSucesso);
    EXPECT_TRUE(pdfText(path("devolucoes.pdf")).contains(QStringLiteral("Alfa")));
}

TEST_P(RelatorioExportarTest, APdfIntoAMissingFolderGoesToTheErrorWindowWithoutSuccess) {
    // A PDF that cannot be written raises an exception, which lands in failures and leaves the
    // prompt log empty. The Excel export in the next test reports through a prompt instead.
    save(path("nao/existe/devolucoes"), 1);
    EXPECT_EQ(failures.size(), 1);
    EXPECT_TRUE(Prompts::log().isEmpty()) << "no success reported";
    EXPECT_TRUE(printtest::folderEntries(dir.path()).isEmpty());
}

TEST_P(RelatorioExportarTest, AnExcelIntoAMissingFolderGivesTheExportsMessage) {
    save(path("nao/existe.xlsx"), 0);
    ASSERT_EQ(Prompts::log().size(), 1);
    // The export's message, then the cause.
    EXPECT_TRUE(Prompts::log().at(0).text.startsWith(
        QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o "
                       "programa: Office ou OpenOffice.\n\nNão foi possível gravar o arquivo")))
        << Prompts::log().at(0).text.toStdString();
    EXPECT_TRUE(Prompts::log().at(0).text.contains(QStringLiteral("não existe")));
    EXPECT_TRUE(printtest::folderEntries(dir.path()).isEmpty());
}

namespace {

struct BrowseCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // or underscores.
    const char* name;
    int format;
    bool accepted;
    // The file name the scripted save dialog hands back; it is set even in the cancelled case,
    // where it must be ignored.
    const char* chosen;
    const char* expected;
    const char* why;
};

// A PDF chosen as "/tmp/rel.pdf" is put in the box as "/tmp/rel", and saving would then add the
// extension once. No file is made in /tmp, since these cases stop at the path box.
const BrowseCase kBrowse[] = {
    {"ExcelNameWithoutExtension", 0, true, "/tmp/rel", "/tmp/rel.xlsx",
     "the save dialog's default extension"},
    {"ExcelNameWithExtension", 0, true, "/tmp/rel.xls", "/tmp/rel.xls", "kept as chosen"},
    {"PdfNameWithExtension", 1, true, "/tmp/rel.pdf", "/tmp/rel",
     "the PDF export appends .pdf itself"},
    {"PdfNameWithoutExtension", 1, true, "/tmp/rel", "/tmp/rel", "no xlsx for a PDF"},
    {"Cancelled", 0, false, "/tmp/rel", "antes", "a cancelled dialog changes nothing"},
};

class RelatorioExportarBrowseTest : public ::testing::TestWithParam<BrowseCase> {};

} // namespace

TEST_P(RelatorioExportarBrowseTest, ChosenNameGoesToThePathBox) {
    ScopedUiState ui;
    const BrowseCase& c = GetParam();
    // The answer has to be queued before the click, because the save dialog is asked for and
    // answered while click() runs.
    Prompts::enqueue(Prompts::Answer{c.accepted, QString::fromUtf8(c.chosen)});
    std::unique_ptr<TF_RelatorioExportar> dialog(
        Application::instance().createForm<TF_RelatorioExportar>());
    dialog->cxComboFormaExportar->setCurrentIndex(c.format);
    // A marker that tells an untouched box from one that was cleared or filled.
    dialog->caminho->setText(QStringLiteral("antes"));
    dialog->b_arquivo->click();
    EXPECT_EQ(dialog->caminho->text(), QString::fromUtf8(c.expected)) << c.why;
    ASSERT_EQ(Prompts::log().size(), 1);
    EXPECT_EQ(Prompts::log().at(0).kind, Prompts::Kind::SaveFile);
    // The unique_ptr deletes the form directly instead of going through destroyForm, so the form's
    // destroy step is run by hand first.
    dialog->runFormDestroy();
}

INSTANTIATE_TEST_SUITE_P(Table, RelatorioExportarBrowseTest, ::testing::ValuesIn(kBrowse),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RelatorioExportarOpenTest, ExportarRelatorioShowsTheDialogModallyWithItsFields) {
    ScopedUiState ui;
    std::unique_ptr<TF_Print_Form5> form(Application::instance().createForm<TF_Print_Form5>());
    platform::Report report;
    QPointer<TF_RelatorioExportar> seen;
    // The checks run inside the hook, while the dialog is open; once exportar_relatorio returns
    // the dialog no longer exists. A failed ASSERT leaves only the hook, not the test.
    Prompts::setModalHook([&](QDialog* d) {
        seen = qobject_cast<TF_RelatorioExportar*>(d);
        ASSERT_TRUE(seen);
        EXPECT_EQ(F_RelatorioExportar, seen.data());
        EXPECT_EQ(seen->ppRelatorio, &report);
        EXPECT_EQ(seen->Q_Registro, nullptr);
        EXPECT_EQ(seen->NumeroTotalColunas, 7);
        EXPECT_EQ(seen->cxComboFormaExportar->currentText(), QStringLiteral("Excel"));
    });
    form->exportar_relatorio(nullptr, &report, 7);
    ASSERT_EQ(Prompts::log().size(), 1);
    EXPECT_EQ(Prompts::log().at(0).kind, Prompts::Kind::Modal);
    EXPECT_EQ(Prompts::log().at(0).text, QStringLiteral("F_RelatorioExportar"));
    EXPECT_TRUE(seen.isNull()) << "released when it closes";
    EXPECT_EQ(F_RelatorioExportar, nullptr);
    // The form made at the top of this test is still alive here, so the global must have been
    // cleared when the dialog's own print form went.
    EXPECT_EQ(F_Print_Form5, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Backends, RelatorioExportarTest, testsupport::allBackends(),
                         testsupport::backendName);
