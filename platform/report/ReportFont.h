#pragma once

#include "platform/ui/FontFamily.h"

#include <QColor>
#include <QString>

namespace platform {

/// A font as the layout names it; devices map it onto the installed faces ("Arial" resolves to
/// the metric-compatible Liberation Sans where Arial itself is not installed).
struct ReportFont {
    QString family = fontFamily("Arial");
    double pointSize = 8.0;
    bool bold = false;
    bool italic = false;
    QColor color = QColor(Qt::black);

    bool operator==(const ReportFont& o) const {
        return family == o.family && pointSize == o.pointSize && bold == o.bold &&
               italic == o.italic && color == o.color;
    }
    /// Readable form for display lists: "Arial 8 bold italic".
    QString toString() const;

    static ReportFont arial(double pointSize, bool bold = false, bool italic = false) {
        ReportFont f;
        f.pointSize = pointSize;
        f.bold = bold;
        f.italic = italic;
        return f;
    }
};

} // namespace platform
