/*
 * Draws the emblem, the band and the lettering onto a white raster image, then encodes that image
 * in memory and returns the PNG bytes. All positions are fixed pixels for the 335 x 100 canvas, so
 * a change of size means moving every rectangle.
 */
#include "CompanyLogo.h"

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace hostdb::detail {

namespace {

QFont logoFont(int pixelSize, bool bold) {
    // Liberation Sans is the report font (metric-compatible with Arial); any sans will do.
    QFont font(QFontDatabase::families().contains(u"Liberation Sans"_s) ? u"Liberation Sans"_s
                                                                        : QString());
    // The hint guides Qt's choice of a substitute when the family name is empty.
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

QByteArray companyLogoPng(const QString& initials, const QString& shortName, const QColor& color) {
    // 335 x 100 px keeps the 48.9 x 14.6 mm frame of the report header.
    QImage image(335, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The painter lives in its own block so that it has ended its work on the image before the
        // image is encoded.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(8, 8, 84, 84));
        p.setBrush(color.lighter(160));
        p.drawRect(QRectF(100, 62, 227, 6));
        // The cast gives null without an application object and also under a plain
        // QCoreApplication; both skip the lettering.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            p.setPen(Qt::white);
            p.setFont(logoFont(34, true));
            p.drawText(QRectF(8, 8, 84, 84), Qt::AlignCenter, initials);
            p.setPen(color.darker(130));
            p.setFont(logoFont(26, true));
            p.drawText(QRectF(104, 14, 225, 44), Qt::AlignLeft | Qt::AlignVCenter, shortName);
            p.setFont(logoFont(14, false));
            p.drawText(QRectF(104, 70, 225, 24), Qt::AlignLeft | Qt::AlignVCenter,
                       u"Alimentos de qualidade"_s);
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace hostdb::detail
