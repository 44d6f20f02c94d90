#include "Workbook.h"

#include "Worksheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

namespace platform {

namespace {

QString systemError(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

QString lxwError(lxw_error error) {
    return QString::fromUtf8(lxw_strerror(error));
}

// A new file gets the permissions an ordinary create would give it; a replaced one keeps its own.
QFileDevice::Permissions permissionsFor(const QString& target) {
    const QFileInfo existing(target);
    if (existing.exists())
        return existing.permissions();
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = 0666 & ~mask;
    QFileDevice::Permissions p;
    if (mode & S_IRUSR)
        p |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (mode & S_IWUSR)
        p |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (mode & S_IRGRP)
        p |= QFileDevice::ReadGroup;
    if (mode & S_IWGRP)
        p |= QFileDevice::WriteGroup;
    if (mode & S_IROTH)
        p |= QFileDevice::ReadOther;
    if (mode & S_IWOTH)
        p |= QFileDevice::WriteOther;
    return p;
}

bool syncFile(const QString& path, QString* error) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = systemError(errno);
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    if (!ok)
        *error = systemError(errno);
    ::close(fd);
    return ok;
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

/// The temporary file's name pattern beside `target`: a hidden name that starts like the
/// target's, short enough that the six random characters still fit in a file name (255 bytes),
/// so that a long name that can be written can also be written through its temporary file.
QString temporaryPattern(const QFileInfo& target) {
    QString base = target.fileName();
    while (QFile::encodeName(base).size() > 200) {
        base.chop(1);
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
    }
    return target.absolutePath() + QStringLiteral("/.") + base + QStringLiteral(".XXXXXX");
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

bool Workbook::begin() {
    if (m_book) {
        m_error = QStringLiteral("A write of %1 is already under way").arg(m_fileName);
        return false;
    }
    m_error.clear();
    if (m_fileName.trimmed().isEmpty() || QFileInfo(m_fileName).fileName().isEmpty()) {
        m_error = QStringLiteral("No file name given");
        return false;
    }
    m_finalName = followLinks(m_fileName);
    const QFileInfo target(m_finalName);
    if (target.isDir()) {
        m_error = QStringLiteral("%1 is a folder").arg(m_fileName);
        return false;
    }
    if (target.exists() && !target.isWritable()) {
        m_error = QStringLiteral("%1 is not writable").arg(m_fileName);
        return false;
    }
    const QString folder = target.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        m_error = QStringLiteral("The folder %1 does not exist").arg(folder);
        return false;
    }

    // The name is reserved now, so two writers never share it; the library rewrites it.
    QTemporaryFile reserve(temporaryPattern(target));
    reserve.setAutoRemove(false);
    if (!reserve.open()) {
        m_error =
            QStringLiteral("Cannot create a file in %1: %2").arg(folder, reserve.errorString());
        return false;
    }
    m_tempName = reserve.fileName();
    reserve.close();

    const QByteArray tempPath = QFile::encodeName(m_tempName);
    // Row buffers beside the output: a full disk there shows in the output's own write too.
    QByteArray tmpdir = QFile::encodeName(folder);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpdir.data();
    options.use_zip64 = LXW_TRUE;
    m_book = workbook_new_opt(tempPath.constData(), &options);
    if (!m_book) {
        m_error = QStringLiteral("Cannot start the workbook %1").arg(m_fileName);
        QFile::remove(m_tempName);
        m_tempName.clear();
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
            fail(QStringLiteral("Sheet name \"%1\": %2").arg(name, lxwError(check)));
            discard();
            return false;
        }
        lxw_worksheet* ws = workbook_add_worksheet(m_book, utf8.constData());
        if (!ws) {
            fail(QStringLiteral("Cannot add the sheet \"%1\" (no room for its rows?)").arg(name));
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
        FILE* f = s->m_sheet->optimize_tmpfile;
        if (f && (std::fflush(f) != 0 || std::ferror(f))) {
            fail(QStringLiteral("Writing the rows of %1 failed (disk full?)").arg(m_fileName));
            return false;
        }
    }
    return true;
}

void Workbook::closeBook() {
    m_sheets.clear();
    m_dateFormat = m_dateTimeFormat = nullptr;
}

bool Workbook::save() {
    if (!m_book) {
        m_error = QStringLiteral("No write under way");
        return false;
    }
    if (!m_error.isEmpty() || !streamsHealthy()) {
        discard();
        return false;
    }
    lxw_workbook* book = m_book;
    m_book = nullptr;
    const lxw_error closed = workbook_close(book);
    closeBook();
    QString why;
    if (closed != LXW_NO_ERROR)
        why = lxwError(closed);
    else if (!syncFile(m_tempName, &why))
        why = QStringLiteral("flushing to disk failed: ") + why;
    else if (!QFile::setPermissions(m_tempName, permissionsFor(m_finalName)))
        why = QStringLiteral("cannot set the file's permissions");
    else if (::rename(QFile::encodeName(m_tempName).constData(),
                      QFile::encodeName(m_finalName).constData()) != 0)
        why = systemError(errno);
    if (!why.isEmpty()) {
        fail(QStringLiteral("Cannot write %1: %2").arg(m_fileName, why));
        QFile::remove(m_tempName);
        m_tempName.clear();
        return false;
    }
    m_tempName.clear();
    return true;
}

void Workbook::discard() {
    if (m_book) {
        // Closing is the only way to release the library's workbook; its output is dropped.
        workbook_close(m_book);
        m_book = nullptr;
    }
    closeBook();
    if (!m_tempName.isEmpty()) {
        QFile::remove(m_tempName);
        m_tempName.clear();
    }
}

} // namespace platform
