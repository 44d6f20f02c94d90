// Devices: the PDF file read back with pdftotext, fonts embedded, files never half written,
// and the device switch of the print operation.
#include "ReportTestSupport.h"

#include "platform/report/PdfOutput.h"
#include "platform/report/ReportError.h"
#include "platform/ui/Prompts.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::Report;
using platform::ReportError;

namespace {

using reporttest::runTool;

// Adds scripted prompt answers to the shared sample report, so that printing never waits for a
// person. The report and the temporary folder come from the base class.
class OutputTest : public reporttest::SampleReportTest {
protected:
    void SetUp() override {
        SampleReportTest::SetUp();
        // A skip inside the base SetUp returns only from that function, so it has to be asked for
        // again here.
        if (IsSkipped())
            return;
        // The script is static and holds beyond one test, so it is set anew each time; a test that
        // needs another answer replaces it after SetUp.
        platform::Prompts::setScript(
            [](const platform::Prompts::Request&) { return platform::Prompts::Answer{}; });
    }
    QStringList filesIn(const QString& dir) { return reporttest::filesIn(dir); }
};

TEST_P(OutputTest, PdfReadsBackWithItsTextsAndEmbeddedFonts) {
    const QString path = m_dir.filePath(QStringLiteral("itens.pdf"));
    m_report.setDeviceType(QStringLiteral("PDFFile"));
    m_report.setOutputFileName(path);
    ASSERT_TRUE(m_report.print());
    // The final "-" makes pdftotext write to standard output, which is what runTool returns.
    const QString text = runTool(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-layout"), path, QStringLiteral("-")});
    for (const char* expected :
         {"Relação de Itens", "Empresa:", "1 - ALFA", "Data: 02/12/2026", "Arruela de pressão",
          "(0,50)", "1.019,25", "TOTAL", "Emissão:", "15/12/2026 09:41:07"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                << text.toStdString();
    // One form feed per page: as many pages as the layout made.
    EXPECT_EQ(text.count(QLatin1Char('\f')), 3);
    const QString fonts = runTool(QStringLiteral("pdffonts"), {path});
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSans"))) << fonts.toStdString();
    // The first two lines of pdffonts are the column titles and the rule under them; the fonts
    // start at the third.
    for (const QString& line : fonts.split(QLatin1Char('\n')).mid(2)) {
        if (!line.trimmed().isEmpty()) {
            EXPECT_TRUE(line.contains(QStringLiteral(" yes ")))
                << "not embedded: " << line.toStdString();
        }
    }
    // Nothing but the finished file may remain, so a temporary left behind fails here.
    EXPECT_EQ(filesIn(m_dir.path()), QStringList{QStringLiteral("itens.pdf")});
    // VELTA_SNAPSHOT_DIR keeps the file for a person to look at.
    const QString keep = qEnvironmentVariable("VELTA_SNAPSHOT_DIR");
    // QFile::copy does not replace an existing file, so an older copy in that folder stays until
    // it is removed.
    if (!keep.isEmpty())
        QFile::copy(path, keep + QStringLiteral("/itens.pdf"));
}

// The folders on the way are not created for the caller: print fails and leaves no file behind.
TEST_P(OutputTest, MissingFolderIsAnErrorAndWritesNothing) {
    const QString path = m_dir.filePath(QStringLiteral("nao/existe/itens.pdf"));
    m_report.setDeviceType(QStringLiteral("PDFFile"));
    m_report.setOutputFileName(path);
    EXPECT_THROW(m_report.print(), ReportError);
    EXPECT_TRUE(filesIn(m_dir.path()).isEmpty());
}

TEST_P(OutputTest, FailedReportLeavesTheOldFileAndNoTemporary) {
    const QString path = m_dir.filePath(QStringLiteral("itens.pdf"));
    {
        // The inner scope closes the file, and so flushes it, before the report is printed to the
        // same path.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // Too tall for a page, so the layout fails during print. The old contents must survive, which
    // means the target may be replaced only once the whole report has succeeded.
    m_report.detail()->setHeight(500);
    m_report.setDeviceType(QStringLiteral("PDFFile"));
    m_report.setOutputFileName(path);
    EXPECT_THROW(m_report.print(), ReportError);
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    EXPECT_EQ(filesIn(m_dir.path()), QStringList{QStringLiteral("itens.pdf")});
}

TEST_P(OutputTest, PrinterThatWritesAFileGoesThroughThePdfDevice) {
    const QString path = m_dir.filePath(QStringLiteral("impresso.pdf"));
    // The printer is set to write PDF to a file, so the test needs no real printer and the result
    // can be read back like that of the PDF device.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    m_report.printToPrinter(printer);
    const QString text = runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("1.019,25"))) << text.toStdString();
}

// Cancelling is no error: print returns false without throwing, and the hook must not have run, as
// it belongs to a report that is really produced. The log shows that the printer prompt was in
// fact asked.
TEST_P(OutputTest, CancelledPrinterDialogPrintsNothing) {
    platform::Prompts::setScript([](const platform::Prompts::Request&) {
        return platform::Prompts::Answer{false, {}};
    });
    int beforePrint = 0;
    m_report.setBeforePrint([&] { ++beforePrint; });
    m_report.setDeviceType(QStringLiteral("Printer"));
    m_report.setShowPrintDialog(true);
    EXPECT_FALSE(m_report.print());
    EXPECT_EQ(beforePrint, 0);
    ASSERT_FALSE(platform::Prompts::log().isEmpty());
    EXPECT_EQ(platform::Prompts::log().last().kind, platform::Prompts::Kind::Printer);
}

TEST_P(OutputTest, UnknownDeviceIsAnError) {
    // The setter takes any name; the error comes only from print, when a device has to be chosen.
    m_report.setDeviceType(QStringLiteral("Fax"));
    EXPECT_THROW(m_report.print(), ReportError);
}

TEST_P(OutputTest, PdfFileWithoutNameIsAnError) {
    m_report.setDeviceType(QStringLiteral("PDFFile"));
    // The empty name is accepted here as well and refused when the report is printed.
    m_report.setOutputFileName(QString());
    EXPECT_THROW(m_report.print(), ReportError);
}

INSTANTIATE_TEST_SUITE_P(Backends, OutputTest, testsupport::allBackends(),
                         testsupport::backendName);

// Needs neither report nor database: the constructor itself must refuse the path, before any page
// is drawn.
TEST(PdfOutputAlone, TargetThatIsAFolderIsAnError) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("x.pdf")));
    EXPECT_THROW(platform::PdfOutput(dir.filePath(QStringLiteral("x.pdf"))), ReportError);
}

} // namespace
