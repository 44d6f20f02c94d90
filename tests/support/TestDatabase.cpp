#include "TestDatabase.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace testsupport {

namespace {

QString envPg() {
    return qEnvironmentVariable("VELTA_TEST_PG");
}
bool pgRequired() {
    return qEnvironmentVariableIsSet("VELTA_REQUIRE_PG") || qEnvironmentVariableIsSet("CI");
}

QString uniqueName(const char* prefix) {
    static QAtomicInt counter;
    return QStringLiteral("%1_%2_%3")
        .arg(QLatin1String(prefix))
        .arg(QCoreApplication::applicationPid())
        .arg(counter.fetchAndAddRelaxed(1));
}

void execOrThrow(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw platform::DbError(q.lastError().text());
}

} // namespace

std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

bool TestDatabase::postgresMissing() {
    return envPg().isEmpty() && !pgRequired();
}

TestDatabase::TestDatabase(Backend backend, bool schema, int demoScale) {
    if (backend == Backend::SQLite) {
        m_dir = std::make_unique<QTemporaryDir>();
        m_location.backend = Backend::SQLite;
        m_location.sqliteDir = m_dir->path();
    } else {
        if (envPg().isEmpty())
            throw platform::DbError(
                QStringLiteral("VELTA_TEST_PG is not set: no PostgreSQL to test on"));
        hostdb::Location admin = hostdb::Location::parse(envPg());
        const QString name = uniqueName("velta_t").toLower();
        {
            QSqlDatabase a = hostdb::open(admin, uniqueName("admin"));
            execOrThrow(a, QStringLiteral("CREATE DATABASE ") + name);
            const QString cn = a.connectionName();
            a.close();
            a = QSqlDatabase();
            QSqlDatabase::removeDatabase(cn);
        }
        m_location = admin;
        m_location.databaseName = name;
    }
    QSqlDatabase db = hostdb::open(m_location, uniqueName("test"), true);
    m_connections << db.connectionName();
    if (schema)
        hostdb::createSchema(db);
    if (demoScale > 0)
        hostdb::generateDemo(db, hostdb::DemoOptions{demoScale, 7});
}

TestDatabase::~TestDatabase() {
    for (const QString& cn : std::as_const(m_connections)) {
        {
            QSqlDatabase db = QSqlDatabase::database(cn, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(cn);
    }
    if (m_location.backend == Backend::PostgreSQL) {
        try {
            hostdb::Location admin = hostdb::Location::parse(envPg());
            QSqlDatabase a = hostdb::open(admin, uniqueName("admin"));
            QSqlQuery(a).exec(QStringLiteral("DROP DATABASE IF EXISTS ") + m_location.databaseName +
                              QStringLiteral(" WITH (FORCE)"));
            const QString cn = a.connectionName();
            a.close();
            a = QSqlDatabase();
            QSqlDatabase::removeDatabase(cn);
        } catch (const std::exception&) {
            // A database we cannot drop dies with the throw-away cluster.
        }
    }
}

QSqlDatabase TestDatabase::db() const {
    return QSqlDatabase::database(m_connections.first(), false);
}

QSqlDatabase TestDatabase::openAnother() {
    QSqlDatabase db = hostdb::open(m_location, uniqueName("test"));
    m_connections << db.connectionName();
    return db;
}

QStringList TestDatabase::ownConnectionParams() const {
    if (m_location.backend == Backend::SQLite)
        return {QStringLiteral("DRIVER=SQLITE"),
                QStringLiteral("DATABASE NAME=") + m_location.sqliteDir};
    return {QStringLiteral("DRIVER=POSTGRESQL"), QStringLiteral("SERVER NAME=") + m_location.host,
            QStringLiteral("PORT=%1").arg(m_location.port),
            QStringLiteral("DATABASE NAME=") + m_location.databaseName,
            QStringLiteral("USER NAME=") + m_location.user};
}

void TestDatabase::installOwnConnectionInitializer() {
    platform::Database::setConnectionInitializer(hostdb::prepareComponentConnection,
                                                 hostdb::componentSqliteMainFile);
}

void TestDatabase::removeOwnConnectionInitializer() {
    platform::Database::setConnectionInitializer({});
}

} // namespace testsupport
