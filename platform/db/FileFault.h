#pragma once

#include <QString>

namespace platform {

/// Why a file could not be written, as a value taken where the write failed: the kind a
/// program acts on (an exit code, a hint), the system's words that a user reads, and what
/// could not be done. A program decides by the kind, never by reading the words.
struct FileFault {
    enum class Kind {
        None,         ///< no fault of a file (or none yet)
        NoSpace,      ///< the file system (or the user's quota) is full
        FileTooLarge, ///< past the largest file this process or the file system allows
        Permission,   ///< not allowed: permissions, a read-only file system
        NotFound,     ///< the folder is missing or a part of the path is no folder
        Other,
    };

    Kind kind = Kind::None;
    /// The cause in the system's words (its strerror, in the process's language), or ours
    /// where we tell it ourselves ("a pasta ... não existe").
    QString systemText;
    /// For FileTooLarge under a file-size limit of this process (ulimit -f): the limit in
    /// bytes; otherwise -1.
    qint64 sizeLimit = -1;
    /// What could not be done, for the user: "Não foi possível gravar o arquivo "NOME"".
    QString action;

    bool isFault() const { return kind != Kind::None; }
    /// action: systemText.
    QString message() const;

    /// The fault of a failed call that set `error` (errno).
    static FileFault fromErrno(int error, const QString& action);
    /// The fault of a failed write of `path`. `error` is the errno the failing call left (0
    /// when the library in between lost it: then what the folder's file system and this
    /// process's limit show now tells the cause), `otherwise` the library's own words for
    /// when neither tells anything.
    static FileFault ofWrite(int error, const QString& path, const QString& action,
                             const QString& otherwise = QString());
    /// The errno-like kind of an errno value.
    static Kind kindOf(int error);
    /// This process's file-size limit in bytes, or -1 when there is none.
    static qint64 processSizeLimit();
};

} // namespace platform
