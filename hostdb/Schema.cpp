#include "HostDb.h"

#include "ErrorMessages.h"
#include "PgRoutines.h"
#include "RoleCheck.h"
#include "SchemaModel.h"
#include "SqlUtil.h"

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
            QSqlQuery q =
                detail::exec(db, u"SELECT name FROM %1.sqlite_master WHERE type = 'table' "
                                 "AND name NOT LIKE 'sqlite_%'"_s.arg(schema));
            while (q.next())
                names << q.value(0).toString();
        }
        for (const QString& name : std::as_const(names))
            detail::exec(db, u"DROP TABLE %1.%2"_s.arg(schema, name));
    }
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

void createSchema(QSqlDatabase& db) {
    const bool postgres = detail::backendOf(db) == Backend::PostgreSQL;
    const QString rolePassword = rolePasswordForSchema();

    detail::Transaction tx(db);
    if (postgres)
        recreatePostgresSchemas(db);
    else
        dropSqliteSchemas(db);
    for (const detail::TableDef& t : detail::tables())
        detail::exec(db, detail::createTableSql(t, postgres));
    for (const detail::IndexDef& i : detail::indexes())
        detail::exec(db, detail::createIndexSql(i, postgres));
    if (postgres)
        for (const QString& routine : detail::postgresRoutines())
            detail::exec(db, routine);
    fillPackageData(db, rolePassword);
    tx.commit();
}

} // namespace hostdb
