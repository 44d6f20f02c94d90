#include "HttpTransport.h"

#include "EnvelopeWriter.h"
#include "SoapError.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace platform::soap {

HttpTransport::HttpTransport(const TInvokableClassRegistry& invokables,
                             const TRemotableTypeRegistry& types)
    : m_invokables(invokables), m_types(types) {}

SoapResponse HttpTransport::invoke(const QUrl& endpoint, const QString& portType,
                                   const QString& operation, const std::vector<Value>& args) const {
    const TInvokableClassRegistry::Entry* entry = m_invokables.find(portType);
    if (!entry)
        throw SoapError(SoapError::Kind::Contract,
                        QStringLiteral("port type %1 is not registered").arg(portType));
    if (!endpoint.isValid() ||
        (endpoint.scheme() != QLatin1String("http") && endpoint.scheme() != QLatin1String("https")))
        throw SoapError(SoapError::Kind::Contract,
                        QStringLiteral("the endpoint must be an http or https address"));
    if (!QCoreApplication::instance())
        throw SoapError(SoapError::Kind::Contract,
                        QStringLiteral("the HTTP transport needs a running Qt application object"));
    const QByteArray body =
        EnvelopeWriter(m_invokables, m_types).request(portType, operation, args);

    QNetworkRequest request(endpoint);
    request.setHeader(
        QNetworkRequest::ContentTypeHeader,
        QByteArray(QByteArray("text/xml; charset=") + EnvelopeWriter::charset(*entry).toLatin1()));
    // SOAP 1.1 wants the action as a quoted string, also when it is empty.
    request.setRawHeader("SOAPAction",
                         QByteArray('"' + entry->soapAction(operation).toUtf8() + '"'));
    // A redirected POST would silently change what the service receives.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);

    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.post(request, body));
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    bool tooLarge = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    const qint64 maxBytes = m_limits.maxBytes;
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop,
                     [&](qint64 received, qint64 total) {
                         if (received > maxBytes || total > maxBytes) {
                             tooLarge = true;
                             reply->abort();
                         }
                     });
    timer.start(m_timeoutMs);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    const QString where =
        QStringLiteral("%1 at %2").arg(operation, endpoint.toDisplayString(QUrl::RemoveUserInfo));
    if (timedOut)
        throw SoapError(SoapError::Kind::Timeout,
                        QStringLiteral("%1: no answer within %2 ms").arg(where).arg(m_timeoutMs));
    if (tooLarge)
        throw SoapError(
            SoapError::Kind::Malformed,
            QStringLiteral("%1: the answer is larger than %2 bytes").arg(where).arg(maxBytes));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->readAll();
    if (status == 0)
        throw SoapError(SoapError::Kind::Network,
                        QStringLiteral("%1: %2").arg(where, reply->errorString()));
    if (status != 200) {
        SoapError fault(SoapError::Kind::Fault, {});
        if (ResponseReader::faultOf(answer, m_limits, &fault)) {
            fault.setHttpStatus(status);
            throw fault;
        }
        SoapError e(
            SoapError::Kind::Http,
            QStringLiteral("%1: HTTP %2 %3")
                .arg(where)
                .arg(status)
                .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
        e.setHttpStatus(status);
        throw e;
    }
    ResponseReader reader(m_invokables, m_types);
    reader.setLimits(m_limits);
    try {
        return reader.read(portType, operation, answer);
    } catch (SoapError& e) {
        if (e.kind() != SoapError::Kind::Malformed)
            throw;
        const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
        SoapError wrapped(SoapError::Kind::Malformed,
                          QStringLiteral("%1: the answer (%2) is not a valid SOAP response: %3")
                              .arg(where, type.isEmpty() ? QStringLiteral("no content type") : type,
                                   e.message()));
        wrapped.setHttpStatus(status);
        throw wrapped;
    }
}

} // namespace platform::soap
