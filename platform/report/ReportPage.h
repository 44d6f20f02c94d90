#pragma once

#include "PageItem.h"

#include <QByteArray>
#include <QSizeF>
#include <QVector>

namespace platform {

/// A laid-out page: the paper size and the items to draw, device-independent.
struct ReportPage {
    int pageNumber = 0; ///< 1-based
    QSizeF sizeMm;      ///< paper in its orientation
    QVector<PageItem> items;

    bool operator==(const ReportPage&) const = default;

    /// One line per item, positions to 0.01 mm, for golden tests and diagnostics:
    /// `text 12.70 20.64 113.24x3.39 left "Arial 9 italic" "EMPRESA X"`.
    QString toText() const;

    /// A compact copy for keeping many pages (the viewer keeps every page of a report); it
    /// keeps every field of every item, so unpack(pack()) draws exactly as the page itself.
    QByteArray pack() const;
    static ReportPage unpack(const QByteArray& packed);
};

} // namespace platform
