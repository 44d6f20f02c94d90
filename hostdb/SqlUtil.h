#pragma once

#include "HostDb.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

/// Small helpers shared by the hostdb sources; not part of the agreed interface.
namespace hostdb::detail {

/// Backend of an open connection (QSQLITE or QPSQL); throws DbError for any other driver.
Backend backendOf(const QSqlDatabase& db);

/// The backend's own message for a failed query (its database text when it has one).
QString errorText(const QSqlQuery& query);

/// Runs one statement, binding values positionally; throws DbError on failure.
QSqlQuery exec(QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

/// Runs a statement that returns one value.
QVariant scalar(QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

/// Drops and creates every object of the host database inside the caller's transaction.
void createSchemaObjects(QSqlDatabase& db);

/// Creates the schema and fills it with demo data in one transaction: a failure leaves the
/// database as it was.
void createDemoIn(QSqlDatabase& db, const DemoOptions& options,
                  const std::function<void(qint64, qint64, const QString&)>& progress);

/// Commits or rolls back a transaction of db when it goes out of scope.
class Transaction {
public:
    explicit Transaction(QSqlDatabase& db);
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    QSqlDatabase& m_db;
    bool m_open = false;
};

} // namespace hostdb::detail
