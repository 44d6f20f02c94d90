/*
 * Controls the substitute host's session by calling its SQL routines through SELECT. Each control
 * finds the connection's backend, takes the routine's name in that dialect and binds the arguments
 * by position. The PostgreSQL form casts every placeholder, because a function is resolved there
 * by its argument types, while the SQLite form passes them bare.
 */
#include "HostDb.h"

#include "SqlUtil.h"

#include "platform/db/HostNames.h"

using namespace Qt::StringLiterals;

// The C++ controls of the substitute host's session go through the same routines that SQL
// sees, so both backends keep one notion of session state.
namespace hostdb {

namespace {

QString routine(QSqlDatabase& db, platform::HostRoutine id) {
    return platform::hostRoutineName(id, detail::backendOf(db) == Backend::PostgreSQL
                                             ? platform::Dialect::PostgreSQL
                                             : platform::Dialect::SQLite);
}

} // namespace

// A call replaces both settings: a missing base is bound as NULL, which the SQLite routine reads
// as a return to the live clock, while the offset still applies.
void setClock(QSqlDatabase& db, qint64 offsetSeconds, const std::optional<QDateTime>& frozenBase) {
    const bool postgres = detail::backendOf(db) == Backend::PostgreSQL;
    // The base is a wall-clock time of the workstation's zone, like SYSDATE itself.
    const QVariant base =
        frozenBase ? QVariant(frozenBase->toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s))
                   : QVariant(QMetaType::fromType<QString>());
    detail::exec(db,
                 u"SELECT "_s + routine(db, platform::HostRoutine::SetClock) +
                     (postgres ? u"(CAST(? AS bigint), CAST(? AS timestamp))"_s : u"(?, ?)"_s),
                 {offsetSeconds, base});
}

// The SQLite routine trims and upper-cases the name, so ' ana ' becomes ANA, and a blank name
// falls back to VELTA.
void setSessionUser(QSqlDatabase& db, const QString& user) {
    const bool postgres = detail::backendOf(db) == Backend::PostgreSQL;
    detail::exec(db,
                 u"SELECT "_s + routine(db, platform::HostRoutine::SetUser) +
                     (postgres ? u"(CAST(? AS text))"_s : u"(?)"_s),
                 {user});
}

// On SQLite this only queues the entry in the connection's memory; the table is written when the
// saving routine runs.
void addPendingInconsistency(QSqlDatabase& db, int empresa, const QDate& data, int chave,
                             const QString& especie, const QString& documento,
                             const QString& descricao) {
    const bool postgres = detail::backendOf(db) == Backend::PostgreSQL;
    detail::exec(db,
                 u"SELECT "_s + routine(db, platform::HostRoutine::InconsistenciaRegistra) +
                     (postgres ? u"(CAST(? AS double precision), CAST(? AS date), "
                                 "CAST(? AS double precision), CAST(? AS text), CAST(? AS text), "
                                 "CAST(? AS text))"_s
                               : u"(?, ?, ?, ?, ?, ?)"_s),
                 {empresa, data.toString(Qt::ISODate), chave, especie, documento, descricao});
}

} // namespace hostdb
