/*
 * Finds the user's documents folder through Qt, with the home folder as the fallback for
 * proposals.
 */
#include "UserFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {

QString documentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir().mkpath(documents))
        return documents;
    return QDir::homePath();
}

bool isDocumentsFolder(const QString& folder) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Comparing absolute, cleaned paths makes "docs/" and "docs/../docs" equal; symbolic links are
    // not resolved.
    return !documents.isEmpty() && QDir::cleanPath(QDir(folder).absolutePath()) ==
                                       QDir::cleanPath(QDir(documents).absolutePath());
}

} // namespace platform
