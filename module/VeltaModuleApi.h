#pragma once
// The module's exported entry points, as the host (and anything else that loads the library)
// sees them: one declaration of each signature and each symbol name. The module defines the
// functions; a loader resolves the names and casts to the pointer types below. Plain C types
// only, so the header builds without Qt's headers and the ABI does not depend on them.

#include <cstdint>

extern "C" {

/// Progress of the batch export: one line of text (UTF-8) for the user, and the caller's context.
using VeltaProgresso = void (*)(void* contexto, const char* textoUtf8);

/// The host's three. `DBSync`: the 1st and 3rd arguments are ignored, the 2nd is the host
/// connection's QSqlDriver*. `Ex_F_RDevolucaoProdutoDestino`: the 1st argument is ignored; of
/// the modal flag only the low byte counts (nonzero = modal). `LibExit`: before unloading.
using VeltaDBSyncFn = void (*)(void* unused1, void* handle, void* unused3);
using VeltaExFormFn = void (*)(void* unused, std::uintptr_t modal);
using VeltaLibExitFn = void (*)();

/// The text (UTF-8) of the failure of the last call to one of the host's three, or "".
using VeltaLastErrorFn = const char* (*)();

/// The report without a display. The request is a JSON object of named text items (UTF-8).
/// Returns 0 on success, 2 for a request it refuses, 1 for any other failure, with the message
/// in `erro` (cut to `tamanhoErro` bytes with its terminating zero). `tempos`, when given,
/// receives query ms, layout ms, pages and rows.
using VeltaBatchFn = int (*)(const char* pedidoUtf8, VeltaProgresso progresso, void* contexto,
                             char* erro, int tamanhoErro, long long* tempos);

/// Shows a report archive in the preview window, modally. 0 when shown and closed, 1 with the
/// reason in `error` (UTF-8).
using VeltaPreviewArchiveFn = int (*)(const char* pathUtf8, char* error, int errorSize);

/// The "soap" command: argv holds the arguments after "soap" (UTF-8); returns the exit code.
using VeltaSoapCommandFn = int (*)(int argc, const char* const* argv);

/// The module defines these; declaring them here makes a signature that drifts a build error.
void DBSync(void* unused1, void* handle, void* unused3);
void Ex_F_RDevolucaoProdutoDestino(void* unused, std::uintptr_t modal);
void LibExit();
const char* VeltaLastError();
int Ex_RDevolucaoProdutoDestinoLote(const char* pedidoUtf8, VeltaProgresso progresso,
                                    void* contexto, char* erro, int tamanhoErro, long long* tempos);
int VeltaPreviewArchive(const char* pathUtf8, char* error, int errorSize);
int VeltaSoapCommand(int argc, const char* const* argv);

} // extern "C"

/// The exported symbols' names, for QLibrary::resolve and dlsym.
namespace veltaapi {
inline constexpr const char* kDBSync = "DBSync";
inline constexpr const char* kExForm = "Ex_F_RDevolucaoProdutoDestino";
inline constexpr const char* kLibExit = "LibExit";
inline constexpr const char* kLastError = "VeltaLastError";
inline constexpr const char* kBatch = "Ex_RDevolucaoProdutoDestinoLote";
inline constexpr const char* kPreviewArchive = "VeltaPreviewArchive";
inline constexpr const char* kSoapCommand = "VeltaSoapCommand";
} // namespace veltaapi
