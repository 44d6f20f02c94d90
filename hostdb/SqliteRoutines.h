#pragma once

struct sqlite3;

/// The host's packages and built-ins on SQLite: functions of one connection, with that
/// connection's session state (company, clock, user, enabled role, pending inconsistencies).
namespace hostdb::detail {

/// Registers every routine on the connection with a fresh session state, which SQLite frees
/// when the connection closes. Throws DbError when SQLite refuses a registration.
void installSqliteRoutines(sqlite3* handle);

/// True when the routines are already installed on the connection.
bool sqliteRoutinesInstalled(sqlite3* handle);

} // namespace hostdb::detail
