/*
 * Sends a report to the device its settings name. print() matches the device name and goes on to
 * printToPdf(), printToPrinter() or the screen, and printToPrinter() turns to the file routes when
 * the printer is set to write a PDF file. The file and printer routes pull pages from a
 * ReportGenerator one at a time and emit generationFinished() with the number laid out, also when
 * they are about to rethrow an error.
 */
#include "Report.h"

#include "PagePainter.h"
#include "PageViewer.h"
#include "PdfOutput.h"
#include "ReportArchive.h"
#include "ReportError.h"
#include "ReportGenerator.h"

#include "platform/ui/Prompts.h"
#include "platform/ui/UserFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <type_traits>

namespace platform {

namespace {
// Shared by all reports of the process; null until setScreenPresenter() is called, and print()
// checks for that.
Report::ScreenPresenter s_screenPresenter = nullptr;
} // namespace

Report::Report(QObject* parent) : QObject(parent) {}

Report::~Report() = default;

QSizeF Report::pageSizeMm() const {
    return m_orientation == QPageLayout::Landscape ? m_paperMm.transposed() : m_paperMm;
}

double Report::printableWidthMm() const {
    // Uses the page as turned, not the paper: the default A4 and margins give 210 - 6.35 - 6.35 =
    // 197.3 mm in portrait and 284.3 mm in landscape.
    return pageSizeMm().width() - m_marginsMm.left() - m_marginsMm.right();
}

ReportGroup* Report::addGroup(const QString& name, const QString& breakField) {
    // Each group is allocated on its own, so the pointer returned stays valid when later groups
    // make the vector grow.
    m_groups.push_back(std::make_unique<ReportGroup>(name, breakField));
    return m_groups.back().get();
}

std::vector<ReportGroup*> Report::groups() const {
    std::vector<ReportGroup*> out;
    out.reserve(m_groups.size());
    for (const auto& g : m_groups)
        out.push_back(g.get());
    return out;
}

ReportElement* Report::findElement(const QString& name) const {
    // The search order settles duplicate names: the fixed bands come first, then each group's
    // header and footer from the outermost group inwards, and the first match wins.
    std::vector<const ReportBand*> bands{&m_pageHeader, &m_detail, &m_summary, &m_pageFooter};
    for (const auto& g : m_groups) {
        bands.push_back(g->header());
        bands.push_back(g->footer());
    }
    for (const ReportBand* b : bands)
        if (ReportElement* e = b->element(name))
            return e;
    return nullptr;
}

void Report::runBeforePrint() {
    if (m_beforePrint)
        m_beforePrint();
}

PageViewer* Report::viewer() const {
    // The QPointer turns null when the viewer is destroyed, so print() then falls back to the
    // presenter.
    return static_cast<PageViewer*>(m_viewer.data());
}

void Report::setViewer(PageViewer* viewer) {
    m_viewer = viewer;
}

QString Report::printFileProposal() const {
    if (m_outputFileName.trimmed().isEmpty())
        return QString();
    if (QDir::isAbsolutePath(m_outputFileName)) {
        // The layouts name a file in the documents folder, which a fresh account lacks.
        const QFileInfo file(m_outputFileName);
        // Only a missing folder that isDocumentsFolder() recognises is replaced, keeping the file
        // name; another absolute path is proposed as it stands, even if its folder does not exist.
        if (!file.absoluteDir().exists() && isDocumentsFolder(file.absolutePath()))
            return QDir(documentsFolder()).filePath(file.fileName());
        return m_outputFileName;
    }
    return QDir(documentsFolder()).filePath(m_outputFileName);
}

namespace {

/// Lays every page of the report out into a file output (addPage(), then commit()); the
/// report tells how many pages were laid out, also when it fails.
template <class Output> void generateInto(Report& report, Output& out) {
    int pages = 0;
    try {
        ReportGenerator gen(report);
        ReportPage page;
        while (gen.nextPage(page)) {
            out.addPage(page);
            ++pages;
        }
        // Known once the before-print event has run.
        if constexpr (std::is_same_v<Output, PdfOutput>)
            out.setDocumentInfo(report.documentTitle(), report.documentAuthor());
        // Reached only after the last page was added. An exception before this point leaves the
        // output uncommitted, and the archive writer's destructor then cancels the file.
        out.commit();
    } catch (...) {
        emit report.generationFinished(pages);
        throw;
    }
    emit report.generationFinished(pages);
}

} // namespace

void Report::printToPdf(const QString& path) {
    if (path.trimmed().isEmpty())
        throw ReportError(QStringLiteral("Não foi informado o arquivo PDF do relatório."));
    PdfOutput out(path);
    generateInto(*this, out);
}

void Report::printToArchive(const QString& path) {
    ReportArchive::Writer out(path);
    generateInto(*this, out);
}

void Report::printToPrinter(QPrinter& printer) {
    // A printer that writes a PDF file goes through the PDF device: same file, never half
    // written under its name. A file named as an archive gets the archive of the pages.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        if (ReportArchive::isArchiveName(printer.outputFileName()))
            printToArchive(printer.outputFileName());
        else
            printToPdf(printer.outputFileName());
        return;
    }
    // A range counts only with a first page above 0, and a last page of 0 leaves it open: from 3
    // to 0 prints page 3 and all that follow.
    const bool ranged = printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0;
    const int from = ranged ? printer.fromPage() : 1;
    const int to = ranged && printer.toPage() > 0 ? printer.toPage() : INT_MAX;
    // With the full page on, the painter's origin is the corner of the paper rather than of the
    // printable area, which is what the zero offset given to paint() relies on.
    printer.setFullPage(true);
    printer.setPageOrientation(m_orientation);
    printer.setPageSize(QPageSize(m_paperMm, QPageSize::Millimeter));
    int pages = 0;
    try {
        ReportGenerator gen(*this);
        QPainter painter;
        PagePainter pp;
        ReportPage page;
        bool started = false;
        while (gen.nextPage(page)) {
            ++pages;
            // Pages outside the range are still laid out and counted, since later pages depend on
            // the rows read before them. Printing pages 2 to 3 of a 10-page report paints two
            // pages but reports 10.
            if (page.pageNumber < from || page.pageNumber > to)
                continue;
            // The print job starts at the first page wanted, so a range that matches no page
            // starts none. begin() already opens the first sheet; newPage() is needed only from
            // the second on.
            if (!started) {
                if (!painter.begin(&printer))
                    throw ReportError(QStringLiteral("Não foi possível iniciar a impressão em ") +
                                      printer.printerName());
                started = true;
            } else if (!printer.newPage()) {
                throw ReportError(QStringLiteral("A impressora recusou uma nova página."));
            }
            // The scale is device dots per millimetre: at 600 dpi, 600 / 25.4 is about 23.6.
            pp.paint(painter, page, QPointF(0, 0), printer.resolution() / 25.4);
        }
        if (started && !painter.end())
            throw ReportError(QStringLiteral("A impressão não terminou."));
    } catch (...) {
        emit generationFinished(pages);
        throw;
    }
    emit generationFinished(pages);
}

void Report::setScreenPresenter(ScreenPresenter presenter) {
    s_screenPresenter = presenter;
}

bool Report::print() {
    const QString device = m_deviceType.trimmed();
    if (device.compare(pdfFileDevice(), Qt::CaseInsensitive) == 0) {
        printToPdf(m_outputFileName);
        return true;
    }
    if (device.compare(printerDevice(), Qt::CaseInsensitive) == 0) {
        QPrinter printer(QPrinter::HighResolution);
        // Set before the dialog so that it opens with the report's paper. printToPrinter() sets
        // both again, so the report's own values hold over a change made in the dialog.
        printer.setPageOrientation(m_orientation);
        printer.setPageSize(QPageSize(m_paperMm, QPageSize::Millimeter));
        if (m_showPrintDialog &&
            !Prompts::printerDialog(printer, QString(), m_allowPrintToFile, printFileProposal()))
            return false;
        printToPrinter(printer);
        return true;
    }
    if (device.compare(screenDevice(), Qt::CaseInsensitive) == 0) {
        // An attached viewer takes precedence over the presenter, which is used only when there is
        // none.
        if (PageViewer* v = viewer()) {
            v->printToScreen();
            return true;
        }
        if (!s_screenPresenter)
            throw ReportError(QStringLiteral("Nenhuma janela de visualização para o relatório."));
        s_screenPresenter(*this);
        return true;
    }
    throw ReportError(QStringLiteral("Dispositivo de impressão desconhecido: ") + m_deviceType);
}

} // namespace platform
