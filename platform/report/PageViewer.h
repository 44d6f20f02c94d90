#pragma once

#include "PackedPages.h"
#include "ReportPage.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QVector>
#include <memory>

namespace platform {

class Report;
class ReportGenerator;

/// Shows the pages of a report one at a time at any zoom, with scroll bars.
///
/// printToScreen() lays the report out into the viewer: the first page shows as soon as it is
/// laid out and the rest follow from the event loop in short slices, with the status text
/// telling how far it got. Going to a page that is not laid out yet (the last page, a high page
/// number) waits for it the same way: the window keeps painting and taking keys, and the page
/// shows as soon as it is laid out; stopGeneration() or closing the window ends the wait.
/// Printing and saving an archive need every page and finish the layout at once.
/// Pages are kept packed (PackedPages), so a long report costs little memory.
class PageViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class ZoomSetting { PageWidth, WholePage, Percentage };

    explicit PageViewer(QWidget* parent = nullptr);
    ~PageViewer() override;

    /// The report to show; the viewer becomes its screen device. Not owned.
    Report* report() const { return m_report; }
    void setReport(Report* report);

    /// Generates the attached report into the viewer (its "Screen" print). Errors of the
    /// report or its data set are thrown (ReportError, DbError); what was laid out stays.
    void printToScreen();
    /// Shows the pages of a report archive (ReportArchive) instead of laying a report out;
    /// the viewer's report, if any, is let go. Throws ReportError (nothing changes then) for
    /// a file that cannot be read whole.
    void openArchive(const QString& path);
    /// Writes the pages laid out here to a report archive (finishing the layout first).
    void saveArchive(const QString& path);

    /// Generation under way (pages are still being laid out).
    bool generating() const;
    /// Stops a generation under way; the pages laid out so far stay.
    void stopGeneration();

    void firstPage();
    void priorPage();
    void nextPage();
    /// Goes to the last page; while the layout is under way, as soon as it ends.
    void lastPage();
    /// Goes to a page; numbers outside 1..pageCount() go to the first or last page. A page
    /// not laid out yet shows as soon as it is (the last one when the report is shorter).
    void gotoPage(int absolutePageNo);
    /// The page that shows once the layout reaches it; 0 when no page is awaited.
    int awaitedPage() const { return m_awaited; }
    /// The page shown (1-based), 0 before anything was laid out.
    int absolutePageNo() const { return m_current; }
    /// Pages laid out so far.
    int pageCount() const { return m_pages.size(); }
    /// The page shown, unpacked; an empty page when there is none.
    ReportPage currentPage() const;
    /// Any page laid out so far (1-based), unpacked; an empty page when out of range.
    ReportPage page(int absolutePageNo) const;

    /// "Gerando página 3...", "Página 2 de 5", or the last error.
    const QString& status() const { return m_status; }

    ZoomSetting zoomSetting() const { return m_zoomSetting; }
    void setZoomSetting(ZoomSetting z);
    int zoomPercentage() const { return m_zoomPercent; }
    /// Sets zoom setting Percentage too.
    void setZoomPercentage(int percent);
    /// Device pixels per millimetre at the current zoom (100% = the screen's own size).
    double pixelsPerMm() const;

    /// Prints the pages laid out here through the report's printer dialog rules (finishing the
    /// layout first); pages of an archive through the dialog, printing to a file allowed.
    /// A file named as an archive (".raf") gets the archive of the pages instead of a PDF.
    /// Returns false when the dialog was cancelled.
    bool print();

    /// Height of the page area on screen, in the scroll bars' units (pixels).
    int visibleHeight() const;

    /// Space around the page, in pixels.
    int pageMargin() const { return m_pageMargin; }
    void setPageMargin(int px);

signals:
    void pageChanged();
    void statusChanged();
    /// Pages were laid out, or the layout started over.
    void pagesChanged();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void generateSlice();
    void scheduleSlice();
    void finishGeneration();
    void awaitPage(int n);
    void showAwaitedPage();
    void pagesAdded(bool finished);
    void setStatus(const QString& s);
    void updateScrollBars();
    void showPage(int n);
    double screenPixelsPerMm() const;

    QPointer<Report> m_report;
    std::unique_ptr<ReportGenerator> m_generator;
    PackedPages m_pages;
    mutable int m_cachedNo = 0;
    mutable ReportPage m_cached;
    QSizeF m_pageSizeMm{210.0, 297.0};
    int m_current = 0;
    QString m_status;
    ZoomSetting m_zoomSetting = ZoomSetting::PageWidth;
    int m_zoomPercent = 100;
    int m_pageMargin = 30;
    bool m_sliceQueued = false;
    int m_awaited = 0;
};

} // namespace platform
