#pragma once

#include <QString>

#include <stdexcept>

namespace platform::soap {

/// Every failure of the SOAP layer: a contract that cannot be served, a malformed or refused
/// response, a SOAP Fault, an HTTP or network failure. what() is a readable text in English.
class SoapError : public std::runtime_error {
public:
    enum class Kind {
        Contract,  ///< the call does not fit the registered contract
        Malformed, ///< the response is not what the contract allows
        Fault,     ///< the service answered with a SOAP Fault
        Http,      ///< HTTP error status without a SOAP Fault
        Timeout,
        Network,
    };

    SoapError(Kind kind, const QString& message);
    /// A SOAP Fault: message "SOAP Fault <code>: <string>". code is the faultcode's text as
    /// the server wrote it; codeNamespace the namespace its prefix stands for there.
    static SoapError fault(const QString& code, const QString& string, const QString& detail = {},
                           const QString& codeNamespace = {});

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    /// The fault code's local part ("Client.Authentication"), its prefix resolved into
    /// faultCodeNamespace(): a prefix is the server's choice and says nothing by itself.
    QString faultCode() const { return m_faultCode; }
    QString faultCodeNamespace() const { return m_faultCodeNamespace; }
    /// True for one of SOAP 1.1's own codes ("Client", "Server", "MustUnderstand",
    /// "VersionMismatch") or a more specific code under it ("Client.Authentication").
    bool faultCodeIs(const QString& soapCode) const;
    QString faultString() const { return m_faultString; }
    QString faultDetail() const { return m_faultDetail; }
    /// HTTP status of the answer, 0 when there was none.
    int httpStatus() const { return m_httpStatus; }
    void setHttpStatus(int status) { m_httpStatus = status; }

private:
    Kind m_kind;
    QString m_message;
    QString m_faultCode;
    QString m_faultCodeNamespace;
    QString m_faultString;
    QString m_faultDetail;
    int m_httpStatus = 0;
};

} // namespace platform::soap
