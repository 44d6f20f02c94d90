#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

namespace hostdb::detail {

/// A small PNG logo for a demo company: a coloured emblem with its initials and a band with
/// its short name. The lettering needs a QGuiApplication (fonts); without one the logo
/// is the emblem alone.
QByteArray companyLogoPng(const QString& initials, const QString& shortName, const QColor& color);

} // namespace hostdb::detail
