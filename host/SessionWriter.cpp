/*
 * Stores the connection parameters as rows of the session table and sets the session's company.
 * connectionParams only builds the ordered list and touches no database; write replaces the stored
 * rows with such a list. Both write and setCompany send Oracle text through run, which translates
 * it for the connected driver, binds the values and throws DbError on failure.
 */
#include "SessionWriter.h"

#include "platform/db/DbError.h"
#include "platform/db/SqlTranslator.h"

#include <QSqlError>
#include <QSqlQuery>
#include <vector>

namespace {

using platform::ParamType;
using platform::SqlTranslator;

// One named parameter. The name has no leading colon, because run compares it with the names in
// paramOrder.
struct Bound {
    const char* name;
    ParamType type;
    QVariant value;
};

/// Runs Oracle SQL through the translator, as every caller of the host database does, so
/// that the routines and schemas are named in one place.
void run(QSqlDatabase& db, const char* oracle, const std::vector<Bound>& params = {}) {
    // The translator is told the same binding type that is used again at bindValue below, so the
    // SQL and the bound value agree.
    QHash<QString, ParamType> types;
    for (const Bound& p : params)
        types.insert(QString::fromLatin1(p.name), SqlTranslator::bindingType(p.type, p.value));
    const auto statements = SqlTranslator::translate(QString::fromLatin1(oracle),
                                                     platform::dialectOf(db.driver()), types);
    for (const platform::TranslatedStatement& st : statements) {
        QSqlQuery q(db);
        if (!q.prepare(st.sql))
            throw platform::DbError(q.lastError().databaseText().isEmpty()
                                        ? q.lastError().text()
                                        : q.lastError().databaseText());
        // Placeholders are positional after translation, and paramOrder names the parameter for
        // each. A name used twice is bound twice: for the order A, B, A, the value of A goes to
        // positions 0 and 2.
        for (int i = 0; i < st.paramOrder.size(); ++i) {
            for (const Bound& p : params)
                if (st.paramOrder.at(i) == QLatin1String(p.name))
                    q.bindValue(i, SqlTranslator::bindingValue(
                                       SqlTranslator::bindingType(p.type, p.value), p.value));
        }
        if (!q.exec())
            throw platform::DbError(q.lastError().databaseText().isEmpty()
                                        ? q.lastError().text()
                                        : q.lastError().databaseText());
    }
}

} // namespace

SessionWriter::Params SessionWriter::connectionParams(const hostdb::Location& where, int language,
                                                      int company, const QString& user) {
    Params p;
    if (where.backend == hostdb::Backend::SQLite) {
        // Here the user is the session's user in capitals; for PostgreSQL below it is the one in
        // the location, and the user argument is not used.
        p << qMakePair(QStringLiteral("DRIVER"), QStringLiteral("SQLITE"))
          << qMakePair(QStringLiteral("DATABASE NAME"), where.sqliteDir)
          << qMakePair(QStringLiteral("USER NAME"), user.toUpper());
    } else {
        p << qMakePair(QStringLiteral("DRIVER"), QStringLiteral("POSTGRESQL"))
          << qMakePair(QStringLiteral("SERVER NAME"), where.host)
          << qMakePair(QStringLiteral("PORT"), QString::number(where.port))
          << qMakePair(QStringLiteral("DATABASE NAME"), where.databaseName)
          << qMakePair(QStringLiteral("USER NAME"), where.user);
    }
    p << qMakePair(QStringLiteral("LANGUAGE"), QString::number(language))
      << qMakePair(QStringLiteral("DEFAULT COMPANY"), QString::number(company));
    return p;
}

void SessionWriter::write(QSqlDatabase& db, const Params& params) {
    // Clears the earlier parameters first, so that none from another connection survives beside
    // the new ones. The asterisks are literal; only % is a wildcard in this pattern.
    run(db, "DELETE velta.velta_session WHERE name LIKE '*BDE*%'");
    int order = 0;
    // n_value keeps the list's order, counting from 1: DRIVER gets 1, and LANGUAGE gets 4 on
    // SQLite but 6 on PostgreSQL, where the server and port come before it.
    for (const auto& [name, value] : params)
        run(db,
            "INSERT INTO velta.velta_session (name, c_value, n_value) "
            "VALUES (:NAME, :C_VALUE, :N_VALUE)",
            {{"NAME", ParamType::Text, QString(QStringLiteral("*BDE*") + name)},
             {"C_VALUE", ParamType::Text, value},
             {"N_VALUE", ParamType::Float, double(++order)}});
}

// The backend needs no name here, as run takes the dialect from the connection's driver.
void SessionWriter::setCompany(QSqlDatabase& db, hostdb::Backend, int company) {
    run(db, "BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:EMPRESA); END;",
        {{"EMPRESA", ParamType::Float, double(company)}});
}
