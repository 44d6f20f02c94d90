/*
 * Maps the backend type Qt reports for a driver to one of three dialects, and throws for a null
 * driver or another backend rather than assuming a default.
 */
#include "Dialect.h"
#include "DbError.h"

#include <QSqlDriver>

namespace platform {

Dialect dialectOf(const QSqlDriver* driver) {
    if (!driver)
        throw DbError(QStringLiteral("No database driver"));
    switch (driver->dbmsType()) {
    case QSqlDriver::SQLite:
        return Dialect::SQLite;
    case QSqlDriver::PostgreSQL:
        return Dialect::PostgreSQL;
    case QSqlDriver::Oracle:
        return Dialect::Oracle;
    default:
        throw DbError(QStringLiteral("Unsupported database backend"));
    }
}

} // namespace platform
