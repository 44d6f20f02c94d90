#pragma once

#include <QString>

namespace platform {

/// A family name to give a QFont. Qt's font cache lives as long as the host process and keeps
/// the family names of every font it loaded, while the host may unload this library: a name
/// whose characters sit in the library's read-only data (a QStringLiteral) would then point
/// into unmapped memory. So the name is always a heap copy.
inline QString fontFamily(const char* latin1) {
    return QString::fromLatin1(latin1);
}

} // namespace platform
