/*
 * Spells out family and size, then only what departs from plain black: bold red gives "Arial 8
 * bold #ff0000".
 */
#include "ReportFont.h"

namespace platform {

QString ReportFont::toString() const {
    QString s = family + QLatin1Char(' ') + QString::number(pointSize);
    if (bold)
        s += QStringLiteral(" bold");
    if (italic)
        s += QStringLiteral(" italic");
    if (color != QColor(Qt::black))
        s += QLatin1Char(' ') + color.name();
    return s;
}

} // namespace platform
