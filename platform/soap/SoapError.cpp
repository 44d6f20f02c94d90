#include "SoapError.h"

namespace platform::soap {

SoapError::SoapError(Kind kind, const QString& message)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message) {}

SoapError SoapError::fault(const QString& code, const QString& string, const QString& detail) {
    SoapError e(Kind::Fault, QStringLiteral("SOAP Fault %1: %2").arg(code, string));
    e.m_faultCode = code;
    e.m_faultString = string;
    e.m_faultDetail = detail;
    return e;
}

} // namespace platform::soap
