/*
 * Draws a scrollable column of small page pictures and keeps it in step with a report viewer. The
 * viewer's signals refresh the scroll range and bring the current page into view; a left click
 * goes the other way, through gotoPage(). Painting, scrolling and hit testing share pageRect(),
 * which counts pages from 1 and works in viewport coordinates. Pictures are rendered when first
 * painted and cached by page number alone, so the cache must be cleared whenever a number comes to
 * mean another page.
 */
#include "PageThumbnails.h"

#include "platform/report/PagePainter.h"
#include "platform/report/PageViewer.h"
#include "platform/report/Report.h"
#include "platform/ui/HandlerBoundary.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
constexpr int kGap = 8;      // around each page
constexpr int kCaption = 16; // the page number under it
constexpr int kCachedPages = 48;
} // namespace

PageThumbnails::PageThumbnails(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("Miniaturas"));
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedWidth(thumbWidth + 2 * kGap + verticalScrollBar()->sizeHint().width() +
                  2 * frameWidth());
    // Pictures are inserted at the default cost of 1, so this limit is a count of pictures; the
    // least recently used are dropped first.
    m_cache.setMaxCost(kCachedPages);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(24);
}

void PageThumbnails::setViewer(platform::PageViewer* viewer) {
    if (m_viewer)
        disconnect(m_viewer, nullptr, this, nullptr);
    m_viewer = viewer;
    // The same page numbers in another viewer would otherwise bring up the previous viewer's
    // pictures.
    m_cache.clear();
    if (viewer) {
        connect(viewer, &platform::PageViewer::pagesChanged, this, &PageThumbnails::pagesChanged);
        connect(viewer, &platform::PageViewer::pageChanged, this, &PageThumbnails::currentChanged);
    }
    pagesChanged();
}

int PageThumbnails::thumbHeight() const {
    // Until a page size is known the A4 proportion stands in, which also avoids dividing by a zero
    // width.
    if (m_sizeMm.width() <= 0 || m_sizeMm.height() <= 0)
        return thumbWidth * 297 / 210;
    return qRound(thumbWidth * m_sizeMm.height() / m_sizeMm.width());
}

int PageThumbnails::itemHeight() const {
    return thumbHeight() + kCaption + kGap;
}

QRect PageThumbnails::pageRect(int page) const {
    const int x = (viewport()->width() - thumbWidth) / 2;
    // With an item height of 200 and no scrolling, page 1 starts at 8 and page 3 at 8 + 2 * 200 =
    // 408.
    const int y = kGap + (page - 1) * itemHeight() - verticalScrollBar()->value();
    return QRect(x, y, thumbWidth, thumbHeight());
}

int PageThumbnails::pageAt(const QPoint& pos) const {
    if (!m_viewer)
        return 0;
    const int y = pos.y() + verticalScrollBar()->value() - kGap;
    if (y < 0)
        return 0;
    const int page = y / itemHeight() + 1;
    // The division also assigns the gap below a page to that page, so the rectangle test turns
    // away clicks there and in the side margins; the caption counts as part of its page.
    if (page > m_viewer->pageCount() || !pageRect(page).adjusted(0, 0, 0, kCaption).contains(pos))
        return 0;
    return page;
}

void PageThumbnails::updateScrollBar() {
    const int pages = m_viewer ? m_viewer->pageCount() : 0;
    const int content = kGap + pages * itemHeight();
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
}

void PageThumbnails::pagesChanged() {
    // A layout that starts over brings other pages under the same numbers.
    if (!m_viewer || m_viewer->pageCount() <= 1)
        m_cache.clear();
    if (m_viewer && m_viewer->pageCount() > 0)
        m_sizeMm = m_viewer->currentPage().sizeMm;
    updateScrollBar();
    viewport()->update();
}

void PageThumbnails::currentChanged() {
    if (!m_viewer)
        return;
    const QRect r = pageRect(m_viewer->absolutePageNo());
    QScrollBar* v = verticalScrollBar();
    // A negative top is the distance hidden above the viewport. Scrolled to 500 with a top of -92,
    // the bar goes to 500 - 92 - 8 = 400, which leaves the page 8 pixels below the edge.
    if (r.top() < 0)
        v->setValue(v->value() + r.top() - kGap);
    else if (r.bottom() + kCaption > viewport()->height())
        v->setValue(v->value() + r.bottom() + kCaption - viewport()->height() + kGap);
    viewport()->update();
}

QImage PageThumbnails::picture(int page) {
    if (QImage* cached = m_cache.object(page))
        return *cached;
    const platform::ReportPage p = m_viewer->page(page);
    const qreal dpr = devicePixelRatioF();
    // Allocated in device pixels and then given the ratio, so drawing below stays in logical units
    // and the picture is sharp on a scaled screen.
    QImage img(QSize(thumbWidth, thumbHeight()) * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::white);
    if (p.sizeMm.width() > 0) {
        QPainter painter(&img);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        platform::PagePainter pp;
        const double k = thumbWidth / p.sizeMm.width();
        pp.paintPaper(painter, p, QPointF(0, 0), k);
        pp.paint(painter, p, QPointF(0, 0), k);
    }
    ++m_drawn;
    // The cache owns this copy and may delete it on a later insert, so callers receive a QImage by
    // value; the two share their pixels.
    m_cache.insert(page, new QImage(img));
    return img;
}

void PageThumbnails::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    if (!m_viewer || m_viewer->pageCount() == 0)
        return;
    const int h = itemHeight();
    const int top = verticalScrollBar()->value();
    // Only pages that can show are visited, and so rendered. With an item height of 200, a scroll
    // position of 450 and a viewport 300 high, first is 442 / 200 + 1 = 3 and last is 750 / 200 +
    // 1 = 4.
    const int first = std::max(1, (top - kGap) / h + 1);
    const int last = std::min(m_viewer->pageCount(), (top + viewport()->height()) / h + 1);
    for (int page = first; page <= last; ++page) {
        const QRect r = pageRect(page);
        painter.fillRect(r.translated(2, 2), palette().color(QPalette::Shadow));
        painter.drawImage(r, picture(page));
        if (page == m_viewer->absolutePageNo()) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 3));
            painter.drawRect(r.adjusted(-2, -2, 1, 1));
        }
        painter.setPen(palette().color(QPalette::Light));
        painter.drawText(QRect(r.left(), r.bottom() + 1, r.width(), kCaption), Qt::AlignCenter,
                         QString::number(page));
    }
}

void PageThumbnails::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
}

void PageThumbnails::mousePressEvent(QMouseEvent* event) {
    const int page = pageAt(event->position().toPoint());
    if (page > 0 && m_viewer && event->button() == Qt::LeftButton)
        platform::runHandler(this, [this, page] { m_viewer->gotoPage(page); });
    // Accepted for any button and also between pages, so the press does not travel on to the
    // parent widget.
    event->accept();
}
