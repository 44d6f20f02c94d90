#pragma once

/// `velta-host preview [--archive FILE] [--module PATH]`: shows a report archive in the
/// module's preview window, without a database. Without --archive it opens the archive name
/// of the report's layouts, ReportArchive.raf in the user's documents folder. argv[1] is
/// "preview". Returns the process exit code: 0 shown and closed, 1 the archive cannot be read,
/// 2 bad arguments, 3 module missing, 4 no display.
int runPreviewCommand(int argc, char** argv);
