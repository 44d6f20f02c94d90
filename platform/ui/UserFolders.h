#pragma once

#include <QString>

namespace platform {

/// The folder in which the module proposes the files it writes: the user's documents folder,
/// made when it is missing (as desktop file dialogs make it: a fresh account, a server or a
/// minimal desktop has none), or the home folder when it cannot be made. A proposal in a folder
/// that does not exist would only be refused as not writable.
QString documentsFolder();

/// True when `folder` is the user's documents folder, whether or not it exists yet.
bool isDocumentsFolder(const QString& folder);

} // namespace platform
