#pragma once

/// The SOAP service units of the module.
namespace soapunits {

/// Registers every service unit's port types and data types with the process registries, in
/// the module's unit order. Each unit registers once however often this runs.
void initialization();
/// Counts every unit back, in reverse order; the registrations stay.
void finalization();

} // namespace soapunits
