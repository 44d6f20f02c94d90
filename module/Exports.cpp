// The entry points the ERP host resolves by name. Loading the library runs the start-up
// block; the host then calls DBSync, any number of Ex_F_RDevolucaoProdutoDestino and
// LibExit before it unloads the library.
#include "Module.h"
#include "VeltaModuleApi.h"

#include <QtGlobal>
#include <cstdint>
#include <exception>
#include <string>

namespace {

struct LoadTime {
    LoadTime() { veltamodule::StartUp(); }
};
const LoadTime g_loadTime;

// What the last entry point failed with, for hosts that cannot catch a C++ exception.
std::string g_lastError;

template <class F> void recorded(F&& call) {
    try {
        call();
        g_lastError.clear();
    } catch (const std::exception& e) {
        g_lastError = e.what();
        if (g_lastError.empty())
            g_lastError = "unknown failure";
        throw;
    } catch (...) {
        g_lastError = "unknown failure";
        throw;
    }
}

} // namespace

extern "C" {

/// 1st and 3rd arguments are ignored; the 2nd is the host connection's QSqlDriver*.
Q_DECL_EXPORT void DBSync(void* /*unused*/, void* handle, void* /*unused*/) {
    recorded([handle] { veltamodule::DBSync(static_cast<QSqlDriver*>(handle)); });
}

/// 1st argument ignored; of the modal flag only the low byte counts (nonzero = modal).
Q_DECL_EXPORT void Ex_F_RDevolucaoProdutoDestino(void* /*unused*/, std::uintptr_t modal) {
    recorded([modal] { veltamodule::Ex_F_RDevolucaoProdutoDestino((modal & 0xFFu) != 0); });
}

Q_DECL_EXPORT void LibExit() {
    recorded([] { veltamodule::LibExit(); });
}

/// The text (UTF-8) of the failure of the last call to one of the three entry points above,
/// or "" when it succeeded. Valid until the next call. The three keep throwing as before.
Q_DECL_EXPORT const char* VeltaLastError() {
    return g_lastError.c_str();
}

} // extern "C"
