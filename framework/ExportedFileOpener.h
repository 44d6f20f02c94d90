#pragma once

#include <QString>
#include <functional>

/// Opens an exported file in the desktop's default application for its type (xdg-open).
///
/// The path goes to the launcher as a single argument, never through a shell. The launcher runs
/// detached from the caller's wait: open() returns once it has started, and a launcher that
/// later reports that nothing could open the file calls `failed` then.
class ExportedFileOpener {
public:
    /// Starts the launcher for path. False (and `failed` not called) when it cannot be started
    /// at all; true when it started, `failed` being called later if it ends with an error.
    static bool open(const QString& path, std::function<void()> failed);

    /// The launcher program ("xdg-open"); tests put another in its place.
    static void setLauncher(const QString& program);
    static QString launcher();
};
