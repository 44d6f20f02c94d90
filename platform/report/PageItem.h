#pragma once

#include "ReportFont.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

namespace platform {

/// One drawing instruction of a laid-out page, in millimetres from the top left of the paper.
struct PageItem {
    enum class Kind : quint8 {
        Text,  ///< `text` on one line, aligned horizontally in `rect`, top of the line at rect.top
        Line,  ///< from rect.topLeft() to rect.bottomRight(), `lineWeightPt` points wide
        Box,   ///< `rect` filled with `fill`, outlined when `lineWeightPt` > 0
        Image, ///< `image` stretched into `rect`
    };
    Kind kind = Kind::Text;
    QRectF rect;
    QString text;
    double textWidthMm = 0.0; ///< Text: the width the text takes, measured at layout
    ReportFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    double lineWeightPt = 0.0;
    QColor fill;
    QImage image;

    /// Text: where the text starts, by its alignment in `rect`; every device draws it from
    /// there, and it ends textWidthMm further right.
    double textLeftMm() const {
        if (alignment & Qt::AlignRight)
            return rect.right() - textWidthMm;
        if (alignment & Qt::AlignHCenter)
            return rect.left() + (rect.width() - textWidthMm) / 2;
        return rect.left();
    }

    bool operator==(const PageItem&) const = default;
};

} // namespace platform
