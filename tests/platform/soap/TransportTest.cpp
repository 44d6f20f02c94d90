// The HTTP transport against a local server that checks what arrives and answers as told.
#include "SoapTestSupport.h"
#include "TestServer.h"

#include "platform/soap/HttpTransport.h"
#include "platform/soap/SoapError.h"

#include <QSslConfiguration>

#include <gtest/gtest.h>

using namespace platform::soap;

namespace {

std::vector<Value> listaErrosArgs() {
    std::vector<Value> args;
    args.push_back(Value::fromString(QStringLiteral("usuario1")));
    args.push_back(Value::fromString(QStringLiteral("segredo-123")));
    args.push_back(Value::fromString(QStringLiteral("42")));
    return args;
}

const QByteArray kResult =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
    "<SOAP-ENV:Body><ns1:listaErrosResponse xmlns:ns1=\"urn:ATMWebSvr\">"
    "<return>Sem erros \xe0 vista</return></ns1:listaErrosResponse></SOAP-ENV:Body>"
    "</SOAP-ENV:Envelope>";

const QByteArray kFault =
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
    "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode>"
    "<faultstring>Usuario ou senha invalidos</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body>"
    "</SOAP-ENV:Envelope>";

class Transport : public ::testing::Test {
protected:
    SoapResponse call() {
        HttpTransport t(r.invokables, r.types);
        t.setTimeout(timeoutMs);
        return t.invoke(
            QUrl(url.isEmpty() ? QStringLiteral("http://127.0.0.1:%1/atm/ws").arg(server.port())
                               : url),
            QStringLiteral("ATMWebSvrPortType"), QStringLiteral("listaErros"), listaErrosArgs());
    }
    SoapError callFails() {
        try {
            call();
        } catch (const SoapError& e) {
            return e;
        }
        ADD_FAILURE() << "the call succeeded";
        return SoapError(SoapError::Kind::Contract, {});
    }

    SoapRegistries r;
    TestServer server;
    int timeoutMs = 5000;
    QString url; ///< empty: the server's /atm/ws
};

TEST_F(Transport, PostsTheEnvelopeWithSoapActionAndReadsTheResult) {
    server.setAnswer({200, "OK", "text/xml; charset=ISO-8859-1", kResult, false});
    SoapResponse resp = call();
    EXPECT_EQ(resp.result.toString(), QStringLiteral("Sem erros à vista"));
    EXPECT_EQ(server.method, QByteArray("POST"));
    EXPECT_EQ(server.path, QByteArray("/atm/ws"));
    EXPECT_EQ(server.headers.value("soapaction"), QByteArray("\"urn:ATMWebSvr#listaErros\""));
    EXPECT_EQ(server.headers.value("content-type"), QByteArray("text/xml; charset=ISO-8859-1"));
    EXPECT_EQ(
        canonicalBody(server.body),
        QStringLiteral("{urn:ATMWebSvr}listaErros \n"
                       "  {}usuario {http://www.w3.org/2001/XMLSchema-instance}type=xsd:string\n"
                       "  text: usuario1\n"
                       "  {}senha {http://www.w3.org/2001/XMLSchema-instance}type=xsd:string\n"
                       "  text: segredo-123\n"
                       "  {}codatm {http://www.w3.org/2001/XMLSchema-instance}type=xsd:string\n"
                       "  text: 42"));
}

TEST_F(Transport, FaultBecomesAnErrorWithCodeAndString) {
    server.setAnswer({500, "Internal Server Error", "text/xml", kFault, false});
    const SoapError e = callFails();
    EXPECT_EQ(e.kind(), SoapError::Kind::Fault);
    EXPECT_EQ(e.faultCode(), QStringLiteral("Server"));
    EXPECT_TRUE(e.faultCodeIs(QStringLiteral("Server")));
    EXPECT_EQ(e.faultString(), QStringLiteral("Usuario ou senha invalidos"));
    EXPECT_EQ(e.httpStatus(), 500);
}

TEST_F(Transport, Http500WithoutFault) {
    server.setAnswer({500, "Internal Server Error", "text/html", "<html>boom</html>", false});
    const SoapError e = callFails();
    EXPECT_EQ(e.kind(), SoapError::Kind::Http);
    EXPECT_EQ(e.httpStatus(), 500);
    EXPECT_TRUE(e.message().contains(QLatin1String("HTTP 500"))) << qPrintable(e.message());
    EXPECT_FALSE(e.message().contains(QLatin1String("segredo"))) << "credentials stay out";
}

TEST_F(Transport, SlowAnswerPastTheTimeOut) {
    server.setAnswer({200, "OK", "text/xml", kResult, true});
    timeoutMs = 300;
    const SoapError e = callFails();
    EXPECT_EQ(e.kind(), SoapError::Kind::Timeout);
    EXPECT_EQ(server.requests, 1);
}

TEST_F(Transport, NonXmlBody) {
    server.setAnswer({200, "OK", "text/plain", "Service temporarily unavailable", false});
    const SoapError e = callFails();
    EXPECT_EQ(e.kind(), SoapError::Kind::Malformed);
    EXPECT_TRUE(e.message().contains(QLatin1String("text/plain"))) << qPrintable(e.message());
    EXPECT_FALSE(e.message().contains(QLatin1String("segredo")));
}

TEST_F(Transport, RedirectIsNotFollowed) {
    server.setAnswer({302, "Found", "text/html", "", false});
    const SoapError e = callFails();
    EXPECT_EQ(e.kind(), SoapError::Kind::Http);
    EXPECT_EQ(e.httpStatus(), 302);
}

TEST_F(Transport, RefusedConnectionAndBadEndpoint) {
    HttpTransport t(r.invokables, r.types);
    const quint16 closedPort = [] {
        TestServer s;
        return s.port();
    }();
    try {
        t.invoke(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort)),
                 QStringLiteral("ATMWebSvrPortType"), QStringLiteral("listaErros"),
                 listaErrosArgs());
        FAIL() << "no error";
    } catch (const SoapError& e) {
        EXPECT_EQ(e.kind(), SoapError::Kind::Network);
    }
    EXPECT_THROW(t.invoke(QUrl(QStringLiteral("file:///etc/passwd")),
                          QStringLiteral("ATMWebSvrPortType"), QStringLiteral("listaErros"),
                          listaErrosArgs()),
                 SoapError);
}

TEST_F(Transport, FaultWithStatus200KeepsTheStatus) {
    server.setAnswer({200, "OK", "text/xml", kFault, false});
    const SoapError e = callFails();
    EXPECT_EQ(e.kind(), SoapError::Kind::Fault);
    EXPECT_EQ(e.faultString(), QStringLiteral("Usuario ou senha invalidos"));
    EXPECT_EQ(e.httpStatus(), 200);
}

// text/xml may name its charset only in the header; the XML declaration then names none.
TEST_F(Transport, CharsetOfTheHeaderWhenTheDeclarationNamesNone) {
    QByteArray noEncoding = kResult;
    noEncoding.replace(" encoding=\"ISO-8859-1\"", "");
    const QByteArray noDeclaration = kResult.mid(kResult.indexOf("?>") + 2);
    for (const QByteArray& body : {noEncoding, noDeclaration}) {
        server.setAnswer({200, "OK", "text/xml; charset=\"ISO-8859-1\"", body, false});
        EXPECT_EQ(call().result.toString(), QStringLiteral("Sem erros à vista"))
            << body.left(40).constData();
    }
    // The declaration, when it names one, is the message's own.
    QByteArray utf8 = noEncoding;
    utf8.replace("\xe0", "\xc3\xa0");
    utf8.replace("<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    server.setAnswer({200, "OK", "text/xml; charset=ISO-8859-1", utf8, false});
    EXPECT_EQ(call().result.toString(), QStringLiteral("Sem erros à vista"));
}

TEST_F(Transport, ConnectionLostInTheMiddleOfTheBodyIsANetworkError) {
    TestServer::Answer a{200, "OK", "text/xml; charset=ISO-8859-1", kResult.left(150), false};
    a.declaredLength = kResult.size();
    server.setAnswer(a);
    const SoapError e = callFails();
    EXPECT_EQ(e.kind(), SoapError::Kind::Network) << qPrintable(e.message());
}

TEST_F(Transport, BrokenCompressedBodyIsANetworkError) {
    const QByteArray deflated = qCompress(kResult).mid(4);
    struct Case {
        const char* name;
        QByteArray encoding;
        QByteArray body;
        qsizetype declared; ///< -1: the body's own length
    };
    const std::vector<Case> broken = {
        {"ConnectionLostMidStream", "deflate", deflated.left(deflated.size() / 2), deflated.size()},
        {"StreamEndsEarly", "deflate", deflated.left(deflated.size() / 2), -1},
        {"NoDeflateStream", "deflate", "\x01\x02garbage", -1},
        {"UnknownEncoding", "br", deflated, -1},
    };
    for (const Case& c : broken) {
        TestServer::Answer a{200, "OK", "text/xml; charset=ISO-8859-1", c.body, false};
        a.extraHeaders = "Content-Encoding: " + c.encoding + "\r\n";
        a.declaredLength = c.declared;
        server.setAnswer(a);
        const SoapError e = callFails();
        EXPECT_EQ(e.kind(), SoapError::Kind::Network) << c.name << ": " << qPrintable(e.message());
    }
    // Whole streams read as the answer: deflate with its zlib wrapper and without.
    const QByteArray raw = deflated.mid(2, deflated.size() - 6);
    for (const auto& [encoding, body] :
         {std::pair<QByteArray, QByteArray>{"deflate", deflated}, {"deflate", raw}}) {
        TestServer::Answer whole{200, "OK", "text/xml; charset=ISO-8859-1", body, false};
        whole.extraHeaders = "Content-Encoding: " + encoding + "\r\n";
        server.setAnswer(whole);
        EXPECT_EQ(call().result.toString(), QStringLiteral("Sem erros à vista"));
    }
    EXPECT_EQ(server.headers.value("accept-encoding"), QByteArray("gzip, deflate"));

    // A small compressed body that unfolds beyond the size limit is stopped while it unfolds.
    TestServer::Answer bomb{200, "OK", "text/xml",
                            qCompress(kResult + QByteArray(17 * 1024 * 1024, ' ')).mid(4), false};
    bomb.extraHeaders = "Content-Encoding: deflate\r\n";
    server.setAnswer(bomb);
    const SoapError e = callFails();
    EXPECT_EQ(e.kind(), SoapError::Kind::Malformed);
    EXPECT_TRUE(e.message().contains(QLatin1String("larger than"))) << qPrintable(e.message());
}

// The framings and interim answers a server may choose read as the same answer.
TEST_F(Transport, AnswerFramings) {
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=ISO-8859-1\r\n";
    const auto chunked = [](const QByteArray& body) -> QByteArray {
        QByteArray out;
        for (qsizetype at = 0; at < body.size(); at += 97)
            out += QByteArray::number(qMin<qsizetype>(97, body.size() - at), 16) + "\r\n" +
                   body.mid(at, 97) + "\r\n";
        return out + "0\r\n\r\n";
    };
    const QByteArray deflated = qCompress(kResult).mid(4);
    const std::vector<std::pair<const char*, QByteArray>> framings = {
        {"Chunked", head + "Transfer-Encoding: chunked\r\n\r\n" + chunked(kResult)},
        {"ChunkedDeflate", head +
                               "Transfer-Encoding: chunked\r\nContent-Encoding: deflate\r\n\r\n" +
                               chunked(deflated)},
        {"UntilTheClose", head + "Connection: close\r\n\r\n" + kResult},
        {"AfterAnInterimAnswer", "HTTP/1.1 100 Continue\r\n\r\n" + head + "Content-Length: " +
                                     QByteArray::number(kResult.size()) + "\r\n\r\n" + kResult},
    };
    for (const auto& [name, raw] : framings) {
        TestServer::Answer a;
        a.raw = raw;
        server.setAnswer(a);
        try {
            EXPECT_EQ(call().result.toString(), QStringLiteral("Sem erros à vista")) << name;
        } catch (const SoapError& e) {
            ADD_FAILURE() << name << ": " << qPrintable(e.message());
        }
    }
}

TEST_F(Transport, BodyThatStopsComingPastTheTimeOut) {
    TestServer::Answer a;
    a.raw = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 5000\r\n\r\n" +
            kResult.left(100);
    a.never = true;
    server.setAnswer(a);
    timeoutMs = 300;
    const SoapError e = callFails();
    EXPECT_EQ(e.kind(), SoapError::Kind::Timeout) << qPrintable(e.message());
}

// Credentials in the endpoint address go as HTTP Basic authorization, never into a message.
TEST_F(Transport, UserInfoOfTheEndpointGoesAsBasicAuthorization) {
    server.setAnswer({500, "Internal Server Error", "text/html", "<html>boom</html>", false});
    url = QStringLiteral("http://ana%20m:s%C3%A9gredo@127.0.0.1:%1/atm/ws").arg(server.port());
    const SoapError e = callFails();
    EXPECT_EQ(server.headers.value("authorization"),
              "Basic " + QByteArray("ana m:s\xc3\xa9gredo").toBase64());
    EXPECT_FALSE(e.message().contains(QLatin1String("gredo"))) << qPrintable(e.message());
    EXPECT_FALSE(e.message().contains(QLatin1String("ana"))) << qPrintable(e.message());
}

struct TlsCase {
    const char* name;
    const char* host;
    bool trusted; ///< the test certificate is among the default authorities
    bool accepted;
};

void PrintTo(const TlsCase& c, std::ostream* os) {
    *os << c.name;
}

class TransportTls : public ::testing::TestWithParam<TlsCase> {};

// The peer is verified against the default authorities and its name against the endpoint's
// host, and a refused peer is a Network error.
TEST_P(TransportTls, PeerIsVerified) {
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    const TlsCase& c = GetParam();
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = saved;
    if (c.trusted)
        trusting.addCaCertificate(TestServer::localhostTls().localCertificate());
    QSslConfiguration::setDefaultConfiguration(trusting);
    TestServer server(TestServer::localhostTls());
    server.setAnswer({200, "OK", "text/xml; charset=ISO-8859-1", kResult, false});
    SoapRegistries r;
    HttpTransport t(r.invokables, r.types);
    t.setTimeout(10000);
    const QUrl url(
        QStringLiteral("https://%1:%2/atm/ws").arg(QLatin1String(c.host)).arg(server.port()));
    try {
        const SoapResponse resp = t.invoke(url, QStringLiteral("ATMWebSvrPortType"),
                                           QStringLiteral("listaErros"), listaErrosArgs());
        EXPECT_TRUE(c.accepted) << "accepted";
        EXPECT_EQ(resp.result.toString(), QStringLiteral("Sem erros à vista"));
        EXPECT_EQ(server.headers.value("soapaction"), QByteArray("\"urn:ATMWebSvr#listaErros\""));
    } catch (const SoapError& e) {
        EXPECT_FALSE(c.accepted) << qPrintable(e.message());
        EXPECT_EQ(e.kind(), SoapError::Kind::Network) << qPrintable(e.message());
        EXPECT_EQ(server.requests, 0) << "nothing reached a refused peer";
    }
    QSslConfiguration::setDefaultConfiguration(saved);
}

INSTANTIATE_TEST_SUITE_P(Table, TransportTls,
                         ::testing::Values(TlsCase{"TrustedForItsName", "localhost", true, true},
                                           TlsCase{"Untrusted", "localhost", false, false},
                                           TlsCase{"TrustedForAnotherName", "127.0.0.1", true,
                                                   false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
