#pragma once

#include "TInvokableClassRegistry.h"
#include "TRemotableTypeRegistry.h"

#include <QByteArray>
#include <QString>

namespace platform::soap {

/// Exports a registered port type as a WSDL 1.1 document: the XML Schema of every type its
/// operations reach (one schema per namespace), messages, port type, a SOAP 1.1 binding
/// with the registered style, SOAPActions and encoding, and a service whose address is the
/// caller's (the module itself has none).
class WsdlWriter {
public:
    WsdlWriter(const TInvokableClassRegistry& invokables, const TRemotableTypeRegistry& types);

    /// Throws SoapError (Contract) for an unknown port type or an unregistered type.
    QByteArray write(const QString& portType,
                     const QString& address = QStringLiteral("http://localhost/")) const;

private:
    const TInvokableClassRegistry& m_invokables;
    const TRemotableTypeRegistry& m_types;
};

} // namespace platform::soap
