// Hostile answers in a child process under a cap on its address space: a crash, an abort or a
// runaway allocation ends the child, and the test reads how it ended.
#include "TestServer.h"

#include <QEventLoop>
#include <QProcess>
#include <QSslSocket>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct ChildRun {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QString output;
};

// Runs the child up to a bound that only a hung child reaches.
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

struct EndlessCase {
    const char* name;
    QByteArray raw;     ///< sent first
    QByteArray endless; ///< then again and again
    const char* reason; ///< part of the error text
    bool tls = false;
};

const QByteArray kChunkedHead = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n"
                                "Transfer-Encoding: chunked\r\n\r\n";
const QByteArray kAnswerOpen =
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
    "<SOAP-ENV:Body><ns1:listaErrosResponse xmlns:ns1=\"urn:ATMWebSvr\"><return>";

QByteArray chunk(const QByteArray& data) {
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

std::vector<EndlessCase> endlessCases() {
    const QByteArray text(64 * 1024, 'x');
    return {
        {"ChunkedBody", kChunkedHead + chunk(kAnswerOpen), chunk(text),
         "the answer is larger than 1048576 bytes"},
        {"BodyUntilTheClose",
         "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n" + kAnswerOpen,
         text, "the answer is larger than 1048576 bytes"},
        {"HeaderLine", "HTTP/1.1 200 OK\r\nX-Filler: ", text,
         "a header line of the answer is longer than"},
        {"HeaderFields", "HTTP/1.1 200 OK\r\n", "X-Filler: x\r\n",
         "the answer has more than 100 header fields"},
        {"InterimAnswers",
         {},
         "HTTP/1.1 100 Continue\r\n\r\n",
         "the answer's header is larger than"},
        {"ChunkSizeLineOfZeros", kChunkedHead + chunk(kAnswerOpen), QByteArray(64 * 1024, '0'),
         "a chunk-size line of the answer is longer than"},
        {"ChunkExtension", kChunkedHead + chunk(kAnswerOpen) + "1;a=", text,
         "a chunk-size line of the answer is longer than"},
        {"TrailerFields", kChunkedHead + chunk(kAnswerOpen) + "0\r\n", "X-Filler: x\r\n",
         "the answer has more than 100 header fields"},
        {"ChunkedBodyOverTls", kChunkedHead + chunk(kAnswerOpen), chunk(text),
         "the answer is larger than 1048576 bytes", true},
    };
}

void PrintTo(const EndlessCase& c, std::ostream* os) {
    *os << c.name;
}

class EndlessAnswers : public ::testing::TestWithParam<EndlessCase> {};

// Whatever a server goes on sending, the call ends in the size-limit error, and the memory it
// took stays near the answer limit: the child's address space is capped a few tens of MB above
// what it held before the call, which reading ahead without bound would exhaust.
TEST_P(EndlessAnswers, EndAtTheLimitInBoundedMemory) {
    constexpr long kLimitBytes = 1024 * 1024;
    constexpr long kHeadroomMb = 48;
    constexpr long kGrowthKbBound = 16 * 1024;
    const EndlessCase& c = GetParam();
    if (c.tls && !QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    std::unique_ptr<TestServer> server =
        c.tls ? std::make_unique<TestServer>(TestServer::localhostTls())
              : std::make_unique<TestServer>();
    TestServer::Answer answer;
    answer.raw = c.raw;
    answer.endless = c.endless;
    server->setAnswer(answer);
    const ChildRun run = runChild({QStringLiteral("transport"),
                                   QStringLiteral("%1://localhost:%2/")
                                       .arg(QLatin1String(c.tls ? "https" : "http"))
                                       .arg(server->port()),
                                   QString::number(kLimitBytes), QString::number(kHeadroomMb),
                                   c.tls ? TestServer::tlsCertificateFile() : QString()});
    ASSERT_TRUE(run.finished) << qPrintable(run.output);
    ASSERT_EQ(run.status, QProcess::NormalExit) << qPrintable(run.output);
    EXPECT_EQ(run.code, 0) << qPrintable(run.output);
    EXPECT_TRUE(run.output.contains(QLatin1String("result Malformed: ")) &&
                run.output.contains(QString::fromUtf8(GetParam().reason)))
        << qPrintable(run.output);
    const qsizetype at = run.output.indexOf(QLatin1String("peak-growth-kb "));
    ASSERT_GE(at, 0) << qPrintable(run.output);
    const QString growth = run.output.mid(at + 15).section(QLatin1Char('\n'), 0, 0);
    if (growth.startsWith(QLatin1String("not measured")))
        return; // a sanitizer's child, which has neither the cap nor a figure of its own
    bool isNumber = false;
    EXPECT_LT(growth.toLong(&isNumber), kGrowthKbBound) << qPrintable(run.output);
    EXPECT_TRUE(isNumber) << qPrintable(run.output);
}

INSTANTIATE_TEST_SUITE_P(Table, EndlessAnswers, ::testing::ValuesIn(endlessCases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
