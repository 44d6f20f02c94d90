#pragma once

#include "ReportBand.h"
#include "ReportGroup.h"

#include <QMarginsF>
#include <QObject>
#include <QPageLayout>
#include <QPointer>
#include <QSizeF>
#include <functional>
#include <memory>
#include <vector>

class QPrinter;

namespace platform {

class PageViewer;
class Query;

/// A banded report over a Query: page header, nested groups (outermost first), detail,
/// summary and page footer, on paper of a given size, orientation and margins (mm).
///
/// The report reads its data set forward from the current row once per print; the caller
/// opens (or reopens) the query before each print. The report does not own the query.
///
/// Output goes to the device named by deviceType():
/// - "Screen": the attached PageViewer (or, with none attached, a preview dialog);
/// - "Printer": a QPrinter, through the printer dialog when showPrintDialog() is on;
/// - "PDFFile": the file outputFileName(), written under a temporary name and renamed when
///   complete, so a failed print never leaves part of a file under that name.
/// Pages are laid out one at a time and handed to the device as they are finished; printer
/// and PDF never hold more than one page.
class Report : public QObject {
    Q_OBJECT
public:
    static QString screenDevice() { return QStringLiteral("Screen"); }
    static QString printerDevice() { return QStringLiteral("Printer"); }
    static QString pdfFileDevice() { return QStringLiteral("PDFFile"); }

    explicit Report(QObject* parent = nullptr);
    ~Report() override;

    /// Paper in portrait (default A4, 210 x 297 mm).
    QSizeF paperSizeMm() const { return m_paperMm; }
    void setPaperSizeMm(const QSizeF& mm) { m_paperMm = mm; }
    QPageLayout::Orientation orientation() const { return m_orientation; }
    void setOrientation(QPageLayout::Orientation o) { m_orientation = o; }
    /// Paper as printed: width and height swapped for landscape.
    QSizeF pageSizeMm() const;
    /// Left, top, right, bottom in mm.
    QMarginsF marginsMm() const { return m_marginsMm; }
    void setMarginsMm(const QMarginsF& mm) { m_marginsMm = mm; }
    /// Width between the left and right margins.
    double printableWidthMm() const;

    /// The rows to print; nullptr prints the fixed bands once (no detail).
    Query* dataSet() const { return m_dataSet; }
    void setDataSet(Query* query) { m_dataSet = query; }

    ReportBand* pageHeader() { return &m_pageHeader; }
    ReportBand* detail() { return &m_detail; }
    ReportBand* summary() { return &m_summary; }
    ReportBand* pageFooter() { return &m_pageFooter; }
    const ReportBand* pageHeader() const { return &m_pageHeader; }
    const ReportBand* detail() const { return &m_detail; }
    const ReportBand* summary() const { return &m_summary; }
    const ReportBand* pageFooter() const { return &m_pageFooter; }

    /// Adds a group inside the groups added before it.
    ReportGroup* addGroup(const QString& name, const QString& breakField);
    std::vector<ReportGroup*> groups() const;

    /// An element of any band by name; nullptr when there is none.
    ReportElement* findElement(const QString& name) const;

    /// "Screen", "Printer" or "PDFFile" (compared without regard to case).
    const QString& deviceType() const { return m_deviceType; }
    void setDeviceType(const QString& device) { m_deviceType = device; }
    /// The file the "PDFFile" device writes.
    const QString& outputFileName() const { return m_outputFileName; }
    void setOutputFileName(const QString& path) { m_outputFileName = path; }
    /// The file the printer dialog proposes for printing to a file: outputFileName(), a
    /// relative one taken in the user's documents folder; empty when there is none.
    QString printFileProposal() const;
    /// The archive of the report's pages (see ReportArchive): a printer dialog's file whose
    /// name ends in ".raf" is written as an archive instead of a PDF.
    const QString& archiveFileName() const { return m_archiveFileName; }
    void setArchiveFileName(const QString& path) { m_archiveFileName = path; }
    /// What PDF readers show of the report's file (its document information): its title
    /// (empty: the file's name) and author.
    const QString& documentTitle() const { return m_documentTitle; }
    void setDocumentTitle(const QString& title) { m_documentTitle = title; }
    const QString& documentAuthor() const { return m_documentAuthor; }
    void setDocumentAuthor(const QString& author) { m_documentAuthor = author; }
    /// The "Printer" device asks for printer and page range first.
    bool showPrintDialog() const { return m_showPrintDialog; }
    void setShowPrintDialog(bool on) { m_showPrintDialog = on; }
    /// The printer dialog offers printing to a (PDF) file.
    bool allowPrintToFile() const { return m_allowPrintToFile; }
    void setAllowPrintToFile(bool on) { m_allowPrintToFile = on; }

    /// Runs first in every generation, before the first row is read; may fill labels and
    /// images. An exception raised there ends the print (a silent abort stays silent).
    void setBeforePrint(std::function<void()> handler) { m_beforePrint = std::move(handler); }
    void runBeforePrint();

    /// The screen device's viewer; the viewer attaches itself.
    PageViewer* viewer() const;
    void setViewer(PageViewer* viewer);

    /// Shows a report printed to the "Screen" device with no viewer attached: the window is
    /// the UI layer's to make (the module installs its preview window at start-up and removes
    /// it as it ends). A plain function, so nothing of it runs as the library loads.
    using ScreenPresenter = void (*)(Report& report);
    static void setScreenPresenter(ScreenPresenter presenter);

    /// The print operation: generates the report to deviceType(). Throws ReportError (or the
    /// data set's DbError) on failure, and for the screen without a viewer or a presenter;
    /// returns false when the user cancelled the printer dialog.
    bool print();
    /// Generates every page to a PDF file, whatever deviceType() says.
    void printToPdf(const QString& path);
    /// Generates every page to a report archive (ReportArchive), whatever deviceType() says.
    void printToArchive(const QString& path);
    /// Generates every page to a printer that is already set up (no dialog).
    void printToPrinter(QPrinter& printer);

signals:
    /// A page was laid out (1-based), while any device generates.
    void pageGenerated(int pageNumber);
    /// The generation ended (also after an error).
    void generationFinished(int pageCount);

private:
    friend class ReportGenerator;
    QSizeF m_paperMm{210.0, 297.0};
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    QMarginsF m_marginsMm{6.35, 6.35, 6.35, 6.35};
    Query* m_dataSet = nullptr;
    ReportBand m_pageHeader{ReportBand::Type::PageHeader};
    ReportBand m_detail{ReportBand::Type::Detail};
    ReportBand m_summary{ReportBand::Type::Summary};
    ReportBand m_pageFooter{ReportBand::Type::PageFooter};
    std::vector<std::unique_ptr<ReportGroup>> m_groups;
    QString m_deviceType = screenDevice();
    QString m_outputFileName;
    QString m_archiveFileName;
    QString m_documentTitle;
    QString m_documentAuthor;
    bool m_showPrintDialog = true;
    bool m_allowPrintToFile = false;
    std::function<void()> m_beforePrint;
    QPointer<QObject> m_viewer;
};

} // namespace platform
