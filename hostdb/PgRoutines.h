#pragma once

#include <QStringList>

/// The host's packages and built-ins on PostgreSQL: functions in the schemas, with the
/// session state in custom settings (velta.*) and the pending inconsistencies in a
/// temporary table of the session.
namespace hostdb::detail {

/// CREATE FUNCTION statements, one per element, for a freshly created set of schemas.
QStringList postgresRoutines();

} // namespace hostdb::detail
