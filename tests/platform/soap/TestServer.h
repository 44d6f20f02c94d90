#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QSslConfiguration>
#include <QTcpServer>

#include <memory>

class QTcpSocket;

/// A one-request-at-a-time HTTP server on a free loopback port that records what it received
/// and answers with a canned response, or never answers at all.
class TestServer : public QObject {
public:
    struct Answer {
        Answer() = default;
        Answer(int status_, QByteArray reason_, QByteArray contentType_, QByteArray body_,
               bool never_)
            : status(status_), reason(std::move(reason_)), contentType(std::move(contentType_)),
              body(std::move(body_)), never(never_) {}
        int status = 200;
        QByteArray reason = "OK";
        QByteArray contentType = "text/xml; charset=utf-8";
        QByteArray body;
        bool never = false; ///< keep the connection open and say nothing (after raw, if set)
        /// Content-Length to announce; -1 for the body's own. A larger one makes the
        /// connection close in the middle of the body.
        qsizetype declaredLength = -1;
        QByteArray extraHeaders; ///< "Name: value\r\n" lines
        /// When set, sent as they are in place of a response formed from the fields above.
        QByteArray raw;
        /// When set, sent again and again after raw, as fast as the client reads, until it
        /// closes the connection.
        QByteArray endless;
    };

    TestServer();
    /// Speaks TLS with this configuration (its certificate and key).
    explicit TestServer(const QSslConfiguration& tls);
    /// The test certificate, self-signed for the name "localhost", and its key.
    static QString tlsCertificateFile();
    static QSslConfiguration localhostTls();
    quint16 port() const { return m_server->serverPort(); }
    void setAnswer(const Answer& answer) { m_answer = answer; }

    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers; ///< names in lower case
    QByteArray body;
    int requests = 0;

private:
    void onConnection();
    void onData(QTcpSocket* socket);

    std::unique_ptr<QTcpServer> m_server;
    Answer m_answer;
    QMap<QTcpSocket*, QByteArray> m_buffers;
};
