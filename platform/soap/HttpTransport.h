#pragma once

#include "ResponseReader.h"
#include "TInvokableClassRegistry.h"
#include "TRemotableTypeRegistry.h"

#include <QUrl>

#include <vector>

namespace platform::soap {

/// Invokes registered operations over HTTP: POST of the request envelope with the
/// operation's SOAPAction and the port type's character set, one answer read under the
/// reader's limits. Runs a local event loop until the answer, a failure or the time-out.
/// Nothing of a message is logged: operations carry credentials as parameters.
class HttpTransport {
public:
    HttpTransport(const TInvokableClassRegistry& invokables, const TRemotableTypeRegistry& types);

    /// Milliseconds for the whole operation, reading the answer included; default 30 s.
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    int timeout() const { return m_timeoutMs; }
    void setLimits(const XmlTree::Limits& limits) { m_limits = limits; }

    /// Throws SoapError: Fault (the service's fault code and string, with the HTTP status it
    /// came with), Http (an error status without a Fault), Malformed (an answer that is no SOAP
    /// response of the operation, or one that cannot be held in the memory available),
    /// Timeout, Network (also a connection lost or a compressed body broken mid-answer), or
    /// Contract (a call that does not fit the registration). Nothing else escapes.
    SoapResponse invoke(const QUrl& endpoint, const QString& portType, const QString& operation,
                        const std::vector<Value>& args) const;

private:
    SoapResponse call(const QUrl& endpoint, const QString& portType, const QString& operation,
                      const std::vector<Value>& args) const;

    const TInvokableClassRegistry& m_invokables;
    const TRemotableTypeRegistry& m_types;
    int m_timeoutMs = 30000;
    XmlTree::Limits m_limits;
};

} // namespace platform::soap
