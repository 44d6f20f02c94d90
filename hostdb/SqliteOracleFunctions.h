#pragma once

struct sqlite3;

/// Functions through which translated SQL keeps Oracle's meaning on SQLite, where dates are
/// text and numbers print with the engine's own rendering: number text, date arithmetic,
/// TO_DATE, ADD_MONTHS, LAST_DAY, TRUNC, INSTR, LPAD/RPAD, MOD, TO_NUMBER.
namespace hostdb::detail {

/// Registers them on the connection. Throws DbError when SQLite refuses a registration.
void installSqliteOracleFunctions(sqlite3* handle);

} // namespace hostdb::detail
