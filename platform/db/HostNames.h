#pragma once

#include "Dialect.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace platform {

/// Routines of the substitute host database: the host's packages and built-ins, and the
/// helpers through which translated SQL keeps Oracle's meaning where the engines differ.
/// The translator emits these names and hostdb creates the routines under them; no other
/// code spells them.
enum class HostRoutine {
    // The host's packages
    GetEmpresa,
    SetEmpresa,
    SetNlsParameters,
    MensagemErro,
    InconsistenciaRegistra,
    InconsistenciaGrava,
    InconsistenciaZera,
    InconsistenciaValida,
    // Oracle built-ins
    Sysdate,
    User,
    SetRole,
    // The substitute's own session control
    SetClock,
    SetUser,
    SessaoId,
    // Oracle's meaning of expressions
    ToText,    ///< a value as Oracle renders it in text (numbers without trailing zeros)
    ToNumber,  ///< text to number, refusing what is not one
    ToDate,    ///< TO_DATE(text, format)
    DateAdd,   ///< date + days (with fractions); on SQLite any "+" that may involve a date
    DateSub,   ///< date - days, or date - date in days; on SQLite any such "-"
    AddMonths, ///< ADD_MONTHS
    LastDay,   ///< LAST_DAY
    Trunc,     ///< TRUNC of a date or a number
    Instr,     ///< INSTR with position and occurrence
    Lpad,      ///< LPAD (SQLite)
    Rpad,      ///< RPAD (SQLite)
    Mod,       ///< MOD, with MOD(a, 0) = a
    Divisor,   ///< SQLite: the divisor, refusing zero (SQLite divides by zero into NULL)
    TextAs,    ///< (column, text): the text as Oracle converts it for the column's type
};

/// One routine: its name in Oracle SQL (empty for the helpers) and on each engine.
struct HostRoutineNames {
    HostRoutine id;
    const char* oracle;   ///< "VELTA.PKG_VELTA.GET_EMPRESA", upper case
    const char* sqlite;   ///< function of the connection
    const char* postgres; ///< function of a schema, schema-qualified
};

/// Every routine, once.
const std::vector<HostRoutineNames>& hostRoutines();

/// The routine's name on the dialect (SQLite or PostgreSQL).
QString hostRoutineName(HostRoutine id, Dialect dialect);

/// The custom settings in which a PostgreSQL session of the substitute host keeps its state
/// (company, clock, user, role): a connection that reads for the host's session carries them.
const QStringList& hostSessionSettings();

/// The host's schemas in creation order, lower case (VELTA first).
const QStringList& hostSchemas();

/// True for one of hostSchemas(), compared without regard to case.
bool isHostSchemaName(const QString& name);

/// The function that a call of SCHEMA.PACKAGE.ROUTINE or SCHEMA.ROUTINE (parts lower case)
/// runs on the dialect: the table's name when the routine is one of the table's, else the
/// same rule the table follows (schema_package_routine on SQLite, schema.package_routine on
/// PostgreSQL), so that a host package the substitute lacks fails with its own name.
QString hostCallName(const QStringList& parts, Dialect dialect);

} // namespace platform
