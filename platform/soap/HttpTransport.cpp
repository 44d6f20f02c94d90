#include "HttpTransport.h"

#include "EnvelopeWriter.h"
#include "HttpBodyDecoder.h"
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

namespace {

constexpr qint64 kReadBufferBytes = 64 * 1024;

// The charset parameter of a Content-Type, without quotes; empty when there is none.
QByteArray charsetOf(const QByteArray& contentType) {
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.toLower().startsWith("charset=")) {
            QByteArray v = p.mid(8).trimmed();
            if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
                v = v.mid(1, v.size() - 2);
            return v;
        }
    }
    return {};
}

// Failures of the connection or of the transfer itself (a body cut off, one whose content
// encoding cannot be undone), as opposed to the errors that Qt derives from an HTTP status.
bool isTransferError(QNetworkReply::NetworkError e, int status) {
    const int code = int(e);
    return (code >= 1 && code < 200) || e == QNetworkReply::ProtocolFailure ||
           e == QNetworkReply::ProtocolUnknownError ||
           (status < 400 && e == QNetworkReply::UnknownContentError);
}

} // namespace

SoapResponse HttpTransport::invoke(const QUrl& endpoint, const QString& portType,
                                   const QString& operation, const std::vector<Value>& args) const {
    try {
        return call(endpoint, portType, operation, args);
    } catch (const std::bad_alloc&) {
        // Reading is bounded, but the limits are the caller's: under a tight memory limit the
        // call fails as a call, not as the process.
        throw SoapError(SoapError::Kind::Malformed,
                        QStringLiteral("%1 at %2: the answer could not be read within the "
                                       "memory available")
                            .arg(operation, endpoint.toDisplayString(QUrl::RemoveUserInfo)));
    }
}

SoapResponse HttpTransport::call(const QUrl& endpoint, const QString& portType,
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
    request.setRawHeader("Accept-Encoding", "gzip, deflate");

    // One time limit for the whole operation: sending, waiting, and reading the answer.
    XmlTree::Limits limits = m_limits;
    limits.deadline = QDeadlineTimer(m_timeoutMs);
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.post(request, body));
    // Without a bound the network layer reads ahead of the parse as fast as the server sends,
    // and holds all of it before the size limit is looked at: a fast server could fill the
    // memory with what the limit was meant to refuse.
    reply->setReadBufferSize(kReadBufferBytes);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    bool tooLarge = false;
    std::unique_ptr<XmlTree> tree;
    std::exception_ptr parseError;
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
    // The answer is parsed as it arrives, so a limit stops the transfer when it is crossed
    // and the parse runs under the operation's time limit.
    // Decoded here, not by the network layer, which takes a compressed body that ends early
    // for a complete one.
    std::unique_ptr<HttpBodyDecoder> decoder;
    bool bodyBroken = false;
    const auto takeBody = [&] {
        if (!decoder) {
            decoder = std::make_unique<HttpBodyDecoder>(reply->rawHeader("Content-Encoding"));
            decoder->setMaxOutput(maxBytes);
        }
        if (!tree)
            tree = std::make_unique<XmlTree>(
                limits, charsetOf(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()));
        QByteArray plain;
        if (!decoder->decode(reply->readAll(), &plain)) {
            (decoder->tooLarge() ? tooLarge : bodyBroken) = true;
            return false;
        }
        tree->addData(plain);
        return true;
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        if (parseError || tooLarge || timedOut || bodyBroken)
            return;
        try {
            if (!takeBody())
                reply->abort();
        } catch (const SoapError& e) {
            parseError = std::current_exception();
            if (e.kind() == SoapError::Kind::Timeout)
                timedOut = true;
            reply->abort();
        } catch (const std::bad_alloc&) {
            parseError = std::current_exception();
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
    if (status == 0 || (!parseError && isTransferError(reply->error(), status)))
        throw SoapError(SoapError::Kind::Network,
                        QStringLiteral("%1: %2").arg(where, reply->errorString()));
    const QString contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    const auto refused = [&](const SoapError& e) {
        SoapError wrapped(
            SoapError::Kind::Malformed,
            QStringLiteral("%1: the answer (%2) is not a valid SOAP response: %3")
                .arg(where, contentType.isEmpty() ? QStringLiteral("no content type") : contentType,
                     e.message()));
        wrapped.setHttpStatus(status);
        return wrapped;
    };
    if (!parseError && !bodyBroken) {
        try {
            if (takeBody() && decoder->complete())
                tree->finish();
            else if (!tooLarge)
                bodyBroken = true;
        } catch (const SoapError&) {
            parseError = std::current_exception();
        }
    }
    if (tooLarge)
        throw SoapError(
            SoapError::Kind::Malformed,
            QStringLiteral("%1: the answer is larger than %2 bytes").arg(where).arg(maxBytes));
    if (bodyBroken)
        throw SoapError(SoapError::Kind::Network,
                        QStringLiteral("%1: the answer's %2 body is broken or ends early")
                            .arg(where, QString::fromLatin1(reply->rawHeader("Content-Encoding"))));
    if (status != 200) {
        SoapError fault(SoapError::Kind::Fault, {});
        if (!parseError && ResponseReader::faultOf(*tree, &fault)) {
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
    try {
        if (parseError)
            std::rethrow_exception(parseError);
        ResponseReader reader(m_invokables, m_types);
        reader.setLimits(limits);
        return reader.read(portType, operation, *tree);
    } catch (SoapError& e) {
        if (e.kind() == SoapError::Kind::Malformed)
            throw refused(e);
        e.setHttpStatus(status);
        throw;
    }
}

} // namespace platform::soap
