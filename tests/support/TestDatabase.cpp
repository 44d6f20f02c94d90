#include "TestDatabase.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/DeploymentSettings.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

using namespace Qt::StringLiterals;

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

void closeConnection(QSqlDatabase& db) {
    const QString cn = db.connectionName();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(cn);
}

void fill(QSqlDatabase& db, int demoScale) {
    hostdb::createSchema(db);
    if (demoScale > 0)
        hostdb::generateDemo(db, hostdb::DemoOptions{demoScale, 7});
}

// A run of the whole suite (scripts/test.sh) names a folder for templates: the schema, and the
// demo of each scale, are then built once per run and every test gets a copy, instead of
// every test building its own. A test run by hand without it builds its own, as before.
QString templatesDir() {
    return qEnvironmentVariable("VELTA_TEST_TEMPLATES");
}

// What a template holds depends on the backend, the demo scale and the role password that the
// schema stores; the folder makes PostgreSQL template names unique to the run.
QString templateKey(Backend backend, int demoScale) {
    const QString password = platform::DeploymentSettings::rolePassword();
    if (templatesDir().isEmpty() || password.isEmpty())
        return {};
    const QByteArray seed = (templatesDir() + u'|' + password + u'|' +
                             QString::number(int(backend)) + u'|' + QString::number(demoScale))
                                .toUtf8();
    return QString::fromLatin1(
        QCryptographicHash::hash(seed, QCryptographicHash::Sha1).toHex().left(16));
}

void copyFiles(const QString& from, const QString& to) {
    const QStringList files = QDir(from).entryList(QDir::Files);
    for (const QString& f : files) {
        if (!f.endsWith(u".db"_s))
            continue;
        if (!QFile::copy(QDir(from).filePath(f), QDir(to).filePath(f)))
            throw platform::DbError(u"Cannot copy the template file %1"_s.arg(f));
    }
}

// Builds the SQLite template beside the others under a private name and renames it into place:
// a concurrent test either finds it complete or builds its own and loses the rename.
void copySqliteTemplate(const QString& key, int demoScale, const QString& target) {
    const QString ready = QDir(templatesDir()).filePath(u"sqlite-"_s + key);
    if (!QFileInfo::exists(ready)) {
        const QString building = QDir(templatesDir()).filePath(key + u'-' + uniqueName("building"));
        {
            hostdb::Location where;
            where.backend = Backend::SQLite;
            where.sqliteDir = building;
            QSqlDatabase db = hostdb::open(where, uniqueName("template"), true);
            fill(db, demoScale);
            closeConnection(db);
        }
        if (!QDir().rename(building, ready))
            QDir(building).removeRecursively();
    }
    copyFiles(ready, target);
}

// PostgreSQL copies a database with CREATE DATABASE ... TEMPLATE. The template is built under an
// advisory lock (so concurrent tests wait for one build instead of each making their own) and
// renamed into place only when complete; nobody stays connected to it. FILE_COPY: the copies
// are small, and a checkpoint on the throw-away cluster (fsync off) costs less than WAL-logging
// them.
void createFromPgTemplate(QSqlDatabase& admin, const QString& key, int demoScale,
                          const hostdb::Location& adminLocation, const QString& name) {
    const QString tpl = u"velta_tpl_"_s + key;
    execOrThrow(admin, u"SELECT pg_advisory_lock(hashtext('%1'))"_s.arg(tpl));
    try {
        QSqlQuery exists(admin);
        if (!exists.exec(u"SELECT 1 FROM pg_database WHERE datname = '%1'"_s.arg(tpl)))
            throw platform::DbError(exists.lastError().text());
        if (!exists.next()) {
            const QString building = tpl + u"_b"_s;
            execOrThrow(admin, u"DROP DATABASE IF EXISTS "_s + building);
            execOrThrow(admin, u"CREATE DATABASE "_s + building);
            hostdb::Location where = adminLocation;
            where.databaseName = building;
            QSqlDatabase db = hostdb::open(where, uniqueName("template"));
            fill(db, demoScale);
            closeConnection(db);
            execOrThrow(admin, u"ALTER DATABASE %1 RENAME TO %2"_s.arg(building, tpl));
        }
    } catch (...) {
        QSqlQuery(admin).exec(u"SELECT pg_advisory_unlock(hashtext('%1'))"_s.arg(tpl));
        throw;
    }
    execOrThrow(admin, u"SELECT pg_advisory_unlock(hashtext('%1'))"_s.arg(tpl));
    execOrThrow(admin, u"CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY"_s.arg(name, tpl));
}

} // namespace

std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

bool TestDatabase::postgresMissing() {
    return envPg().isEmpty() && !pgRequired();
}

TestDatabase::TestDatabase(Backend backend, bool schema, int demoScale) {
    // A demo without a schema is not a state any test builds; it goes the long way.
    const QString key = schema ? templateKey(backend, demoScale) : QString();
    bool filled = false;
    if (backend == Backend::SQLite) {
        m_dir = std::make_unique<QTemporaryDir>();
        m_location.backend = Backend::SQLite;
        m_location.sqliteDir = m_dir->path();
        if (!key.isEmpty()) {
            copySqliteTemplate(key, demoScale, m_dir->path());
            filled = true;
        }
    } else {
        if (envPg().isEmpty())
            throw platform::DbError(
                QStringLiteral("VELTA_TEST_PG is not set: no PostgreSQL to test on"));
        hostdb::Location admin = hostdb::Location::parse(envPg());
        const QString name = uniqueName("velta_t").toLower();
        {
            QSqlDatabase a = hostdb::open(admin, uniqueName("admin"));
            if (key.isEmpty()) {
                execOrThrow(a, QStringLiteral("CREATE DATABASE ") + name);
            } else {
                createFromPgTemplate(a, key, demoScale, admin, name);
                filled = true;
            }
            closeConnection(a);
        }
        m_location = admin;
        m_location.databaseName = name;
    }
    QSqlDatabase db = hostdb::open(m_location, uniqueName("test"), true);
    m_connections << db.connectionName();
    if (!filled) {
        if (schema)
            hostdb::createSchema(db);
        if (demoScale > 0)
            hostdb::generateDemo(db, hostdb::DemoOptions{demoScale, 7});
    }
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
