#include "HostDb.h"

#include "SchemaModel.h"
#include "SqlUtil.h"

#include "platform/db/DbError.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace hostdb {

namespace {

using Progress = std::function<void(qint64, qint64, const QString&)>;

/// Closes and forgets a connection of our own however the work ends.
class OwnConnection {
public:
    OwnConnection(const Location& where, const QString& name, bool create)
        : m_name(name), m_db(open(where, name, create)) {}
    ~OwnConnection() {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    OwnConnection(const OwnConnection&) = delete;
    OwnConnection& operator=(const OwnConnection&) = delete;
    QSqlDatabase& db() { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
};

QString connectionName() {
    static int serial = 0;
    return u"velta-demo-build-%1"_s.arg(++serial);
}

/// Only a folder that is empty or holds a demo's files (schema files, the main file, their
/// journals) may be replaced: the swap removes everything in it.
void requireReplaceable(const QString& dir) {
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                          QDir::System | QDir::NoDotAndDotDot);
    QStringList ours{QFileInfo(sqliteMainFile(dir)).fileName()};
    for (const QString& schema : schemaNames())
        ours << schema + u".db"_s;
    for (const QFileInfo& e : entries) {
        QString base = e.fileName();
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            if (base.endsWith(QLatin1String(suffix)))
                base.chop(qsizetype(std::strlen(suffix)));
        if (base.startsWith(QFileInfo(sqliteMainFile(dir)).fileName() + u"-mj"_s))
            continue;
        if (!e.isFile() || !ours.contains(base))
            throw platform::DbError(
                u"%1 is not a demo database folder (it holds %2); choose an empty folder"_s.arg(
                    QDir::toNativeSeparators(dir), e.fileName()));
    }
}

/// Whether a folder holds only what a demo build writes (schema files, the main file, their
/// journals); anything else means it is not ours to replace or remove.
bool holdsOnlyDemoFiles(const QString& dir) {
    try {
        requireReplaceable(dir);
        return true;
    } catch (const platform::DbError&) {
        return false;
    }
}

/// An exclusive lock on a build folder, held while the build runs: a later build tells a
/// folder being built from one left by a build that was killed.
class BuildLock {
public:
    explicit BuildLock(const QString& dir)
        : m_fd(::open(QFile::encodeName(dir).constData(),
                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~BuildLock() {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    BuildLock(const BuildLock&) = delete;
    BuildLock& operator=(const BuildLock&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd;
};

/// The name pattern of the build folders beside target (QTemporaryDir's six characters).
QRegularExpression buildFolderPattern(const QString& targetName) {
    return QRegularExpression(u"^\\."_s + QRegularExpression::escape(targetName) +
                              u"\\.new-[A-Za-z0-9]{6}$"_s);
}

/// Removes the build folders that killed builds of target left beside it: only folders of our
/// own name pattern, not links, holding only demo files, and not locked by a running build.
void removeLeftoverBuilds(const QString& parent, const QString& targetName) {
    const QRegularExpression pattern = buildFolderPattern(targetName);
    const QFileInfoList entries =
        QDir(parent).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& e : entries) {
        if (e.isSymLink() || !pattern.match(e.fileName()).hasMatch())
            continue;
        const BuildLock lock(e.absoluteFilePath());
        if (lock.held() && holdsOnlyDemoFiles(e.absoluteFilePath()))
            QDir(e.absoluteFilePath()).removeRecursively();
    }
}

/// Puts the folder built at `built` in the place of `target` in one step.
void swapInto(const QString& built, const QString& target) {
    const QByteArray from = QFile::encodeName(built);
    const QByteArray to = QFile::encodeName(target);
    const int rc = QFileInfo::exists(target) ? renameat2(AT_FDCWD, from.constData(), AT_FDCWD,
                                                         to.constData(), RENAME_EXCHANGE)
                                             : std::rename(from.constData(), to.constData());
    if (rc != 0)
        throw platform::DbError(u"Cannot move the new demo database into %1: %2"_s.arg(
            QDir::toNativeSeparators(target), QString::fromLocal8Bit(std::strerror(errno))));
}

void buildSqlite(const Location& where, const DemoOptions& options, const Progress& progress) {
    const QString target = QDir::cleanPath(where.sqliteDir);
    const QFileInfo info(target);
    if (info.exists() && !info.isDir())
        throw platform::DbError(
            u"%1 is a file, not a folder"_s.arg(QDir::toNativeSeparators(target)));
    if (info.exists())
        requireReplaceable(target);
    if (!QDir().mkpath(info.absolutePath()))
        throw platform::DbError(
            u"Cannot create the folder %1"_s.arg(QDir::toNativeSeparators(info.absolutePath())));
    removeLeftoverBuilds(info.absolutePath(), info.fileName());
    // A sibling, so that the swap is a rename within one file system. What it holds at the
    // end (a failed build, or the old demo after the swap) is removed with it.
    QTemporaryDir building(info.absolutePath() + u"/."_s + info.fileName() + u".new-XXXXXX"_s);
    if (!building.isValid())
        throw platform::DbError(u"Cannot create a folder beside %1: %2"_s.arg(
            QDir::toNativeSeparators(target), building.errorString()));
    const BuildLock lock(building.path());
    {
        Location sibling = where;
        sibling.sqliteDir = building.path();
        OwnConnection c(sibling, connectionName(), true);
        detail::createDemoIn(c.db(), options, progress);
    }
    swapInto(building.path(), target);
}

void buildPostgres(const Location& where, const DemoOptions& options, const Progress& progress) {
    OwnConnection c(where, connectionName(), false);
    detail::createDemoIn(c.db(), options, progress);
}

} // namespace

void buildDemo(const Location& where, const DemoOptions& options, const Progress& progress) {
    checkDemoOptions(options);
    if (where.backend == Backend::SQLite)
        buildSqlite(where, options, progress);
    else
        buildPostgres(where, options, progress);
}

QString accessDefect(QSqlDatabase& db) {
    const bool postgres = detail::backendOf(db) == Backend::PostgreSQL;
    if (!postgres)
        return {};
    for (const detail::TableDef& t : detail::tables()) {
        if (!detail::onBackend(t, postgres))
            continue;
        QSqlQuery q(db);
        // SQLSTATE 42501: insufficient_privilege.
        if (!q.exec(u"SELECT 1 FROM %1 WHERE 1 = 0"_s.arg(t.qualifiedName())) &&
            q.lastError().nativeErrorCode() == u"42501"_s)
            return u"the user %1 may not read the table %2: %3"_s.arg(
                db.userName(), t.qualifiedName(), detail::errorText(q));
    }
    return {};
}

QString demoDefect(QSqlDatabase& db) {
    const bool postgres = detail::backendOf(db) == Backend::PostgreSQL;
    for (const detail::TableDef& t : detail::tables()) {
        if (!detail::onBackend(t, postgres))
            continue;
        QSqlQuery q(db);
        if (!q.exec(u"SELECT 1 FROM %1 WHERE 1 = 0"_s.arg(t.qualifiedName()))) {
            const QString text = detail::errorText(q);
            return text.isEmpty() ? u"table %1 cannot be read"_s.arg(t.qualifiedName()) : text;
        }
    }
    QSqlQuery q(db);
    if (!q.exec(u"SELECT count(*) FROM velta.DEMO_CONCLUIDA"_s) || !q.next())
        return detail::errorText(q);
    if (q.value(0).toLongLong() == 0)
        return u"its creation never finished (no row in velta.DEMO_CONCLUIDA)"_s;
    return {};
}

} // namespace hostdb
