#include "SessionWriter.h"

#include "platform/db/DbError.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
void run(QSqlQuery& q) {
    if (!q.exec())
        throw platform::DbError(q.lastError().databaseText().isEmpty()
                                    ? q.lastError().text()
                                    : q.lastError().databaseText());
}
} // namespace

SessionWriter::Params SessionWriter::connectionParams(const hostdb::Location& where, int language,
                                                      int company, const QString& user) {
    Params p;
    if (where.backend == hostdb::Backend::SQLite) {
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
    QSqlQuery clear(db);
    clear.prepare(QStringLiteral("DELETE FROM velta.velta_session WHERE name LIKE '*BDE*%'"));
    run(clear);
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "INSERT INTO velta.velta_session (name, c_value, n_value) VALUES (?, ?, ?)"));
    int order = 0;
    for (const auto& [name, value] : params) {
        q.bindValue(0, QString(QStringLiteral("*BDE*") + name));
        q.bindValue(1, value);
        q.bindValue(2, ++order);
        run(q);
    }
}

void SessionWriter::setCompany(QSqlDatabase& db, hostdb::Backend backend, int company) {
    QSqlQuery q(db);
    q.prepare(
        backend == hostdb::Backend::SQLite
            ? QStringLiteral("SELECT velta_pkg_velta_set_empresa(?)")
            : QStringLiteral("SELECT velta.pkg_velta_set_empresa(CAST(? AS DOUBLE PRECISION))"));
    q.bindValue(0, double(company));
    run(q);
}
