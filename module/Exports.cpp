// The entry points the ERP host resolves by name. Loading the library runs the start-up
// block; the host then calls DBSync, any number of Ex_F_RDevolucaoProdutoDestino and
// LibExit before it unloads the library.
#include "Module.h"

#include <QtGlobal>
#include <cstdint>

namespace {

struct LoadTime {
    LoadTime() { veltamodule::StartUp(); }
};
const LoadTime g_loadTime;

} // namespace

extern "C" {

/// 1st and 3rd arguments are ignored; the 2nd is the host connection's QSqlDriver*.
Q_DECL_EXPORT void DBSync(void* /*unused*/, void* handle, void* /*unused*/) {
    veltamodule::DBSync(static_cast<QSqlDriver*>(handle));
}

/// 1st argument ignored; of the modal flag only the low byte counts (nonzero = modal).
Q_DECL_EXPORT void Ex_F_RDevolucaoProdutoDestino(void* /*unused*/, std::uintptr_t modal) {
    veltamodule::Ex_F_RDevolucaoProdutoDestino((modal & 0xFFu) != 0);
}

Q_DECL_EXPORT void LibExit() {
    veltamodule::LibExit();
}

} // extern "C"
