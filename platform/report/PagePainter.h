#pragma once

#include "ReportPage.h"

#include <QHash>
#include <QRectF>

class QPainter;
class QFont;

namespace platform {

/// The one paint path of every device: draws a laid-out page onto a painter, the paper's top
/// left at `origin` (device pixels) with `pixelsPerMm` device pixels to the millimetre. The
/// viewer at any zoom, the PDF writer and the printer all draw through paint().
class PagePainter {
public:
    PagePainter();
    ~PagePainter();
    /// White paper under the page (the viewer; PDF and paper are white already).
    void paintPaper(QPainter& painter, const ReportPage& page, const QPointF& origin,
                    double pixelsPerMm);
    void paint(QPainter& painter, const ReportPage& page, const QPointF& origin,
               double pixelsPerMm);

private:
    struct DeviceFont;
    const DeviceFont& deviceFont(QPainter& painter, const ReportFont& font, double pixelsPerMm);
    QHash<QString, DeviceFont*> m_fonts;
    const void* m_device = nullptr;
    double m_scale = 0.0;
};

} // namespace platform
