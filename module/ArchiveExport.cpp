// An entry point beside the host's three: the preview window over a report archive, for the
// host program's "preview" command. It needs the module loaded (its start-up block), not a
// database: the archive holds the pages themselves.
#include "Module.h"
#include "VeltaModuleApi.h"

#include "framework/U_Preview.h"
#include "platform/ui/Application.h"

#include <QString>
#include <cstring>
#include <exception>

namespace {

void copyMessage(const char* text, char* error, int errorSize) {
    if (!error || errorSize <= 0)
        return;
    std::strncpy(error, text, size_t(errorSize) - 1);
    error[errorSize - 1] = '\0';
}

} // namespace

extern "C" {

/// Shows the archive `pathUtf8` in the preview window, modally. Returns 0 when the window was
/// shown and closed, 1 with the reason in `error` (UTF-8) when the archive cannot be read or
/// the module was not started.
Q_DECL_EXPORT int VeltaPreviewArchive(const char* pathUtf8, char* error, int errorSize) {
    copyMessage("", error, errorSize);
    try {
        if (!veltamodule::Started())
            throw std::runtime_error("the report module did not start");
        platform::Application& app = platform::Application::instance();
        const platform::ScopedForm form(app.createForm<TF_Preview>(), &F_Preview);
        form->ExecuteArchive(QString::fromUtf8(pathUtf8));
        return 0;
    } catch (const std::exception& e) {
        copyMessage(e.what(), error, errorSize);
        return 1;
    }
}

} // extern "C"
