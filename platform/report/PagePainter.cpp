/*
 * Draws a laid-out page with a QPainter, turning millimetres into device pixels by one scale and
 * an origin. Items are painted in list order, so later ones cover earlier ones. Fonts are built
 * once for a device and scale and kept between calls, which spares the work when many texts share
 * a few fonts.
 */
#include "PagePainter.h"

#include "TextMetrics.h"

#include <QPaintDevice>
#include <QPainter>

namespace platform {

// A font sized in pixels for one device, with its ascent in millimetres, which does not depend on
// the scale.
struct PagePainter::DeviceFont {
    QFont font;
    double ascentMm;
};

PagePainter::PagePainter() = default;

PagePainter::~PagePainter() {
    qDeleteAll(m_fonts);
}

// The reference stays good until a call with another device or scale: the map holds pointers, so
// adding fonts does not move the earlier ones.
const PagePainter::DeviceFont& PagePainter::deviceFont(QPainter& painter, const ReportFont& font,
                                                       double pixelsPerMm) {
    const void* device = painter.device();
    // Pixel sizes hold for one device and scale only, so a change of either drops every kept font.
    if (device != m_device || pixelsPerMm != m_scale) {
        qDeleteAll(m_fonts);
        m_fonts.clear();
        m_device = device;
        m_scale = pixelsPerMm;
    }
    // Colour is not part of the key: texts that differ only in colour share a font, and paint()
    // sets the pen for each.
    const QString key = font.family + QLatin1Char('|') + QString::number(font.pointSize) +
                        QLatin1Char(font.bold ? 'b' : '-') + QLatin1Char(font.italic ? 'i' : '-');
    auto it = m_fonts.constFind(key);
    if (it != m_fonts.constEnd())
        return **it;
    // Points to millimetres to pixels: 10 pt at 4 pixels per mm is 3.53 mm, or about 14.1 pixels.
    const double pixelSize = font.pointSize * 25.4 / 72.0 * pixelsPerMm;
    auto* df =
        new DeviceFont{TextMetrics::deviceFont(font, pixelSize, painter.device()->logicalDpiY()),
                       TextMetrics::of(font).ascentMm()};
    m_fonts.insert(key, df);
    return *df;
}

void PagePainter::paintPaper(QPainter& painter, const ReportPage& page, const QPointF& origin,
                             double pixelsPerMm) {
    painter.fillRect(QRectF(origin, page.sizeMm * pixelsPerMm), Qt::white);
}

void PagePainter::paint(QPainter& painter, const ReportPage& page, const QPointF& origin,
                        double pixelsPerMm) {
    const double k = pixelsPerMm;
    auto at = [&](double xMm, double yMm) {
        return QPointF(origin.x() + xMm * k, origin.y() + yMm * k);
    };
    // The font and pen last set, so that runs of like texts skip the calls. Comparing addresses is
    // enough, since device and scale stay the same throughout this loop.
    const QFont* currentFont = nullptr;
    QColor currentPen;
    bool penSet = false;
    for (const PageItem& it : page.items) {
        switch (it.kind) {
        case PageItem::Kind::Text: {
            if (it.text.isEmpty())
                break;
            const DeviceFont& df = deviceFont(painter, it.font, k);
            if (currentFont != &df.font) {
                painter.setFont(df.font);
                currentFont = &df.font;
            }
            if (!penSet || currentPen != it.font.color) {
                painter.setPen(it.font.color);
                currentPen = it.font.color;
                penSet = true;
            }
            // drawText() takes the baseline, while the item gives the top of the line, hence the
            // ascent.
            painter.drawText(at(it.textLeftMm(), it.rect.top() + df.ascentMm), it.text);
            break;
        }
        case PageItem::Kind::Line: {
            QPen pen(QColor(Qt::black));
            // Never thinner than one pixel: 0.5 pt at 4 pixels per mm would be 0.71 and becomes 1.
            pen.setWidthF(std::max(1.0, it.lineWeightPt * 25.4 / 72.0 * k));
            // Qt's default square cap would lengthen the line by half its width at both ends.
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            // The line's pen replaced the text's, so the next text must set its own again.
            penSet = false;
            painter.drawLine(at(it.rect.left(), it.rect.top()),
                             at(it.rect.right(), it.rect.bottom()));
            break;
        }
        case PageItem::Kind::Box: {
            const QRectF r(at(it.rect.left(), it.rect.top()), it.rect.size() * k);
            if (it.fill.isValid())
                painter.fillRect(r, it.fill);
            if (it.lineWeightPt > 0) {
                QPen pen(QColor(Qt::black));
                pen.setWidthF(std::max(1.0, it.lineWeightPt * 25.4 / 72.0 * k));
                painter.setPen(pen);
                // Without this drawRect() would also fill the box with whatever brush the painter
                // holds, covering the fill above.
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(r);
                penSet = false;
            }
            break;
        }
        case PageItem::Kind::Image: {
            const QRectF r(at(it.rect.left(), it.rect.top()), it.rect.size() * k);
            // Confines the smoothing hint to this image.
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawImage(r, it.image);
            painter.restore();
            currentFont = nullptr;
            penSet = false;
            break;
        }
        }
    }
}

} // namespace platform
