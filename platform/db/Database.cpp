/*
 * Keeps a process-wide table of named databases and gives each a main Qt SQL connection, either
 * laid over a driver that a host opened or opened here from name=value parameters. attach() and
 * open() create the connection and set one of two flags; connection() and dialect() depend on
 * those flags and look the connection up by name, so no handle is held between calls. Teardown
 * closes the queries first, then the read connection, then clears the flag and removes the Qt
 * connection. The table and the installed hooks are shared by all instances.
 */
#include "Database.h"

#include "DbError.h"
#include "ForwardingDriver.h"
#include "PgStream.h"
#include "Query.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlError>

namespace platform {

namespace {

// Maps lowercased names to live instances, which it does not own. The static is built on first
// use, so a Database constructed during static initialization finds it ready.
QHash<QString, Database*>& registry() {
    static QHash<QString, Database*> r;
    return r;
}

Database::ConnectionInitializer& initializer() {
    static Database::ConnectionInitializer init;
    return init;
}

Database::SqliteMainFile& sqliteMainFile() {
    static Database::SqliteMainFile mainFile;
    return mainFile;
}

// Case and outer spaces do not matter: " Postgres " gives QPSQL. An empty result means an unknown
// driver, which open() reports as an error.
QString driverForParam(const QString& value) {
    const QString v = value.trimmed().toUpper();
    if (v == QLatin1String("SQLITE") || v == QLatin1String("QSQLITE"))
        return QStringLiteral("QSQLITE");
    if (v == QLatin1String("POSTGRESQL") || v == QLatin1String("QPSQL") ||
        v == QLatin1String("POSTGRES"))
        return QStringLiteral("QPSQL");
    return {};
}

} // namespace

Database::Database(const QString& databaseName, QObject* parent)
    : QObject(parent), m_name(databaseName) {
    const QString key = databaseName.toLower();
    // Checked before the insert, which would replace the other instance's entry. As the
    // constructor throws, the destructor does not run and that entry stays registered.
    if (registry().contains(key))
        throw DbError(QStringLiteral("Database name '%1' is already in use").arg(databaseName));
    registry().insert(key, this);
}

Database::~Database() {
    try {
        close();
    } catch (...) {
        // Nothing to report to on destruction; the host's connection was never ours.
    }
    // A registered query may outlive its database; clearing its pointer keeps it from reaching a
    // destroyed object.
    for (Query* q : std::as_const(m_queries))
        q->m_db = nullptr;
    registry().remove(m_name.toLower());
}

Database* Database::find(const QString& databaseName) {
    return registry().value(databaseName.toLower(), nullptr);
}

Database& Database::require(const QString& databaseName) {
    Database* db = find(databaseName);
    if (!db)
        throw DbError(QStringLiteral("Database '%1' not found").arg(databaseName));
    return *db;
}

QString Database::connectionName() const {
    // Name and address (in hexadecimal) stay fixed for the object's life, so later lookups find
    // the connection registered under them.
    return QStringLiteral("velta-db-%1-%2").arg(m_name.toLower()).arg(quintptr(this), 0, 16);
}

void Database::attach(QSqlDriver* hostDriver) {
    if (connected())
        throw DbError(QStringLiteral("Database '%1' is already connected").arg(m_name));
    if (!hostDriver)
        throw DbError(QStringLiteral("Invalid database handle"));
    if (!hostDriver->isOpen())
        throw DbError(QStringLiteral("The host's database connection is not open"));
    dialectOf(hostDriver); // rejects a backend we cannot translate for
    // Qt takes ownership of the driver passed to addDatabase(), so it gets a wrapper of its own
    // rather than the host's driver.
    QSqlDatabase db = QSqlDatabase::addDatabase(new ForwardingDriver(hostDriver), connectionName());
    db.open();
    m_attached = true;
}

void Database::detach() {
    if (!m_attached)
        return;
    // Queries and the read connection go first, while m_attached is still true: once it is
    // cleared, connection() returns an invalid handle.
    closeDatasets();
    PgStream::closeReadConnection(connection());
    m_attached = false;
    {
        // The handle lives in its own block because removeDatabase() expects no QSqlDatabase copy
        // of the connection to be alive.
        QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName());
}

void Database::setConnectionInitializer(ConnectionInitializer init, SqliteMainFile mainFile) {
    // Both hooks are replaced together: leaving out mainFile clears an earlier one, and later
    // SQLite connections open in memory.
    initializer() = std::move(init);
    sqliteMainFile() = std::move(mainFile);
}

void Database::open() {
    if (connected())
        return;
    const QString driver = driverForParam(param(QStringLiteral("DRIVER")));
    if (driver.isEmpty())
        throw DbError(QStringLiteral("Database '%1': unknown driver '%2'")
                          .arg(m_name, param(QStringLiteral("DRIVER"))));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, connectionName());
        if (driver == QLatin1String("QSQLITE"))
            db.setDatabaseName(sqliteMainFile() ? sqliteMainFile()(*this)
                                                : QStringLiteral(":memory:"));
        else
            db.setDatabaseName(param(QStringLiteral("DATABASE NAME")));
        db.setHostName(param(QStringLiteral("SERVER NAME")));
        // A missing or non-numeric port reads as 0 and leaves the driver's default in place.
        const int port = param(QStringLiteral("PORT")).toInt();
        if (port > 0)
            db.setPort(port);
        db.setUserName(param(QStringLiteral("USER NAME")));
        db.setPassword(param(QStringLiteral("PASSWORD")));
        if (!db.open()) {
            // The error text is taken before the handle is reset, and the handle is reset so that
            // removeDatabase() finds no copy in use.
            const QString msg = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName());
            throw DbError(msg);
        }
    }
    // Set before the hooks run: connection() needs it to return a valid handle, and close() in the
    // catch block would otherwise return without cleaning up.
    m_ownOpen = true;
    try {
        QSqlDatabase db = connection();
        if (initializer())
            initializer()(db, *this);
        if (m_afterConnect)
            m_afterConnect(*this);
    } catch (...) {
        close();
        throw;
    }
}

void Database::close() {
    if (m_attached) {
        detach();
        return;
    }
    if (!m_ownOpen)
        return;
    closeDatasets();
    PgStream::closeReadConnection(connection());
    m_ownOpen = false;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName());
}

bool Database::connected() const {
    return m_attached || m_ownOpen;
}

void Database::setParams(const QStringList& lines) {
    // Attached, the list is only read (the host's connection is not opened from it); our own
    // open connection was made from the list and would no longer match it.
    if (m_ownOpen)
        throw DbError(
            QStringLiteral("Cannot change the parameters of database '%1' while it is connected")
                .arg(m_name));
    m_params = lines;
}

// The first matching line wins. Only the first '=' splits, so "PASSWORD=a=b" yields "a=b"; the
// name is trimmed, but the value keeps its spaces.
QString Database::param(const QString& name) const {
    for (const QString& line : m_params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

void Database::closeDatasets() {
    // Walks a copy, so that a query unregistering itself while it closes does not disturb the
    // loop.
    const QList<Query*> open = m_queries;
    for (Query* q : open)
        q->close();
}

Dialect Database::dialect() const {
    if (!connected())
        throw DbError(QStringLiteral("Database '%1' is not connected").arg(m_name));
    QSqlDriver* d = connection().driver();
    // When attached, the connection's driver is the wrapper; the dialect is read from the host's
    // driver inside it.
    if (auto* fwd = qobject_cast<ForwardingDriver*>(d))
        d = fwd->host();
    return dialectOf(d);
}

QSqlDatabase Database::connection() const {
    if (!connected())
        return {};
    // The false argument keeps the lookup from opening a closed connection.
    return QSqlDatabase::database(connectionName(), false);
}

void Database::registerQuery(Query* q) {
    if (!m_queries.contains(q))
        m_queries.append(q);
}

void Database::unregisterQuery(Query* q) {
    m_queries.removeAll(q);
}

} // namespace platform
