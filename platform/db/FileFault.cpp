#include "FileFault.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/resource.h>
#include <sys/statvfs.h>

namespace platform {

namespace {

QString systemWords(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString FileFault::message() const {
    return action + QStringLiteral(": ") + systemText;
}

FileFault::Kind FileFault::kindOf(int error) {
    switch (error) {
    case 0:
        return Kind::None;
    case ENOSPC:
    case EDQUOT:
        return Kind::NoSpace;
    case EFBIG:
        return Kind::FileTooLarge;
    case EACCES:
    case EPERM:
    case EROFS:
        return Kind::Permission;
    case ENOENT:
    case ENOTDIR:
        return Kind::NotFound;
    default:
        return Kind::Other;
    }
}

qint64 FileFault::processSizeLimit() {
    struct rlimit limit {};
    // An unlimited setting and a failed query both give -1, so callers cannot tell them apart.
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    return qint64(limit.rlim_cur);
}

FileFault FileFault::fromErrno(int error, const QString& action) {
    FileFault f;
    f.kind = kindOf(error);
    // An error of 0 returns the default value, with action and text left empty.
    if (f.kind == Kind::None)
        return f;
    f.systemText = systemWords(error);
    if (f.kind == Kind::FileTooLarge)
        f.sizeLimit = processSizeLimit();
    f.action = action;
    return f;
}

FileFault FileFault::ofWrite(int error, const QString& path, const QString& action,
                             const QString& otherwise) {
    if (error != 0)
        return fromErrno(error, action);
    // The cause was lost on the way (a short write leaves no error in Qt's file): the state
    // the failure left behind still shows a full disk or this process's limit.
    struct statvfs fs {};
    // The folder is examined, not the file, because the file may not exist after a failed write.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::statvfs(folder.constData(), &fs) == 0 && fs.f_bavail == 0)
        return fromErrno(ENOSPC, action);
    // A limit of 0 bytes counts as a limit; only -1 means none.
    if (processSizeLimit() >= 0)
        return fromErrno(EFBIG, action);
    FileFault f = fromErrno(EIO, action);
    f.kind = Kind::Other;
    if (!otherwise.isEmpty())
        f.systemText = otherwise;
    return f;
}

} // namespace platform
