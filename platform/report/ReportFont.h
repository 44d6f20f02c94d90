#pragma once

#include "platform/ui/FontFamily.h"

#include <QColor>
#include <QString>

namespace platform {

/// The family of a font that names none: one heap copy (see fontFamily()) that every such font
/// shares, so that a page item, made by the thousand, allocates no name of its own.
inline const QString& defaultFontFamily() {
    static const QString family = fontFamily("Arial");
    return family;
}

/// A font as the layout names it; devices map it onto the installed faces ("Arial" resolves to
/// the metric-compatible Liberation Sans where Arial itself is not installed).
struct ReportFont {
    QString family = defaultFontFamily();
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
