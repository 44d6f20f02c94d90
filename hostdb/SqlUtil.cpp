/*
 * Runs SQL over Qt for the host database code and turns failures into DbError, with a transaction
 * guard that rolls back unless the commit succeeded.
 */
#include "SqlUtil.h"

#include "platform/db/DbError.h"

#include <QSqlDriver>
#include <QSqlError>

using namespace Qt::StringLiterals;

namespace hostdb::detail {

Backend backendOf(const QSqlDatabase& db) {
    const QString driver = db.driverName();
    if (driver == u"QSQLITE"_s)
        return Backend::SQLite;
    if (driver == u"QPSQL"_s)
        return Backend::PostgreSQL;
    throw platform::DbError(u"The host database does not support the driver '%1'"_s.arg(driver));
}

QString errorText(const QSqlQuery& query) {
    const QSqlError error = query.lastError();
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text() : text;
}

QSqlQuery exec(QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery query(db);
    bool ok;
    // Without values the text runs directly; otherwise prepare must succeed before the values are
    // bound, in list order, to the placeholders.
    if (values.isEmpty()) {
        ok = query.exec(sql);
    } else {
        ok = query.prepare(sql);
        if (ok) {
            for (const QVariant& v : values)
                query.addBindValue(v);
            ok = query.exec();
        }
    }
    if (!ok)
        throw platform::DbError(errorText(query));
    return query;
}

QVariant scalar(QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery query = exec(db, sql, values);
    // An empty result gives an invalid QVariant, not an error.
    return query.next() ? query.value(0) : QVariant();
}

Transaction::Transaction(QSqlDatabase& db) : m_db(db) {
    if (!m_db.transaction())
        throw platform::DbError(m_db.lastError().text());
    m_open = true;
}

Transaction::~Transaction() {
    if (m_open)
        m_db.rollback();
}

void Transaction::commit() {
    if (!m_db.commit())
        throw platform::DbError(m_db.lastError().text());
    // Cleared only after a successful commit, so the destructor still attempts a rollback after a
    // failed one.
    m_open = false;
}

} // namespace hostdb::detail
