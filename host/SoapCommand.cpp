/*
 * Loads the report module, passes it the words after "soap" and returns its result as the exit
 * code. An application object is created first, because loading the module creates windows.
 */
#include "SoapCommand.h"

#include "ModuleLoader.h"
#include "module/VeltaModuleApi.h"

#include <QApplication>
#include <QLibrary>
#include <cstdio>

int runSoapCommand(int argc, char** argv) {
    // The module creates its module-wide windows when it loads; none is ever shown here.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velta-host"));
    QString modulePath = ModuleLoader::defaultPath();
    std::vector<const char*> args;
    for (int i = 2; i < argc; ++i) {
        // Taken out of the list the module sees. A final --module with no path after it is passed
        // on like other words.
        if (qstrcmp(argv[i], "--module") == 0 && i + 1 < argc) {
            modulePath = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        args.push_back(argv[i]);
    }
    ModuleLoader loader;
    if (!loader.load(modulePath)) {
        std::fprintf(stderr, "velta-host: cannot load the report module: %s\n",
                     qPrintable(loader.errorString()));
        return 3;
    }
    // The library is already loaded from this same path, so the lookup finds the module that the
    // loader holds.
    const auto soap =
        reinterpret_cast<VeltaSoapCommandFn>(QLibrary(modulePath).resolve(veltaapi::kSoapCommand));
    if (!soap) {
        std::fprintf(stderr, "velta-host: the report module has no SOAP command\n");
        loader.release();
        return 3;
    }
    const int rc = soap(int(args.size()), args.data());
    // Flushed while the module is still loaded, before the loader releases it.
    std::fflush(stdout);
    loader.release();
    return rc;
}
