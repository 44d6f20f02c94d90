// Request envelopes against hand-written expected XML (compared after parsing, so prefixes of
// element names and white space between elements do not matter).
#include "SoapTestSupport.h"
#include "SoapTestUnit.h"

#include "platform/soap/EnvelopeWriter.h"
#include "platform/soap/SoapError.h"
#include "platform/soap/TXSDecimal.h"
#include "platform/soap/WsdlWriter.h"
#include "soap/WS_PamCard/WS_PamCard.h"

#include <QDomDocument>

#include <gtest/gtest.h>

using namespace platform::soap;

namespace {

// The Body carries the encodingStyle attribute of rpc/encoded, so the RpcEncoded tests alone
// compare against this frame; the document/literal tests look at canonicalBody() instead.
const char* const kEnvelopeOpen =
    "<?xml version=\"1.0\"?>"
    "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\""
    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
    "<e:Body e:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">";
const char* const kEnvelopeClose = "</e:Body></e:Envelope>";

// Wraps a body fragment in the envelope. The fragment can use the prefixes e, xsd, xsi and
// SOAP-ENC, which the frame declares; others, such as m, NS1 or NS2, must be declared inside the
// fragment, as the callers do on the operation element.
QByteArray expected(const char* body) {
    return QByteArray(kEnvelopeOpen) + body + kEnvelopeClose;
}

// Builds a new writer for each call, so nothing carries over from one request to the next. A
// SoapError thrown by the writer passes straight through, which the refusal tests rely on. The
// arguments stand in parameter order, with out parameters keeping their place.
QByteArray write(const SoapRegistries& r, const char* portType, const char* op,
                 std::vector<Value>& args) {
    return EnvelopeWriter(r.invokables, r.types)
        .request(QString::fromUtf8(portType), QString::fromUtf8(op), args);
}

TEST(RpcEncoded, ScalarParametersAreTypedAccessors) {
    SoapRegistries r;
    std::vector<Value> args;
    args.push_back(Value::fromString(QStringLiteral("hash")));
    args.push_back(Value::fromString(QStringLiteral("01001-000")));
    // Less-than, greater-than, ampersand and quotes in one value: the first three are markup
    // characters and are expected as entities, while a quote may stand as it is in element text.
    args.push_back(Value::fromString(QStringLiteral("<info> & \"more\"")));
    const QByteArray xml = write(r, "ISDMCep", "ConsultaCep", args);
    // section() with start 1 drops the first line of both canonical texts, so the comparison
    // begins with the second line.
    EXPECT_EQ(
        canonicalXml(xml).section(QLatin1Char('\n'), 1),
        canonicalXml(expected("<m:ConsultaCep xmlns:m=\"urn:U_SDM-ISDMCep\">"
                              "<pHashAut xsi:type=\"xsd:string\">hash</pHashAut>"
                              "<cep xsi:type=\"xsd:string\">01001-000</cep>"
                              "<pInfo xsi:type=\"xsd:string\">&lt;info&gt; &amp; \"more\"</pInfo>"
                              "</m:ConsultaCep>"))
            .section(QLatin1Char('\n'), 1));
}

// Five arguments go in and four elements come out. The out parameter still has its place in the
// vector, so that arguments and parameters pair up by position.
TEST(RpcEncoded, VarParametersAreSentOutParametersAreNot) {
    SoapRegistries r;
    std::vector<Value> args;
    args.push_back(Value::fromString(QStringLiteral("prov")));
    // An invalid QVariant holds no value and no type, so the expected Delta has xsi:nil and no
    // xsi:type.
    args.push_back(Value::fromVariant(QVariant()));
    args.push_back(Value::fromInt(-1));
    // A variant parameter has no fixed XML type; the one written follows from what the QVariant
    // holds, here an int, giving xsd:int.
    args.push_back(Value::fromVariant(QVariant(5)));
    args.push_back(Value::fromInt(99)); // out ErrorCount: never sent
    const QByteArray xml = write(r, "ISDM", "AS_ApplyUpdates", args);
    EXPECT_EQ(canonicalXml(xml).section(QLatin1Char('\n'), 1),
              canonicalXml(expected("<m:AS_ApplyUpdates xmlns:m=\"urn:U_SDM-ISDM\">"
                                    "<ProviderName xsi:type=\"xsd:string\">prov</ProviderName>"
                                    "<Delta xsi:nil=\"true\"/>"
                                    "<MaxErrors xsi:type=\"xsd:int\">-1</MaxErrors>"
                                    "<OwnerData xsi:type=\"xsd:int\">5</OwnerData>"
                                    "</m:AS_ApplyUpdates>"))
                  .section(QLatin1Char('\n'), 1));
}

TEST(RpcEncoded, StructsAndEncodedArrays) {
    SoapRegistries r;
    auto* ponto = new SoapTestUnit::Ponto;
    // Valor is left unset on this object and is expected as a nil element, not as a missing one.
    // The second object leaves Rotulo unset instead, and an unset string is expected as an empty
    // typed element without nil.
    ponto->setX(1);
    ponto->setRotulo(QStringLiteral("a&b"));
    auto* item = new SoapTestUnit::Ponto;
    item->setX(2);
    // The decimal is made from text and must be sent with the same digits: 3.10 keeps its trailing
    // zero, which a detour through a floating-point number would lose.
    item->setValor(new TXSDecimal(QStringLiteral("3.10")));
    std::vector<Value> args;
    args.push_back(Value::own(ponto));
    // The number in the expected arrayType is the item count, so the one object appended here
    // gives NS2:Ponto[1].
    Value list = Value::list();
    list.append(Value::own(item));
    args.push_back(std::move(list));
    // A variant list has no common item type: the array is declared as xsd:anyType[2], and each
    // item names its own type, xsd:int for 7 and xsd:string for "x".
    args.push_back(Value::fromVariant(QVariantList{QVariant(7), QVariant(QStringLiteral("x"))}));
    // This argument fills the fourth position but has no element in the expected XML.
    args.push_back(Value::fromInt(0));
    const QByteArray xml = write(r, "ITesteRpc", "Gravar", args);
    EXPECT_EQ(
        canonicalXml(xml).section(QLatin1Char('\n'), 1),
        canonicalXml(
            expected("<NS1:Gravar xmlns:NS1=\"urn:Teste-ITesteRpc\" xmlns:NS2=\"urn:Teste\">"
                     "<ponto xsi:type=\"NS2:Ponto\"><X xsi:type=\"xsd:int\">1</X>"
                     "<Rotulo xsi:type=\"xsd:string\">a&amp;b</Rotulo><Valor xsi:nil=\"true\"/>"
                     "</ponto>"
                     "<pontos xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"NS2:Ponto[1]\">"
                     "<item xsi:type=\"NS2:Ponto\"><X xsi:type=\"xsd:int\">2</X>"
                     "<Rotulo xsi:type=\"xsd:string\"/>"
                     "<Valor xsi:type=\"xsd:decimal\">3.10</Valor></item></pontos>"
                     "<Dados xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:anyType[2]\">"
                     "<item xsi:type=\"xsd:int\">7</item><item xsi:type=\"xsd:string\">x</item>"
                     "</Dados></NS1:Gravar>"))
            .section(QLatin1Char('\n'), 1));
}

TEST(RpcEncoded, Latin1PortTypeWritesLatin1AndReferencesBeyond) {
    SoapRegistries r;
    std::vector<Value> args;
    // The literals are UTF-8 in the source and become UTF-16 in the QString, where the last
    // character, U+1D11E, takes two code units.
    for (const char* s : {"usuário", "s", "1", "São Paulo € 𝄞"})
        args.push_back(Value::fromString(QString::fromUtf8(s)));
    const QByteArray xml = write(r, "ATMWebSvrPortType", "averbaNFe", args);
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    // One byte E1 stands for the accented letter, where UTF-8 would need two. The escape ends
    // there only because "r" is no hexadecimal digit; a following a to f would be read as part of
    // it.
    EXPECT_TRUE(xml.contains("usu\xe1rio"));
    // Characters outside Latin-1 become decimal references: the euro sign U+20AC is 8364 and the
    // clef U+1D11E is 119070. The clef must give one reference for the whole character, since
    // references to its two surrogate halves are not valid XML.
    EXPECT_TRUE(xml.contains("S\xe3o Paulo &#8364; &#119070;"));
    // Parsing the message must give back the text that went in, whichever mix of bytes and
    // references carried it.
    EXPECT_TRUE(canonicalXml(xml).contains(QString::fromUtf8("text: São Paulo € 𝄞")));
}

// The empty braces in the expected text mean no namespace: only the operation element is
// qualified. The two fieldTO objects give two sibling fields elements, with no element around them
// as a list.
TEST(DocumentLiteral, TollVoucherRequestIsUnqualifiedWithRepeatedFields) {
    SoapRegistries r;
    auto* request = new WS_PamCard::requestTO;
    request->setcontext(QStringLiteral("c"));
    auto* a = new WS_PamCard::fieldTO;
    a->setkey(QStringLiteral("k"));
    a->setvalue(QStringLiteral("v"));
    // This object gets no value, and the expected text has no value element for it, so an optional
    // member that was never set is left out rather than written as nil or empty.
    auto* b = new WS_PamCard::fieldTO;
    b->setkey(QStringLiteral("k2"));
    request->setfields({a, b});
    std::vector<Value> args;
    args.push_back(Value::own(request));
    const QByteArray xml = write(r, "WSTransacional", "execute", args);
    // The namespace comes from the registry, so the expected text follows the registered port type
    // instead of repeating its URI.
    const QString ns = r.invokables.find(QStringLiteral("WSTransacional"))->namespaceUri;
    EXPECT_EQ(canonicalBody(xml), QStringLiteral("{%1}execute \n"
                                                 "  {}arg0 \n"
                                                 "    {}context \n"
                                                 "    text: c\n"
                                                 "    {}fields \n"
                                                 "      {}key \n"
                                                 "      text: k\n"
                                                 "      {}value \n"
                                                 "      text: v\n"
                                                 "    {}fields \n"
                                                 "      {}key \n"
                                                 "      text: k2")
                                      .arg(ns));
    // Never assigned: context alone.
    auto* bare = new WS_PamCard::requestTO;
    bare->setcontext(QStringLiteral("only"));
    // The vector is emptied first, so that execute again gets exactly one argument.
    args.clear();
    args.push_back(Value::own(bare));
    EXPECT_FALSE(write(r, "WSTransacional", "execute", args).contains("fields"));
}

// A field element takes the namespace of the type that declares it. Pais is a field of Holder and
// lies in the Pedidos namespace, while Codigo inside it belongs to Pais2 and lies in Comum; items
// of the integer list lie in the Arrays namespace.
TEST(DocumentLiteral, NestedTypesWriteTheirFieldsInTheirOwnNamespace) {
    SoapRegistries r;
    auto* h = new SoapTestUnit::Holder;
    auto* pais = new SoapTestUnit::Pais2;
    pais->setCodigo(55);
    h->setPais(pais);
    h->setCodigos({1, 2});
    std::vector<Value> args;
    args.push_back(Value::own(h));
    // An enumeration travels as its text, not its number: 1 is expected as Em_Análise in the
    // situacao element.
    args.push_back(Value::fromEnum(1));
    args.push_back(Value::own(new TXSDecimal(QStringLiteral("10.00"))));
    // A null QString for the codigo parameter is expected as a nil element, unlike the unset
    // string member of an rpc struct, which is written empty.
    args.push_back(Value::fromString(QString()));
    args.push_back(Value::fromInt(3));
    const QString body = canonicalBody(write(r, "ITeste", "EnviarPedido", args));
    const QString pedidos =
        QStringLiteral("{http://schemas.datacontract.org/2004/07/Teste.Pedidos}");
    const QString comum = QStringLiteral("{http://schemas.datacontract.org/2004/07/Teste.Comum}");
    const QString arrays =
        QStringLiteral("{http://schemas.microsoft.com/2003/10/Serialization/Arrays}");
    // The space after Pais is where the canonical text puts attributes. With a line break right
    // behind it, the fragment also demands that Pais has no attributes and that Codigo is its
    // first child.
    EXPECT_TRUE(body.contains(pedidos + QStringLiteral("Pais \n      ") + comum +
                              QStringLiteral("Codigo \n      text: 55")))
        << qPrintable(body);
    EXPECT_TRUE(body.contains(pedidos + QStringLiteral("Codigos \n      ") + arrays +
                              QStringLiteral("int \n      text: 1")))
        << qPrintable(body);
    EXPECT_TRUE(
        body.contains(QStringLiteral("{http://tempuri.org/}situacao \n  text: Em_Análise")));
    EXPECT_TRUE(body.contains(QStringLiteral("{http://tempuri.org/}valor \n  text: 10.00")));
    EXPECT_TRUE(body.contains(QStringLiteral(
        "{http://tempuri.org/}codigo {http://www.w3.org/2001/XMLSchema-instance}nil=true")));
}

// Refusals have to come as SoapError, thrown before a message is returned.
TEST(Envelopes, RefusesWhatXmlCannotCarryAndCallsThatDoNotFit) {
    SoapRegistries r;
    std::vector<Value> args;
    // XML 1.0 allows no control character below U+0020 except tab, line feed and carriage return,
    // not even as a character reference, so there is no way to write U+0001.
    args.push_back(Value::fromString(QStringLiteral("a\x01")));
    args.push_back(Value::fromString(QStringLiteral("b")));
    args.push_back(Value::fromString(QStringLiteral("c")));
    EXPECT_THROW(write(r, "ISDMCep", "ConsultaCep", args), SoapError);
    args.pop_back();
    EXPECT_THROW(write(r, "ISDMCep", "ConsultaCep", args), SoapError);
    EXPECT_THROW(write(r, "ISDMCep", "Nada", args), SoapError);
    EXPECT_THROW(write(r, "Nada", "ConsultaCep", args), SoapError);
    // Starting from emptyArguments() gives a complete list that the writer accepts, as the next
    // test checks, so the enumeration value set below is the one thing left to refuse.
    std::vector<Value> enumArgs = EnvelopeWriter::emptyArguments(
        *r.invokables.find(QStringLiteral("ITeste"))->operation(QStringLiteral("EnviarPedido")));
    // Position 1 is situacao. An enumeration is sent by name, and 7 has none to send.
    enumArgs[1] = Value::fromEnum(7);
    EXPECT_THROW(write(r, "ITeste", "EnviarPedido", enumArgs), SoapError);
}

// Walks through every registered operation, so a newly registered port type is covered without a
// change here. On failure the message names the port type and the operation.
TEST(Envelopes, EmptyArgumentsForEveryOperation) {
    SoapRegistries r;
    EnvelopeWriter w(r.invokables, r.types);
    for (const auto* e : r.invokables.entries())
        for (int i = 0; i < e->info->operationCount; ++i) {
            const OperationDecl& op = e->info->operations[i];
            const QByteArray xml =
                w.request(QString::fromUtf8(e->info->name), QString::fromUtf8(op.name),
                          EnvelopeWriter::emptyArguments(op));
            // canonicalXml() reports unreadable input as text beginning with "XML error", so this
            // is the check that the request is well-formed.
            EXPECT_FALSE(canonicalXml(xml).startsWith(QLatin1String("XML error")))
                << e->info->name << "." << op.name;
            // The space after %2 ends the element name; without it, a longer name that merely
            // begins with the operation's would pass too. Both values go into one arg() call, so a
            // percent sign in the namespace is not taken for a placeholder.
            EXPECT_TRUE(canonicalBody(xml).startsWith(
                QStringLiteral("{%1}%2 ").arg(e->namespaceUri, QString::fromUtf8(op.name))))
                << e->info->name << "." << op.name;
        }
}

} // namespace

namespace {

// Writer, reader and WSDL tell one story about the fields of a struct: qualified in
// document/literal, local names alone in rpc/encoded (what servers of that style speak).
TEST(Envelopes, StructFieldsAreQualifiedOnlyInDocumentLiteral) {
    SoapRegistries r;
    // Collects the distinct elementFormDefault values of all schemas in a port type's WSDL. A
    // schema without the attribute adds an empty string, so it shows up as a difference instead of
    // being passed over.
    const auto formsOf = [&](const QString& portType) {
        QDomDocument doc;
        // The second argument turns on namespace processing, without which elementsByTagNameNS()
        // below would find nothing.
        EXPECT_TRUE(doc.setContent(WsdlWriter(r.invokables, r.types).write(portType), true));
        QStringList forms;
        const QDomNodeList schemas = doc.elementsByTagNameNS(
            QStringLiteral("http://www.w3.org/2001/XMLSchema"), QStringLiteral("schema"));
        for (int i = 0; i < schemas.size(); ++i)
            forms.append(schemas.at(i).toElement().attribute(QStringLiteral("elementFormDefault")));
        // With duplicates removed, a list of one entry means that all the schemas agree.
        forms.removeDuplicates();
        return forms;
    };
    EXPECT_EQ(formsOf(QStringLiteral("ITesteRpc")), QStringList{QStringLiteral("unqualified")});
    EXPECT_EQ(formsOf(QStringLiteral("ISDMCep")), QStringList{QStringLiteral("unqualified")});
    EXPECT_EQ(formsOf(QStringLiteral("ITeste")), QStringList{QStringLiteral("qualified")});

    SoapTestUnit::Ponto ponto;
    ponto.setX(3);
    std::vector<Value> args;
    // The object lives on the stack, so it is lent; own() is for objects made with new, as in the
    // other tests.
    args.push_back(Value::borrow(&ponto));
    args.push_back(Value::list());
    args.push_back(Value::fromVariant(QVariant(1)));
    args.push_back(Value::fromInt(0));
    QDomDocument sent;
    ASSERT_TRUE(
        sent.setContent(EnvelopeWriter(r.invokables, r.types)
                            .request(QStringLiteral("ITesteRpc"), QStringLiteral("Gravar"), args),
                        true));
    // The search goes by the tag name as written, prefix included, so an X with a prefix would not
    // be found and x would be null.
    const QDomElement x = sent.elementsByTagName(QStringLiteral("X")).at(0).toElement();
    ASSERT_FALSE(x.isNull());
    // This also rules out a default namespace declaration, which would qualify X without showing
    // in its tag name.
    EXPECT_TRUE(x.namespaceURI().isEmpty());
}

// A date-time, decimal or object that is required and not nillable has no valid form while it
// holds nothing; the request is refused with the parameter's name instead of being sent.
TEST(Envelopes, RequiredDecimalParameterWithoutValueIsAContractError) {
    SoapRegistries r;
    const OperationDecl* op =
        r.invokables.find(QStringLiteral("ITeste"))->operation(QStringLiteral("EnviarPedido"));
    std::vector<Value> args = EnvelopeWriter::emptyArguments(*op);
    // Position 2 is valor. All the other arguments stay as emptyArguments() made them.
    args[2] = Value::nil();
    // A plain try block instead of EXPECT_THROW, because the kind and the text of the error are
    // checked too.
    try {
        EnvelopeWriter(r.invokables, r.types)
            .request(QStringLiteral("ITeste"), QStringLiteral("EnviarPedido"), args);
        FAIL() << "sent";
    } catch (const SoapError& e) {
        EXPECT_EQ(e.kind(), SoapError::Kind::Contract);
        EXPECT_TRUE(e.message().contains(QLatin1String("EnviarPedido: valor is required")))
            << qPrintable(e.message());
    }
    // Zero is a value, so the same request is now accepted although pedido, at position 0, is
    // still empty.
    args[2] = Value::own(new TXSDecimal(QStringLiteral("0")));
    EXPECT_NO_THROW(EnvelopeWriter(r.invokables, r.types)
                        .request(QStringLiteral("ITeste"), QStringLiteral("EnviarPedido"), args))
        << "the nillable pedido may stay nil";
}

} // namespace
