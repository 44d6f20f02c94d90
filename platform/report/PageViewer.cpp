/*
 * Lays a report out page by page into a packed page list and shows, scrolls, zooms, prints and
 * archives the result. Pages reach m_pages from the generator, in short timer slices or all at
 * once through finishGeneration(), or whole from an archive file. Each batch passes through
 * pagesAdded(), which ends the generation, shows an awaited page and refreshes the status. A live
 * m_generator is what "still laying out" means, so every path that finishes, stops or fails resets
 * it before telling listeners. Display goes through showPage(), which sets the current page, its
 * unpacked copy and the page size that zoom and scroll ranges are computed from.
 */
#include "PageViewer.h"

#include "PagePainter.h"
#include "PdfOutput.h"
#include "Report.h"
#include "ReportArchive.h"
#include "ReportError.h"
#include "ReportGenerator.h"

#include "platform/ui/HandlerBoundary.h"
#include "platform/ui/Prompts.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QTimer>
#include <limits>

namespace platform {

namespace {
/// Time one slice of background layout may take before the event loop runs again.
constexpr int kSliceMs = 40;
constexpr int kLineIncrement = 16;
} // namespace

// The area around the page is not drawn in paintEvent(): the viewport fills itself with its Window
// colour, set here to the palette's Dark.
PageViewer::PageViewer(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("ppViewer1"));
    setFocusPolicy(Qt::StrongFocus);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, palette().color(QPalette::Dark));
    viewport()->setPalette(pal);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);
    horizontalScrollBar()->setSingleStep(kLineIncrement);
    verticalScrollBar()->setSingleStep(kLineIncrement);
    // paintEvent() reads the scroll bar values to place the page, so a scroll needs just a repaint
    // of the viewport.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(),
            qOverload<>(&QWidget::update));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(),
            qOverload<>(&QWidget::update));
}

// The report is released only while it still names this viewer, since another viewer may have
// taken it over. m_report is a QPointer and reads as null when the report was destroyed first.
PageViewer::~PageViewer() {
    if (m_report && m_report->viewer() == this)
        m_report->setViewer(nullptr);
}

void PageViewer::setReport(Report* report) {
    if (m_report && m_report->viewer() == this)
        m_report->setViewer(nullptr);
    // The generator was built on the old report, so it goes before m_report changes. The pages
    // already laid out stay on show.
    m_generator.reset();
    m_report = report;
    if (report) {
        report->setViewer(this);
        m_pageSizeMm = report->pageSizeMm();
    }
}

void PageViewer::openArchive(const QString& path) {
    // Reading comes first because it can throw: up to here neither the pages nor the report link
    // have been touched.
    QVector<QByteArray> pages = ReportArchive::read(path);
    setReport(nullptr);
    m_pages.assign(std::move(pages));
    // The cache is keyed by page number alone, so it must be voided when the pages behind the
    // numbers change. With m_current at 0, showPage(1) counts as a page change, scrolls to the top
    // and emits pageChanged().
    m_cachedNo = 0;
    m_current = 0;
    if (!m_pages.isEmpty())
        m_pageSizeMm = m_pages.page(0).sizeMm;
    emit pagesChanged();
    showPage(1);
    // No generator is left at this point, so this call announces the pages and sets the final
    // status without emitting generationFinished().
    pagesAdded(true);
}

void PageViewer::saveArchive(const QString& path) {
    // If the rest of the layout fails, this throws and no archive is written.
    finishGeneration();
    ReportArchive::write(path, m_pages.packed(0, m_pages.size()));
}

bool PageViewer::generating() const {
    return m_generator != nullptr;
}

// Also ends a wait for a page when no layout is running. Listeners of generationFinished() get the
// number of pages kept and already see generating() as false.
void PageViewer::stopGeneration() {
    m_awaited = 0;
    if (!m_generator)
        return;
    m_generator.reset();
    if (m_report)
        emit m_report->generationFinished(int(m_pages.size()));
    setStatus(QStringLiteral("Página %1 de %2").arg(m_current).arg(m_pages.size()));
}

void PageViewer::printToScreen() {
    if (!m_report)
        throw ReportError(QStringLiteral("Nenhum relatório ligado ao visualizador."));
    m_generator.reset();
    m_pages.clear();
    m_cachedNo = 0;
    m_current = 0;
    m_awaited = 0;
    m_pageSizeMm = m_report->pageSizeMm();
    emit pagesChanged();
    setStatus(QStringLiteral("Gerando página 1..."));
    // Both the generator's construction and the first page are covered, so either failure leaves
    // the viewer idle, with the error as its status, before the caller gets the exception.
    try {
        m_generator = std::make_unique<ReportGenerator>(*m_report);
        ReportPage first;
        if (m_generator->nextPage(first)) {
            m_pages.append(first);
            // The page just laid out becomes the cached one, which spares showPage(1) from
            // unpacking it again. It is moved from only after append() has read it.
            m_cachedNo = 1;
            m_cached = std::move(first);
        }
    } catch (const std::exception& e) {
        m_generator.reset();
        emit m_report->generationFinished(int(m_pages.size()));
        setStatus(QString::fromStdString(e.what()));
        throw;
    }
    showPage(1);
    // A report that ends with its first page is finished right here: pagesAdded() drops the
    // generator and scheduleSlice() then queues nothing.
    pagesAdded(m_generator->atEnd());
    scheduleSlice();
}

// m_sliceQueued keeps at most one timer shot pending however many callers ask. The zero timeout
// lets waiting events run first, and passing the viewer as context cancels the shot if the viewer
// is destroyed.
void PageViewer::scheduleSlice() {
    if (m_generator && !m_sliceQueued) {
        m_sliceQueued = true;
        QTimer::singleShot(0, this, &PageViewer::generateSlice);
    }
}

// The flag is cleared first, or the scheduleSlice() at the end would take the slice now running
// for one still queued. The generator may have gone since the shot was queued, through a stop or a
// finished layout.
void PageViewer::generateSlice() {
    m_sliceQueued = false;
    if (!m_generator)
        return;
    runHandler(this, [this] {
        QElapsedTimer t;
        t.start();
        ReportPage page;
        bool done = false;
        try {
            // The clock is checked between pages, never within one, so a slice can overrun by the
            // length of a page. With pages of 15 ms the checks come at 0, 15 and 30 ms, and the
            // slice ends after three pages at 45 ms.
            while (t.elapsed() < kSliceMs) {
                if (!m_generator->nextPage(page)) {
                    done = true;
                    break;
                }
                m_pages.append(page);
            }
        } catch (const std::exception& e) {
            m_generator.reset();
            m_awaited = 0;
            emit m_report->generationFinished(int(m_pages.size()));
            setStatus(QString::fromStdString(e.what()));
            throw;
        }
        // One call for the whole slice, so listeners get a single pagesChanged() however many
        // pages were added.
        pagesAdded(done);
    });
    scheduleSlice();
}

// Blocks until the last page is laid out. On failure the pages so far stay and the exception stops
// the caller, so saving or printing does not go on with part of a report. A slice still queued
// finds no generator and returns.
void PageViewer::finishGeneration() {
    if (!m_generator)
        return;
    ReportPage page;
    try {
        while (m_generator->nextPage(page))
            m_pages.append(page);
    } catch (const std::exception& e) {
        m_generator.reset();
        m_awaited = 0;
        emit m_report->generationFinished(int(m_pages.size()));
        setStatus(QString::fromStdString(e.what()));
        throw;
    }
    pagesAdded(true);
}

void PageViewer::awaitPage(int n) {
    m_awaited = n;
    scheduleSlice();
}

// A page is awaited until it exists or the layout ends. Awaiting page 25 with 10 pages laid out
// returns here; if the report then ends at 18 pages, page 18 is shown.
void PageViewer::showAwaitedPage() {
    if (m_awaited == 0 || (m_generator && m_pages.size() < m_awaited))
        return;
    const int n = int(std::min<qsizetype>(m_awaited, m_pages.size()));
    // Cleared before showPage(), so a pageChanged() listener that asks for another page does not
    // have its new wait wiped out.
    m_awaited = 0;
    showPage(n);
}

// The order matters: the generator goes before generationFinished() so listeners see the layout as
// over, the awaited page is shown next, and the status comes last because it quotes the page then
// current.
void PageViewer::pagesAdded(bool finished) {
    emit pagesChanged();
    if (finished && m_generator) {
        m_generator.reset();
        if (m_report)
            emit m_report->generationFinished(int(m_pages.size()));
    }
    if (m_current == 0 && !m_pages.isEmpty())
        showPage(1);
    showAwaitedPage();
    if (m_generator)
        setStatus(QStringLiteral("Gerando página %1...").arg(m_pages.size() + 1));
    else
        setStatus(QStringLiteral("Página %1 de %2").arg(m_current).arg(m_pages.size()));
}

void PageViewer::setStatus(const QString& s) {
    if (s == m_status)
        return;
    m_status = s;
    emit statusChanged();
}

// Unpacks on the first request for a page and keeps the result, so repaints while scrolling reuse
// it. The cache is mutable to allow this in a const method.
ReportPage PageViewer::currentPage() const {
    if (m_current < 1 || m_current > m_pages.size())
        return {};
    if (m_cachedNo != m_current) {
        m_cached = m_pages.page(m_current - 1);
        m_cachedNo = m_current;
    }
    return m_cached;
}

// Pages other than the current one are unpacked anew on each call and leave the cache alone.
ReportPage PageViewer::page(int absolutePageNo) const {
    if (absolutePageNo == m_current)
        return currentPage();
    if (absolutePageNo < 1 || absolutePageNo > m_pages.size())
        return {};
    return m_pages.page(absolutePageNo - 1);
}

// Numbers out of range are clamped, which lets priorPage() pass 0 and nextPage() pass one beyond
// the end. Showing the current page again keeps the scroll position and emits no pageChanged().
void PageViewer::showPage(int n) {
    if (m_pages.isEmpty())
        return;
    n = std::clamp(n, 1, int(m_pages.size()));
    const bool changed = n != m_current;
    m_current = n;
    if (m_cachedNo != n) {
        m_cached = m_pages.page(n - 1);
        m_cachedNo = n;
    }
    // Pages may differ in size, and updateScrollBars() derives both the zoom and the ranges from
    // this field, so it is set first.
    m_pageSizeMm = m_cached.sizeMm;
    updateScrollBars();
    if (changed)
        verticalScrollBar()->setValue(0);
    viewport()->update();
    if (changed) {
        // While a layout runs, the status text belongs to its progress message.
        if (!m_generator)
            setStatus(QStringLiteral("Página %1 de %2").arg(m_current).arg(m_pages.size()));
        emit pageChanged();
    }
}

void PageViewer::firstPage() {
    m_awaited = 0;
    showPage(1);
}

void PageViewer::priorPage() {
    m_awaited = 0;
    showPage(m_current - 1);
}

void PageViewer::nextPage() {
    m_awaited = 0;
    // On the last page laid out so far, one more page is laid out at once instead of being
    // awaited. If none comes, the clamp in showPage() keeps the current page.
    if (m_current >= m_pages.size() && m_generator) {
        ReportPage page;
        if (m_generator->nextPage(page))
            m_pages.append(page);
        pagesAdded(m_generator->atEnd());
    }
    showPage(m_current + 1);
}

void PageViewer::lastPage() {
    // No page count reaches this number, so during a layout the wait lasts until the end and then
    // falls back to the last page; otherwise showPage() clamps it.
    gotoPage(std::numeric_limits<int>::max());
}

void PageViewer::gotoPage(int absolutePageNo) {
    // Laying out the pages in between here would hold the window for as long as they take.
    if (absolutePageNo > m_pages.size() && m_generator) {
        awaitPage(absolutePageNo);
        return;
    }
    m_awaited = 0;
    showPage(absolutePageNo);
}

double PageViewer::screenPixelsPerMm() const {
    return logicalDpiX() / 25.4;
}

double PageViewer::pixelsPerMm() const {
    // The lower bound of 1 keeps the zoom positive when the window is smaller than the two
    // margins. For an 800 by 600 viewport with margins of 30, a 210 by 297 mm page gets 740 / 210
    // = 3.52 by width and 540 / 297 = 1.82 by height, and WholePage takes the smaller.
    const double w = std::max(1, viewport()->width() - 2 * m_pageMargin);
    const double h = std::max(1, viewport()->height() - 2 * m_pageMargin);
    switch (m_zoomSetting) {
    case ZoomSetting::PageWidth:
        return w / m_pageSizeMm.width();
    case ZoomSetting::WholePage:
        return std::min(w / m_pageSizeMm.width(), h / m_pageSizeMm.height());
    case ZoomSetting::Percentage:
        break;
    }
    return screenPixelsPerMm() * m_zoomPercent / 100.0;
}

void PageViewer::setZoomSetting(ZoomSetting z) {
    m_zoomSetting = z;
    updateScrollBars();
    viewport()->update();
}

void PageViewer::setZoomPercentage(int percent) {
    // A lower limit of 1 keeps the scale above zero.
    m_zoomPercent = std::clamp(percent, 1, 1000);
    setZoomSetting(ZoomSetting::Percentage);
}

void PageViewer::setPageMargin(int px) {
    m_pageMargin = std::max(0, px);
    updateScrollBars();
    viewport()->update();
}

int PageViewer::visibleHeight() const {
    return viewport()->height();
}

void PageViewer::updateScrollBars() {
    const double k = pixelsPerMm();
    // Rounded up so that the last fraction of a pixel can be scrolled to. At 96 dpi and 100% a 210
    // mm page is 793.7 pixels wide, so 794 + 60 = 854 with margins of 30, and an 800 pixel
    // viewport gets the range 0 to 54.
    const int contentW = int(std::ceil(m_pageSizeMm.width() * k)) + 2 * m_pageMargin;
    const int contentH = int(std::ceil(m_pageSizeMm.height() * k)) + 2 * m_pageMargin;
    const QSize vp = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, contentW - vp.width()));
    horizontalScrollBar()->setPageStep(vp.width());
    verticalScrollBar()->setRange(0, std::max(0, contentH - vp.height()));
    verticalScrollBar()->setPageStep(vp.height());
}

void PageViewer::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // The fitted zoom settings depend on the viewport size, so the ranges change along with it.
    updateScrollBars();
}

void PageViewer::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    if (m_current < 1)
        return;
    const ReportPage page = currentPage();
    const double k = pixelsPerMm();
    const double pageW = page.sizeMm.width() * k;
    const int vpW = viewport()->width();
    // A page narrower than the window stands in the middle.
    double x = pageW + 2 * m_pageMargin <= vpW ? (vpW - pageW) / 2.0
                                               : m_pageMargin - horizontalScrollBar()->value();
    const double y = m_pageMargin - verticalScrollBar()->value();
    PagePainter pp;
    // Drawn before the paper, which covers all but a strip of 3 pixels at the right and bottom
    // edges.
    painter.fillRect(QRectF(x + 3, y + 3, pageW, page.sizeMm.height() * k),
                     palette().color(QPalette::Shadow));
    pp.paintPaper(painter, page, QPointF(x, y), k);
    pp.paint(painter, page, QPointF(x, y), k);
}

bool PageViewer::print() {
    if (!m_report && m_pages.isEmpty())
        throw ReportError(QStringLiteral("Nenhum relatório ligado ao visualizador."));
    // The page count bounds the range offered below, so the layout has to be complete before the
    // dialog opens.
    finishGeneration();
    QPrinter printer(QPrinter::HighResolution);
    if (m_report) {
        printer.setPageOrientation(m_report->orientation());
        printer.setPageSize(QPageSize(m_report->paperSizeMm(), QPageSize::Millimeter));
    } else {
        // An archive keeps its pages, not its report: the paper is that of its first page.
        const QSizeF paper = page(1).sizeMm;
        // The size is handed over upright and the orientation says how it lies: a page of 297 by
        // 210 mm becomes 210 by 297 with Landscape.
        const bool landscape = paper.width() > paper.height();
        printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        printer.setPageSize(
            QPageSize(landscape ? paper.transposed() : paper, QPageSize::Millimeter));
    }
    printer.setFromTo(1, int(m_pages.size()));
    // The dialog's print-to-file proposal is named after the report's output file.
    const QString docName =
        m_report ? QFileInfo(m_report->outputFileName()).completeBaseName() : QString();
    if (!docName.isEmpty())
        printer.setDocName(docName);
    const bool dialog = m_report ? m_report->showPrintDialog() : true;
    const bool toFile = m_report ? m_report->allowPrintToFile() : true;
    const QString proposal = m_report ? m_report->printFileProposal() : QString();
    if (dialog && !Prompts::printerDialog(printer, QString(), toFile, proposal))
        return false;
    // Without a chosen page range all pages are printed. A range is cut at the last page: 2 to 9
    // of a 5 page report prints 2 to 5.
    const bool ranged = printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0;
    const int from = ranged ? printer.fromPage() : 1;
    const int to = ranged && printer.toPage() > 0 ? std::min<int>(printer.toPage(), m_pages.size())
                                                  : int(m_pages.size());
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        if (ReportArchive::isArchiveName(printer.outputFileName())) {
            // A range that starts past the end gives a negative count, which is raised to 0.
            ReportArchive::write(printer.outputFileName(),
                                 m_pages.packed(from - 1, std::max(0, to - from + 1)));
            return true;
        }
        PdfOutput out(printer.outputFileName());
        if (m_report)
            out.setDocumentInfo(m_report->documentTitle(), m_report->documentAuthor());
        for (int i = from; i <= to; ++i)
            out.addPage(m_pages.page(i - 1));
        out.commit();
        return true;
    }
    // Puts the origin at the corner of the paper, as PagePainter::paint() expects; otherwise the
    // printer's margins would shift the whole page.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        throw ReportError(QStringLiteral("Não foi possível iniciar a impressão em ") +
                          printer.printerName());
    PagePainter pp;
    for (int i = from; i <= to; ++i) {
        // begin() has already opened the first sheet, so a new one is asked for only before the
        // later pages.
        if (i > from && !printer.newPage())
            throw ReportError(QStringLiteral("A impressora recusou uma nova página."));
        // Device pixels per millimetre: a printer at 600 dpi gives 600 / 25.4 = 23.6.
        pp.paint(painter, m_pages.page(i - 1), QPointF(0, 0), printer.resolution() / 25.4);
    }
    if (!painter.end())
        throw ReportError(QStringLiteral("A impressão não terminou."));
    return true;
}

} // namespace platform
