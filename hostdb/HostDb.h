#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

/// The substitute host database: the schemas, tables, packages and demo data that the ERP
/// host's Oracle database provides, on SQLite (one attached file per schema) and PostgreSQL.
///
/// The names of the host's schemas and routines on each backend (SCHEMA.PACKAGE.ROUTINE is
/// schema_package_routine(...) on SQLite, schema.package_routine(...) on PostgreSQL) are kept
/// in one table, platform/db/HostNames.h: the SQL translator emits them and hostdb creates the
/// routines under them,
/// all lower case. Procedures are functions returning nothing useful, called with SELECT.
/// Routines of the substitute's own, beside the host's: VELTA.SET_CLOCK(offset, base) and
/// VELTA.SET_USER(name) behind setClock/setSessionUser;
/// VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.REGISTRA(empresa, data, chave, especie, documento,
/// descricao) adds a pending inconsistency, .VALIDA raises "ORA-20900: CTB_ONLINE - ..." while
/// any is pending (what the online accounting does when it rejects an operation).
namespace platform {
class Database;
}

namespace hostdb {

enum class Backend { SQLite, PostgreSQL };

/// Where the host database lives: "sqlite:DIR" or "postgresql://user[:pw]@host[:port]/db".
struct Location {
    Backend backend = Backend::SQLite;
    QString sqliteDir;
    QString host;
    int port = 5432;
    QString user;
    QString password;
    QString databaseName;

    /// Throws platform::DbError for a text that is neither form.
    static Location parse(const QString& text);
    QString toString() const; ///< without the password
};

/// Schemas of the host database, in creation order.
const QStringList& schemaNames();

/// Opens a connection under connectionName and prepares it (SQLite: attaches every schema
/// file of the folder and installs the host's functions; PostgreSQL: session time zone set
/// to the workstation's). Throws platform::DbError with the backend's message on failure.
/// For SQLite the folder must exist unless create is true.
QSqlDatabase open(const Location& where, const QString& connectionName, bool create = false);

/// SQLite only: the file a connection to the folder dir opens as its main database. It holds
/// no objects; SQLite needs it on disk to commit a transaction across schema files atomically.
QString sqliteMainFile(const QString& dir);

/// SQLite only: attaches the schema files of dir and installs the host's functions on a
/// connection opened on sqliteMainFile(dir) (throws DbError for one opened in memory). The single
/// entry point for anyone who opens a SQLite connection.
void prepareSqliteConnection(QSqlDatabase& db, const QString& dir);

/// For platform::Database::setConnectionInitializer: a connection a database component opens
/// itself on SQLite gets the schema files of its "DATABASE NAME" folder and the routines.
void prepareComponentConnection(QSqlDatabase& db, const platform::Database& component);
/// For platform::Database::setConnectionInitializer: the main file of a component's own
/// SQLite connection, in its "DATABASE NAME" folder.
QString componentSqliteMainFile(const platform::Database& component);

/// Drops and recreates every object of the host database (tables, indexes, functions) and
/// the role-password check, whose password comes from the deployment setting.
void createSchema(QSqlDatabase& db);

/// Largest demo scale (scale 1: 1,000 return items).
constexpr int kMaxDemoScale = 10000;

struct DemoOptions {
    int scale = 1; ///< 1: small demo; 100: about 100,000 return items
    quint32 seed = 20261215;
};
/// Throws platform::DbError for options the generator refuses (a scale out of range).
void checkDemoOptions(const DemoOptions& options);

/// Fills a freshly created schema with deterministic demo data. progress(done, total, stage)
/// is called now and then. Runs in one transaction, whose last step marks the demo complete.
void generateDemo(QSqlDatabase& db, const DemoOptions& options,
                  const std::function<void(qint64, qint64, const QString&)>& progress = {});

/// Creates or replaces the demo database at where so that it is replaced only by a complete
/// one: on PostgreSQL the schema and the data are one transaction (the old demo stays until
/// it commits); on SQLite the new demo is built in a sibling folder that takes the old one's
/// place when complete. The options are checked before anything is touched. A SQLite folder
/// that holds files other than a demo's is refused, never replaced. Throws DbError.
void buildDemo(const Location& where, const DemoOptions& options,
               const std::function<void(qint64, qint64, const QString&)>& progress = {});

/// Why the database is not a complete demo database (the backend's message for a missing
/// table, or a demo whose creation was cut short); an empty string when it is complete.
QString demoDefect(QSqlDatabase& db);

/// Why the connection's user may not read a table of the host database (a grant missing:
/// PostgreSQL's insufficient privilege), naming the table and the database's words; an empty
/// string when every table can be read or the fault is another one (see demoDefect()).
QString accessDefect(QSqlDatabase& db);

/// Session state of the substitute host (per connection):
/// SYSDATE = (frozenBase or the workstation's clock) + offsetSeconds, to the second.
void setClock(QSqlDatabase& db, qint64 offsetSeconds,
              const std::optional<QDateTime>& frozenBase = std::nullopt);
/// The database user that USER returns (upper case); by default "VELTA".
void setSessionUser(QSqlDatabase& db, const QString& user);
/// Adds one pending accounting inconsistency to the session, as the online accounting does
/// before it rejects an operation; grava_inconsistencia records the pending ones.
void addPendingInconsistency(QSqlDatabase& db, int empresa, const QDate& data, int chave,
                             const QString& especie, const QString& documento,
                             const QString& descricao);

} // namespace hostdb
