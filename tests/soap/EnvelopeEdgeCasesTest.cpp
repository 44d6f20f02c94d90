// Request envelopes of the transport-management port types where their contracts are unusual:
// operations without parameters, decimal objects, dates that travel as strings, enumeration
// texts, byte streams and fields of types from other namespaces.
#include "TransportRegistries.h"

#include "platform/soap/TXSDateTime.h"
#include "platform/soap/TXSDecimal.h"
#include "soap/WSCTe/WSCTe.h"
#include "soap/WSMDFe/WSMDFe.h"
#include "soap/WSNFe/WSNFe.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

using namespace platform::soap;

namespace {

// Operation elements and their parameter elements are looked up in this namespace throughout the
// tests. Fields below a parameter live in other namespaces, so a lookup with this one does not
// reach them.
const QString kTempuri = QStringLiteral("http://tempuri.org/");
// Namespace of the items inside a string array. The element that wraps the items is still a
// parameter and stays in kTempuri.
const QString kArrays = QStringLiteral("http://schemas.microsoft.com/2003/10/Serialization/Arrays");

// Comparing the returned list with an expected one checks presence, absence and order of the
// children in one step. The namespace is dropped, so tests that care about it ask again through
// child() or namespaceURI().
QStringList names(const QDomElement& parent) {
    QStringList out;
    for (const auto& e : childElements(parent))
        out << e.localName();
    return out;
}

// The number is handed over as text and never passes through a double here, so digits and trailing
// zeros such as those of "-18.50" reach TXSDecimal unchanged. Value::own receives the new object;
// callers keep no pointer to it.
Value decimal(const char* text) {
    return Value::own(new TXSDecimal(QString::fromUtf8(text)));
}

// The pointers refer to string literals, so cases can be copied freely and nothing has to be
// released.
struct NoParamCase {
    const char* portType;
    const char* operation;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as NoParamCase. A failing case is then shown as, for example,
// ICargas.BuscarCargaPedidoDestinado.
void PrintTo(const NoParamCase& c, std::ostream* os) {
    *os << c.portType << '.' << c.operation;
}

class WithoutParameters : public ::testing::TestWithParam<NoParamCase> {};

// Runs once for each case of the Cargo instantiation. The request is made with an empty argument
// list, and the operation element must still be there, in the service namespace and under its own
// name.
TEST_P(WithoutParameters, SendAnEmptyOperationElement) {
    TransportRegistries r;
    const QByteArray xml = r.request(QString::fromUtf8(GetParam().portType),
                                     QString::fromUtf8(GetParam().operation), {});
    const QDomElement op = bodyOperation(xml);
    // Stops here when no operation was found, because the checks below would then describe a null
    // element and hide the cause. The whole request is printed with the failure.
    ASSERT_FALSE(op.isNull()) << xml.constData();
    EXPECT_EQ(op.namespaceURI(), kTempuri);
    EXPECT_EQ(op.localName(), QString::fromUtf8(GetParam().operation));
    // hasChildNodes also counts text nodes, so even white space between the start and end tag
    // would fail this.
    EXPECT_FALSE(op.hasChildNodes()) << xml.constData();
    EXPECT_FALSE(op.hasAttributes());
}

// The last argument turns the operation name into the test name suffix. GoogleTest needs these
// suffixes to be unique and made of letters, digits and underscores, so two port types sharing an
// operation name could not both be listed without changing the lambda. The same four names are
// expected again in NoOtherTransportOperationIsWithoutParameters; a new operation without
// parameters belongs in both places.
INSTANTIATE_TEST_SUITE_P(
    Cargo, WithoutParameters,
    ::testing::Values(NoParamCase{"ICargas", "BuscarCargasPorTransportador"},
                      NoParamCase{"ICargas", "BuscarCargasAgrupadasAguardandoIntegracao"},
                      NoParamCase{"ICargas", "BuscarCargasCanceladasPorTransportador"},
                      NoParamCase{"ICargas", "BuscarCargaPedidoDestinado"}),
    [](const auto& info) { return std::string(info.param.operation); });

// Complements the parameterized test: instead of sending requests, it walks the declared
// operations of the four port types and collects those with no parameters, so an unlisted one
// makes the comparison fail.
TEST(Envelopes, NoOtherTransportOperationIsWithoutParameters) {
    TransportRegistries r;
    QStringList without;
    for (const char* pt : {"ICargas", "INFe", "ICTe", "IMDFe"}) {
        const auto* e = r.invokables.find(QString::fromUtf8(pt));
        for (int i = 0; i < e->info->operationCount; ++i) {
            if (e->info->operations[i].paramCount == 0)
                without << QString::fromUtf8(e->info->operations[i].name);
        }
    }
    // The comparison depends on order: port types in the order of the loop, then operations in the
    // order of their declaration. All four expected names come from ICargas, so INFe, ICTe and
    // IMDFe must contribute nothing.
    EXPECT_EQ(without, (QStringList{QStringLiteral("BuscarCargasPorTransportador"),
                                    QStringLiteral("BuscarCargasAgrupadasAguardandoIntegracao"),
                                    QStringLiteral("BuscarCargasCanceladasPorTransportador"),
                                    QStringLiteral("BuscarCargaPedidoDestinado")}));
}

// Arguments are matched to parameters by position, not by name: the nil pushed third comes out as
// numeroBooking, the enumeration value pushed sixth as forma. Inserting or swapping a push_back
// shifts every later value to another parameter.
TEST(Envelopes, AverbarCargaSendsSevenParametersWithTheEnumerationAndADecimalObject) {
    TransportRegistries r;
    std::vector<Value> args;
    args.push_back(Value::fromInt(4711));
    // Zero is a real value and must be written as 0, in contrast to the nil that follows it.
    args.push_back(Value::fromInt(0));
    args.push_back(Value::nil());
    args.push_back(Value::fromInt(9));
    args.push_back(Value::fromString(QStringLiteral("OS-1")));
    // The enumeration is passed as its number and written as its text: 1 becomes Provisoria in
    // forma.
    args.push_back(Value::fromEnum(1));
    args.push_back(decimal("1234567890123.45"));
    const QByteArray xml =
        r.request(QStringLiteral("ICargas"), QStringLiteral("AverbarCarga"), args);
    const QDomElement op = bodyOperation(xml);
    // Seven names are expected although one argument is nil: a nil parameter keeps its element and
    // its place. The names, numeroOrgemServico included, are compared letter by letter, so they
    // must not be tidied up here.
    ASSERT_EQ(
        names(op),
        (QStringList{QStringLiteral("protocoloIntegracaoCarga"), QStringLiteral("codigoBooking"),
                     QStringLiteral("numeroBooking"), QStringLiteral("codigoOrdemServico"),
                     QStringLiteral("numeroOrgemServico"), QStringLiteral("forma"),
                     QStringLiteral("novoValorMercadoria")}))
        << xml.constData();
    // names() ignores namespaces, so each parameter element is checked for its namespace
    // separately.
    for (const auto& e : childElements(op))
        EXPECT_EQ(e.namespaceURI(), kTempuri) << e.localName().toStdString();
    EXPECT_EQ(child(op, kTempuri, QStringLiteral("codigoBooking")).text(), QStringLiteral("0"));
    EXPECT_TRUE(isNil(child(op, kTempuri, QStringLiteral("numeroBooking"))));
    EXPECT_EQ(child(op, kTempuri, QStringLiteral("forma")).text(), QStringLiteral("Provisoria"));
    // Every digit of the decimal arrives; a double would have rounded it.
    EXPECT_EQ(child(op, kTempuri, QStringLiteral("novoValorMercadoria")).text(),
              QStringLiteral("1234567890123.45"));
}

// Works in two steps: the declarations of both operations must give the last two parameters the
// decimal type, then one real request shows how a null and a set limit are written.
TEST(Envelopes, TemperatureLimitsAreDecimalObjects) {
    TransportRegistries r;
    const auto* e = r.invokables.find(QStringLiteral("ICargas"));
    for (const char* opName : {"CriarFaixaTemperatura", "AtualizarFaixaTemperatura"}) {
        const OperationDecl* op = e->operation(QString::fromUtf8(opName));
        ASSERT_NE(op, nullptr);
        // The count is asserted before indexes 2 and 3 are read, so a shorter parameter list ends
        // the test instead of being read past its end.
        ASSERT_EQ(op->paramCount, 4);
        EXPECT_EQ(op->params[2].type.scalar, Scalar::Decimal) << opName;
        EXPECT_EQ(op->params[3].type.scalar, Scalar::Decimal) << opName;
    }
    std::vector<Value> args;
    args.push_back(Value::fromString(QStringLiteral("FRIO")));
    // A default-constructed QString is null, not merely empty, and descricao is expected to go out
    // as nil because of it.
    args.push_back(Value::fromString(QString()));
    args.push_back(Value::nil());
    // The trailing zero matters: the text must come back as -18.50, not as -18.5.
    args.push_back(decimal("-18.50"));
    const QDomElement op = bodyOperation(
        r.request(QStringLiteral("ICargas"), QStringLiteral("AtualizarFaixaTemperatura"), args));
    EXPECT_TRUE(isNil(child(op, kTempuri, QStringLiteral("descricao"))));
    EXPECT_TRUE(isNil(child(op, kTempuri, QStringLiteral("faixaInicial"))))
        << "faixaInicial of the update is nillable";
    EXPECT_EQ(child(op, kTempuri, QStringLiteral("faixaFinal")).text(), QStringLiteral("-18.50"));
}

// One expected row: the parameter named param of that operation must be declared with the type
// scalar.
struct ParamTypeCase {
    const char* portType;
    const char* operation;
    const char* param;
    Scalar scalar;
};

TEST(Envelopes, DatesOfTheTransportServicesTravelAsStringsWithTwoExceptions) {
    TransportRegistries r;
    // The two DateTime rows are the exceptions of the test's name. Three further rows pin down
    // decimal parameters, and codificarUTF8 is a string parameter that carries no date.
    const std::vector<ParamTypeCase> cases = {
        {"ICargas", "InformarInicioViagemCarga", "dataHora", Scalar::String},
        {"ICargas", "BuscarEDINotfisCargas", "dataHoraInicio", Scalar::String},
        {"ICargas", "IniciarViagem", "dataInicioViagem", Scalar::String},
        {"ICargas", "FinalizarViagem", "dataFinalViagem", Scalar::String},
        {"ICargas", "AtualizarPrevisaoEntrega", "dataPrevisaoEntrega", Scalar::String},
        {"ICTe", "BuscarCTesPorPeriodo", "dataInicial", Scalar::String},
        {"ICTe", "ConfirmarPagamentoCTe", "dataPagamento", Scalar::String},
        {"ICTe", "BuscarCTesComplementaresAguardandoIntegracao", "codificarUTF8", Scalar::String},
        {"IMDFe", "BuscarMDFesPorPeriodo", "dataFinal", Scalar::String},
        {"INFe", "EnviarImagemCanhoto", "dataEntregaNotaCliente", Scalar::DateTime},
        {"IMDFe", "AtualizarSituacaoMDFeAquaviario", "dataEvento", Scalar::DateTime},
        {"ICTe", "QuitarTituloCTe", "valorAcrescimo", Scalar::Decimal},
        {"ICTe", "AnularCTe", "valorCTeSustituicao", Scalar::Decimal},
        {"INFe", "EnvioNFeColeta", "taraContainer", Scalar::Decimal},
    };
    // Each row is checked against the declaration only; no request is built in this loop.
    for (const auto& c : cases) {
        const OperationDecl* op = r.invokables.find(QString::fromUtf8(c.portType))
                                      ->operation(QString::fromUtf8(c.operation));
        ASSERT_NE(op, nullptr) << c.operation;
        // Stays null when no parameter has the wanted name, which the assertion after the search
        // reports with operation and parameter. qstrcmp compares exactly, so a difference in case
        // counts as not found.
        const ParamDecl* found = nullptr;
        for (int k = 0; k < op->paramCount; ++k) {
            if (qstrcmp(op->params[k].name, c.param) == 0)
                found = &op->params[k];
        }
        ASSERT_NE(found, nullptr) << c.operation << "." << c.param;
        EXPECT_EQ(found->type.scalar, c.scalar) << c.operation << "." << c.param;
    }
    // A date text goes as it was given: the service, not the client, reads it.
    std::vector<Value> args;
    // The date text is day first and has no seconds or offset, so it is not an XML Schema
    // dateTime. Getting it back unchanged shows that it was not parsed or reformatted on the way.
    args.push_back(Value::fromInt(3));
    args.push_back(Value::fromString(QStringLiteral("01/03/2024 10:00")));
    const QDomElement op = bodyOperation(
        r.request(QStringLiteral("ICargas"), QStringLiteral("InformarInicioViagemCarga"), args));
    EXPECT_EQ(child(op, kTempuri, QStringLiteral("dataHora")).text(),
              QStringLiteral("01/03/2024 10:00"));
}

// Sends the same ten arguments twice, first with a nil date and then with a set one, so the date
// is the only difference between the two requests.
TEST(Envelopes, ReceiptImageTakesTenParametersAndANillableDateTime) {
    TransportRegistries r;
    std::vector<Value> args;
    args.push_back(Value::fromString(QStringLiteral("-23.5")));
    args.push_back(Value::fromString(QStringLiteral("-46.6")));
    args.push_back(Value::fromInt(1));
    args.push_back(Value::fromInt(2));
    args.push_back(Value::fromString(QStringLiteral("tok")));
    // Index 5 is dataEntregaNotaCliente; the second request replaces exactly this entry.
    args.push_back(Value::nil());
    args.push_back(Value::fromString(QStringLiteral("3524")));
    args.push_back(Value::fromInt(123));
    args.push_back(Value::fromInt(1));
    args.push_back(Value::fromString(QStringLiteral("00000000000191")));
    QDomElement op = bodyOperation(
        r.request(QStringLiteral("INFe"), QStringLiteral("EnviarImagemCanhoto"), args));
    // A nil date must not shorten the list: all ten elements are expected.
    EXPECT_EQ(names(op).size(), 10);
    EXPECT_TRUE(isNil(child(op, kTempuri, QStringLiteral("dataEntregaNotaCliente"))));

    auto* when = new TXSDateTime;
    // The object is filled from its XML text before Value::own takes it over. The offset has to
    // survive: the result is expected with -03:00, not converted to the equal instant 10:08:09Z.
    when->XSToNative(QStringLiteral("2024-05-06T07:08:09-03:00"));
    args[5] = Value::own(when);
    op = bodyOperation(
        r.request(QStringLiteral("INFe"), QStringLiteral("EnviarImagemCanhoto"), args));
    EXPECT_EQ(child(op, kTempuri, QStringLiteral("dataEntregaNotaCliente")).text(),
              QStringLiteral("2024-05-06T07:08:09-03:00"));
}

// Covers an enumeration and a date in one call. The status is passed as the integer of its
// enumerator and must appear as the name; the UTC date must keep its Z and not turn into +00:00.
TEST(Envelopes, WaterwayManifestStatusIsWrittenAsItsNameAndTheEventDateAsDateTime) {
    TransportRegistries r;
    auto* when = new TXSDateTime;
    when->XSToNative(QStringLiteral("2024-05-06T07:08:09Z"));
    std::vector<Value> args;
    args.push_back(Value::fromString(QStringLiteral("chave")));
    args.push_back(Value::fromEnum(int(WSMDFe::StatusMDFe::EventoInclusaoMotoristaEnviado)));
    args.push_back(Value::fromString(QStringLiteral("p")));
    args.push_back(Value::own(when));
    args.push_back(Value::fromString(QStringLiteral("m")));
    args.push_back(Value::fromString(QStringLiteral("x")));
    const QDomElement op = bodyOperation(r.request(
        QStringLiteral("IMDFe"), QStringLiteral("AtualizarSituacaoMDFeAquaviario"), args));
    EXPECT_EQ(child(op, kTempuri, QStringLiteral("statusMDFe")).text(),
              QStringLiteral("EventoInclusaoMotoristaEnviado"));
    EXPECT_EQ(child(op, kTempuri, QStringLiteral("dataEvento")).text(),
              QStringLiteral("2024-05-06T07:08:09Z"));
}

// The wrapper listaLacres is found in the service namespace, while its items must be called string
// and belong to the arrays namespace. Using one namespace for both levels would fail either the
// lookup or the loop.
TEST(Envelopes, StringArraysNameTheirItemsStringInTheArraysNamespace) {
    TransportRegistries r;
    Value lacres = Value::list();
    lacres.append(Value::fromString(QStringLiteral("L1")));
    lacres.append(Value::fromString(QStringLiteral("L2")));
    Value chaves = Value::list();
    chaves.append(Value::fromString(QStringLiteral("K1")));
    std::vector<Value> args;
    args.push_back(Value::fromString(QStringLiteral("OS")));
    args.push_back(Value::fromString(QStringLiteral("MSCU1234567")));
    // A whole number stays whole: taraContainer is expected as 2200, without a decimal point or
    // added zeros.
    args.push_back(decimal("2200"));
    // The lists are moved into the arguments, so lacres and chaves must not be used after these
    // two lines.
    args.push_back(std::move(lacres));
    args.push_back(std::move(chaves));
    const QDomElement op =
        bodyOperation(r.request(QStringLiteral("INFe"), QStringLiteral("EnvioNFeColeta"), args));
    const QDomElement list = child(op, kTempuri, QStringLiteral("listaLacres"));
    // The size is asserted first because at(1) below needs a second item.
    ASSERT_EQ(childElements(list).size(), 2);
    for (const auto& item : childElements(list)) {
        EXPECT_EQ(item.namespaceURI(), kArrays);
        EXPECT_EQ(item.localName(), QStringLiteral("string"));
    }
    EXPECT_EQ(childElements(list).at(1).text(), QStringLiteral("L2"));
    EXPECT_EQ(child(op, kTempuri, QStringLiteral("taraContainer")).text(), QStringLiteral("2200"));
}

// The same file goes through the upload operation of three port types. Each must send one
// parameter whose text, decoded from Base64, equals the original bytes.
TEST(Envelopes, AnUploadSendsTheWholeFileAsOneByteStream) {
    TransportRegistries r;
    QByteArray file(100000, '\0');
    // char keeps the low eight bits, and since 31 is odd, each run of 256 bytes holds every byte
    // value once: 7, 38, 69 and so on. A zero byte first comes at index 231 (231 * 31 + 7 = 7168 =
    // 28 * 256), so code that treats the content as a C string would cut the file there.
    for (int i = 0; i < file.size(); ++i)
        file[i] = char(i * 31 + 7);
    for (const auto& [pt, opName] :
         {std::pair{"INFe", "EnviarArquivoXMLNFe"}, std::pair{"ICTe", "EnviarArquivoXMLCTe"},
          std::pair{"IMDFe", "EnviarArquivoXMLMDFe"}}) {
        std::vector<Value> args;
        args.push_back(Value::fromBytes(file));
        const QDomElement op =
            bodyOperation(r.request(QString::fromUtf8(pt), QString::fromUtf8(opName), args));
        const auto params = childElements(op);
        ASSERT_EQ(params.size(), 1) << opName;
        // The Base64 text must sit directly in the parameter element, with no element around it or
        // pieces of the file in separate elements.
        EXPECT_TRUE(childElements(params.first()).isEmpty());
        // QByteArray::fromBase64 skips characters outside the alphabet by default, so line breaks
        // in the text would not fail this comparison; only the decoded bytes are pinned down.
        EXPECT_EQ(QByteArray::fromBase64(params.first().text().toLatin1()), file) << opName;
    }
}

// The fields of a type go in that type's namespace, also inside a type of another namespace;
// enumeration texts go exactly as the service spells them.
TEST(Envelopes, NestedTypesWriteTheirFieldsInTheirOwnNamespaces) {
    TransportRegistries r;
    // The unique_ptr owns the root for the whole test. The nested objects are built from the
    // inside out and passed to their parents' setters as raw pointers; the test does not delete
    // them itself.
    auto cte = std::make_unique<WSCTe::CTe3>();
    auto* inicio = new WSCTe::Localidade2;
    auto* pais = new WSCTe::Pais2;
    pais->setNomePais(QStringLiteral("Brasil"));
    inicio->setPais(pais);
    // Set after Pais on purpose of the order check below: IBGE is still expected first in the XML,
    // so the order comes from the type and not from the setter calls.
    inicio->setIBGE(3550308);
    cte->setLocalidadeInicioPrestacao(inicio);
    auto* quantidade = new WSCTe::QuantidadeCarga2;
    quantidade->setUnidade(WSCTe::UnidadeMedida2::M3_ST);
    cte->setQuantidadesCarga(WSCTe::ArrayOfQuantidadeCarga{quantidade});
    cte->setTipoPagamento(WSCTe::TipoPagamento::A_Pagar);
    auto* tomador = new WSCTe::Pessoa2;
    auto* banco = new WSCTe::DadosBancarios2;
    banco->setTipoContaBanco(WSCTe::TipoContaBanco::Poupanca);
    tomador->setDadosBancarios(banco);
    cte->setTomador(tomador);
    auto* frete = new WSCTe::FreteValor2;
    auto* adicional = new WSCTe::ComponenteAdicional2;
    auto* componente = new WSCTe::Componente2;
    componente->setTipoComponenteFrete(WSCTe::TipoComponenteFrete::ValorKM);
    adicional->setComponente(componente);
    frete->setComponentesAdicionais(WSCTe::ArrayOfComponenteAdicional{adicional});
    cte->setValorFrete(frete);

    std::vector<Value> args;
    // Borrowing leaves ownership with cte, which therefore has to outlive the request.
    args.push_back(Value::borrow(cte.get()));
    args.push_back(Value::fromInt(77));
    const QByteArray xml = r.request(QStringLiteral("ICTe"), QStringLiteral("EnviarCTe"), args);
    const QDomElement op = bodyOperation(xml);
    // One namespace for each group of types met on the way down. An element takes the namespace of
    // the type that declares the field, not of the type the field holds: LocalidadeInicioPrestacao
    // is in nsCTe, the IBGE and Pais inside it in nsOdv, and NomePais inside Pais in nsLocalidade.
    const QString nsCTe = dataContract("Dominio.ObjetosDeValor.Embarcador.CTe");
    const QString nsOdv = dataContract("Dominio.ObjetosDeValor");
    const QString nsLocalidade = dataContract("Dominio.ObjetosDeValor.Embarcador.Localidade");
    const QString nsPessoas = dataContract("Dominio.ObjetosDeValor.Embarcador.Pessoas");
    const QString nsFrete = dataContract("Dominio.ObjetosDeValor.Embarcador.Frete");

    const QDomElement cteEl = child(op, kTempuri, QStringLiteral("cte"));
    // Only what was assigned, in element order.
    EXPECT_EQ(names(cteEl),
              (QStringList{QStringLiteral("LocalidadeInicioPrestacao"),
                           QStringLiteral("QuantidadesCarga"), QStringLiteral("TipoPagamento"),
                           QStringLiteral("Tomador"), QStringLiteral("ValorFrete")}))
        << xml.constData();
    const QDomElement localidade = child(cteEl, nsCTe, QStringLiteral("LocalidadeInicioPrestacao"));
    EXPECT_EQ(names(localidade), (QStringList{QStringLiteral("IBGE"), QStringLiteral("Pais")}));
    EXPECT_EQ(child(localidade, nsOdv, QStringLiteral("IBGE")).text(), QStringLiteral("3550308"));
    const QDomElement paisEl = child(localidade, nsOdv, QStringLiteral("Pais"));
    ASSERT_FALSE(paisEl.isNull()) << xml.constData();
    EXPECT_EQ(child(paisEl, nsLocalidade, QStringLiteral("NomePais")).text(),
              QStringLiteral("Brasil"));

    // The array field and its item are two levels: QuantidadesCarga wraps an element called
    // QuantidadeCarga. All of this branch stays in nsCTe, unlike the others.
    const QDomElement item = child(child(cteEl, nsCTe, QStringLiteral("QuantidadesCarga")), nsCTe,
                                   QStringLiteral("QuantidadeCarga"));
    EXPECT_EQ(child(item, nsCTe, QStringLiteral("Unidade")).text(), QStringLiteral("M3_ST"));
    EXPECT_EQ(child(cteEl, nsCTe, QStringLiteral("TipoPagamento")).text(),
              QStringLiteral("A_Pagar"));
    const QDomElement bancoEl = child(child(cteEl, nsCTe, QStringLiteral("Tomador")), nsPessoas,
                                      QStringLiteral("DadosBancarios"));
    // The enumerator Poupanca is spelled without the cedilla, but the text on the wire has it, as
    // the UTF-8 bytes c3 a7. The literal is split before the final a because a is itself a hex
    // digit and would otherwise be read as part of the escape.
    EXPECT_EQ(child(bancoEl, nsPessoas, QStringLiteral("TipoContaBanco")).text(),
              QString::fromUtf8("Poupan\xc3\xa7"
                                "a"));
    // The namespace changes once on this path: ValorFrete is a field of the CTe, and from
    // ComponentesAdicionais down to TipoComponenteFrete everything is in nsFrete.
    const QDomElement adicionalEl = child(child(child(cteEl, nsCTe, QStringLiteral("ValorFrete")),
                                                nsFrete, QStringLiteral("ComponentesAdicionais")),
                                          nsFrete, QStringLiteral("ComponenteAdicional"));
    EXPECT_EQ(child(child(adicionalEl, nsFrete, QStringLiteral("Componente")), nsFrete,
                    QStringLiteral("TipoComponenteFrete"))
                  .text(),
              QStringLiteral("ValorKM"));
}

// A value field marked optional and nillable can be absent, nil or a value; one marked only
// optional can be absent or a value.
TEST(Envelopes, OptionalNillableValueFieldsAreAbsentNilOrAValue) {
    // Two objects of the same type in one request show the states side by side: one has a field
    // assigned as empty, the other has it assigned as true and leaves StatusEmail untouched.
    TransportRegistries r;
    auto pedido = std::make_unique<WSNFe::Pedido2>();
    auto* nil = new WSNFe::Empresa4;
    // Assigning nullopt is not the same as leaving the setter out: the field counts as assigned
    // and must be written as a nil element.
    nil->setOptanteSimplesNacional(std::nullopt);
    // An assigned false must be written as the text false and not be dropped as if it were a
    // default.
    nil->setStatusEmail(false);
    pedido->setEmpresaResponsavel(nil);
    auto* value = new WSNFe::Empresa4;
    value->setOptanteSimplesNacional(true);
    pedido->setTransportadoraEmitente(value);
    std::vector<Value> args;
    args.push_back(Value::borrow(pedido.get()));
    // The second parameter, TokenXMLNotaFiscal, is nil as a whole, which the last check of the
    // test looks for.
    args.push_back(Value::nil());
    const QByteArray xml =
        r.request(QStringLiteral("INFe"), QStringLiteral("IntegrarNotaFiscalPorPedido"), args);
    const QDomElement op = bodyOperation(xml);
    const QString nsCarga = dataContract("Dominio.ObjetosDeValor.WebService.Carga");
    const QString nsOdv = dataContract("Dominio.ObjetosDeValor");
    const QDomElement pedidoEl = child(op, kTempuri, QStringLiteral("Pedido"));
    const QDomElement nilEl = child(pedidoEl, nsCarga, QStringLiteral("EmpresaResponsavel"));
    EXPECT_EQ(names(nilEl), (QStringList{QStringLiteral("OptanteSimplesNacional"),
                                         QStringLiteral("StatusEmail")}));
    EXPECT_TRUE(isNil(child(nilEl, nsOdv, QStringLiteral("OptanteSimplesNacional"))));
    EXPECT_EQ(child(nilEl, nsOdv, QStringLiteral("StatusEmail")).text(), QStringLiteral("false"));
    const QDomElement valueEl = child(pedidoEl, nsCarga, QStringLiteral("TransportadoraEmitente"));
    // StatusEmail was never set on this object, so its element must be missing entirely, neither
    // nil nor false.
    EXPECT_EQ(names(valueEl), QStringList{QStringLiteral("OptanteSimplesNacional")});
    EXPECT_EQ(child(valueEl, nsOdv, QStringLiteral("OptanteSimplesNacional")).text(),
              QStringLiteral("true"));
    EXPECT_TRUE(isNil(child(op, kTempuri, QStringLiteral("TokenXMLNotaFiscal"))));
}

} // namespace
