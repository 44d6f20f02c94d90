#include "TestServer.h"

#include <QFile>
#include <QHostAddress>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>

TestServer::TestServer() : m_server(std::make_unique<QTcpServer>()) {
    connect(m_server.get(), &QTcpServer::newConnection, this, &TestServer::onConnection);
    m_server->listen(QHostAddress::LocalHost, 0);
}

TestServer::TestServer(const QSslConfiguration& tls) {
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(tls);
    m_server = std::move(server);
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this,
            &TestServer::onConnection);
    m_server->listen(QHostAddress::LocalHost, 0);
}

QString TestServer::tlsCertificateFile() {
    return QStringLiteral(VELTA_SOAP_TLS_DIR "/localhost.crt");
}

QSslConfiguration TestServer::localhostTls() {
    QFile key(QStringLiteral(VELTA_SOAP_TLS_DIR "/localhost.key"));
    QFile cert(tlsCertificateFile());
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    if (key.open(QIODevice::ReadOnly) && cert.open(QIODevice::ReadOnly)) {
        c.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
        c.setLocalCertificate(QSslCertificate(cert.readAll()));
    }
    c.setPeerVerifyMode(QSslSocket::VerifyNone);
    return c;
}

void TestServer::onConnection() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
    }
}

void TestServer::onData(QTcpSocket* socket) {
    QByteArray& buf = m_buffers[socket];
    buf += socket->readAll();
    const qsizetype headerEnd = buf.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    const QList<QByteArray> lines = buf.left(headerEnd).split('\n');
    QMap<QByteArray, QByteArray> h;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            h.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    const qsizetype length = h.value("content-length").toLongLong();
    if (buf.size() < headerEnd + 4 + length)
        return;
    const QList<QByteArray> requestLine = lines[0].trimmed().split(' ');
    method = requestLine.value(0);
    path = requestLine.value(1);
    headers = h;
    body = buf.mid(headerEnd + 4, length);
    ++requests;
    m_buffers.remove(socket);
    if (!m_answer.raw.isEmpty() || !m_answer.endless.isEmpty()) {
        socket->write(m_answer.raw);
        if (m_answer.endless.isEmpty()) {
            if (!m_answer.never)
                socket->disconnectFromHost();
            return;
        }
        // Topped up as it drains, so the server holds little however long it goes on.
        const auto topUp = [socket, unit = m_answer.endless] {
            // A TLS socket encrypts as it is written to and holds the result apart.
            const auto* tls = qobject_cast<QSslSocket*>(socket);
            while (socket->state() == QAbstractSocket::ConnectedState &&
                   socket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0) < 1024 * 1024)
                socket->write(unit);
        };
        connect(socket, &QTcpSocket::bytesWritten, this, topUp);
        topUp();
        return;
    }
    if (m_answer.never)
        return;
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(m_answer.status) + ' ' + m_answer.reason +
                       "\r\nContent-Type: " + m_answer.contentType + "\r\nContent-Length: " +
                       QByteArray::number(m_answer.declaredLength >= 0 ? m_answer.declaredLength
                                                                       : m_answer.body.size()) +
                       "\r\n" + m_answer.extraHeaders + "Connection: close\r\n\r\n" + m_answer.body;
    socket->write(reply);
    socket->disconnectFromHost();
}
