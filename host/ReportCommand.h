#pragma once

/// `velta-host report ...`: writes the returns report to PDF or .xlsx without a display,
/// through the module's batch export, on the offscreen platform whatever the environment names.
/// The database, session and module are prepared as for the window (HostSession). argv[1] is
/// "report". Returns the process exit code:
/// 0 done, 2 bad arguments or a request the module refuses, 1 database or report failure,
/// 3 module missing.
int runReportCommand(int argc, char** argv);
