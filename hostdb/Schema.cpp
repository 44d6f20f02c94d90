#include "HostDb.h"

#include "ErrorMessages.h"
#include "PgRoutines.h"
#include "RoleCheck.h"
#include "SchemaModel.h"
#include "SqlUtil.h"
#include "SqliteRoutines.h"

#include "platform/db/DeploymentSettings.h"

using namespace Qt::StringLiterals;

namespace hostdb {

namespace {

/// The deployment's role password; a deployment without one gets a fresh random password,
/// stored in its settings file so the module finds the same one.
QString rolePasswordForSchema() {
    QString password = platform::DeploymentSettings::rolePassword();
    if (password.isEmpty()) {
        password = detail::newRolePassword();
        platform::DeploymentSettings::storeRolePassword(password);
    }
    return password;
}

void dropSqliteSchemas(QSqlDatabase& db) {
    for (const QString& schema : schemaNames()) {
        // Collect first: SQLite refuses to drop a table while a statement reads the catalogue.
        QStringList names;
        {
            QSqlQuery q = detail::exec(db, u"SELECT type, name FROM %1.sqlite_master WHERE type IN "
                                           "('view', 'table') AND name NOT LIKE 'sqlite_%' "
                                           "ORDER BY type DESC"_s.arg(schema));
            while (q.next())
                names << q.value(0).toString().toUpper() + u' ' + schema + u'.' +
                             q.value(1).toString();
        }
        // Views first: they depend on the tables.
        for (const QString& what : std::as_const(names))
            detail::exec(db, u"DROP "_s + what);
    }
}

// VELTA_SESSION shows a database session its own rows, like the host's session-private table:
// two hosts on one database never read or delete each other's connection parameters.
void createSessionView(QSqlDatabase& db, bool postgres) {
    if (postgres) {
        detail::exec(db, uR"(CREATE FUNCTION velta.sessao_id() RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT pg_backend_pid()::text || '@' || extract(epoch FROM backend_start)::text
    FROM pg_stat_activity WHERE pid = pg_backend_pid()
$$)"_s);
        detail::exec(db, u"ALTER TABLE velta.VELTA_SESSION_ROWS ALTER COLUMN SESSAO "
                         "SET DEFAULT velta.sessao_id()"_s);
        // A simple view: PostgreSQL inserts and deletes through it, filling SESSAO itself.
        detail::exec(db, u"CREATE VIEW velta.VELTA_SESSION AS SELECT NAME, C_VALUE, N_VALUE "
                         "FROM velta.VELTA_SESSION_ROWS WHERE SESSAO = velta.sessao_id()"_s);
        return;
    }
    // On SQLite the rows live with the connection (see SqliteRoutines.h): a session write
    // changes no page of a schema file, so it never waits for another program's long read.
    const QString rows = QString::fromLatin1(detail::kSessionRowsFunction);
    detail::exec(db, u"CREATE VIEW velta.VELTA_SESSION AS SELECT json_extract(value, '$[0]') "
                     "AS NAME, json_extract(value, '$[1]') AS C_VALUE, json_extract(value, "
                     "'$[2]') AS N_VALUE FROM json_each(%1())"_s.arg(rows));
    detail::exec(db, u"CREATE TRIGGER velta.VELTA_SESSION_INSERT INSTEAD OF INSERT ON "
                     "VELTA_SESSION BEGIN SELECT %1(NEW.NAME, NEW.C_VALUE, NEW.N_VALUE); END"_s.arg(
                         QString::fromLatin1(detail::kSessionInsertFunction)));
    detail::exec(db, u"CREATE TRIGGER velta.VELTA_SESSION_DELETE INSTEAD OF DELETE ON "
                     "VELTA_SESSION BEGIN SELECT %1(OLD.NAME, OLD.C_VALUE, OLD.N_VALUE); END"_s.arg(
                         QString::fromLatin1(detail::kSessionDeleteFunction)));
    detail::exec(db, u"CREATE TRIGGER velta.VELTA_SESSION_UPDATE INSTEAD OF UPDATE ON "
                     "VELTA_SESSION BEGIN SELECT %1(OLD.NAME, OLD.C_VALUE, OLD.N_VALUE, NEW.NAME, "
                     "NEW.C_VALUE, NEW.N_VALUE); END"_s.arg(
                         QString::fromLatin1(detail::kSessionUpdateFunction)));
}

void recreatePostgresSchemas(QSqlDatabase& db) {
    // The cascade notices are expected; keep them off the client's log.
    detail::exec(db, u"SET LOCAL client_min_messages = warning"_s);
    for (auto it = schemaNames().crbegin(); it != schemaNames().crend(); ++it)
        detail::exec(db, u"DROP SCHEMA IF EXISTS %1 CASCADE"_s.arg(*it));
    for (const QString& schema : schemaNames())
        detail::exec(db, u"CREATE SCHEMA "_s + schema);
}

void fillPackageData(QSqlDatabase& db, const QString& rolePassword) {
    const QList<detail::ErrorMapping>& rows = detail::errorMappings();
    for (const detail::ErrorMapping& row : rows)
        detail::exec(
            db, u"INSERT INTO velta.ERRO_MENSAGEM (ORDEM, PADRAO, MENSAGEM) VALUES (?, ?, ?)"_s,
            {row.order, row.pattern,
             row.message.isNull() ? QVariant(QMetaType::fromType<QString>())
                                  : QVariant(row.message)});
    const QString salt = detail::newSalt();
    detail::exec(
        db, u"INSERT INTO velta.ROLE_SENHA (NOME_ROLE, SALT, HASH) VALUES (?, ?, ?)"_s,
        {QString::fromUtf16(detail::kModuleRole), salt, detail::roleHash(salt, rolePassword)});
}

} // namespace

namespace detail {

void createSchemaObjects(QSqlDatabase& db) {
    const bool postgres = backendOf(db) == Backend::PostgreSQL;
    const QString rolePassword = rolePasswordForSchema();
    if (postgres)
        recreatePostgresSchemas(db);
    else
        dropSqliteSchemas(db);
    for (const TableDef& t : tables())
        if (onBackend(t, postgres))
            exec(db, createTableSql(t, postgres));
    for (const IndexDef& i : indexes())
        if (onBackend(i, postgres))
            exec(db, createIndexSql(i, postgres));
    if (postgres)
        for (const QString& routine : postgresRoutines())
            exec(db, routine);
    createSessionView(db, postgres);
    fillPackageData(db, rolePassword);
}

} // namespace detail

void createSchema(QSqlDatabase& db) {
    detail::backendOf(db);
    detail::Transaction tx(db);
    detail::createSchemaObjects(db);
    tx.commit();
}

} // namespace hostdb
