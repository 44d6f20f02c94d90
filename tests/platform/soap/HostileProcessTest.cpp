// Hostile answers in a child process under a cap on its address space: a crash, an abort or a
// runaway allocation ends the child, and the test reads how it ended.
#include <QEventLoop>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct ChildRun {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QString output;
};

// Runs the child while this process's event loop keeps serving, up to a bound that only a
// hung child reaches.
ChildRun runChild(const QStringList& args) {
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop loop;
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&child, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    child.start(QStringLiteral(VELTA_SOAP_HOSTILE_CHILD), args);
    bound.start(180000);
    if (child.state() != QProcess::NotRunning)
        loop.exec();
    ChildRun run;
    run.finished = child.state() == QProcess::NotRunning;
    if (!run.finished) {
        child.kill();
        child.waitForFinished();
    }
    run.status = child.exitStatus();
    run.code = child.exitCode();
    run.output = QString::fromUtf8(child.readAll());
    return run;
}

// Mutated answers of both styles: each ends in OK with the right values or in a SoapError,
// within its time-out, and the whole run stays under the cap.
TEST(HostileProcess, MutatedAnswersEndInRightValuesOrAnError) {
    for (const char* seed : {"1", "2", "3"}) {
        const ChildRun run = runChild({QStringLiteral("mutations"), QString::fromLatin1(seed),
                                       QStringLiteral("1000"), QStringLiteral("1024")});
        ASSERT_TRUE(run.finished) << "seed " << seed << " hung:\n" << qPrintable(run.output);
        EXPECT_EQ(run.status, QProcess::NormalExit) << "seed " << seed << " crashed:\n"
                                                    << qPrintable(run.output);
        EXPECT_EQ(run.code, 0) << "seed " << seed << ":\n" << qPrintable(run.output);
        EXPECT_TRUE(run.output.contains(QLatin1String("cases 1000 "))) << qPrintable(run.output);
    }
}

// A server that answers with a chunked body of a gigabyte, written as fast as the client takes
// it.
class FloodServer : public QObject {
public:
    static constexpr qint64 kTotal = qint64(1) << 30;

    FloodServer() {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { onRequest(s); });
                connect(s, &QTcpSocket::bytesWritten, this, [this, s] { refill(s); });
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return m_server.serverPort(); }
    qint64 sent() const { return m_sent; }

private:
    void onRequest(QTcpSocket* s) {
        m_request += s->readAll();
        const qsizetype end = m_request.indexOf("\r\n\r\n");
        if (end < 0 || m_started)
            return;
        m_started = true;
        s->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n"
                 "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
        chunk(s, "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                 "<BuscarPedidosResponse xmlns=\"http://tempuri.org/\"><BuscarPedidosResult>");
        refill(s);
    }
    void chunk(QTcpSocket* s, const QByteArray& data) {
        s->write(QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n");
        m_sent += data.size();
    }
    void refill(QTcpSocket* s) {
        static const QByteArray text(64 * 1024, 'a');
        while (m_started && m_sent < kTotal && s->state() == QAbstractSocket::ConnectedState &&
               s->bytesToWrite() < 1024 * 1024)
            chunk(s, text);
    }

    QTcpServer m_server;
    QByteArray m_request;
    bool m_started = false;
    qint64 m_sent = 0;
};

// The answer limit holds however fast the server sends: the call ends in a SoapError, not in
// an allocation failure thrown through the event loop.
TEST(HostileProcess, GigabyteAnswerStaysWithinTheMemoryCap) {
    FloodServer server;
    const ChildRun run = runChild({QStringLiteral("invoke"),
                                   QStringLiteral("http://127.0.0.1:%1/ws").arg(server.port()),
                                   QStringLiteral("1000")});
    ASSERT_TRUE(run.finished) << qPrintable(run.output);
    EXPECT_EQ(run.status, QProcess::NormalExit) << qPrintable(run.output);
    EXPECT_EQ(run.code, 0) << qPrintable(run.output);
    EXPECT_TRUE(run.output.startsWith(QLatin1String("SoapError 1: ")) &&
                run.output.contains(QLatin1String("larger than 16777216 bytes")))
        << qPrintable(run.output);
    EXPECT_LT(server.sent(), FloodServer::kTotal) << "the transfer stops at the limit";
}

} // namespace
