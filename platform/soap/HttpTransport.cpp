/*
 * Sends one SOAP request over HTTP or HTTPS and turns the answer into a SoapResponse while the
 * caller waits. The request is checked and built as one block of bytes, then sent from a socket
 * driven by a local event loop. Received bytes pass through HttpResponseParser, HttpBodyDecoder
 * and XmlTree as they arrive. The socket and timer callbacks share local flags and a stored
 * exception, which are examined after the loop in an order that decides which error the caller
 * sees. A complete tree goes to ResponseReader, for a fault or for the operation's result.
 */
#include "HttpTransport.h"

#include "EnvelopeWriter.h"
#include "HttpBodyDecoder.h"
#include "HttpResponseParser.h"
#include "SoapError.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace platform::soap {

HttpTransport::HttpTransport(const TInvokableClassRegistry& invokables,
                             const TRemotableTypeRegistry& types)
    : m_invokables(invokables), m_types(types) {}

namespace {

// What the socket may hold ahead of the parse, and the most it hands over at once: the server's
// pace does not decide how much of its answer sits in memory.
constexpr qint64 kReadBufferBytes = 64 * 1024;

// The charset parameter of a Content-Type, without quotes; empty when there is none.
QByteArray charsetOf(const QByteArray& contentType) {
    // For text/xml; charset="UTF-8" the second part matches and gives UTF-8. The parameter name is
    // compared in lower case, but the value is cut from the untouched part and keeps its own case.
    // The first charset found wins.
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

} // namespace

SoapResponse HttpTransport::invoke(const QUrl& endpoint, const QString& portType,
                                   const QString& operation, const std::vector<Value>& args) const {
    // An allocation failure inside the event loop arrives here too: readPieces stores it and
    // call() rethrows it after the loop, past a handler that takes SoapError alone. An HTTP status
    // other than 200 is reported in its place.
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
    if (!endpoint.isValid() || endpoint.host().isEmpty() ||
        (endpoint.scheme() != QLatin1String("http") && endpoint.scheme() != QLatin1String("https")))
        throw SoapError(SoapError::Kind::Contract,
                        QStringLiteral("the endpoint must be an http or https address"));
    if (!QCoreApplication::instance())
        throw SoapError(SoapError::Kind::Contract,
                        QStringLiteral("the HTTP transport needs a running Qt application object"));
    // This text goes into error messages, so the user name and password of the address are left
    // out of it.
    const QString where =
        QStringLiteral("%1 at %2").arg(operation, endpoint.toDisplayString(QUrl::RemoveUserInfo));
    const bool tls = endpoint.scheme() == QLatin1String("https");
    if (tls && !QSslSocket::supportsSsl())
        throw SoapError(SoapError::Kind::Network,
                        QStringLiteral("%1: TLS is not available on this system").arg(where));
    const QByteArray action = entry->soapAction(operation).toUtf8();
    // The action is pasted into a header line as it is. A line break inside it would end that line
    // and turn the rest into another header.
    if (action.contains('\r') || action.contains('\n') || action.contains('\0'))
        throw SoapError(
            SoapError::Kind::Contract,
            QStringLiteral("the SOAPAction of %1 cannot go in a header").arg(operation));
    // The body is encoded before the head is written because Content-Length needs its size in
    // bytes.
    const QByteArray body =
        EnvelopeWriter(m_invokables, m_types).request(portType, operation, args);

    // One request per connection, closed after the answer: the answer then ends where the
    // server says or where it closes, and nothing of it is left for another call.
    const quint16 defaultPort = tls ? 443 : 80;
    const quint16 port = quint16(endpoint.port(defaultPort));
    // QUrl returns an IPv6 address without its brackets. They are put back so that the port stays
    // distinguishable: ::1 on port 8080 becomes [::1]:8080.
    QByteArray host = endpoint.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (port != defaultPort)
        host += ':' + QByteArray::number(port);
    QByteArray target =
        endpoint.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty())
        target = "/";
    QByteArray request =
        "POST " + target + " HTTP/1.1\r\nHost: " + host +
        "\r\nContent-Type: text/xml; charset=" + EnvelopeWriter::charset(*entry).toLatin1() +
        // SOAP 1.1 wants the action as a quoted string, also when it is empty.
        "\r\nSOAPAction: \"" + action + "\"\r\nAccept-Encoding: gzip, deflate\r\nContent-Length: " +
        QByteArray::number(body.size()) + "\r\nConnection: close\r\n";
    // Percent-encoding is undone before the pair is joined, as the header carries the real
    // characters: user a with password b gives a:b, which is YTpi in base64. Without a user name
    // no header is sent.
    if (!endpoint.userName().isEmpty())
        request += "Authorization: Basic " +
                   (endpoint.userName(QUrl::FullyDecoded) + QLatin1Char(':') +
                    endpoint.password(QUrl::FullyDecoded))
                       .toUtf8()
                       .toBase64() +
                   "\r\n";
    request += "\r\n" + body;

    // One time limit for the whole operation: connecting, sending, waiting, and reading the
    // answer.
    XmlTree::Limits limits = m_limits;
    // The deadline belongs to this call, so it is set in a copy and replaces whatever the
    // configured limits held. The same copy goes to the tree and later to the ResponseReader,
    // which makes parsing and reading share one clock.
    limits.deadline = QDeadlineTimer(m_timeoutMs);
    // The limit is applied twice: the parser gets it for the body as transferred, the decoder for
    // the body after decompression, so a small compressed answer cannot unfold past it.
    const qint64 maxBytes = m_limits.maxBytes;
    HttpResponseParser::Limits httpLimits;
    httpLimits.maxBody = maxBytes;
    HttpResponseParser parser(httpLimits);

    std::unique_ptr<QTcpSocket> socket;
    if (tls)
        socket = std::make_unique<QSslSocket>();
    else
        socket = std::make_unique<QTcpSocket>();
    socket->setReadBufferSize(kReadBufferBytes);

    // It is declared after the socket and therefore destroyed first, which disconnects the lambdas
    // before the socket's destructor runs.
    QEventLoop loop; // the context of every connection below, so none outlives this call
    QTimer timer;
    timer.setSingleShot(true);
    bool finished = false;
    bool timedOut = false;
    bool tooLarge = false;
    bool bodyBroken = false;
    QString networkError;
    std::unique_ptr<XmlTree> tree;
    std::exception_ptr parseError;
    // The flag is set before abort(), because abort() can emit disconnected at once and
    // connectionEnded must then find the call finished. Data still in the socket is dropped.
    const auto stop = [&] {
        finished = true;
        socket->abort();
        loop.quit();
    };
    // The answer is parsed as it arrives, so a limit stops the transfer when it is crossed
    // and the parse runs under the operation's time limit.
    std::unique_ptr<HttpBodyDecoder> decoder;
    // Decoder and tree are made with the first piece of the body, as both are configured from
    // response headers. False means that one of the two flags has been set and the transfer has to
    // stop.
    const auto takeBody = [&](const QByteArray& raw) {
        if (!decoder) {
            decoder = std::make_unique<HttpBodyDecoder>(parser.header("Content-Encoding"));
            decoder->setMaxOutput(maxBytes);
        }
        if (!tree)
            tree = std::make_unique<XmlTree>(limits, charsetOf(parser.header("Content-Type")));
        QByteArray plain;
        if (!decoder->decode(raw, &plain)) {
            (decoder->tooLarge() ? tooLarge : bodyBroken) = true;
            return false;
        }
        tree->addData(plain);
        return true;
    };
    // Takes what the socket holds, in pieces of at most 64 KiB. A parser failure, a refused body
    // and a complete answer all end the transfer in the same way; the flags and the parser's state
    // tell them apart afterwards.
    const auto readPieces = [&] {
        try {
            while (!finished && socket->bytesAvailable() > 0) {
                const QByteArray piece = socket->read(kReadBufferBytes);
                if (piece.isEmpty())
                    break;
                QByteArray raw;
                if (!parser.feed(piece.constData(), piece.size(), &raw) ||
                    (!raw.isEmpty() && !takeBody(raw)) || parser.done()) {
                    stop();
                    return;
                }
            }
        } catch (const SoapError& e) {
            parseError = std::current_exception();
            // A deadline that passes during parsing is reported like one that passes while waiting
            // for the server.
            if (e.kind() == SoapError::Kind::Timeout)
                timedOut = true;
            stop();
        } catch (const std::bad_alloc&) {
            // Nothing may leave through the event loop; the call reports it as a call.
            parseError = std::current_exception();
            stop();
        }
    };
    const auto connectionEnded = [&] {
        if (finished)
            return;
        // Bytes may still be buffered when the connection closes, so they are fed first. Only then
        // is the parser told of the end, which may be what completes an answer without a stated
        // length.
        readPieces();
        if (finished)
            return;
        parser.closed();
        stop();
    };
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        stop();
    });
    QObject::connect(socket.get(), &QIODevice::readyRead, &loop, readPieces);
    QObject::connect(socket.get(), &QAbstractSocket::disconnected, &loop, connectionEnded);
    QObject::connect(socket.get(), &QAbstractSocket::errorOccurred, &loop,
                     [&](QAbstractSocket::SocketError e) {
                         if (finished)
                             return;
                         // With Connection: close the server's hanging up is the normal end of an
                         // answer. Whether the answer was whole is left to the parser.
                         if (e == QAbstractSocket::RemoteHostClosedError) {
                             connectionEnded();
                             return;
                         }
                         networkError = socket->errorString();
                         stop();
                     });
    timer.start(m_timeoutMs);
    if (tls) {
        auto* ssl = static_cast<QSslSocket*>(socket.get());
        // The default configuration: the system's certificate authorities, the peer verified
        // and its name checked against the endpoint's host; any TLS error ends the call.
        QObject::connect(ssl, &QSslSocket::encrypted, &loop, [&] { socket->write(request); });
        ssl->connectToHostEncrypted(endpoint.host(), port);
    } else {
        QObject::connect(socket.get(), &QAbstractSocket::connected, &loop,
                         [&] { socket->write(request); });
        socket->connectToHost(endpoint.host(), port);
    }
    // A connection can fail inside the connect call. quit() has no effect on a loop that is not
    // running yet, so exec() would then wait for the timer and the failure would be reported as a
    // time-out. Events other than user input are still delivered while the loop runs.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();
    socket->abort();

    // This check comes first because a time-out also leaves the parser unfinished, which would
    // read as a lost connection further down.
    if (timedOut)
        throw SoapError(SoapError::Kind::Timeout,
                        QStringLiteral("%1: no answer within %2 ms").arg(where).arg(m_timeoutMs));
    const auto largerThanTheLimit = [&] {
        return SoapError(SoapError::Kind::Malformed,
                         parser.failure() == HttpResponseParser::Failure::TooLarge
                             ? QStringLiteral("%1: %2").arg(where, parser.error())
                             : QStringLiteral("%1: the answer is larger than %2 bytes")
                                   .arg(where)
                                   .arg(maxBytes));
    };
    if (tooLarge || parser.failure() == HttpResponseParser::Failure::TooLarge)
        throw largerThanTheLimit();
    // After a parse or decoding failure the transfer was cut off from this side, so an unfinished
    // parser says nothing about the network.
    if (!parseError && !bodyBroken) {
        if (!networkError.isEmpty())
            throw SoapError(SoapError::Kind::Network,
                            QStringLiteral("%1: %2").arg(where, networkError));
        if (!parser.done())
            throw SoapError(
                SoapError::Kind::Network,
                QStringLiteral("%1: %2").arg(
                    where, parser.error().isEmpty()
                               ? QStringLiteral("the connection ended without an answer")
                               : parser.error()));
    }
    // Without a complete head there is no status or content type to add to the error.
    if (parseError && !parser.headComplete())
        std::rethrow_exception(parseError);
    const int status = parser.status();
    const QString contentType = QString::fromLatin1(parser.header("Content-Type"));
    // Naming the content type helps when something other than the service answered: an HTML page
    // sent with status 200 is reported as text/html.
    const auto refused = [&](const SoapError& e) {
        SoapError wrapped(
            SoapError::Kind::Malformed,
            QStringLiteral("%1: the answer (%2) is not a valid SOAP response: %3")
                .arg(where, contentType.isEmpty() ? QStringLiteral("no content type") : contentType,
                     e.message()));
        wrapped.setHttpStatus(status);
        return wrapped;
    };
    // The empty piece creates the decoder and the tree if the answer had no body, so that both
    // exist from here on. complete() then shows whether the encoded stream reached its end.
    if (!parseError && !bodyBroken) {
        try {
            if (takeBody({}) && decoder->complete())
                tree->finish();
            else if (!tooLarge)
                bodyBroken = true;
        } catch (const SoapError&) {
            parseError = std::current_exception();
        }
    }
    if (tooLarge)
        throw largerThanTheLimit();
    if (bodyBroken)
        throw SoapError(SoapError::Kind::Network,
                        QStringLiteral("%1: the answer's %2 body is broken or ends early")
                            .arg(where, QString::fromLatin1(parser.header("Content-Encoding"))));
    // SOAP 1.1 sends faults with status 500, so the body is searched for one before the bare
    // status is reported. The tree is complete here unless parseError is set. Any status but 200
    // takes this path, 202 included.
    if (status != 200) {
        SoapError fault(SoapError::Kind::Fault, {});
        if (!parseError && ResponseReader::faultOf(*tree, &fault)) {
            fault.setHttpStatus(status);
            throw fault;
        }
        SoapError e(SoapError::Kind::Http, QStringLiteral("%1: HTTP %2 %3")
                                               .arg(where)
                                               .arg(status)
                                               .arg(QString::fromLatin1(parser.reason())));
        e.setHttpStatus(status);
        throw e;
    }
    // A stored parse error is rethrown inside the try so that it gets the same wrapping as an
    // error of the reader. Other kinds, such as a Fault sent with status 200, keep their kind and
    // gain the status.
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
