#pragma once

class QSqlDriver;

/// The module's frame: what runs when the library is loaded and the three calls the host
/// makes. The exported C entry points forward here; tests call these directly.
namespace veltamodule {

/// The start-up block: component library start, module-wide windows and data module in
/// their fixed order, short date format. Touches no database. Without a QApplication it does
/// nothing and every entry point then throws DbError saying why.
void StartUp();
bool Started();

/// Adopts the host's open connection (its QSqlDriver) and session parameters, installs the
/// error window as the handler for unhandled errors and selects the language. A handle that
/// is not the driver of a connection open in this process is refused (DbError). Errors
/// propagate to the caller; the steps after a failing one do not run. After LibExit it
/// throws DbError.
void DBSync(QSqlDriver* hostConnection);

/// Creates a report window and shows it, modal (behind the server-clock check) or not.
/// Throws DbError before a successful DBSync and after LibExit.
void Ex_F_RDevolucaoProdutoDestino(bool modal);

/// Releases the module-wide objects in creation order and stops the component library.
/// A second call (or one without DBSync) releases what there is; nothing more.
void LibExit();

} // namespace veltamodule
