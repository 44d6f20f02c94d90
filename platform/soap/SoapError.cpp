/*
 * Builds the layer's exception and splits a fault code so that callers can test it without knowing
 * the server's prefix.
 */
#include "SoapError.h"

#include "SoapNames.h"

namespace platform::soap {

SoapError::SoapError(Kind kind, const QString& message)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message) {}

SoapError SoapError::fault(const QString& code, const QString& string, const QString& detail,
                           const QString& codeNamespace) {
    SoapError e(Kind::Fault, QStringLiteral("SOAP Fault %1: %2").arg(code, string));
    const qsizetype colon = code.indexOf(QLatin1Char(':'));
    // "soap:Client.Authentication" is kept as "Client.Authentication"; a code without a colon is
    // kept whole.
    e.m_faultCode = colon < 0 ? code : code.mid(colon + 1);
    e.m_faultCodeNamespace = codeNamespace;
    e.m_faultString = string;
    e.m_faultDetail = detail;
    return e;
}

bool SoapError::faultCodeIs(const QString& soapCode) const {
    // The dot check makes "Client" match "Client.Authentication" but not "Clients"; an empty code
    // namespace matches nothing.
    return m_kind == Kind::Fault && m_faultCodeNamespace == SoapNames::envelope() &&
           (m_faultCode == soapCode ||
            (m_faultCode.startsWith(soapCode) && m_faultCode.size() > soapCode.size() &&
             m_faultCode[soapCode.size()] == QLatin1Char('.')));
}

} // namespace platform::soap
