// A host that loads the module before it creates a QApplication (a console program, or one
// that loads its plug-ins first). Prints what the entry points answer; exit 0 when the module
// refused in words, 1 when an entry point accepted the call.
#include "module/VeltaModuleApi.h"

#include <QCoreApplication>
#include <QLibrary>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const QCoreApplication app(argc, argv); // not a QApplication: no widgets possible
    QLibrary lib(QString::fromLocal8Bit(argv[1]));
    if (!lib.load()) {
        std::fprintf(stderr, "load: %s\n", qPrintable(lib.errorString()));
        return 2;
    }
    const auto dbSync = reinterpret_cast<VeltaDBSyncFn>(lib.resolve(veltaapi::kDBSync));
    const auto lastError = reinterpret_cast<VeltaLastErrorFn>(lib.resolve(veltaapi::kLastError));
    if (!dbSync || !lastError)
        return 2;
    try {
        dbSync(nullptr, nullptr, nullptr);
        return 1;
    } catch (const std::exception&) {
        std::printf("%s\n", lastError());
    }
    return 0;
}
