#pragma once

// Runs Oracle SQL through the translator on either engine and returns the rows in a form
// that compares across engines: the harness of the translator's and the report's row tests.

#include "platform/db/SqlTranslator.h"
#include "tests/support/TestDatabase.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <string>
#include <vector>

namespace oraclerunner {

using platform::ParamType;
using testsupport::Backend;

struct Param {
    const char* name;
    ParamType type;
    QVariant value;
};

/// One value as comparable text: numbers without trailing zeros, dates in ISO form (a date
/// at midnight without its time, as SQLite holds it).
QString canonical(const QVariant& v);

struct Result {
    QStringList columns;
    std::vector<std::string> rows; ///< values joined by "|"
    std::vector<QStringList> values;

    /// The values of one column (name compared case-insensitively: PostgreSQL folds case).
    QStringList column(const char* name) const {
        int c = -1;
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                c = i;
        QStringList out;
        for (const QStringList& row : values)
            out << (c < 0 ? QStringLiteral("<no column>") : row.value(c));
        return out;
    }
    double sum(const char* name) const {
        double total = 0;
        for (const QString& v : column(name))
            total += v.toDouble();
        return total;
    }
};

/// Translates and runs every statement with plain QSqlQuery, binding as the Query class does
/// (positionally from paramOrder); the rows are those of the last statement. Throws DbError.
Result runOracle(QSqlDatabase db, Backend backend, const QString& oracle,
                 const std::vector<Param>& params,
                 platform::JoinOrder joinOrder = platform::JoinOrder::Planner);

/// Runs native SQL; throws DbError with the statement on failure.
void exec(QSqlDatabase db, const QString& sql);

} // namespace oraclerunner
