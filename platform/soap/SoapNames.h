/*
 * Keeps the namespace URIs as exact strings in one place. XML compares namespace names character
 * by character, so the trailing slash that some of them have and others lack must stay as it is.
 */
#pragma once

#include <QString>

namespace platform::soap {

/// Namespace URIs of SOAP 1.1 and XML Schema.
struct SoapNames {
    static QString envelope() {
        return QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
    }
    static QString encoding() {
        return QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");
    }
    static QString xsd() { return QStringLiteral("http://www.w3.org/2001/XMLSchema"); }
    static QString xsi() { return QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"); }
    static QString wsdl() { return QStringLiteral("http://schemas.xmlsoap.org/wsdl/"); }
    static QString wsdlSoap() { return QStringLiteral("http://schemas.xmlsoap.org/wsdl/soap/"); }
};

} // namespace platform::soap
