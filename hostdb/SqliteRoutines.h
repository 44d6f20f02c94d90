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

/// The session table's rows on SQLite live with the connection's session state, not in a
/// schema file: writing them never waits for a long read of another program (a rollback
/// journal lets one writer wait behind any reader), they are never seen by another
/// connection, and they go with the connection however its program ends. The view
/// velta.VELTA_SESSION reads them through these functions and its triggers change them.
/// velta_sessao_linhas() returns the rows as a JSON array of [NAME, C_VALUE, N_VALUE].
inline constexpr const char* kSessionRowsFunction = "velta_sessao_linhas";
/// (NAME, C_VALUE, N_VALUE): adds a row.
inline constexpr const char* kSessionInsertFunction = "velta_sessao_insere";
/// (NAME, C_VALUE, N_VALUE): removes the rows equal to these values.
inline constexpr const char* kSessionDeleteFunction = "velta_sessao_remove";
/// (old NAME, C_VALUE, N_VALUE, new NAME, C_VALUE, N_VALUE): changes the rows equal to the
/// old values.
inline constexpr const char* kSessionUpdateFunction = "velta_sessao_troca";

} // namespace hostdb::detail
