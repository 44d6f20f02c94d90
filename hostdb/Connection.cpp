#include "HostDb.h"
#include "platform/db/Database.h"

#include "SqlUtil.h"
#include "SqliteRoutines.h"

#include "platform/db/DbError.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QTimeZone>
#include <QUrl>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace hostdb {

namespace {

QString schemaFile(const QString& dir, const QString& schema) {
    return QDir(dir).filePath(schema + u".db"_s);
}

[[noreturn]] void notFound(const QString& dir) {
    throw platform::DbError(
        u"Host database not found at %1 (create it with velta-host --init-demo)"_s.arg(
            QDir::toNativeSeparators(dir)));
}

void requireSchemaFiles(const QString& dir) {
    if (!QFileInfo(dir).isDir())
        notFound(dir);
    for (const QString& schema : schemaNames())
        if (!QFileInfo::exists(schemaFile(dir, schema)))
            notFound(dir);
}

/// The name under which a schema file is attached. The VELTA file holds the data a report reads
/// from start to end (the return items) and the session table, whose rows live with the
/// connection (see SqliteRoutines.h): its pages are written only while a demo is built, in a
/// folder of its own, never while it is in use. In use it is attached without file locks, so
/// that a session write (a write transaction that changes no page) does not wait for another
/// program's long read, as a rollback journal would make it. Every other file keeps its locks.
QString attachName(const QString& file, bool withoutLocks) {
    if (!withoutLocks)
        return file;
    return QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded) +
           u"?nolock=1"_s;
}

sqlite3* sqliteHandle(const QSqlDatabase& db) {
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw platform::DbError(
            u"The connection '%1' is not an open SQLite connection"_s.arg(db.connectionName()));
    sqlite3* handle = *static_cast<sqlite3* const*>(v.constData());
    if (!handle)
        throw platform::DbError(u"The connection '%1' is not open"_s.arg(db.connectionName()));
    return handle;
}

void prepareSqlite(QSqlDatabase& db, const QString& dir, bool create) {
    if (create)
        QDir().mkpath(dir);
    else
        requireSchemaFiles(dir);
    sqlite3* handle = sqliteHandle(db);
    // Without a main database file SQLite writes no super-journal, and a commit across the
    // schema files is atomic per file only.
    const char* mainFile = sqlite3_db_filename(handle, "main");
    if (!mainFile || !*mainFile)
        throw platform::DbError(
            u"The SQLite connection '%1' must be opened on %2, not in memory"_s.arg(
                db.connectionName(), QDir::toNativeSeparators(sqliteMainFile(dir))));

    QStringList attached;
    {
        QSqlQuery list = detail::exec(db, u"PRAGMA database_list"_s);
        while (list.next())
            attached << list.value(1).toString().toLower();
    }
    for (const QString& schema : schemaNames()) {
        if (!attached.contains(schema))
            detail::exec(db, u"ATTACH DATABASE ? AS "_s + schema,
                         {attachName(schemaFile(dir, schema), !create && schema == u"velta"_s)});
        // A rollback journal, not WAL: WAL commits each file on its own, so a transaction
        // that spans schema files could land in some and not in others. With rollback
        // journals and a main database on disk, SQLite's super-journal commits all or none.
        const QString mode =
            detail::scalar(db, u"PRAGMA %1.journal_mode = DELETE"_s.arg(schema)).toString();
        if (mode.compare(u"delete"_s, Qt::CaseInsensitive) != 0)
            throw platform::DbError(
                u"The schema file %1 cannot leave its journal mode '%2' (is another program "
                "using it?)"_s.arg(QDir::toNativeSeparators(schemaFile(dir, schema)), mode));
    }
    detail::exec(db, u"PRAGMA busy_timeout = 10000"_s);
    detail::exec(db, u"PRAGMA foreign_keys = OFF"_s);
    // LIKE compares letter case as the host's database does ('*BDE*%' is not '*bde*%').
    detail::exec(db, u"PRAGMA case_sensitive_like = ON"_s);
    // A double-quoted name is always a column, as on the host's database: SQLite would read an
    // unknown one as a text literal, and a search on a misspelt column would find rows.
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    // Re-preparing a connection keeps its session (company, clock, pending inconsistencies).
    if (!detail::sqliteRoutinesInstalled(handle))
        detail::installSqliteRoutines(handle);
}

QSqlDatabase openSqlite(const Location& where, const QString& connectionName, bool create) {
    const QString dir = where.sqliteDir;
    if (dir.isEmpty())
        throw platform::DbError(u"No folder given for the SQLite host database"_s);
    if (!create)
        requireSchemaFiles(dir);
    if (create)
        QDir().mkpath(dir);
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connectionName);
    // Every object is in an attached schema file; the empty main file is there for the
    // super-journal (see prepareSqlite).
    db.setDatabaseName(sqliteMainFile(dir));
    db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=10000"_s);
    if (!db.open())
        throw platform::DbError(db.lastError().text());
    prepareSqlite(db, dir, create);
    return db;
}

void setSessionTimeZone(QSqlDatabase& db) {
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    QSqlQuery q(db);
    if (!zone.isEmpty() && q.exec(u"SET TIME ZONE '%1'"_s.arg(zone)))
        return;
    // A zone name the server does not know: fall back to the current UTC offset (ISO sign).
    const int offset = QDateTime::currentDateTime().offsetFromUtc();
    const int minutes = qAbs(offset) / 60;
    detail::exec(db, u"SET TIME ZONE INTERVAL '%1%2:%3' HOUR TO MINUTE"_s
                         .arg(QChar(offset < 0 ? u'-' : u'+'))
                         .arg(minutes / 60, 2, 10, QChar(u'0'))
                         .arg(minutes % 60, 2, 10, QChar(u'0')));
}

QSqlDatabase openPostgres(const Location& where, const QString& connectionName) {
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, connectionName);
    db.setHostName(where.host);
    db.setPort(where.port);
    db.setUserName(where.user);
    db.setPassword(where.password);
    db.setDatabaseName(where.databaseName);
    db.setConnectOptions(u"connect_timeout=10"_s);
    if (!db.open())
        throw platform::DbError(db.lastError().text());
    setSessionTimeZone(db);
    return db;
}

} // namespace

QString sqliteMainFile(const QString& dir) {
    return QDir(dir).filePath(u"main.db"_s);
}

QSqlDatabase open(const Location& where, const QString& connectionName, bool create) {
    const bool existed = QSqlDatabase::contains(connectionName);
    try {
        return where.backend == Backend::SQLite ? openSqlite(where, connectionName, create)
                                                : openPostgres(where, connectionName);
    } catch (...) {
        if (!existed && QSqlDatabase::contains(connectionName))
            QSqlDatabase::removeDatabase(connectionName);
        throw;
    }
}

void prepareSqliteConnection(QSqlDatabase& db, const QString& dir) {
    prepareSqlite(db, QDir::cleanPath(QDir(dir).absolutePath()), false);
}

void prepareComponentConnection(QSqlDatabase& db, const platform::Database& component) {
    if (db.driverName() == QLatin1String("QSQLITE"))
        prepareSqliteConnection(db, component.param(QStringLiteral("DATABASE NAME")));
}

QString componentSqliteMainFile(const platform::Database& component) {
    return sqliteMainFile(
        QDir::cleanPath(QDir(component.param(QStringLiteral("DATABASE NAME"))).absolutePath()));
}

} // namespace hostdb
