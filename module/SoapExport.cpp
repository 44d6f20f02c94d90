// An entry point beside the host's three: the SOAP contracts the module registered at load,
// listed, exported as WSDL or shown as request envelopes, for the host program's "soap"
// command.
#include "VeltaModuleApi.h"

#include "platform/soap/SoapCli.h"
#include "platform/soap/TInvokableClassRegistry.h"
#include "platform/soap/TRemotableTypeRegistry.h"

#include <QStringList>
#include <QTextStream>
#include <cstdio>

extern "C" {

/// argv: the command's arguments after "soap", UTF-8. Returns the exit code.
Q_DECL_EXPORT int VeltaSoapCommand(int argc, const char* const* argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromUtf8(argv[i]));
    QTextStream out(stdout);
    QTextStream err(stderr);
    const platform::soap::SoapCli cli(platform::soap::TInvokableClassRegistry::instance(),
                                      platform::soap::TRemotableTypeRegistry::instance());
    return cli.run(args, out, err);
}

} // extern "C"
