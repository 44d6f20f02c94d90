// Reading responses into data objects: good answers of both styles and a table of bad ones.
#include "SoapTestSupport.h"
#include "SoapTestUnit.h"

#include "platform/soap/EnvelopeWriter.h"
#include "platform/soap/ResponseReader.h"
#include "platform/soap/SoapError.h"
#include "platform/soap/XmlAttributeScanner.h"
#include "soap/WS_CEP/WS_CEP.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace platform::soap;

namespace {

// Wraps the given bytes as they are, without escaping, so a caller can pass markup, broken markup
// or nothing. The prefixes s and i are in scope inside the body, which the fault test needs for
// s:Fault and the nil values need for i:nil.
QByteArray envelope(const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"><s:Body>" +
           body + "</s:Body></s:Envelope>";
}

// A result envelope around a pedido whose inner elements are given.
QByteArray pedidoResponse(const QByteArray& pedidoInner, const QByteArray& after = {}) {
    // The prefixes a to d are bound around pedidoInner, so test data can use them without
    // declaring them. The second argument lands behind the result but still inside the response
    // element, where the default namespace applies and a to d do not, which is how a second
    // EnviarPedidoResult is added.
    return envelope(
        "<EnviarPedidoResponse xmlns=\"http://tempuri.org/\">"
        "<EnviarPedidoResult xmlns:a=\"http://schemas.datacontract.org/2004/07/ZIV.WebService\">"
        "<a:CodigoMensagem>200</a:CodigoMensagem><a:DataRetorno i:nil=\"true\"/>"
        "<a:Mensagem>ok</a:Mensagem>"
        "<a:Objeto xmlns:b=\"http://schemas.datacontract.org/2004/07/Teste.Pedidos\" "
        "xmlns:c=\"http://schemas.datacontract.org/2004/07/Teste.Comum\" "
        "xmlns:d=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\">" +
        pedidoInner + "</a:Objeto><a:Status>true</a:Status></EnviarPedidoResult>" + after +
        "</EnviarPedidoResponse>");
}

// Kept apart from kTail because the reader checks the order of elements. Valor and Quando go
// before this one, Situacao, Peso, Flag and Codigos between it and kTail, and Dados, Curto and
// Byte behind kTail.
const QByteArray kQuantidade = "<b:Quantidade>3</b:Quantidade>";
const QByteArray kTail = "<b:Obrigatorio>x</b:Obrigatorio><b:Anulavel>1</b:Anulavel>";
// The smallest inner content that the tests here read successfully. Rows add one thing to it, so
// the addition is what gets them refused.
const QByteArray kMinimalPedido = kQuantidade + kTail;

// The reader ends with this call while the tests go on using what it returned, so a SoapResponse
// must not point into its reader. Without a third argument the limits are those of a default
// XmlTree::Limits.
SoapResponse readPedido(const SoapRegistries& r, const QByteArray& xml,
                        const XmlTree::Limits& limits = {}) {
    ResponseReader reader(r.invokables, r.types);
    reader.setLimits(limits);
    return reader.read(QStringLiteral("ITeste"), QStringLiteral("EnviarPedido"), xml);
}

// Takes the object out of the value and hands its ownership to the unique_ptr. The cast is not
// checked at run time, so T has to be the class that the contract names for this value.
template <class T> std::unique_ptr<T> take(Value& v) {
    return std::unique_ptr<T>(static_cast<T*>(v.takeObject()));
}

TEST(Reader, DocumentLiteralResultFillsTheObjects) {
    SoapRegistries r;
    // The elements stand in the order the contract demands. Each is a different kind of value: an
    // object, a list with a nil item, a decimal, a date, an enumeration, a list of numbers, a
    // double and base64.
    SoapResponse resp = readPedido(
        r, pedidoResponse("<b:First><c:Nome>um</c:Nome></b:First>"
                          "<b:Items><c:Child><c:Nome>i0</c:Nome></c:Child><c:Child i:nil=\"true\"/>"
                          "</b:Items><b:Valor> -0.50 </b:Valor>"
                          "<b:Quando>2024-01-02T03:04:05Z</b:Quando>" +
                          kQuantidade +
                          "<b:Situacao>Em_Análise</b:Situacao><b:Codigos><d:int>4</d:int>"
                          "<d:int>-5</d:int></b:Codigos><b:Peso>INF</b:Peso>" +
                          kTail + "<b:Dados>AAEC</b:Dados>"));
    auto ret = take<SoapTestUnit::RetornoOfPedidoX12>(resp.result);
    ASSERT_TRUE(ret);
    EXPECT_EQ(ret->CodigoMensagem(), 200);
    // A nil element counts as specified although its value is null. An element that is absent
    // leaves the flag false, as Last and Nome show at the end of this test.
    EXPECT_TRUE(ret->DataRetorno_Specified()) << "present as nil";
    EXPECT_TRUE(ret->DataRetorno().isNull());
    EXPECT_EQ(ret->Mensagem(), QStringLiteral("ok"));
    EXPECT_TRUE(ret->Status());
    const SoapTestUnit::Holder* h = ret->Objeto();
    // An assertion that ends the test, since the lines below dereference the pointer.
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->First()->Nome(), QStringLiteral("um"));
    ASSERT_EQ(h->Items().size(), 2);
    EXPECT_EQ(h->Items()[0]->Nome(), QStringLiteral("i0"));
    // A nil item keeps its place as a null pointer, so the list has the length and the positions
    // that were sent.
    EXPECT_EQ(h->Items()[1], nullptr);
    // The white space around the number is gone, but the sign and the last zero are kept. A
    // decimal that went through a double would come back as -0.5.
    EXPECT_EQ(h->Valor()->DecimalString(), QStringLiteral("-0.50"));
    EXPECT_EQ(h->Quando()->NativeToXS(), QStringLiteral("2024-01-02T03:04:05Z"));
    EXPECT_EQ(h->Quantidade(), 3);
    EXPECT_EQ(h->Anulavel(), std::optional<qint32>(1));
    // The text on the wire carries the accent while the enumerator does not. The reader maps the
    // exact wire text, and the WrongEnumerationText row below shows the spelling without the
    // accent being refused.
    EXPECT_EQ(h->Situacao(), SoapTestUnit::Situacao::Em_Analise);
    EXPECT_EQ(h->Codigos(), (QList<qint32>{4, -5}));
    // XML Schema writes infinity as INF.
    EXPECT_TRUE(std::isinf(h->Peso()));
    // The length is given because the first byte is zero: built from the pointer alone, the
    // QByteArray would end there and be empty.
    EXPECT_EQ(h->Dados(), QByteArray("\x00\x01\x02", 3));
    EXPECT_FALSE(h->Last_Specified()) << "absent stays unassigned";
    EXPECT_FALSE(h->Nome_Specified());
}

// Separates the cases that are easily merged into one: a result that is absent, a value that is
// nil and a value that is present but empty.
TEST(Reader, AbsentResultAndNilValues) {
    SoapRegistries r;
    ResponseReader reader(r.invokables, r.types);
    // The response element is right but has no result inside. That is an answer with a nil result,
    // not an error.
    SoapResponse resp =
        reader.read(QStringLiteral("ITeste"), QStringLiteral("EnviarPedido"),
                    envelope("<EnviarPedidoResponse xmlns=\"http://tempuri.org/\"/>"));
    EXPECT_TRUE(resp.result.isNil());
    // Nil is written once as "1" and once as "true", both of which are spellings of an XML Schema
    // boolean.
    resp = readPedido(r, pedidoResponse("<b:Quantidade>3</b:Quantidade><b:Nome i:nil=\"1\"/>"
                                        "<b:Obrigatorio/><b:Anulavel i:nil=\"true\"/>"));
    auto ret = take<SoapTestUnit::RetornoOfPedidoX12>(resp.result);
    EXPECT_TRUE(ret->Objeto()->Nome_Specified());
    EXPECT_TRUE(ret->Objeto()->Nome().isNull());
    // QString tells null from empty. The empty element must give an empty string, while Nome
    // above, which was nil, gives a null one.
    EXPECT_FALSE(ret->Objeto()->Obrigatorio().isNull()) << "empty, not nil";
    EXPECT_EQ(ret->Objeto()->Anulavel(), std::nullopt);
}

TEST(Reader, RpcEncodedWithReferencesAndOutParameters) {
    SoapRegistries r;
    // The result is only a reference. It leads to the array with id 1 behind the response element,
    // whose first item refers on to id 2, which comes later still. The reader therefore has to
    // know the ids of the whole body before it can resolve the first reference. The second item
    // stands in place.
    const QByteArray xml =
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" xmlns:NS2=\"urn:Teste\">"
        "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
        "<NS1:GravarResponse xmlns:NS1=\"urn:Teste-ITesteRpc\">"
        "<return href=\"#1\"/><Dados xsi:type=\"xsd:int\">12</Dados>"
        "<Total xsi:type=\"xsd:int\">2</Total></NS1:GravarResponse>"
        "<NS2:PontoArray id=\"1\" xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"NS2:Ponto[2]\">"
        "<item href=\"#2\"/><item xsi:type=\"NS2:Ponto\"><X>5</X><Rotulo>r</Rotulo>"
        "<Valor xsi:nil=\"true\"/></item></NS2:PontoArray>"
        "<NS2:Ponto id=\"2\" xsi:type=\"NS2:Ponto\"><X>4</X><Rotulo/><Valor>1.5</Valor></NS2:Ponto>"
        "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    ResponseReader reader(r.invokables, r.types);
    SoapResponse resp = reader.read(QStringLiteral("ITesteRpc"), QStringLiteral("Gravar"), xml);
    ASSERT_EQ(resp.result.kind(), Value::Kind::List);
    ASSERT_EQ(resp.result.items().size(), 2u);
    // The order follows the items of the array, not where their content stands: X is 4 for the
    // item reached through its reference and 5 for the one written in place.
    auto first = take<SoapTestUnit::Ponto>(resp.result.items()[0]);
    auto second = take<SoapTestUnit::Ponto>(resp.result.items()[1]);
    EXPECT_EQ(first->X(), 4);
    EXPECT_EQ(first->Valor()->DecimalString(), QStringLiteral("1.5"));
    EXPECT_EQ(second->X(), 5);
    EXPECT_EQ(second->Valor(), nullptr);
    // Dados is read into a variant, so the xsi:type on the element is what makes 12 a number here.
    EXPECT_EQ(resp.outParams.at(QStringLiteral("Dados")).toVariant(), QVariant(qint64(12)));
    EXPECT_EQ(resp.outParams.at(QStringLiteral("Total")).toInt(), 2);
}

TEST(Reader, EncodedArrayOfStructs) {
    SoapRegistries r;
    // Neither the array nor its item says what type it is, so the reader has to take CepStruct
    // from the contract. The accented letters check that the text is read as UTF-8.
    const QByteArray xml =
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body>"
        "<NS1:ConsultaCepResponse xmlns:NS1=\"urn:U_SDM-ISDMCep\"><return>"
        "<item><cod_munic>3550308</cod_munic><cep>01001-000</cep><endereco>Praça da Sé</endereco>"
        "<uf>SP</uf><nome_munic>São Paulo</nome_munic><bairro>Sé</bairro></item>"
        "</return></NS1:ConsultaCepResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    ResponseReader reader(r.invokables, r.types);
    SoapResponse resp = reader.read(QStringLiteral("ISDMCep"), QStringLiteral("ConsultaCep"), xml);
    // Ends the test if the count is wrong, since the next line indexes the list.
    ASSERT_EQ(resp.result.items().size(), 1u);
    auto cep = take<WS_CEP::CepStruct>(resp.result.items()[0]);
    EXPECT_EQ(cep->nome_munic(), QStringLiteral("São Paulo"));
}

TEST(Reader, FaultBecomesAnErrorWithCodeAndString) {
    SoapRegistries r;
    // Caught by hand rather than with EXPECT_THROW because the fields of the error are checked as
    // well.
    try {
        readPedido(r, envelope("<s:Fault><faultcode>s:Client</faultcode>"
                               "<faultstring>Protocolo inválido</faultstring>"
                               "<detail><x:erro xmlns:x=\"urn:x\">42</x:erro></detail></s:Fault>"));
        // Reached only if the read returns, so a fault that is taken for a normal answer fails the
        // test.
        FAIL() << "no error";
    } catch (const SoapError& e) {
        EXPECT_EQ(e.kind(), SoapError::Kind::Fault);
        // The prefix of s:Client is dropped. A sender may choose a prefix freely, so a caller that
        // compared the full text would depend on that choice.
        EXPECT_EQ(e.faultCode(), QStringLiteral("Client"));
        EXPECT_TRUE(e.faultCodeIs(QStringLiteral("Client")));
        EXPECT_EQ(e.faultString(), QStringLiteral("Protocolo inválido"));
        EXPECT_TRUE(e.faultDetail().contains(QLatin1String("42")));
    }
}

// One answer for EnviarPedido that has to be refused. The reason is matched as a part of the
// message, so a row also fails when the answer is refused for something other than what it was
// built for.
struct BadCase {
    const char* name;
    QByteArray xml;
    const char* reason; ///< part of the error text
};

// Opens the given number of elements and closes them again, so the result is balanced and only its
// depth can be at fault. For 70 levels inside Objeto, which is itself the fifth level, the
// innermost element is at level 75.
QByteArray deep(int levels) {
    QByteArray open, close;
    for (int i = 0; i < levels; ++i) {
        open += "<b:First>";
        close += "</b:First>";
    }
    return open + close;
}

// Apart from the rows about the envelope or the XML itself, a row starts from an answer that would
// be accepted and spoils one point.
std::vector<BadCase> badCases() {
    // Numbers sit just outside their type where that matters: 2147483648 is one more than the
    // largest xs:int, and 40000 is above 32767, the largest xs:short. The rows with entities
    // expect the DOCTYPE itself as the reason, so the refusal does not depend on what an entity
    // would expand to or point at.
    return {
        {"NotWellFormed", envelope("<EnviarPedidoResponse xmlns=\"http://tempuri.org/\">"),
         "not well-formed"},
        {"Doctype",
         "<?xml version=\"1.0\"?><!DOCTYPE lol [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
         "\"&a;&a;&a;&a;&a;&a;&a;&a;\">]>" +
             envelope("<x>&b;</x>"),
         "DOCTYPE"},
        {"ExternalEntity",
         "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" +
             envelope("<x>&e;</x>"),
         "DOCTYPE"},
        {"UnknownElement", pedidoResponse(kMinimalPedido + "<b:Desconhecido/>"),
         "not an element of Holder"},
        {"OutOfOrder",
         pedidoResponse("<b:Quantidade>3</b:Quantidade><b:Valor>1</b:Valor>"
                        "<b:Obrigatorio>x</b:Obrigatorio><b:Anulavel>1</b:Anulavel>"),
         "out of order"},
        {"WrongEnumerationText",
         pedidoResponse(kQuantidade + "<b:Situacao>Em_Analise</b:Situacao>" + kTail),
         "is not a value of Situacao"},
        {"DecimalExponent", pedidoResponse("<b:Valor>1E3</b:Valor>" + kMinimalPedido),
         "is not an xs:decimal"},
        {"DecimalLocaleComma", pedidoResponse("<b:Valor>1,50</b:Valor>" + kMinimalPedido),
         "is not an xs:decimal"},
        {"DecimalGrouping", pedidoResponse("<b:Valor>1.000.000</b:Valor>" + kMinimalPedido),
         "is not an xs:decimal"},
        {"DoubleLocaleComma", pedidoResponse(kQuantidade + "<b:Peso>1,5</b:Peso>" + kTail),
         "is not an xs:double"},
        {"IntOverflow",
         pedidoResponse("<b:Quantidade>2147483648</b:Quantidade><b:Obrigatorio/>"
                        "<b:Anulavel>1</b:Anulavel>"),
         "is not an xs:int"},
        {"ShortOverflow", pedidoResponse(kMinimalPedido + "<b:Curto>40000</b:Curto>"),
         "is not an xs:short"},
        {"UnsignedByteNegative", pedidoResponse(kMinimalPedido + "<b:Byte>-1</b:Byte>"),
         "is not an xs:unsignedByte"},
        {"IntWithFraction",
         pedidoResponse(
             "<b:Quantidade>3.0</b:Quantidade><b:Obrigatorio/><b:Anulavel>1</b:Anulavel>"),
         "is not an xs:int"},
        {"BooleanWord", pedidoResponse(kQuantidade + "<b:Flag>yes</b:Flag>" + kTail),
         "is not an xs:boolean"},
        {"BadDateTime", pedidoResponse("<b:Quando>02/01/2024</b:Quando>" + kMinimalPedido),
         "xs:dateTime"},
        {"BadBase64", pedidoResponse(kMinimalPedido + "<b:Dados>**</b:Dados>"), "base64"},
        {"WrongNamespace",
         pedidoResponse("<c:Quantidade>3</c:Quantidade><b:Obrigatorio/><b:Anulavel>1</b:Anulavel>"),
         "expected \"http://schemas.datacontract.org/2004/07/Teste.Pedidos\""},
        {"MissingRequired",
         pedidoResponse("<b:Quantidade>3</b:Quantidade><b:Anulavel>1</b:Anulavel>"),
         "Obrigatorio is required"},
        {"MissingRequiredAtEnd", pedidoResponse("<b:Quantidade>3</b:Quantidade>"),
         "lacks the required element Obrigatorio"},
        {"NilNotNillable",
         pedidoResponse("<b:Quantidade i:nil=\"true\"/><b:Obrigatorio/><b:Anulavel>1</b:Anulavel>"),
         "is nil but not nillable"},
        {"TextInsideObject", pedidoResponse("stray" + kMinimalPedido), "holds text"},
        {"ElementInsideScalar",
         pedidoResponse(
             "<b:Quantidade><b:x/></b:Quantidade><b:Obrigatorio/><b:Anulavel>1</b:Anulavel>"),
         "holds elements"},
        {"WrongArrayItem",
         pedidoResponse(kQuantidade + "<b:Codigos><d:string>1</d:string></b:Codigos>" + kTail),
         "is not an item of ArrayOfint"},
        {"NotAnEnvelope", "<html><body>Service Unavailable</body></html>",
         "is not a SOAP 1.1 envelope"},
        {"Soap12Envelope",
         "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body/></e:Envelope>",
         "is not a SOAP 1.1 envelope"},
        {"NoBody", "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"/>",
         "has no Body"},
        {"EmptyBody", envelope(""), "is empty"},
        {"WrongWrapper", envelope("<OutraResponse xmlns=\"http://tempuri.org/\"/>"),
         "is not the response of EnviarPedido"},
        {"WrapperInOtherNamespace", envelope("<EnviarPedidoResponse xmlns=\"urn:x\"/>"),
         "is not the response of EnviarPedido"},
        {"SecondBodyElement", envelope("<EnviarPedidoResponse xmlns=\"http://tempuri.org/\"/><x/>"),
         "follows the response element"},
        {"UnknownResponseChild",
         envelope("<EnviarPedidoResponse xmlns=\"http://tempuri.org/\"><Outro/>"
                  "</EnviarPedidoResponse>"),
         "is not part of the response"},
        {"ResultTwice", pedidoResponse(kMinimalPedido, "<EnviarPedidoResult/>"),
         "is not part of the response"},
        {"TooDeep", pedidoResponse(deep(70)), "deeper than"},
        {"Empty", QByteArray(), "not well-formed"},
        {"NotXml", "this is not xml", "not well-formed"},
    };
}

// Holds no state. It exists because TEST_P needs a class of its own to tie the rows to.
class BadResponses : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadResponses, AreRefusedWithAClearError) {
    SoapRegistries r;
    try {
        readPedido(r, GetParam().xml);
        FAIL() << "accepted";
    } catch (const SoapError& e) {
        // Tells these answers from a Fault, which is a proper answer of the server, and from a
        // Timeout.
        EXPECT_EQ(e.kind(), SoapError::Kind::Malformed) << qPrintable(e.message());
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(GetParam().reason)))
            << qPrintable(e.message());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BadResponses, ::testing::ValuesIn(badCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Reader, SizeLimit) {
    SoapRegistries r;
    const QByteArray xml = pedidoResponse(kMinimalPedido);
    XmlTree::Limits small;
    // One byte less than the message needs, so the refusal can only come from this limit.
    small.maxBytes = xml.size() - 1;
    try {
        readPedido(r, xml, small);
        FAIL() << "accepted";
    } catch (const SoapError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("more than the limit")))
            << qPrintable(e.message());
    }
    // The limit is inclusive: a message of exactly maxBytes is still read.
    small.maxBytes = xml.size();
    SoapResponse ok = readPedido(r, xml, small);
    EXPECT_EQ(ok.result.kind(), Value::Kind::Object);
}

TEST(Reader, ReferencesThatLoopOrPointNowhere) {
    SoapRegistries r;
    ResponseReader reader(r.invokables, r.types);
    // The argument has to close m:GravarResponse itself. That lets a case put further elements
    // behind the response element, where an encoded message keeps the values that references point
    // to.
    const auto rpc = [](const QByteArray& inner) -> QByteArray {
        return QByteArray("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                          "<s:Body><m:GravarResponse xmlns:m=\"urn:Teste-ITesteRpc\">") +
               inner + "</s:Body></s:Envelope>";
    };
    // No element has the id 9. The reader must report this rather than return an absent result.
    EXPECT_THROW(reader.read(QStringLiteral("ITesteRpc"), QStringLiteral("Gravar"),
                             rpc("<return href=\"#9\"/></m:GravarResponse>")),
                 SoapError);
    // The element with id 1 refers to itself, so following references without keeping track would
    // not come to an end.
    EXPECT_THROW(
        reader.read(QStringLiteral("ITesteRpc"), QStringLiteral("Gravar"),
                    rpc("<return href=\"#1\"/></m:GravarResponse><a id=\"1\" href=\"#1\"/>")),
        SoapError);
    // The reference does not start with #, so it names something outside the message and there is
    // no element it could stand for.
    EXPECT_THROW(reader.read(QStringLiteral("ITesteRpc"), QStringLiteral("Gravar"),
                             rpc("<return href=\"http://x/\"/></m:GravarResponse>")),
                 SoapError);
}

} // namespace

namespace {

TEST(Reader, ReferenceElementBecomesAParsedDocumentSharedNotCopied) {
    SoapRegistries r;
    ResponseReader reader(r.invokables, r.types);
    // The schema element is in a namespace of its own, unlike Codigo beside it, because the
    // contract refers to an element declared elsewhere. Its content has no fixed class, so it is
    // kept as a document.
    SoapResponse resp = reader.read(
        QStringLiteral("ITeste"), QStringLiteral("BuscarConjunto"),
        envelope("<BuscarConjuntoResponse xmlns=\"http://tempuri.org/\">"
                 "<BuscarConjuntoResult "
                 "xmlns:c=\"http://schemas.datacontract.org/2004/07/Teste.Comum\">"
                 "<c:Codigo>9</c:Codigo><xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                 "id=\"NewDataSet\"><xs:element name=\"Tabela\"/></xs:schema>"
                 "</BuscarConjuntoResult></BuscarConjuntoResponse>"));
    auto conjunto = take<SoapTestUnit::Conjunto>(resp.result);
    ASSERT_TRUE(conjunto);
    std::shared_ptr<QDomDocument> doc = conjunto->schema();
    // Ends the test on a null pointer, since the document is used directly below.
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->documentElement().localName(), QStringLiteral("schema"));
    EXPECT_EQ(doc->documentElement().namespaceURI(),
              QStringLiteral("http://www.w3.org/2001/XMLSchema"));
    EXPECT_EQ(doc->documentElement().attribute(QStringLiteral("id")), QStringLiteral("NewDataSet"));
    // The two owners are the object and the local variable. A third would mean that the reader or
    // the response still holds on to the document.
    EXPECT_EQ(doc.use_count(), 2);
    conjunto.reset();
    EXPECT_EQ(doc.use_count(), 1) << "destroying the object releases its reference";
}

} // namespace

namespace {

// Answers whose values the contract cannot hold: each one used to be read as a plausible
// value; each must now be refused.
QByteArray rpcGravar(const QByteArray& items, const QByteArray& after = {},
                     const QByteArray& arrayType = "NS2:Ponto[1]") {
    // The declared array type is a parameter, so a row can contradict the contract there while its
    // items stay correct. The second argument goes behind the return element, where the out
    // parameters stand.
    return "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" xmlns:NS2=\"urn:Teste\">"
           "<SOAP-ENV:Body><NS1:GravarResponse xmlns:NS1=\"urn:Teste-ITesteRpc\">"
           "<return xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"" +
           arrayType + "\">" + items + "</return>" + after +
           "</NS1:GravarResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// Binds c and m so that an item can name a type from either namespace. The return element carries
// no type of its own, which leaves the item's type or its fields as the only thing under test.
QByteArray cepAnswer(const QByteArray& items) {
    return "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
           "xmlns:c=\"urn:ActionWebService\" xmlns:m=\"urn:U_SDM\"><SOAP-ENV:Body>"
           "<NS1:ConsultaCepResponse xmlns:NS1=\"urn:U_SDM-ISDMCep\"><return>" +
           items + "</return></NS1:ConsultaCepResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// A correct item for rpcGravar(). It uses the prefixes bound there and cannot be read outside of
// that envelope.
const QByteArray kPonto = "<item xsi:type=\"NS2:Ponto\"><X>4</X><Rotulo>r</Rotulo>"
                          "<Valor xsi:nil=\"true\"/></item>";
// Only the fields, without the item around them, so that a case can put its own xsi:type on the
// item.
const QByteArray kCep = "<cod_munic>1</cod_munic><cep>2</cep><endereco>3</endereco><uf>SP</uf>"
                        "<nome_munic>5</nome_munic><bairro>6</bairro>";

// Unlike BadCase, a row names its port type and operation, because these cases cover both the
// literal and the encoded style.
struct WrongCase {
    const char* name;
    const char* portType;
    const char* operation;
    QByteArray xml;
    const char* reason;
};

// Several rows are close neighbours of answers that TypesTheContractAllowsAreAccepted expects to
// be read. For example, nil is refused on the int X but accepted on the string Rotulo, and
// xs:boolean is refused on an int where xs:short is accepted. A change to the type rules should be
// checked against both tests.
std::vector<WrongCase> wrongCases() {
    // In the white space rows, &#160; is the no-break space and &#x2003; the em space.
    // QString::trimmed() removes both, so trimming a value with it would let these rows through as
    // valid numbers.
    return {
        // Nil where the contract has a plain value: it would read as a real 0.
        {"RpcStructIntNil", "ITesteRpc", "Gravar",
         rpcGravar("<item><X xsi:nil=\"true\"/><Rotulo>r</Rotulo><Valor xsi:nil=\"true\"/></item>"),
         "is nil but not nillable"},
        {"RpcOutIntNil", "ITesteRpc", "Gravar", rpcGravar(kPonto, "<Total xsi:nil=\"true\"/>"),
         "is nil but not nillable"},
        // xsi:type that cannot be the declared type.
        {"RpcStringOnInt", "ITesteRpc", "Gravar",
         rpcGravar("<item><X xsi:type=\"xsd:string\">4</X><Rotulo>r</Rotulo>"
                   "<Valor xsi:nil=\"true\"/></item>"),
         "which is no int"},
        {"RpcDoubleOnInt", "ITesteRpc", "Gravar",
         rpcGravar("<item><X xsi:type=\"xsd:double\">4</X><Rotulo>r</Rotulo>"
                   "<Valor xsi:nil=\"true\"/></item>"),
         "which is no int"},
        {"RpcOtherStructInArray", "ISDMCep", "ConsultaCep",
         cepAnswer("<item xsi:type=\"m:NFeStruct\">" + kCep + "</item>"), "which is no CepStruct"},
        {"RpcStringArrayAroundStructs", "ITesteRpc", "Gravar",
         rpcGravar(kPonto, {}, "xsd:string[1]"), "which PontoArray cannot hold"},
        {"XsiTypeWithUndeclaredPrefix", "ITesteRpc", "Gravar",
         rpcGravar("<item><X xsi:type=\"nada:int\">4</X><Rotulo>r</Rotulo>"
                   "<Valor xsi:nil=\"true\"/></item>"),
         "prefix that is not declared"},
        {"LiteralBooleanOnInt", "ITeste", "EnviarPedido",
         pedidoResponse("<b:Quantidade xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                        "i:type=\"xs:boolean\">5</b:Quantidade>" +
                        kTail),
         "which is no int"},
        {"LiteralDoubleOnUnsignedByte", "ITeste", "EnviarPedido",
         pedidoResponse(kMinimalPedido + "<b:Byte xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                                         "i:type=\"xs:double\">5</b:Byte>"),
         "which is no unsignedByte"},
        // Struct fields of an encoded message carry no namespace.
        {"RpcQualifiedStructField", "ITesteRpc", "Gravar",
         rpcGravar("<item><NS2:X>4</NS2:X><Rotulo>r</Rotulo><Valor xsi:nil=\"true\"/></item>"),
         "is in namespace \"urn:Teste\", expected \"\""},
        {"RpcQualifiedCepField", "ISDMCep", "ConsultaCep",
         cepAnswer("<item><c:cod_munic>1</c:cod_munic><cep>2</cep><endereco>3</endereco>"
                   "<uf>SP</uf><nome_munic>5</nome_munic><bairro>6</bairro></item>"),
         "is in namespace \"urn:ActionWebService\""},
        // Only XML white space is trimmed: a no-break space makes a number no number.
        {"NoBreakSpaceDecimal", "ITeste", "EnviarPedido",
         pedidoResponse("<b:Valor>&#160;12.5</b:Valor>" + kMinimalPedido), "is not an xs:decimal"},
        {"NoBreakSpaceDouble", "ITeste", "EnviarPedido",
         pedidoResponse(kQuantidade + "<b:Peso>12.5&#160;</b:Peso>" + kTail),
         "is not an xs:double"},
        {"NoBreakSpaceInt", "ITeste", "EnviarPedido",
         pedidoResponse("<b:Quantidade>&#160;3</b:Quantidade>" + kTail), "is not an xs:int"},
        {"EmSpaceBoolean", "ITeste", "EnviarPedido",
         pedidoResponse(kQuantidade + "<b:Flag>&#x2003;true</b:Flag>" + kTail),
         "is not an xs:boolean"},
        {"NoBreakSpaceEnumeration", "ITeste", "EnviarPedido",
         pedidoResponse(kQuantidade + "<b:Situacao>Ativo&#160;</b:Situacao>" + kTail),
         "is not a value of Situacao"},
    };
}

// Separate from BadResponses because the rows have another type, and a fixture takes rows of a
// single type.
class WrongAnswers : public ::testing::TestWithParam<WrongCase> {};

TEST_P(WrongAnswers, AreRefusedNotReadAsRight) {
    SoapRegistries r;
    ResponseReader reader(r.invokables, r.types);
    const WrongCase& c = GetParam();
    // Returning normally is the failure looked for here: the value would look plausible to the
    // caller and nothing would mark it as wrong.
    try {
        reader.read(QString::fromUtf8(c.portType), QString::fromUtf8(c.operation), c.xml);
        FAIL() << "accepted";
    } catch (const SoapError& e) {
        // Checked besides the text, since a caller tells an answer that breaks the contract from a
        // fault by its kind.
        EXPECT_EQ(e.kind(), SoapError::Kind::Malformed) << qPrintable(e.message());
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << qPrintable(e.message());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WrongAnswers, ::testing::ValuesIn(wrongCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The counterpart of wrongCases(): it keeps the checks on xsi:type and nil from growing so strict
// that valid answers are refused.
TEST(Reader, TypesTheContractAllowsAreAccepted) {
    SoapRegistries r;
    ResponseReader reader(r.invokables, r.types);
    // A short is an int, an int is a decimal, the array's own type and the element class
    // name the same XML types: all are values the contract describes.
    SoapResponse resp =
        readPedido(r, pedidoResponse("<b:Valor xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                                     "i:type=\"xs:int\"> 12 </b:Valor>"
                                     "<b:Quantidade xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                                     "i:type=\"xs:short\">\t5\n</b:Quantidade>" +
                                     kTail));
    auto ret = take<SoapTestUnit::RetornoOfPedidoX12>(resp.result);
    // The tab and the line feed around the 5 are XML white space and are trimmed, unlike the
    // spaces in the rows above.
    EXPECT_EQ(ret->Objeto()->Quantidade(), 5);
    // The value was sent as an xs:int. In XML Schema that type is derived from xs:decimal, so each
    // int is a valid decimal.
    EXPECT_EQ(ret->Objeto()->Valor()->DecimalString(), QStringLiteral("12"));
    // The same reader is used again and must carry nothing over from an earlier answer. The object
    // in ret was taken out of the old response, so assigning a new one does not affect it. Total
    // comes as xsd:byte, which is derived from int by way of short.
    resp = reader.read(QStringLiteral("ITesteRpc"), QStringLiteral("Gravar"),
                       rpcGravar(kPonto, "<Total xsi:type=\"xsd:byte\">2</Total>"));
    ASSERT_EQ(resp.result.items().size(), 1u);
    auto ponto = take<SoapTestUnit::Ponto>(resp.result.items()[0]);
    EXPECT_EQ(ponto->X(), 4);
    EXPECT_EQ(resp.outParams.at(QStringLiteral("Total")).toInt(), 2);
    // Strings and objects of an encoded struct may still be nil.
    resp = reader.read(
        QStringLiteral("ITesteRpc"), QStringLiteral("Gravar"),
        rpcGravar("<item><X>1</X><Rotulo xsi:nil=\"true\"/><Valor xsi:nil=\"true\"/></item>"));
    ponto = take<SoapTestUnit::Ponto>(resp.result.items()[0]);
    EXPECT_TRUE(ponto->Rotulo().isNull());
    resp = reader.read(QStringLiteral("ISDMCep"), QStringLiteral("ConsultaCep"),
                       cepAnswer("<item xsi:type=\"c:CepStruct\">" + kCep + "</item>"));
    // The type name is given with the prefix c, which cepAnswer() binds to the namespace that
    // CepStruct belongs to. The same item typed m:NFeStruct is refused in wrongCases().
    EXPECT_EQ(take<WS_CEP::CepStruct>(resp.result.items()[0])->uf(), QStringLiteral("SP"));
}

// Checks writer and reader against each other, so a change to how one of them handles lists in a
// variant fails here unless the other follows.
TEST(Reader, VariantListSentInAVarParameterReadsBack) {
    SoapRegistries r;
    // The writer's own form of a list in a variant, taken from a request it built.
    const QVariantList sent{QVariant(qint64(7)), QVariant(QStringLiteral("dois & <três>")),
                            QVariant(2.5), QVariant(QVariantList{QVariant(true)})};
    // Stays the owner of the object. The value made by borrow() only refers to it, so it has to
    // outlive args and the request built from them.
    auto ponto = std::make_unique<SoapTestUnit::Ponto>();
    // The arguments are matched by position. The variant under test is the third one, and the
    // others are there to complete the call.
    std::vector<Value> args;
    args.push_back(Value::borrow(ponto.get()));
    args.push_back(Value::list());
    args.push_back(Value::fromVariant(QVariant(sent)));
    args.push_back(Value::fromInt(0));
    const QByteArray request =
        EnvelopeWriter(r.invokables, r.types)
            .request(QStringLiteral("ITesteRpc"), QStringLiteral("Gravar"), args);
    // Searched without the closing bracket, because the start tag may carry attributes.
    const qsizetype from = request.indexOf("<Dados");
    // The 8 is the length of "</Dados>", so that the end tag is part of the piece cut out.
    const qsizetype to = request.indexOf("</Dados>") + 8;
    // indexOf() gives -1 when nothing is found. Stopping here keeps a request without Dados from
    // being cut at a meaningless place.
    ASSERT_GT(from, 0);
    ResponseReader reader(r.invokables, r.types);
    // The piece is moved into another envelope without its original surroundings. It can be read
    // only if the prefixes it uses are declared in the piece itself or bound to the same
    // namespaces by rpcGravar().
    SoapResponse resp = reader.read(QStringLiteral("ITesteRpc"), QStringLiteral("Gravar"),
                                    rpcGravar(kPonto, request.mid(from, to - from)));
    EXPECT_EQ(resp.outParams.at(QStringLiteral("Dados")).toVariant(), QVariant(sent));
}

} // namespace

namespace {

// Cost limits: each is crossed by an answer built for it and stops the read with its reason.
TEST(Reader, LimitsOnAttributesElementsAndTime) {
    SoapRegistries r;
    QByteArray manyAttributes = "<b:First";
    // Each attribute gets its own name, a0, a1 and so on. Repeated names would make the XML
    // malformed, and the read could then fail for that reason instead of the limit.
    for (int i = 0; i < 80000; ++i)
        manyAttributes += " a" + QByteArray::number(i) + "=\"\"";
    manyAttributes += "/>";
    try {
        readPedido(r, pedidoResponse(manyAttributes + kMinimalPedido));
        FAIL() << "accepted";
    } catch (const SoapError& e) {
        EXPECT_EQ(e.kind(), SoapError::Kind::Malformed);
        EXPECT_TRUE(e.message().contains(QLatin1String("more than 100 attributes")))
            << qPrintable(e.message());
    }
    // The twelve elements are Envelope, Body, the response, the result, its five children with
    // Objeto among them, and the three inside Objeto. Adding an element to pedidoResponse() or
    // kMinimalPedido changes this number.
    XmlTree::Limits few;
    few.maxElements = 11; // the minimal answer has 12
    try {
        readPedido(r, pedidoResponse(kMinimalPedido), few);
        FAIL() << "accepted";
    } catch (const SoapError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("more than 11 elements")))
            << qPrintable(e.message());
    }
    // Like maxBytes, the limit is inclusive.
    few.maxElements = 12;
    EXPECT_NO_THROW(readPedido(r, pedidoResponse(kMinimalPedido), few)) << "exactly at the limit";

    XmlTree::Limits late;
    // A timer of 0 ms has expired from the start, so the outcome does not depend on how fast the
    // machine is.
    late.deadline = QDeadlineTimer(0);
    QByteArray many;
    // Gives 10000 elements, so there is plenty of work left during which the expired deadline can
    // be noticed. The list itself is valid, which leaves time as the reason to stop.
    for (int i = 0; i < 5000; ++i)
        many += "<c:Child><c:Nome>x</c:Nome></c:Child>";
    try {
        readPedido(r, pedidoResponse("<b:Items>" + many + "</b:Items>" + kMinimalPedido), late);
        FAIL() << "accepted";
    } catch (const SoapError& e) {
        // A kind of its own, so that a caller can tell an answer that took too long from one that
        // is wrong.
        EXPECT_EQ(e.kind(), SoapError::Kind::Timeout) << qPrintable(e.message());
    }
}

// A message and what the scanner has to say about it. The limit of 3 is set by the test, so a row
// with a fourth attribute is the smallest one that crosses it.
struct ScanCase {
    const char* name;
    QByteArray xml;
    XmlAttributeScanner::Result result; ///< with at most 3 attributes on every start tag
};

// Every case is well-formed up to where the scanner decides, so the reader would be where the
// scanner is: a construct that ends the scanner's comment, CDATA or PI early would let the
// next start tag through uncounted.
std::vector<ScanCase> scanCases() {
    using R = XmlAttributeScanner::Result;
    // One attribute more than the limit. Put inside a comment, CDATA section or processing
    // instruction it must go uncounted, and put behind the end of one it must be found.
    const QByteArray four = "<b p='' q='' r='' s=''/>";
    // The text "<!--->" does not close a comment: after the opening "<!--" only "->" is left,
    // while the end needs two dashes of its own. What follows is still comment up to the next
    // "-->". In the same way, "]>" and "] ]>" do not end a CDATA section, whereas "]]]>" does,
    // with its first bracket as content.
    return {
        {"ThreeAttributes", "<a x='1' y=\"2\" z='3'/>", R::Ok},
        {"FourAttributes", "<a w='' x='1' y=\"2\" z='3'/>", R::TooManyAttributes},
        {"EqualsInsideValues", "<a x='a=b=c=d' y=\"==\"/>", R::Ok},
        {"GreaterThanInsideValues", "<a x='>' y=\">\" z='a>b'/>", R::Ok},
        {"OtherQuoteInsideValues", "<a x='\"' y=\"'\" z='\"\"'/>", R::Ok},
        {"EqualsInText", "<a>a=b=c=d=e</a>", R::Ok},
        {"Comment", "<a><!-- <b p=1 q=2 r=3 s=4> --></a>", R::Ok},
        {"CommentOfDashes", "<a><!----><!-- - --></a>", R::Ok},
        {"DashGreaterDoesNotEndAComment", "<a><!---> " + four + " --></a>", R::Ok},
        {"DashGreaterThenARealTag", "<a><!---> <x y=\" -->" + four + "\"/></a>",
         R::TooManyAttributes},
        {"SingleDashGreaterInAComment", "<a><!-- -> " + four + " --></a>", R::Ok},
        {"CData", "<a><![CDATA[<b p=1 q=2 r=3 s=4>]]></a>", R::Ok},
        {"CDataWithBrackets", "<a><![CDATA[]>] ]>" + four + "]]]></a>", R::Ok},
        {"CDataEndsAtTheFirstEnd", "<a><![CDATA[x]]>" + four + "</a>", R::TooManyAttributes},
        {"ProcessingInstruction", "<?xml version='1.0' encoding='utf-8' standalone='yes'?><a/>",
         R::Ok},
        {"PiWithGreaterThan", "<a><?pi > " + four + " ?></a>", R::Ok},
        {"PiWithQuotes", "<a><?pi ' ?>" + four + "</a>", R::TooManyAttributes},
        {"QuoteInACommentThenATag", "<a><!-- \" -->" + four + "</a>", R::TooManyAttributes},
        {"QuoteInTextThenATag", "<a>\"'" + four + "</a>", R::TooManyAttributes},
        {"EndTagsReset", "<r><a x='1' y='2' z='3'></a><b x='1' y='2' z='3'/></r>", R::Ok},
        {"AfterAComment", "<a><!-- x -->" + four + "</a>", R::TooManyAttributes},
        {"Doctype", "<!DOCTYPE a [<!ATTLIST a p CDATA '>'>]><a/>", R::Declaration},
        {"ConditionalSection", "<a><![INCLUDE[ x ]]></a>", R::Declaration},
    };
}

// Holds no state: a scanner keeps its position in the markup between calls, so the test makes a
// new one for each pass.
class ScannerCases : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScannerCases, FollowTheMarkupAsTheReaderDoes) {
    const ScanCase& c = GetParam();
    // Fed whole and one byte at a time: pieces may split anything.
    for (const bool bytewise : {false, true}) {
        // Created anew for each pass, as the state left by the first one would carry over into the
        // second.
        XmlAttributeScanner s;
        s.setLimit(3);
        XmlAttributeScanner::Result result = XmlAttributeScanner::Result::Ok;
        if (bytewise)
            for (qsizetype i = 0; i < c.xml.size() && result == XmlAttributeScanner::Result::Ok;
                 ++i)
                result = s.scan(c.xml.constData() + i, 1);
        else
            result = s.scan(c.xml.constData(), c.xml.size());
        // Both passes must agree. Bytewise, marks of several characters such as "-->" and "]]>"
        // are always split, so the scanner has to remember how much of one it has seen.
        EXPECT_EQ(result, c.result) << (bytewise ? "bytewise" : "whole");
    }
    // The scanner stops at a declaration and has no counts for the rest of the message, so there
    // is nothing to compare.
    if (c.result == XmlAttributeScanner::Result::Declaration)
        return;
    // Where the scanner lets the message through, it saw the start tags and attributes the
    // reader sees.
    XmlAttributeScanner s;
    // High enough that the rows refused above are now scanned to their end, which gives full
    // counts for them too.
    s.setLimit(1000);
    ASSERT_EQ(s.scan(c.xml.constData(), c.xml.size()), XmlAttributeScanner::Result::Ok);
    QXmlStreamReader reader(c.xml);
    qint64 tags = 0, attributes = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            ++tags;
            // QXmlStreamReader reports namespace declarations apart from the other attributes,
            // while the scanner counts both, so the two lists are added up.
            attributes += reader.attributes().size() + reader.namespaceDeclarations().size();
        }
    }
    // A reader that stopped on an error would have seen only part of the tags. This also holds the
    // rows to being well-formed.
    ASSERT_FALSE(reader.hasError()) << qPrintable(reader.errorString());
    EXPECT_EQ(s.startTags(), tags);
    // The version, encoding and standalone parts of an XML declaration look like attributes but
    // belong to no start tag, so neither side may count them.
    EXPECT_EQ(s.attributes(), attributes);
}

INSTANTIATE_TEST_SUITE_P(Table, ScannerCases, ::testing::ValuesIn(scanCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XmlAttributeScanner, KnowsWhenAPieceEndsInsideMarkup) {
    // True means that the piece ends in a comment, a CDATA section, a processing instruction or a
    // "<!" not yet decided. A lone "<" and an open start tag give false, even when the attribute's
    // value holds "<!--". One bracket matters: "]]" is still inside, and "]]>" is out.
    const std::vector<std::pair<QByteArray, bool>> cases = {
        {"<a><!-- x", true},         {"<a><!-- x -->", false}, {"<a><![CDATA[x]]", true},
        {"<a><![CDATA[x]]>", false}, {"<a><?p x?", true},      {"<a><?p x?>", false},
        {"<a x='<!--", false},       {"<a>text <", false},     {"<a><!", true},
    };
    for (const auto& [xml, inside] : cases) {
        XmlAttributeScanner s;
        // A piece that stops in the middle is no error for the scanner, since the rest may come
        // with the next call.
        ASSERT_EQ(s.scan(xml.constData(), xml.size()), XmlAttributeScanner::Result::Ok);
        EXPECT_EQ(s.insideMarkup(), inside) << xml.constData();
    }
}

TEST(XmlAttributeScanner, StartTagLongerThanItsLimit) {
    XmlAttributeScanner s;
    // The length runs from the opening to the closing bracket: <a x='12'/> has 11 characters and
    // just fits, and one more digit makes 12.
    s.setMaxStartTag(11);
    // The ten digits of text between the b tags check that only tags are measured and that the
    // count starts again at each of them.
    const QByteArray fits = "<a x='12'/><b>0123456789</b>";
    const QByteArray longer = "<a x='123'/>";
    EXPECT_EQ(s.scan(fits.constData(), fits.size()), XmlAttributeScanner::Result::Ok);
    // Goes on with the same scanner, so the earlier tags must not have used up any of the limit.
    EXPECT_EQ(s.scan(longer.constData(), longer.size()),
              XmlAttributeScanner::Result::StartTagTooLong);
}

// Random sequences of the constructs above, fed in random pieces: the scanner counts what
// the reader reads, tag for tag.
TEST(XmlAttributeScanner, AgreesWithTheReaderOnGeneratedMessages) {
    // Each piece is complete in itself and leaves nothing open, so any sequence of them inside one
    // root element is well-formed. A new piece has to keep to that, or the check for reader errors
    // below fails.
    const std::vector<QByteArray> pieces = {
        "<!---->",
        "<!-- - -->",
        "<!---> -->",
        "<!-- \" ' < -->",
        "<![CDATA[]]>",
        "<![CDATA[ ]> ]] ] ]]>",
        "<?pi ? > ' \" ?>",
        "text = \" '",
        " &amp; > ",
        "<e/>",
        "<e a='>'/>",
        "<e a=\"'\" b='\"'/>",
        "<e xmlns:p='u' p:a='1'>x</e>",
        "<e a='=' b = \"=\" ></e>",
    };
    // The seed is fixed and the C++ standard defines the output of mt19937, so each run tests the
    // same messages and a failure can be repeated.
    std::mt19937 random(20261218);
    for (int round = 0; round < 300; ++round) {
        QByteArray xml = "<root>";
        // From 0 to 11 pieces, so a root element with no content is possible too.
        const int count = int(random() % 12);
        for (int i = 0; i < count; ++i)
            xml += pieces[random() % pieces.size()];
        xml += "</root>";
        XmlAttributeScanner s;
        // No piece has more than two attributes on a tag, so this limit never applies and only the
        // counting is tested.
        s.setLimit(1000);
        for (qsizetype at = 0; at < xml.size();) {
            // Takes 1 to 7 bytes but no more than are left: with 3 bytes to go, a draw of 5 is cut
            // to 3. At least one byte is taken each time, so the loop ends.
            const qsizetype n = qMin<qsizetype>(xml.size() - at, 1 + random() % 7);
            ASSERT_EQ(s.scan(xml.constData() + at, n), XmlAttributeScanner::Result::Ok);
            at += n;
        }
        QXmlStreamReader reader(xml);
        qint64 tags = 0, attributes = 0;
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement) {
                ++tags;
                // The piece with xmlns:p and p:a adds one declaration and one attribute, which
                // makes the two that the scanner counts.
                attributes += reader.attributes().size() + reader.namespaceDeclarations().size();
            }
        // Prints the message, since the generated text appears nowhere else and would be needed to
        // follow a failure.
        ASSERT_FALSE(reader.hasError()) << xml.constData();
        EXPECT_EQ(s.startTags(), tags) << xml.constData();
        EXPECT_EQ(s.attributes(), attributes) << xml.constData();
    }
}

} // namespace
