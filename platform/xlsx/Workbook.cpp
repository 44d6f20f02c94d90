#include "Workbook.h"

#include "CNumberScope.h"
#include "Worksheet.h"
#include "XlsxPackageCheck.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

namespace platform {

namespace {

// A named leftover this old whose lock nobody holds belongs to a writer that died.
constexpr qint64 kStaleSeconds = 10 * 60;

QString systemError(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

QString lxwError(lxw_error error) {
    return QString::fromUtf8(lxw_strerror(error));
}

// A new file gets the permissions an ordinary create would give it; a replaced one keeps its own.
mode_t modeFor(const QString& target) {
    struct stat st = {};
    if (::stat(QFile::encodeName(target).constData(), &st) == 0)
        return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool alphanumeric(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

/// The start of the hidden temporary name for a file named `fileName`: short enough that the
/// dot and the six random characters still fit in a file name (255 bytes), so that a long name
/// that can be written can also be written through its temporary file.
QString temporaryBase(const QString& fileName) {
    QString base = fileName;
    while (QFile::encodeName(base).size() > 200) {
        base.chop(1);
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
    }
    return base;
}

/// The file a write of `name` replaces: a symbolic link is followed to the file it points to
/// (which need not exist yet), as QSaveFile does, so that the .xlsx and the PDF treat a link
/// the same way.
QString followLinks(const QString& name) {
    QFileInfo info(name);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? name : info.filePath();
}

// ".NAME.xlsx.XXXXXX": the hidden temporary name this class gives a file named NAME.xlsx.
bool leftoverName(const QString& entry, const QString& fileName) {
    const QString prefix = QLatin1Char('.') + temporaryBase(fileName) + QLatin1Char('.');
    if (entry.size() != prefix.size() + 6 || !entry.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < entry.size(); ++i)
        if (!alphanumeric(entry.at(i)))
            return false;
    return true;
}

QString temporaryName(const QString& folder, const QString& fileName) {
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
    return folder + QStringLiteral("/.") + temporaryBase(fileName) + QLatin1Char('.') + suffix;
}

// Removes the named temporary files of earlier writes of the same name whose writer died: only
// regular files of ours, matching the pattern exactly, untouched for a while and not locked.
void removeStaleLeftovers(const QString& folder, const QString& fileName) {
    const QDir dir(folder);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QStringList names =
        dir.entryList({QLatin1Char('.') + temporaryBase(fileName) + QStringLiteral(".*")},
                      QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& entry : names) {
        if (!leftoverName(entry, fileName))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(entry));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat held = {};
        struct stat named = {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
            now - held.st_mtim.tv_sec > kStaleSeconds && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(path.constData(), &named) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino)
            ::unlink(path.constData());
        ::close(fd);
    }
}

} // namespace

Workbook::Workbook() {
    m_names.append(QStringLiteral("Sheet1"));
}

Workbook::~Workbook() {
    discard();
}

void Workbook::setSheetName(int index, const QString& name) {
    if (index >= 0 && index < m_names.size())
        m_names[index] = name;
}

void Workbook::appendSheet() {
    int n = static_cast<int>(m_names.size()) + 1;
    while (m_names.contains(QStringLiteral("Sheet%1").arg(n), Qt::CaseInsensitive))
        ++n;
    m_names.append(QStringLiteral("Sheet%1").arg(n));
}

void Workbook::fail(const QString& message) {
    if (m_error.isEmpty())
        m_error = message;
}

void Workbook::failFile(const FileFault& fault) {
    if (!m_error.isEmpty())
        return;
    m_fault = fault;
    QString why = fault.systemText;
    if (fault.kind == FileFault::Kind::FileTooLarge && fault.sizeLimit >= 0)
        why = QStringLiteral("%1 (este processo grava arquivos de no máximo %2 bytes)")
                  .arg(why)
                  .arg(qulonglong(fault.sizeLimit));
    m_error = cannotWrite(why);
}

void Workbook::failFile(int error) {
    failFile(FileFault::fromErrno(error != 0 ? error : EIO, cannotWriteAction()));
}

void Workbook::failFile(FileFault::Kind kind, const QString& why) {
    failFile(FileFault{kind, why, -1, cannotWriteAction()});
}

QString Workbook::cannotWriteAction() const {
    return QStringLiteral("Não foi possível gravar o arquivo \"%1\"")
        .arg(QDir::toNativeSeparators(m_fileName));
}

QString Workbook::cannotWrite(const QString& why) const {
    return cannotWriteAction() + QStringLiteral(": ") + why;
}

FileFault Workbook::faultOf(int error, const QString& otherwise) const {
    switch (error) {
    case EFBIG:
    case ENOSPC:
    case EDQUOT:
    case EIO:
    case EROFS:
    case EACCES:
    case EPERM:
        return FileFault::fromErrno(error, cannotWriteAction());
    default:
        break;
    }
    // The library lost the cause: what the target's file system shows now tells it.
    const QString target = m_finalName.isEmpty() ? m_fileName : m_finalName;
    const FileFault seen = FileFault::ofWrite(0, target, cannotWriteAction());
    if (seen.kind == FileFault::Kind::NoSpace || seen.kind == FileFault::Kind::FileTooLarge)
        return seen;
    if (error != 0)
        return FileFault::fromErrno(error, cannotWriteAction());
    return FileFault{FileFault::Kind::Other, otherwise.isEmpty() ? systemError(EIO) : otherwise, -1,
                     cannotWriteAction()};
}

void Workbook::failWrite(int error, const QString& otherwise) {
    failFile(faultOf(error, otherwise));
}

bool Workbook::begin() {
    if (m_book) {
        m_error = QStringLiteral("Já há uma gravação de \"%1\" em andamento").arg(m_fileName);
        return false;
    }
    m_error.clear();
    m_fault = FileFault();
    const QFileInfo target(m_fileName);
    if (m_fileName.trimmed().isEmpty() || target.fileName().isEmpty()) {
        m_error = QStringLiteral("Não foi informado o nome do arquivo");
        return false;
    }
    if (target.isDir()) {
        failFile(FileFault::Kind::Other, QStringLiteral("é uma pasta"));
        return false;
    }
    if (target.exists() && !target.isWritable()) {
        failFile(EACCES);
        return false;
    }
    m_finalName = followLinks(m_fileName);
    const QFileInfo replaced(m_finalName);
    const QString folder = replaced.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        failFile(FileFault::Kind::NotFound,
                 QStringLiteral("a pasta \"%1\" não existe").arg(QDir::toNativeSeparators(folder)));
        return false;
    }

    removeStaleLeftovers(folder, replaced.fileName());
    if (!createTemporary(folder, replaced.fileName()))
        return false;

    const CNumberScope cNumbers;
    if (!cNumbers.active()) {
        failFile(ENOMEM);
        discard();
        return false;
    }
    const QByteArray tempPath = libraryPath();
    // Row buffers beside the output: a full disk there shows in the output's own write too.
    QByteArray tmpdir = QFile::encodeName(folder);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpdir.data();
    options.use_zip64 = LXW_TRUE;
    errno = 0;
    m_book = workbook_new_opt(tempPath.constData(), &options);
    if (!m_book) {
        failWrite(errno);
        discard();
        return false;
    }
    m_dateFormat = workbook_add_format(m_book);
    format_set_num_format(m_dateFormat, "dd/mm/yyyy");
    m_dateTimeFormat = workbook_add_format(m_book);
    format_set_num_format(m_dateTimeFormat, "dd/mm/yyyy hh:mm:ss");

    for (const QString& name : std::as_const(m_names)) {
        const QByteArray utf8 = name.toUtf8();
        const lxw_error check = workbook_validate_sheet_name(m_book, utf8.constData());
        if (check != LXW_NO_ERROR) {
            fail(QStringLiteral("Nome de planilha \"%1\": %2").arg(name, lxwError(check)));
            discard();
            return false;
        }
        errno = 0;
        lxw_worksheet* ws = workbook_add_worksheet(m_book, utf8.constData());
        if (!ws) {
            failWrite(errno);
            discard();
            return false;
        }
        m_sheets.push_back(std::unique_ptr<Worksheet>(new Worksheet(this, ws)));
    }
    return true;
}

Worksheet* Workbook::sheet(int index) {
    if (!m_book || index < 0 || index >= static_cast<int>(m_sheets.size()))
        return nullptr;
    return m_sheets[static_cast<size_t>(index)].get();
}

// The library does not check its writes of finished rows to the row buffers; a failed one
// (a full disk) would silently drop rows from the file.
bool Workbook::streamsHealthy() {
    for (const auto& s : m_sheets) {
        if (!s->finish())
            return false;
        FILE* f = s->m_sheet->optimize_tmpfile;
        errno = 0;
        if (f && (std::fflush(f) != 0 || std::ferror(f))) {
            failWrite(errno);
            return false;
        }
    }
    return true;
}

void Workbook::closeBook() {
    m_sheets.clear();
    m_dateFormat = m_dateTimeFormat = nullptr;
}

bool Workbook::createTemporary(const QString& folder, const QString& name) {
    const QByteArray dir = QFile::encodeName(folder);
#ifdef O_TMPFILE
    // An unnamed file vanishes with its writer, however the writer ends.
    const int unnamed = ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0) {
        m_tempFd = unnamed;
        if (::access(libraryPath().constData(), W_OK) == 0)
            return true;
        ::close(unnamed);
        m_tempFd = -1;
    }
#endif
    // No unnamed files here: a hidden name, locked while written so that no other writer
    // takes it for a dead one's leftover.
    QByteArray pattern =
        QFile::encodeName(folder + QStringLiteral("/.") + temporaryBase(name)) + ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        failFile(errno);
        return false;
    }
    m_tempFd = fd;
    m_tempName = QFile::decodeName(pattern);
    ::flock(fd, LOCK_EX | LOCK_NB);
    return true;
}

QByteArray Workbook::libraryPath() const {
    if (!m_tempName.isEmpty())
        return QFile::encodeName(m_tempName);
    return "/proc/self/fd/" + QByteArray::number(m_tempFd);
}

bool Workbook::publish() {
    const QByteArray target = QFile::encodeName(m_finalName);
    if (!m_tempName.isEmpty()) {
        if (::rename(QFile::encodeName(m_tempName).constData(), target.constData()) != 0)
            return false;
        m_tempName.clear();
        return true;
    }
    // An unnamed file gets a hidden name first (a link cannot replace a file), then the final
    // one; only a kill between the two leaves the hidden name, for the next write to clear.
    const QString folder = QFileInfo(m_finalName).absolutePath();
    const QString name = QFileInfo(m_finalName).fileName();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray link = QFile::encodeName(temporaryName(folder, name));
        if (::linkat(AT_FDCWD, libraryPath().constData(), AT_FDCWD, link.constData(),
                     AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        if (::rename(link.constData(), target.constData()) != 0) {
            const int err = errno;
            ::unlink(link.constData());
            errno = err;
            return false;
        }
        return true;
    }
    errno = EEXIST;
    return false;
}

bool Workbook::save() {
    if (!m_book) {
        m_error = QStringLiteral("Nenhuma gravação em andamento");
        return false;
    }
    if (!m_error.isEmpty() || !streamsHealthy()) {
        discard();
        return false;
    }
    std::vector<XlsxPackageCheck::Tally> tallies;
    for (const auto& s : m_sheets)
        tallies.push_back({s->m_rows, s->m_cells});
    lxw_workbook* book = m_book;
    m_book = nullptr;
    lxw_error closed;
    int closeError = 0;
    {
        const CNumberScope cNumbers;
        errno = 0;
        closed = cNumbers.active() ? workbook_close(book) : LXW_ERROR_MEMORY_MALLOC_FAILED;
        closeError = errno;
    }
    closeBook();
    bool ok = false;
    if (closed != LXW_NO_ERROR)
        failWrite(closeError, lxwError(closed));
    else if (const QString damage =
                 XlsxPackageCheck::verify(QFile::decodeName(libraryPath()), tallies);
             !damage.isEmpty())
        // The library does not check all its writes: a cut file is the mark of a full disk.
        failWrite(0, damage);
    else if (::fsync(m_tempFd) != 0)
        failWrite(errno);
    else if (::fchmod(m_tempFd, modeFor(m_finalName)) != 0)
        failFile(errno);
    else if (!publish())
        failFile(errno);
    else
        ok = true;
    if (!ok) {
        discard();
        return false;
    }
    discard();
    return true;
}

void Workbook::discard() {
    if (m_book) {
        // Closing is the only way to release the library's workbook; its output is dropped.
        const CNumberScope cNumbers;
        workbook_close(m_book);
        m_book = nullptr;
    }
    closeBook();
    if (!m_tempName.isEmpty()) {
        ::unlink(QFile::encodeName(m_tempName).constData());
        m_tempName.clear();
    }
    if (m_tempFd >= 0) {
        ::close(m_tempFd);
        m_tempFd = -1;
    }
}

} // namespace platform
