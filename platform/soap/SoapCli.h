#pragma once

#include "TInvokableClassRegistry.h"
#include "TRemotableTypeRegistry.h"

#include <QStringList>
#include <QTextStream>

namespace platform::soap {

/// The "soap" command of the host program over the registries:
///   --list                        one line per port type, in registration order: unit, port
///                                 type, operations, classes, element classes, enumerations,
///                                 arrays, string aliases of its unit (tab-separated)
///   --wsdl DIR                    one WSDL 1.1 file per port type, DIR/<PortType>.wsdl
///   --envelope PORTTYPE OPERATION the request envelope of a call with empty arguments
class SoapCli {
public:
    SoapCli(const TInvokableClassRegistry& invokables, const TRemotableTypeRegistry& types);
    /// args without the program and "soap"; returns the exit code (2 for bad arguments).
    int run(const QStringList& args, QTextStream& out, QTextStream& err) const;

    /// The --list lines.
    QStringList listing() const;

private:
    const TInvokableClassRegistry& m_invokables;
    const TRemotableTypeRegistry& m_types;
};

} // namespace platform::soap
