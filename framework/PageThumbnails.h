#pragma once

#include <QAbstractScrollArea>
#include <QCache>
#include <QImage>
#include <QPointer>

namespace platform {
class PageViewer;
} // namespace platform

/// The preview's strip of small pages beside the viewer. Each page is drawn through the same
/// paint path as the viewer, only when it scrolls into sight, and kept in a small cache; so the
/// strip's cost stays flat however many pages the report has. The page shown is framed and
/// kept in sight; a click on a page goes to it.
class PageThumbnails : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PageThumbnails(QWidget* parent = nullptr);

    /// The viewer whose pages the strip shows (not owned).
    void setViewer(platform::PageViewer* viewer);

    /// The page (1-based) under a point of the viewport, 0 for none.
    int pageAt(const QPoint& viewportPos) const;
    /// The rectangle of a page's picture in viewport coordinates.
    QRect pageRect(int page) const;
    /// Pages drawn so far (for the cost check: only pages in sight are ever drawn).
    int pagesDrawn() const { return m_drawn; }

    /// Width of a small page, in pixels.
    static constexpr int thumbWidth = 110;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int itemHeight() const;
    int thumbHeight() const;
    void pagesChanged();
    void currentChanged();
    void updateScrollBar();
    QImage picture(int page);

    QPointer<platform::PageViewer> m_viewer;
    QCache<int, QImage> m_cache;
    QSizeF m_sizeMm; ///< the report's paper, as laid out
    int m_drawn = 0;
};
