// Round trips through our HTTP transport against servers that gSOAP generated from the WSDL
// our host exports: the postal-code service (rpc/encoded) and route tracking
// (document/literal). What the servers answer and the arguments that make them fail or stall
// are in GsoapTestValues.h; what they read of our requests comes back in their answers.
#include "GsoapServerProcess.h"
#include "GsoapTestValues.h"

#include "platform/soap/HttpTransport.h"
#include "platform/soap/SoapError.h"
#include "platform/soap/TInvokableClassRegistry.h"
#include "platform/soap/TRemotableTypeRegistry.h"
#include "platform/soap/TXSDateTime.h"
#include "platform/soap/TXSDecimal.h"
#include "soap/WSIntegracaoRavex/WSIntegracaoRavex.h"
#include "soap/WS_CEP/WS_CEP.h"

#include <QDateTime>
#include <QDomDocument>
#include <QDomElement>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

using namespace platform::soap;

#ifndef VELTA_GSOAP_ROUTE_NAMESPACE
// Used when the build does not define the namespace. It has to equal the one the route server was
// generated with, or the two sides name their elements differently.
#define VELTA_GSOAP_ROUTE_NAMESPACE "http://localhost/sivirafull/Service.asmx"
#endif

namespace {

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// Moves the object out of v into a unique_ptr, so each item is taken once. The cast is unchecked:
// T must be the class the answer really holds, as a wrong one is undefined behaviour and not a
// test failure.
template <class T> std::unique_ptr<T> take(Value& v) {
    return std::unique_ptr<T>(static_cast<T*>(v.takeObject()));
}

// Builds a date-time from its XML text. The result is a raw pointer that the caller must hand on,
// here to Value::own or to a setter of the object being filled.
TXSDateTime* dateTime(const char* text) {
    auto* d = new TXSDateTime;
    d->XSToNative(u8(text));
    return d;
}

TXSDecimal* decimal(const char* text) {
    return new TXSDecimal(u8(text));
}

// One server per test: a stalled call cannot hold up the next test, and each test sees a
// fresh process.
class GsoapRoundTrip : public ::testing::Test {
protected:
    // Only the pointer to the service name is kept, so the text must outlive the fixture, as the
    // string literals passed by the derived fixtures do.
    explicit GsoapRoundTrip(const char* service) : m_service(service) {}

    void SetUp() override {
        // The namespace the server was generated with; a deployment setting of ours.
        qputenv("VELTA_SOAP_ROUTETRACKINGNAMESPACE", VELTA_GSOAP_ROUTE_NAMESPACE);
        // Registration comes after the namespace setting and before the server starts, so both
        // registries are complete by the time a test body makes its first call.
        WS_CEP::RegisterUnit(invokables, types);
        WSIntegracaoRavex::RegisterUnit(invokables, types);
        server = std::make_unique<GsoapServerProcess>(QString::fromLatin1(m_service));
        // An empty error means the server is up. Otherwise the test is skipped only if
        // unavailable() reports a reason and skipping is allowed; any other start error is a
        // failure. Both ways keep the test body from running without a server.
        if (server->error().isEmpty())
            return;
        if (!GsoapServerProcess::unavailable().isEmpty() && GsoapServerProcess::skipAllowed())
            GTEST_SKIP() << server->error().toStdString() << " (VELTA_SKIP_GSOAP is set)";
        FAIL() << server->error().toStdString();
    }

    // Keeps the setting from leaking into later tests of the same process. GoogleTest runs this
    // even when SetUp skipped or failed.
    void TearDown() override { qunsetenv("VELTA_SOAP_ROUTETRACKINGNAMESPACE"); }

    /// A new server of the same service writing its answers in other forms.
    bool restart(const QStringList& forms) {
        // The new server is constructed before the assignment destroys the old one, so the two
        // overlap for a moment. call() asks for the endpoint each time and therefore follows the
        // switch.
        server = std::make_unique<GsoapServerProcess>(QString::fromLatin1(m_service), forms);
        // Comparing with an empty string prints the error text on failure. EXPECT does not end the
        // test, so callers must look at the returned bool and leave.
        EXPECT_EQ(server->error().toStdString(), std::string());
        return server->error().isEmpty();
    }

    // Sends one request and returns the decoded answer; a failure leaves as the exception the
    // transport throws. The arguments must be in the operation's parameter order. They live until
    // the call returns, but an object that a Value merely borrows must be kept alive by the test.
    SoapResponse call(const char* portType, const char* operation, std::vector<Value> args,
                      int timeoutMs = 20000) {
        // A transport for each call, so a short timeout set for one does not carry over to the
        // next.
        HttpTransport t(invokables, types);
        t.setTimeout(timeoutMs);
        return t.invoke(server->endpoint(), QString::fromLatin1(portType),
                        QString::fromLatin1(operation), args);
    }

    // Turns an expected SoapError into a return value that tests can inspect. Exceptions of other
    // types are not caught and fail the test by themselves.
    SoapError callFails(const char* portType, const char* operation, std::vector<Value> args,
                        int timeoutMs = 20000) {
        try {
            call(portType, operation, std::move(args), timeoutMs);
        } catch (const SoapError& e) {
            return e;
        }
        // Reached only when the call succeeded. The Contract error gives the caller something to
        // inspect, and a check for Fault or Timeout then fails as well.
        ADD_FAILURE() << operation << " succeeded";
        return SoapError(SoapError::Kind::Contract, {});
    }

    TInvokableClassRegistry invokables;
    TRemotableTypeRegistry types;
    std::unique_ptr<GsoapServerProcess> server;

private:
    const char* m_service;
};

// ---- Postal-code service: rpc/encoded ----

class GsoapCep : public GsoapRoundTrip {
protected:
    GsoapCep() : GsoapRoundTrip("cep") {}

    // The server returns info as endereco and hash as bairro of the second item, so the tests vary
    // these two to see what arrived.
    SoapResponse consultaCep(const QString& hash, const QString& cep, const QString& info,
                             int timeoutMs = 20000) {
        std::vector<Value> args;
        args.push_back(Value::fromString(hash));
        args.push_back(Value::fromString(cep));
        args.push_back(Value::fromString(info));
        return call("ISDMCep", "ConsultaCep", std::move(args), timeoutMs);
    }

    // The hash "h" and the state "SP" are fixed because no test using this helper looks at them.
    SoapResponse consultaEndereco(const QString& endereco, const QString& bairro,
                                  const QString& municipio, int limit, const QString& info) {
        std::vector<Value> args;
        args.push_back(Value::fromString(QStringLiteral("h")));
        args.push_back(Value::fromString(endereco));
        args.push_back(Value::fromString(bairro));
        args.push_back(Value::fromString(municipio));
        args.push_back(Value::fromString(QStringLiteral("SP")));
        args.push_back(Value::fromInt(limit));
        args.push_back(Value::fromString(info));
        return call("ISDMCep", "ConsultaEndereco", std::move(args));
    }
};

TEST_F(GsoapCep, ResultsAndArgumentsKeepAccentsAndMarkup) {
    // The server answers its own address first, then one made of what it read of ours.
    const QString hash = u8("chave-ção <&> \"x\" 'y' 😀");
    const QString info = u8("Rua XV de Novembro, 1000 & <centro> \"sala\" 'B' — Curitiba");
    SoapResponse r = consultaCep(hash, QStringLiteral("80010-000"), info);
    // These must be ASSERTs: with a shorter list the indexing below would run past its end.
    ASSERT_EQ(r.result.kind(), Value::Kind::List);
    ASSERT_EQ(r.result.items().size(), 2u);
    auto own = take<WS_CEP::CepStruct>(r.result.items()[0]);
    auto echo = take<WS_CEP::CepStruct>(r.result.items()[1]);
    ASSERT_TRUE(own && echo);
    EXPECT_EQ(own->endereco(), u8(gsoaptest::kAddress));
    EXPECT_EQ(own->nome_munic(), u8("São Paulo"));
    EXPECT_EQ(own->bairro(), u8("Sé"));
    EXPECT_EQ(own->cep(), QStringLiteral("01001-000"));
    EXPECT_EQ(echo->cep(), QStringLiteral("80010-000"));
    EXPECT_EQ(echo->endereco(), info);
    EXPECT_EQ(echo->bairro(), hash);
    EXPECT_EQ(echo->uf(), QStringLiteral("PR"));
}

TEST_F(GsoapCep, WhiteSpaceAndLineBreaksSurviveBothWays) {
    // Strings are data: no trimming, and a carriage return must not become a line feed on
    // the way (XML normalises the raw ones away).
    const char* cases[] = {
        "  dois espaços nas pontas  ", "linha 1\r\nlinha 2", "só\rCR", "a\tb\nc", "\n", " "};
    // Each text makes the trip in two arguments at once and is checked in two fields of the echo.
    for (const char* text : cases) {
        SoapResponse r = consultaCep(u8(text), QStringLiteral("80010-000"), u8(text));
        ASSERT_EQ(r.result.items().size(), 2u);
        auto echo = take<WS_CEP::CepStruct>(r.result.items()[1]);
        // Percent encoding makes the invisible characters readable in a failure message: "a\tb\nc"
        // prints as a%09b%0Ac.
        EXPECT_EQ(echo->endereco(), u8(text)) << QByteArray(text).toPercentEncoding().data();
        EXPECT_EQ(echo->bairro(), u8(text)) << QByteArray(text).toPercentEncoding().data();
    }
}

TEST_F(GsoapCep, IntArgumentSizesTheArray) {
    const struct {
        int limit;
        int items;
    } cases[] = {{0, 0}, {1, 1}, {3, 3}};
    // The limits stay under the server's cap of 20, so each equals the number of items to expect.
    // The 0 covers an array without items.
    for (const auto& c : cases) {
        SoapResponse r = consultaEndereco(u8("Avenida Paulista & Consolação"), u8("Bela Vista"),
                                          u8("São Paulo"), c.limit, QString());
        ASSERT_EQ(r.result.items().size(), size_t(c.items)) << "limit " << c.limit;
        for (int i = 0; i < c.items; ++i) {
            auto item = take<WS_CEP::CepStruct>(r.result.items()[size_t(i)]);
            // The code is the position counted from 1, so limit 3 must give "1", "2", "3"; a
            // reordered array would show here.
            EXPECT_EQ(item->cod_munic(), QString::number(i + 1));
            EXPECT_EQ(item->endereco(), u8("Avenida Paulista & Consolação"));
            EXPECT_EQ(item->nome_munic(), u8("São Paulo"));
        }
    }
}

TEST_F(GsoapCep, ReferencedItemsBecomeObjectsOfTheirOwn) {
    // kSharedItems makes the server put one object into all three slots and send references to it.
    // The reader must build a separate object for each slot, because three unique_ptrs to the same
    // one would delete it three times.
    SoapResponse r = consultaEndereco(u8("Rua Ângelo & <Cia>"), u8("Água Verde"),
                                      QStringLiteral("Curitiba"), 3, u8(gsoaptest::kSharedItems));
    ASSERT_EQ(r.result.items().size(), 3u);
    std::vector<std::unique_ptr<WS_CEP::CepStruct>> items;
    // All objects are taken and kept before the checks. If one were freed early, the next could
    // get its address and the comparison at the end would mean nothing.
    for (Value& v : r.result.items())
        items.push_back(take<WS_CEP::CepStruct>(v));
    for (const auto& item : items) {
        ASSERT_TRUE(item);
        // "1" in every item shows that the server did share one object; separate ones would carry
        // "1", "2" and "3".
        EXPECT_EQ(item->cod_munic(), QStringLiteral("1"));
        EXPECT_EQ(item->endereco(), u8("Rua Ângelo & <Cia>"));
        EXPECT_EQ(item->bairro(), u8("Água Verde"));
    }
    EXPECT_NE(items[0].get(), items[1].get());
    EXPECT_NE(items[1].get(), items[2].get());
}

TEST_F(GsoapCep, EveryFormOfTheAnswerReadsTheSame) {
    const QStringList forms[] = {{QStringLiteral("chunked")}, {QStringLiteral("defaultns")}};
    for (const QStringList& f : forms) {
        // restart() has already recorded the failure, so leaving is enough; without a running
        // server the calls below have nothing to talk to.
        if (!restart(f))
            return;
        SoapResponse r = consultaCep(QStringLiteral("h"), QStringLiteral("01001-000"), u8("ç&<"));
        ASSERT_EQ(r.result.items().size(), 2u) << f.join(QLatin1Char(' ')).toStdString();
        // The temporary unique_ptr lives until the end of the whole statement, so the object is
        // still there while its text is compared.
        EXPECT_EQ(take<WS_CEP::CepStruct>(r.result.items()[0])->endereco(),
                  u8(gsoaptest::kAddress));
        EXPECT_EQ(take<WS_CEP::CepStruct>(r.result.items()[1])->endereco(), u8("ç&<"));
    }
}

TEST_F(GsoapCep, VarParametersGoOutAndComeBackChanged) {
    const QString owner = u8("Situação <aberta> & 'revisão' \"3\"");
    // The order is ProviderName, Count, Options, CommandText, Params, OwnerData, RecsOut.
    std::vector<Value> args;
    args.push_back(Value::fromString(u8("Provedor São João")));
    args.push_back(Value::fromInt(40));
    args.push_back(Value::fromInt(2));
    args.push_back(Value::fromString(u8("SELECT * FROM t WHERE a < 1 & b > 'ç'")));
    // This has to go out typed as xsd:int and the next one as xsd:string. The server checks both
    // types and answers with a fault if either differs.
    args.push_back(Value::fromVariant(QVariant(21)));
    args.push_back(Value::fromVariant(QVariant(owner)));
    // RecsOut keeps its place in the argument list although the server's handler takes no such
    // input. The 42 that comes back is Count 40 plus Options 2.
    args.push_back(Value::fromInt(0));
    SoapResponse r = call("ISDMCep", "AS_GetRecords", std::move(args));
    EXPECT_EQ(r.result.toVariant().toString(),
              u8("Provedor São João: SELECT * FROM t WHERE a < 1 & b > 'ç'"));
    // The names are checked first, since at() on a missing one would end the test with an
    // exception instead of a clear failure.
    ASSERT_EQ(r.outParams.count(QStringLiteral("Params")), 1u);
    ASSERT_EQ(r.outParams.count(QStringLiteral("OwnerData")), 1u);
    ASSERT_EQ(r.outParams.count(QStringLiteral("RecsOut")), 1u);
    // The server doubles the 21 it was sent, so 42 also proves that it read the number correctly.
    EXPECT_EQ(r.outParams.at(QStringLiteral("Params")).toVariant(), QVariant(qint64(42)));
    EXPECT_EQ(r.outParams.at(QStringLiteral("OwnerData")).toVariant(),
              QVariant(owner + u8(gsoaptest::kOwnerDataSuffix)));
    EXPECT_EQ(r.outParams.at(QStringLiteral("RecsOut")).toInt(), 42);
}

TEST_F(GsoapCep, VariantsComeBackWithTheirTypes) {
    // The server sends back the value it read, typed as it read it: each kind of variant that
    // the schema gives gSOAP a type for must keep its type and value.
    const QDateTime instant(QDate(2024, 2, 29), QTime(21, 15, 30, 45), Qt::OffsetFromUTC, -10800);
    // The smallest int is written as a subtraction because 2147483648 does not fit an int:
    // negating it would give a wider type, and the QVariant would no longer hold an int.
    const QVariant cases[] = {QVariant(true), QVariant(false), QVariant(-2147483647 - 1),
                              QVariant(u8("ação & <reação> \"x\" 'y'")), QVariant(instant)};
    for (const QVariant& sent : cases) {
        std::vector<Value> args;
        args.push_back(Value::fromString(QStringLiteral("p")));
        args.push_back(Value::fromVariant(sent));
        SoapResponse r = call("ISDMCep", "AS_GetParams", std::move(args));
        EXPECT_EQ(r.result.toVariant(), QVariant(QStringLiteral("p")));
        const QVariant back = r.outParams.at(QStringLiteral("OwnerData")).toVariant();
        if (sent.typeId() == QMetaType::QDateTime) {
            ASSERT_EQ(back.typeId(), QMetaType::QDateTime) << back.toString().toStdString();
            // Instants are compared and not QDateTime values, because the server may write the
            // same moment with another offset.
            EXPECT_EQ(back.toDateTime().toMSecsSinceEpoch(), instant.toMSecsSinceEpoch());
        } else if (sent.typeId() == QMetaType::Int) {
            // An int is expected back as a qint64, so it gets its own comparison; booleans and the
            // string are compared with the very variant that was sent.
            EXPECT_EQ(back, QVariant(qint64(sent.toInt())));
        } else {
            EXPECT_EQ(back, sent);
        }
    }
}

TEST_F(GsoapCep, FaultArrivesWithItsString) {
    const SoapError e = callFails("ISDMCep", "ConsultaCep", [] {
        std::vector<Value> a;
        a.push_back(Value::fromString(QStringLiteral("h")));
        a.push_back(Value::fromString(u8(gsoaptest::kUnknownCep)));
        a.push_back(Value::fromString(QString()));
        return a;
    }());
    EXPECT_EQ(e.kind(), SoapError::Kind::Fault) << e.message().toStdString();
    EXPECT_EQ(e.faultString(), u8(gsoaptest::kCepFault));
    // The code is a qualified name whose prefix is up to the server, so only its end is compared.
    // SOAP 1.1 uses Client for faults blamed on the sender.
    EXPECT_TRUE(e.faultCode().endsWith(QStringLiteral("Client"))) << e.faultCode().toStdString();
    // SOAP 1.1 over HTTP sends faults with status 500, so the transport must still read the body
    // of such an answer and not stop at the status.
    EXPECT_EQ(e.httpStatus(), 500);
    QDomDocument detail;
    // The detail must parse as a document by itself, with one root element and its namespace
    // declared within it, or the checks below have nothing to read.
    ASSERT_TRUE(detail.setContent(e.faultDetail(), true)) << e.faultDetail().toStdString();
    const QDomElement erro = detail.documentElement();
    EXPECT_EQ(erro.namespaceURI(), QStringLiteral("urn:cep-erros"));
    EXPECT_EQ(erro.localName(), QStringLiteral("erro"));
    EXPECT_EQ(erro.attribute(QStringLiteral("codigo")), QStringLiteral("404"));
    // The parser resolves the escapes, so the expected text has plain angle brackets and a plain
    // ampersand.
    EXPECT_EQ(erro.text(), QStringLiteral("CEP <00000-000> & vizinhos: nenhum"));
}

TEST_F(GsoapCep, ServerThatNeverAnswersTimesOut) {
    std::vector<Value> a;
    a.push_back(Value::fromString(QStringLiteral("h")));
    a.push_back(Value::fromString(u8(gsoaptest::kStalledCep)));
    a.push_back(Value::fromString(QString()));
    // 300 ms replaces the default of 20 seconds, which keeps the test short. The result must be a
    // Timeout and not be mistaken for a Fault.
    const SoapError e = callFails("ISDMCep", "ConsultaCep", std::move(a), 300);
    EXPECT_EQ(e.kind(), SoapError::Kind::Timeout) << e.message().toStdString();
}

// ---- Route tracking: document/literal ----

class GsoapRoute : public GsoapRoundTrip {
protected:
    GsoapRoute() : GsoapRoundTrip("route") {}

    // Login and password come first in every route operation called here, so tests start from this
    // list and append the rest. Another password leads to the fault path.
    static std::vector<Value> account(const char* password = gsoaptest::kPassword) {
        std::vector<Value> args;
        args.push_back(Value::fromString(u8(gsoaptest::kLogin)));
        args.push_back(Value::fromString(u8(password)));
        return args;
    }
};

TEST_F(GsoapRoute, AccountAcceptedWithMarkupInThePassword) {
    SoapResponse r = call("SiviraFullWebServiceSoap", "Autenticar", account());
    auto ret = take<WSIntegracaoRavex::Retorno2>(r.result);
    ASSERT_TRUE(ret);
    EXPECT_EQ(ret->Id(), 7);
    EXPECT_EQ(ret->Mensagem(), u8(gsoaptest::kWelcome));
    // The flag is what tells an element that was left out from one that came with empty text; the
    // trip test below gets this field filled.
    EXPECT_FALSE(ret->Identificador_Specified());
}

TEST_F(GsoapRoute, FaultArrivesWithItsString) {
    const SoapError e = callFails("SiviraFullWebServiceSoap", "Autenticar", account("errada"));
    EXPECT_EQ(e.kind(), SoapError::Kind::Fault) << e.message().toStdString();
    EXPECT_EQ(e.faultString(), u8(gsoaptest::kAuthFault));
    EXPECT_EQ(e.httpStatus(), 500);
}

// Sends a tree of trip, delivery, invoice and item. The server replies with one text listing each
// field as it read it, so the comparison covers our writer and gSOAP's reader together. Fields
// that are never set matter too: the report has to show Motorista as absent but Cubagem as nil.
TEST_F(GsoapRoute, TripArrivesAsSentWithDateTimesDecimalsAndNils) {
    auto viagem = std::make_unique<WSIntegracaoRavex::Viagem>();
    viagem->setIdentificador(u8("V-001 & <ç>"));
    // The offset is added to reach UTC: 08:30:15.25 at -03:00 is reported as 11:30:15.250000Z.
    viagem->setEstimativaInicio(dateTime("2024-03-10T08:30:15.25-03:00"));
    viagem->setEstimativaFim(dateTime("2024-12-31T23:59:59.999Z"));
    viagem->setIdCliente(std::nullopt);
    viagem->setTemperaturaMinima(-18);
    viagem->setObservacoes(u8("Frágil: \"não\" empilhar > 3 & <manter> 'seco'"));
    viagem->setPeso(decimal(gsoaptest::kDecimals[0]));
    viagem->setValor(decimal(gsoaptest::kDecimals[1]));
    // An empty text must still be sent: the report shows "Placa=" for it, while the unset
    // Motorista shows as absent.
    viagem->setPlaca(QStringLiteral(""));
    viagem->setQtdCaixas(12);
    viagem->setPossuiOrdemEspecial(true);
    // The delivery, invoice and item are raw pointers handed to their parents' setters once
    // filled. The test deletes none of them; it holds only the trip in a unique_ptr.
    auto* entrega = new WSIntegracaoRavex::Entrega;
    entrega->setSequencia(-3);
    entrega->setCodigo(u8("E<1>"));
    // An offset ahead of UTC is subtracted, so 10:00 at +05:30 becomes 04:30 in the report.
    entrega->setEstimativaInicio(dateTime("2024-03-10T10:00:00+05:30"));
    entrega->setEstimativaFim(dateTime("2024-03-10T11:00:00Z"));
    entrega->setPeso(decimal(gsoaptest::kDecimals[3]));
    auto* nota = new WSIntegracaoRavex::NotaFiscal;
    nota->setNumero(QStringLiteral("123"));
    nota->setSerie(std::nullopt);
    nota->setEstimativaInicio(dateTime("2024-03-10T10:00:00Z"));
    nota->setEstimativaFim(dateTime("2024-03-10T10:30:00Z"));
    auto* item = new WSIntegracaoRavex::Item;
    item->setSequencia(255);
    item->setQuantidade(decimal("0.001"));
    item->setValorUnitario(decimal("1"));
    item->setPesoUnitario(decimal("2"));
    item->setPesoTotalBruto(decimal("3"));
    item->setPesoTotalLiquido(decimal("4"));
    item->setPesoLiquidoUnitario(decimal("5"));
    item->setCubagemUnitaria(decimal(gsoaptest::kDecimals[1]));
    // Going to UTC crosses midnight backwards: half a second into 31 January at +01:00 is
    // 23:00:00.5 on 30 January.
    item->setValidoAte(dateTime("2025-01-31T00:00:00.5+01:00"));
    nota->setItens({item});
    entrega->setNotasFiscais({nota});
    viagem->setEntregas({entrega});
    std::vector<Value> args = account();
    // Borrowed, so the unique_ptr stays the owner and must outlive the call, which it does as a
    // local of this test.
    args.push_back(Value::borrow(viagem.get()));
    SoapResponse r = call("SiviraFullWebServiceSoap", "ImportarViagem", std::move(args));
    auto ret = take<WSIntegracaoRavex::Retorno2>(r.result);
    ASSERT_TRUE(ret);
    EXPECT_EQ(ret->Id(), 1);
    EXPECT_EQ(ret->Identificador(), u8("V-001 & <ç>"));
    // The server separates fields with a bar, so none of the texts set above may contain one; it
    // would split a field in two and shift the rest.
    const QStringList report = ret->Mensagem().split(QLatin1Char('|'));
    // The entries follow the order of the server's report, with times in UTC to six decimals. The
    // last entry holds the whole nested delivery, with brackets around each level.
    const QStringList expected = {
        u8("Identificador=V-001 & <ç>"),
        QStringLiteral("EstimativaInicio=2024-03-10T11:30:15.250000Z"),
        QStringLiteral("EstimativaFim=2024-12-31T23:59:59.999000Z"),
        QStringLiteral("IdCliente=nil"),
        QStringLiteral("TemperaturaMinima=-18"),
        u8("Observacoes=Frágil: \"não\" empilhar > 3 & <manter> 'seco'"),
        QStringLiteral("Placa="),
        QStringLiteral("Motorista=absent"),
        QStringLiteral("Peso=") + u8(gsoaptest::kDecimals[0]),
        QStringLiteral("Valor=") + u8(gsoaptest::kDecimals[1]),
        QStringLiteral("Cubagem=nil"),
        QStringLiteral("QtdCaixas=12"),
        QStringLiteral("PossuiOrdemEspecial=true"),
        QStringLiteral("InicioCarregamento=nil"),
        QStringLiteral("Entregas=[-3 E<1> 2024-03-10T04:30:00.000000Z ") +
            u8(gsoaptest::kDecimals[3]) + QStringLiteral(" {123 serie=nil (255 0.001 ") +
            u8(gsoaptest::kDecimals[1]) + QStringLiteral(" 2025-01-30T23:00:00.500000Z nil)}]"),
    };
    EXPECT_EQ(report, expected);
}

TEST_F(GsoapRoute, DecimalsArriveAtFullPrecision) {
    std::vector<Value> args = account();
    args.push_back(Value::fromInt(77));
    args.push_back(Value::fromString(u8("Diário & <mensal>")));
    args.push_back(Value::fromString(QStringLiteral("12345678000195")));
    args.push_back(Value::own(dateTime("2024-01-01T00:00:00.001Z")));
    // 21:00 at -03:00 is midnight UTC of the next day, so the server must report 1 February
    // although 31 January was sent. Value::own lets the argument list free the date-time.
    args.push_back(Value::own(dateTime("2024-01-31T21:00:00-03:00")));
    SoapResponse r = call("SiviraFullWebServiceSoap", "ConsultaIndicadores", std::move(args));
    ASSERT_EQ(r.result.items().size(), 1u);
    auto ind = take<WSIntegracaoRavex::Indicadores>(r.result.items()[0]);
    ASSERT_TRUE(ind);
    EXPECT_EQ(ind->TripId(), 77);
    // Listed in the order of kDecimals, so that index i names both the field and its expected
    // text; a new entry must go in the matching place.
    const TXSDecimal* got[] = {ind->EfetividadeNF(),        ind->Devolucao(),   ind->Reentrega(),
                               ind->ViagensAprovadasFrio(), ind->Homologacao(), ind->Largada()};
    for (size_t i = 0; i < std::size(got); ++i) {
        ASSERT_NE(got[i], nullptr) << i;
        // Compared as text, because a comparison as floating-point numbers would hide lost digits
        // and dropped trailing zeros.
        EXPECT_EQ(got[i]->DecimalString(), u8(gsoaptest::kDecimals[i]));
    }
    // The server packs both dates and the text argument into this one field, which makes it the
    // check on what it read of the request.
    EXPECT_EQ(ind->Motivo(), u8("2024-01-01T00:00:00.001000Z a 2024-02-01T00:00:00.000000Z | "
                                "Diário & <mensal>"));
}

TEST_F(GsoapRoute, NestedArraysWithNilDecimals) {
    std::vector<Value> args = account();
    args.push_back(Value::fromString(u8("CNPJ <emissor> & cia")));
    args.push_back(Value::fromBool(true));
    args.push_back(Value::fromBool(false));
    // Returns as IdViagem, just as the first text returns as NumeroNF, so both arguments can be
    // checked in the answer.
    args.push_back(Value::fromInt(48));
    SoapResponse r = call("SiviraFullWebServiceSoap", "RetornarViagemDevolucao", std::move(args));
    ASSERT_EQ(r.result.items().size(), 1u);
    auto ret = take<WSIntegracaoRavex::RetornoDevolucao>(r.result.items()[0]);
    ASSERT_TRUE(ret);
    EXPECT_EQ(ret->TipoRetorno(), 2);
    EXPECT_EQ(ret->IdViagem(), 48);
    EXPECT_EQ(ret->Motivo(), u8(gsoaptest::kAddress));
    EXPECT_EQ(ret->NumeroNF(), u8("CNPJ <emissor> & cia"));
    EXPECT_FALSE(ret->Placa_Specified());
    ASSERT_EQ(ret->ItensDevolvidos().size(), 2);
    const auto* full = ret->ItensDevolvidos()[0];
    const auto* nil = ret->ItensDevolvidos()[1];
    ASSERT_TRUE(full && nil);
    EXPECT_EQ(full->Codigo(), QStringLiteral("PA-001"));
    // A decimal is a pointer that is null for nil, so the five are checked before any is
    // dereferenced.
    ASSERT_TRUE(full->QtdeDevolvida() && full->ValorDevolvido() && full->PesoBrutoDevolvido() &&
                full->PesoLiquidoDevolvido() && full->CubagemDevolida());
    EXPECT_EQ(full->QtdeDevolvida()->DecimalString(), u8(gsoaptest::kDecimals[0]));
    EXPECT_EQ(full->ValorDevolvido()->DecimalString(), u8(gsoaptest::kDecimals[1]));
    EXPECT_EQ(full->PesoBrutoDevolvido()->DecimalString(), u8(gsoaptest::kDecimals[3]));
    EXPECT_EQ(full->PesoLiquidoDevolvido()->DecimalString(), u8(gsoaptest::kDecimals[4]));
    EXPECT_EQ(full->CubagemDevolida()->DecimalString(), u8(gsoaptest::kDecimals[5]));
    EXPECT_EQ(nil->Codigo(), QStringLiteral("PA-002"));
    // A nil decimal must stay a null pointer; an object holding zero would turn "no value" into a
    // quantity of nothing.
    EXPECT_EQ(nil->QtdeDevolvida(), nullptr);
    EXPECT_EQ(nil->ValorDevolvido(), nullptr);
    EXPECT_EQ(nil->CubagemDevolida(), nullptr);
}

TEST_F(GsoapRoute, DateTimesArriveToTheMillisecond) {
    std::vector<Value> args = account();
    args.push_back(Value::fromString(QStringLiteral("NF-77")));
    args.push_back(Value::fromBool(true));
    // This argument also picks the kind of answer: -1 gives one note, while the next test uses 0
    // for an empty list and 1 for no result. It comes back as IdViagem.
    args.push_back(Value::fromInt(-1));
    SoapResponse r = call("SiviraFullWebServiceSoap", "RetornarNFsEntregues", std::move(args));
    ASSERT_EQ(r.result.items().size(), 1u);
    auto nf = take<WSIntegracaoRavex::NotaEntregue>(r.result.items()[0]);
    ASSERT_TRUE(nf);
    ASSERT_TRUE(nf->InicioEntrega() && nf->ConclusaoEntrega());
    // Milliseconds since the epoch do not depend on the offset, so this checks the instant alone;
    // the text and the offset are checked separately below.
    EXPECT_EQ(nf->InicioEntrega()->AsDateTime().toMSecsSinceEpoch(), gsoaptest::kDeliveryStartMs);
    EXPECT_EQ(nf->ConclusaoEntrega()->AsDateTime().toMSecsSinceEpoch(), gsoaptest::kDeliveryEndMs);
    EXPECT_EQ(nf->InicioEntrega()->NativeToXS(), QStringLiteral("2024-02-29T23:59:58.123Z"));
    EXPECT_EQ(nf->ConclusaoEntrega()->utcOffsetSeconds(), std::optional<int>(0));
    EXPECT_EQ(nf->Identificador(), QStringLiteral("NF-77"));
    EXPECT_EQ(nf->IdViagem(), -1);
    EXPECT_TRUE(nf->EntregaManual());
    // The lowest 32-bit value shows that the sign and the full range survive the parsing.
    EXPECT_EQ(nf->IdOperador(), std::numeric_limits<qint32>::min());
    EXPECT_EQ(nf->Operador(), u8(gsoaptest::kWelcome));
    // The reverse of an absent element: the field came with the answer but has no text, so the
    // flag is true and the value empty.
    EXPECT_TRUE(nf->NotaFiscal_Specified());
    EXPECT_TRUE(nf->NotaFiscal().isEmpty());
}

TEST_F(GsoapRoute, EmptyListAndAbsentResult) {
    const struct {
        int hours;
        bool nil;
    } cases[] = {{0, false}, {1, true}};
    for (const auto& c : cases) {
        std::vector<Value> args = account();
        args.push_back(Value::fromString(QStringLiteral("NF")));
        args.push_back(Value::fromBool(false));
        args.push_back(Value::fromInt(c.hours));
        SoapResponse r = call("SiviraFullWebServiceSoap", "RetornarNFsEntregues", std::move(args));
        // Both cases have no items, so isNil() is the only thing that tells an empty list from a
        // missing result.
        EXPECT_EQ(r.result.isNil(), c.nil) << c.hours;
        EXPECT_TRUE(r.result.items().empty()) << c.hours;
    }
}

TEST_F(GsoapRoute, EveryFormOfTheAnswerReadsTheSame) {
    // The last entry combines the three forms, as each could be read correctly alone and still
    // fail together with the others.
    const QStringList forms[] = {
        {QStringLiteral("chunked")},
        {QStringLiteral("defaultns")},
        {QStringLiteral("keepalive")},
        {QStringLiteral("chunked"), QStringLiteral("defaultns"), QStringLiteral("keepalive")}};
    for (const QStringList& f : forms) {
        // Adds the current forms to every failure message of this pass, including those recorded
        // inside restart().
        SCOPED_TRACE(f.join(QLatin1Char(' ')).toStdString());
        if (!restart(f))
            return;
        SoapResponse r = call("SiviraFullWebServiceSoap", "Autenticar", account());
        auto ret = take<WSIntegracaoRavex::Retorno2>(r.result);
        ASSERT_TRUE(ret);
        EXPECT_EQ(ret->Mensagem(), u8(gsoaptest::kWelcome));
        std::vector<Value> args = account();
        args.push_back(Value::fromString(QStringLiteral("x")));
        args.push_back(Value::fromBool(false));
        args.push_back(Value::fromBool(true));
        args.push_back(Value::fromInt(5));
        // Reusing r is fine for ret, which took its object out of the first answer and owns it.
        r = call("SiviraFullWebServiceSoap", "RetornarViagemDevolucao", std::move(args));
        ASSERT_EQ(r.result.items().size(), 1u);
        auto dev = take<WSIntegracaoRavex::RetornoDevolucao>(r.result.items()[0]);
        ASSERT_EQ(dev->ItensDevolvidos().size(), 2);
        EXPECT_EQ(dev->ItensDevolvidos()[0]->QtdeDevolvida()->DecimalString(),
                  u8(gsoaptest::kDecimals[0]));
        EXPECT_EQ(dev->ItensDevolvidos()[1]->QtdeDevolvida(), nullptr);
        // The fault has to be readable in each form as well, so a wrong password is sent to the
        // same server after the two good calls.
        const SoapError e = callFails("SiviraFullWebServiceSoap", "Autenticar", account("x"));
        EXPECT_EQ(e.faultString(), u8(gsoaptest::kAuthFault));
    }
}

TEST_F(GsoapRoute, ServerThatNeverAnswersTimesOut) {
    std::vector<Value> args = account();
    args.push_back(Value::fromString(u8(gsoaptest::kStalledPlate)));
    const SoapError e =
        callFails("SiviraFullWebServiceSoap", "RetornarStatusVeiculo", std::move(args), 300);
    EXPECT_EQ(e.kind(), SoapError::Kind::Timeout) << e.message().toStdString();
}

} // namespace
