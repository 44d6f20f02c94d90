#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

/// A one-request-at-a-time HTTP server on a free loopback port that records what it received
/// and answers with a canned response, or never answers at all.
class TestServer : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray reason = "OK";
        QByteArray contentType = "text/xml; charset=utf-8";
        QByteArray body;
        bool never = false; ///< keep the connection open and say nothing
    };

    TestServer();
    quint16 port() const { return m_server.serverPort(); }
    void setAnswer(const Answer& answer) { m_answer = answer; }

    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers; ///< names in lower case
    QByteArray body;
    int requests = 0;

private:
    void onConnection();
    void onData(QTcpSocket* socket);

    QTcpServer m_server;
    Answer m_answer;
    QMap<QTcpSocket*, QByteArray> m_buffers;
};
