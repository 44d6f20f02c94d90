#include "HostDb.h"

#include "SqlUtil.h"

using namespace Qt::StringLiterals;

// The C++ controls of the substitute host's session go through the same routines that SQL
// sees, so both backends keep one notion of session state.
namespace hostdb {

void setClock(QSqlDatabase& db, qint64 offsetSeconds, const std::optional<QDateTime>& frozenBase) {
    const bool postgres = detail::backendOf(db) == Backend::PostgreSQL;
    // The base is a wall-clock time of the workstation's zone, like SYSDATE itself.
    const QVariant base =
        frozenBase ? QVariant(frozenBase->toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s))
                   : QVariant(QMetaType::fromType<QString>());
    detail::exec(db,
                 postgres ? u"SELECT velta.set_clock(CAST(? AS bigint), CAST(? AS timestamp))"_s
                          : u"SELECT velta_set_clock(?, ?)"_s,
                 {offsetSeconds, base});
}

void setSessionUser(QSqlDatabase& db, const QString& user) {
    const bool postgres = detail::backendOf(db) == Backend::PostgreSQL;
    detail::exec(
        db, postgres ? u"SELECT velta.set_user(CAST(? AS text))"_s : u"SELECT velta_set_user(?)"_s,
        {user});
}

void addPendingInconsistency(QSqlDatabase& db, int empresa, const QDate& data, int chave,
                             const QString& especie, const QString& documento,
                             const QString& descricao) {
    const bool postgres = detail::backendOf(db) == Backend::PostgreSQL;
    detail::exec(db,
                 postgres
                     ? u"SELECT velta_fis.pkg_inconsistencia_contabil_registra("
                       "CAST(? AS double precision), CAST(? AS date), "
                       "CAST(? AS double precision), CAST(? AS text), CAST(? AS text), "
                       "CAST(? AS text))"_s
                     : u"SELECT velta_fis_pkg_inconsistencia_contabil_registra(?, ?, ?, ?, ?, ?)"_s,
                 {empresa, data.toString(Qt::ISODate), chave, especie, documento, descricao});
}

} // namespace hostdb
