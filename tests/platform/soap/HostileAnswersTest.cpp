// Answers that another SOAP stack, a proxy or a newer service version may send: each one here
// once crashed the reader, bypassed a limit or came back altered and marked OK.
#include "SoapTestSupport.h"
#include "SoapTestUnit.h"

#include "platform/soap/EnvelopeWriter.h"
#include "platform/soap/ResponseReader.h"
#include "platform/soap/SoapError.h"
#include "platform/soap/TXSDateTime.h"
#include "platform/soap/XmlTree.h"
#include "soap/WS_CEP/WS_CEP.h"
#include "tests/support/ScopedTimeZone.h"

#include <QDomDocument>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextStream>

#include <gtest/gtest.h>
#include <libxml/xmlschemas.h>

#include <memory>

using namespace platform::soap;

namespace {

// Leaves the envelope open and has no XML declaration, so a test can put one naming any encoding
// in front. NS2 is declared here, on the outermost element, and the fault detail test depends on
// that.
constexpr const char* kEnvelopeOpen =
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" xmlns:NS2=\"urn:Teste\">";

// A well-formed item that the reader accepts. Cases whose fault lies elsewhere in the message use
// it, so that the result array gives no reason for a refusal.
const QByteArray kPontoItem = "<item xsi:type=\"NS2:Ponto\"><X>4</X><Rotulo>r</Rotulo>"
                              "<Valor xsi:nil=\"true\"/></item>";

// A Gravar answer: the result array's items, what follows the result inside the response
// element, what follows the response element inside the Body, and a Header.
QByteArray gravar(const QByteArray& items, const QByteArray& params = {},
                  const QByteArray& multiRefs = {}, const QByteArray& header = {}) {
    // The arrayType says one item whatever is passed in, and the reader does not hold the answer
    // to it: a test below sends two items and gets both.
    return kEnvelopeOpen + header +
           "<SOAP-ENV:Body><NS1:GravarResponse xmlns:NS1=\"urn:Teste-ITesteRpc\">"
           "<return xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"NS2:Ponto[1]\">" +
           items + "</return>" + params + "</NS1:GravarResponse>" + multiRefs +
           "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// With no limits given, the defaults of XmlTree::Limits apply, and the refusal cases are built to
// exceed those.
SoapResponse readGravar(const SoapRegistries& r, const QByteArray& xml,
                        const XmlTree::Limits& limits = {}) {
    ResponseReader reader(r.invokables, r.types);
    reader.setLimits(limits);
    return reader.read(QStringLiteral("ITesteRpc"), QStringLiteral("Gravar"), xml);
}

// Takes the object out of the Value, so the caller owns it from then on. The cast is not checked
// at run time: T has to be the class the reader created for that element.
template <class T> std::unique_ptr<T> take(Value& v) {
    return std::unique_ptr<T>(static_cast<T*>(v.takeObject()));
}

struct RefusedCase {
    const char* name;
    QByteArray xml;
    const char* reason; ///< part of the error text
};

// A chain of n multi-reference arrays, each holding the next; the last one holds itself when
// loop is set.
QByteArray referenceChain(int n, bool loop) {
    // With n = 1 and loop set, r0 holds a reference to r0. With n = 3 the references run r0, r1,
    // r2 and back to r0. Without loop, n = 300 gives r0 to r299, each one level deeper than the
    // one before.
    QByteArray refs;
    for (int i = 0; i < n; ++i)
        refs += "<a id=\"r" + QByteArray::number(i) +
                "\" xsi:type=\"SOAP-ENC:Array\"><item href=\"#r" +
                QByteArray::number(loop && i == n - 1 ? 0 : i + 1) + "\"/></a>";
    // Without a loop the last array refers to an id one past the arrays, so a plain integer with
    // that id ends the chain; otherwise the reference would lead nowhere.
    if (!loop)
        refs += "<a id=\"r" + QByteArray::number(n) + "\" xsi:type=\"xsd:int\">1</a>";
    return refs;
}

// Levels of arrays whose two items both refer to the next level: few elements, 2^levels values.
QByteArray referenceFan(int levels) {
    // With two levels, f0 refers twice to f1 and f1 twice to f2, giving four integers. The case
    // with 40 levels has only 41 values with an id, but following every reference would give 2^40,
    // about 10^12, integers. Its depth of 40 stays below the nesting limit of 64, so it takes a
    // count of references to stop it.
    QByteArray refs;
    for (int i = 0; i < levels; ++i) {
        const QByteArray next = "#f" + QByteArray::number(i + 1);
        refs += "<a id=\"f" + QByteArray::number(i) +
                "\" xsi:type=\"SOAP-ENC:Array\"><item href=\"" + next + "\"/><item href=\"" + next +
                "\"/></a>";
    }
    refs += "<a id=\"f" + QByteArray::number(levels) + "\" xsi:type=\"xsd:int\">1</a>";
    return refs;
}

// Each case names the reason it expects, so that an answer refused for some other fault does not
// pass. Messages are compared in part, which leaves room for the element names and positions
// around the reason.
std::vector<RefusedCase> refusedCases() {
    return {
        // Each of these once recursed until the stack ran out.
        {"VariantArrayHoldingItself",
         gravar(kPontoItem, "<Dados href=\"#r0\"/>", referenceChain(1, true)),
         "leads to a value that holds it"},
        {"VariantArraysHoldingEachOther",
         gravar(kPontoItem, "<Dados href=\"#r0\"/>", referenceChain(3, true)),
         "leads to a value that holds it"},
        {"ReferenceChainDeeperThanTheLimit",
         gravar(kPontoItem, "<Dados href=\"#r0\"/>", referenceChain(300, false)),
         "values nest deeper than 64 levels"},
        {"ReferencesFanningOut", gravar(kPontoItem, "<Dados href=\"#f0\"/>", referenceFan(40)),
         "too many references"},
        {"ReferencesToALargeSharedValue",
         gravar(kPontoItem, "<Dados href=\"#outer\"/>",
                []() -> QByteArray {
                    // The outer array refers 1000 times to one array of 5000 integers: 5,000,000
                    // values from about 6000 elements. Nesting is shallow and nothing refers to
                    // itself, so neither the depth limit nor the loop check would stop it.
                    QByteArray refs = "<a id=\"outer\" xsi:type=\"SOAP-ENC:Array\">";
                    for (int i = 0; i < 1000; ++i)
                        refs += "<item href=\"#inner\"/>";
                    refs += "</a><a id=\"inner\" xsi:type=\"SOAP-ENC:Array\">";
                    for (int i = 0; i < 5000; ++i)
                        refs += "<i xsi:type=\"xsd:int\">1</i>";
                    return refs + "</a>";
                }()),
         "the answer's references come to more than 196"},
        {"DuplicateId",
         gravar(kPontoItem, "<Dados href=\"#d\"/>",
                "<a id=\"d\" xsi:type=\"xsd:int\">1</a><a id=\"d\" xsi:type=\"xsd:int\">2</a>"),
         "has the id \"d\" of an earlier value"},
        {"NilWithContent",
         gravar("<item xsi:type=\"NS2:Ponto\"><X>4</X><Rotulo xsi:nil=\"true\">r</Rotulo>"
                "<Valor xsi:nil=\"true\"/></item>"),
         "is nil but has content"},
        {"NilWithElements", gravar("<item xsi:type=\"NS2:Ponto\" xsi:nil=\"true\"><X>4</X></item>"),
         "is nil but has content"},
        {"OffsetBeyondFourteenHours",
         gravar(kPontoItem, "<Dados xsi:type=\"xsd:dateTime\">2024-01-02T03:04:05+14:59</Dados>"),
         "is not an xs:dateTime"},
        {"StructMemberTwice",
         gravar("<item xsi:type=\"NS2:Ponto\"><X>4</X><Rotulo>r</Rotulo><X>5</X></item>"),
         "comes twice in Ponto"},
        {"HeaderEntryThatMustBeUnderstood",
         gravar(kPontoItem, {}, {},
                "<SOAP-ENV:Header><t:Transacao xmlns:t=\"urn:tx\" SOAP-ENV:mustUnderstand=\"1\">"
                "7</t:Transacao></SOAP-ENV:Header>"),
         "header entry {urn:tx}Transacao that must be understood"},
        {"HeaderEntryForTheNextActor",
         gravar(kPontoItem, {}, {},
                "<SOAP-ENV:Header><t:Transacao xmlns:t=\"urn:tx\" SOAP-ENV:mustUnderstand=\"1\" "
                "SOAP-ENV:actor=\"http://schemas.xmlsoap.org/soap/actor/next\">7</t:Transacao>"
                "</SOAP-ENV:Header>"),
         "{urn:tx}Transacao"},
        // The attribute limit once lost its place after "<!--->": the comment goes on to
        // "-->", so the start tag inside the quoted text is a real one.
        {"AttributesAfterDashGreaterInAComment",
         gravar("<!---> <x y=\" --><item xsi:type=\"NS2:Ponto\" " +
                [] {
                    // Writes 200 distinct attributes, a0 to a199, twice the limit of 100. The
                    // names must differ because a repeated attribute is an XML error of its own
                    // and would hide the one expected here.
                    QByteArray flood;
                    for (int i = 0; i < 200; ++i)
                        flood += "a" + QByteArray::number(i) + "=\"\" ";
                    return flood;
                }() +
                "><X>4</X><Rotulo>r</Rotulo></item>\"/>"),
         "more than 100 attributes"},
        {"StartTagLongerThanTheLimit",
         gravar("<item xsi:type=\"NS2:Ponto\" a=\"" + QByteArray(300 * 1024, 'x') +
                "\"><X>4</X><Rotulo>r</Rotulo></item>"),
         "a start tag is longer than 262144 bytes"},
        {"DeclarationInsideTheBody", gravar("<!ELEMENT x ANY>" + kPontoItem), "declaration"},
        {"AsciiBytesClaimingUtf16",
         "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + gravar(kPontoItem),
         "names the encoding \"UTF-16\" but is not written in it"},
    };
}

class RefusedAnswers : public ::testing::TestWithParam<RefusedCase> {};

// All the cases must end as Malformed, including those whose XML is well-formed but whose values,
// references or header entries cannot be accepted.
TEST_P(RefusedAnswers, EndInAnErrorNamingTheReason) {
    SoapRegistries r;
    try {
        readGravar(r, GetParam().xml);
        FAIL() << "accepted";
    } catch (const SoapError& e) {
        EXPECT_EQ(e.kind(), SoapError::Kind::Malformed) << qPrintable(e.message());
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(GetParam().reason)))
            << qPrintable(e.message());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedAnswers, ::testing::ValuesIn(refusedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A flood of attributes inside a UTF-16 message: the scanner sees the text the reader sees,
// not bytes with a zero between every two characters.
TEST(HostileAnswers, AttributeFloodInUtf16IsCounted) {
    SoapRegistries r;
    QByteArray flood;
    for (int i = 0; i < 200; ++i)
        flood += "a" + QByteArray::number(i) + "=\"\" ";
    // The declaration has to name UTF-16 because the bytes sent are UTF-16; the mismatch is a
    // refusal of its own in the table above. The comment holds a single quote character, which
    // must not make the scanner take the tag after it for quoted text.
    const QString xml = QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" +
                                          gravar("<!-- \" --><item xsi:type=\"NS2:Ponto\" " +
                                                 flood + "><X>4</X><Rotulo>r</Rotulo></item>"));
    // The name UTF-16 leaves the byte order open, and the byte order mark settles it.
    QStringEncoder toUtf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    try {
        readGravar(r, toUtf16(xml));
        FAIL() << "accepted";
    } catch (const SoapError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("more than 100 attributes")))
            << qPrintable(e.message());
    }
}

// Comments, CDATA sections and processing instructions reach the XML reader whole, however
// the bytes were split (the reader reads an unfinished one again on every piece): what is read
// is the same.
TEST(HostileAnswers, MarkupSplitAcrossPiecesReadsTheSame) {
    SoapRegistries r;
    // Each construct is full of near-endings. A comment may not contain two dashes in a row, so
    // 20000 dashes become 10000 pairs of dash and space. The question marks before the closing
    // "?>" and the brackets before the closing "]]>" belong to the content up to the very last
    // pair.
    const QByteArray xml = gravar("<!-- " + QByteArray(20000, '-').replace("--", "- ") +
                                  " --><?pi " + QByteArray(5000, '?') +
                                  "?><item xsi:type=\"NS2:Ponto\"><X>4</X><Rotulo><![CDATA[a]]b" +
                                  QByteArray(30000, ']') + "]]></Rotulo></item>");
    // Pieces of one byte split every delimiter, 7 makes the cuts fall at shifting places, and 4096
    // leaves the long constructs spread over several larger pieces.
    for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(4096)}) {
        XmlTree tree({});
        // mid() returns just what is left when fewer than piece bytes remain, so the last piece
        // may be shorter.
        for (qsizetype at = 0; at < xml.size(); at += piece)
            tree.addData(xml.mid(at, piece));
        // The tree is complete only after finish(), so this comes after the last piece and before
        // the reader uses the tree.
        tree.finish();
        ResponseReader reader(r.invokables, r.types);
        SoapResponse resp =
            reader.read(QStringLiteral("ITesteRpc"), QStringLiteral("Gravar"), tree);
        ASSERT_EQ(resp.result.items().size(), 1u);
        auto ponto = take<SoapTestUnit::Ponto>(resp.result.items()[0]);
        // The section's content is "a]]b" and 30000 brackets; the two brackets directly before the
        // ">" belong to the end mark. One bracket more or less would mean that the end was found
        // in the wrong place.
        EXPECT_EQ(ponto->Rotulo(), QStringLiteral("a]]b") + QString(30000, QLatin1Char(']')))
            << "pieces of " << piece;
    }
}

// One way to tell the reader the encoding: by byte order mark, by declaration or by both.
struct EncodedCase {
    const char* name;
    QStringConverter::Encoding encoding;
    bool bom;
    const char* declared; ///< encoding named in the XML declaration; null: no declaration
};

class OtherEncodings : public ::testing::TestWithParam<EncodedCase> {};

TEST_P(OtherEncodings, ReadTheSameValues) {
    SoapRegistries r;
    const EncodedCase& c = GetParam();
    const QByteArray body =
        gravar("<item xsi:type=\"NS2:Ponto\"><X>4</X><Rotulo>Ação</Rotulo></item>");
    // The whole message is put together as text first and encoded once, so the declaration is
    // written in the same encoding as the rest.
    const QString text = (c.declared ? QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>")
                                           .arg(QLatin1String(c.declared))
                                     : QString()) +
                         QString::fromUtf8(body);
    // Among the cases, big-endian UTF-16 has only its byte order mark to go by, and Latin-1 only
    // its declaration. Little-endian UTF-16 without a mark has a declaration that is itself in
    // UTF-16, so the reader must recognise the encoding before it can read the name.
    QStringEncoder encoder(c.encoding, c.bom ? QStringConverter::Flag::WriteBom
                                             : QStringConverter::Flag::Default);
    SoapResponse resp = readGravar(r, encoder(text));
    ASSERT_EQ(resp.result.items().size(), 1u);
    auto ponto = take<SoapTestUnit::Ponto>(resp.result.items()[0]);
    // Both accented letters lie outside ASCII, so a wrong guess at the encoding would change the
    // text.
    EXPECT_EQ(ponto->Rotulo(), QStringLiteral("Ação"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, OtherEncodings,
    ::testing::Values(EncodedCase{"Utf16LeWithBom", QStringConverter::Utf16LE, true, "UTF-16"},
                      EncodedCase{"Utf16BeWithBom", QStringConverter::Utf16BE, true, nullptr},
                      EncodedCase{"Utf16LeWithoutBom", QStringConverter::Utf16LE, false, "UTF-16"},
                      EncodedCase{"Latin1Declared", QStringConverter::Latin1, false, "ISO-8859-1"},
                      EncodedCase{"Utf8WithBom", QStringConverter::Utf8, true, "utf-8"}),
    [](const auto& info) { return std::string(info.param.name); });

// SOAP 1.1 section 5: accessors of an encoded struct are told apart by name only, and one
// may be left out for a default value.
TEST(HostileAnswers, EncodedStructMembersInAnyOrderOrOmitted) {
    SoapRegistries r;
    // The first item has its members in reverse order, and the second has Rotulo alone. The
    // members carry no xsi:type, so their types come from the declaration of Ponto.
    SoapResponse resp = readGravar(
        r, gravar("<item xsi:type=\"NS2:Ponto\"><Valor>2.50</Valor><Rotulo>r</Rotulo><X>4</X>"
                  "</item><item xsi:type=\"NS2:Ponto\"><Rotulo>s</Rotulo></item>"));
    ASSERT_EQ(resp.result.items().size(), 2u);
    auto reordered = take<SoapTestUnit::Ponto>(resp.result.items()[0]);
    EXPECT_EQ(reordered->X(), 4);
    EXPECT_EQ(reordered->Rotulo(), QStringLiteral("r"));
    EXPECT_EQ(reordered->Valor()->DecimalString(), QStringLiteral("2.50"));
    auto sparse = take<SoapTestUnit::Ponto>(resp.result.items()[1]);
    EXPECT_EQ(sparse->X(), 0) << "an omitted member keeps the value of a new object";
    // An omitted object member stays null rather than becoming an empty decimal, so code using
    // such an answer has to check Valor() first.
    EXPECT_EQ(sparse->Valor(), nullptr);

    ResponseReader reader(r.invokables, r.types);
    // Here neither the return element nor its item has an xsi:type or arrayType; the operation's
    // declared result type is all the reader has to go by.
    SoapResponse cep = reader.read(
        QStringLiteral("ISDMCep"), QStringLiteral("ConsultaCep"),
        QByteArray(kEnvelopeOpen) +
            "<SOAP-ENV:Body><NS1:ConsultaCepResponse xmlns:NS1=\"urn:U_SDM-ISDMCep\"><return>"
            "<item><uf>SP</uf><cep>01001-000</cep><bairro>Sé</bairro><cod_munic>3550308</cod_munic>"
            "</item></return></NS1:ConsultaCepResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>");
    ASSERT_EQ(cep.result.items().size(), 1u);
    auto item = take<WS_CEP::CepStruct>(cep.result.items()[0]);
    EXPECT_EQ(item->cep(), QStringLiteral("01001-000"));
    EXPECT_EQ(item->bairro(), QStringLiteral("Sé"));
    EXPECT_EQ(item->endereco(), QString());
}

// A clock reading without offset that the local clocks skipped (Brazil moved them from
// midnight to 01:00 on 2018-11-04) is still that reading, not an invalid value.
TEST(HostileAnswers, VariantDateTimeInAClockChangeGap) {
    // The skipped hour exists only in this zone, so the zone is set for the length of the test;
    // elsewhere 00:15 on that day would be an ordinary time.
    const testsupport::ScopedTimeZone zone("America/Sao_Paulo");
    SoapRegistries r;
    SoapResponse resp =
        readGravar(r, gravar(kPontoItem, "<Dados xsi:type=\"xsd:dateTime\">2018-11-04T00:15:00"
                                         "</Dados>"));
    const QDateTime dt = resp.outParams.at(QStringLiteral("Dados")).toVariant().toDateTime();
    // A QDateTime in local time has no moment for 00:15 on that day. The checks therefore ask for
    // a valid value whose date and time are exactly as written, not moved to 01:15.
    ASSERT_TRUE(dt.isValid());
    EXPECT_EQ(dt.date(), QDate(2018, 11, 4));
    EXPECT_EQ(dt.time(), QTime(0, 15));
}

// Fourteen hours are accepted in both directions and one minute more is refused. The refused
// +14:59 in the table above takes the same rule through a whole answer.
TEST(HostileAnswers, OffsetOfFourteenHoursIsTheLimit) {
    TXSDateTime dt;
    EXPECT_NO_THROW(dt.XSToNative(QStringLiteral("2024-01-02T03:04:05+14:00")));
    EXPECT_NO_THROW(dt.XSToNative(QStringLiteral("2024-01-02T03:04:05-14:00")));
    EXPECT_THROW(dt.XSToNative(QStringLiteral("2024-01-02T03:04:05-14:01")), SoapError);
}

TEST(HostileAnswers, HeaderEntriesThatNeedNotBeUnderstood) {
    SoapRegistries r;
    // Three reasons to let an entry pass: no mustUnderstand, mustUnderstand 0, and mustUnderstand
    // 1 addressed to some other actor. The refused cases above have mustUnderstand 1 with no actor
    // or with the "next" actor, and both of those mean the receiver itself.
    for (const QByteArray& entry :
         {QByteArray("<t:a xmlns:t=\"urn:tx\">1</t:a>"),
          QByteArray("<t:a xmlns:t=\"urn:tx\" SOAP-ENV:mustUnderstand=\"0\">1</t:a>"),
          QByteArray("<t:a xmlns:t=\"urn:tx\" SOAP-ENV:mustUnderstand=\"1\" "
                     "SOAP-ENV:actor=\"urn:someone-else\">1</t:a>")})
        EXPECT_NO_THROW(readGravar(
            r, gravar(kPontoItem, {}, {}, "<SOAP-ENV:Header>" + entry + "</SOAP-ENV:Header>")))
            << entry.constData();
}

// The code is expected without its prefix, while client and server are what faultCodeIs() has to
// answer for the two standard codes.
struct FaultCodeCase {
    const char* name;
    QByteArray faultcode; ///< the element, with any declaration it carries
    const char* code;
    bool client;
    bool server;
};

class FaultCodes : public ::testing::TestWithParam<FaultCodeCase> {};

TEST_P(FaultCodes, ResolveTheirPrefix) {
    SoapRegistries r;
    const FaultCodeCase& c = GetParam();
    try {
        // The QByteArray around the first literal is needed, since two plain character pointers
        // cannot be added.
        readGravar(r, kEnvelopeOpen + QByteArray("<SOAP-ENV:Body><SOAP-ENV:Fault>") + c.faultcode +
                          "<faultstring>x</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body>"
                          "</SOAP-ENV:Envelope>");
        FAIL() << "no fault";
    } catch (const SoapError& e) {
        EXPECT_EQ(e.kind(), SoapError::Kind::Fault);
        EXPECT_EQ(e.faultCode(), QString::fromUtf8(c.code));
        // faultCodeIs() looks at the namespace as well as the name. Client bound to urn:other has
        // the code "Client" but is not the standard one. A dotted refinement such as Client.Auth
        // counts as Client, while Clientele, which merely begins the same way, does not.
        EXPECT_EQ(e.faultCodeIs(QStringLiteral("Client")), c.client);
        EXPECT_EQ(e.faultCodeIs(QStringLiteral("Server")), c.server);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FaultCodes,
    ::testing::Values(FaultCodeCase{"EnvelopePrefix", "<faultcode>SOAP-ENV:Server</faultcode>",
                                    "Server", false, true},
                      FaultCodeCase{
                          "OwnPrefixForTheEnvelope",
                          "<faultcode xmlns:x=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                          "x:Client.Auth</faultcode>",
                          "Client.Auth", true, false},
                      FaultCodeCase{"ClientOfAnotherNamespace",
                                    "<faultcode xmlns:x=\"urn:other\">x:Client</faultcode>",
                                    "Client", false, false},
                      FaultCodeCase{"ClientLookalike", "<faultcode>SOAP-ENV:Clientele</faultcode>",
                                    "Clientele", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A subtree kept as XML keeps the namespace bindings its QName values use, wherever the
// message declared them.
TEST(HostileAnswers, SchemaKeptAsXmlIsStillASchema) {
    SoapRegistries r;
    ResponseReader reader(r.invokables, r.types);
    // The prefixes xs and tns are declared on the Envelope, far outside the schema. The prefix tns
    // occurs only inside attribute values such as tns:LinhaT, where it does not show as the prefix
    // of any element or attribute, so its binding has to be carried over on purpose.
    SoapResponse resp = reader.read(
        QStringLiteral("ITeste"), QStringLiteral("BuscarConjunto"),
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:tns=\"urn:dados\"><s:Body>"
        "<BuscarConjuntoResponse xmlns=\"http://tempuri.org/\"><BuscarConjuntoResult "
        "xmlns:c=\"http://schemas.datacontract.org/2004/07/Teste.Comum\"><c:Codigo>9</c:Codigo>"
        "<xs:schema targetNamespace=\"urn:dados\" elementFormDefault=\"qualified\">"
        "<xs:element name=\"Linha\" type=\"tns:LinhaT\"/>"
        "<xs:complexType name=\"LinhaT\"><xs:annotation><xs:documentation>Uma <b>linha</b> "
        "da tabela</xs:documentation></xs:annotation><xs:sequence>"
        "<xs:element name=\"Codigo\" type=\"xs:int\"/>"
        "<xs:element ref=\"tns:Linha\" minOccurs=\"0\"/></xs:sequence></xs:complexType>"
        "</xs:schema></BuscarConjuntoResult></BuscarConjuntoResponse></s:Body></s:Envelope>");
    auto conjunto = take<SoapTestUnit::Conjunto>(resp.result);
    ASSERT_TRUE(conjunto && conjunto->schema());
    QString text;
    QTextStream ts(&text);
    // A negative indent makes QDom add no line breaks or spaces. Any other would put white space
    // into the mixed content checked at the end.
    conjunto->schema()->save(ts, -1);
    const QByteArray xml = text.toUtf8();

    // The parser context reads from the memory of xml, so that array has to outlive the parsing.
    // The unique_ptr deleters free the libxml2 objects on every way out, a failed ASSERT included.
    std::unique_ptr<xmlSchemaParserCtxt, void (*)(xmlSchemaParserCtxtPtr)> parser(
        xmlSchemaNewMemParserCtxt(xml.constData(), int(xml.size())), xmlSchemaFreeParserCtxt);
    ASSERT_TRUE(parser);
    // The empty handler keeps libxml2 from printing its errors; a failure still shows, because
    // xmlSchemaParse() then returns null.
    xmlSchemaSetParserStructuredErrors(
        parser.get(), [](void*, xmlErrorPtr) {}, nullptr);
    // Parsing resolves the type and ref names, so it fails if tns is unbound or bound to a
    // namespace other than the schema's targetNamespace.
    std::unique_ptr<xmlSchema, void (*)(xmlSchemaPtr)> schema(xmlSchemaParse(parser.get()),
                                                              xmlSchemaFree);
    EXPECT_TRUE(schema) << "libxml2 cannot read the schema:\n" << xml.constData();
    // The first fragment demands that the text is followed directly by its space and the child
    // element, with no line break between. It stops at "<b" because the tag may carry namespace
    // declarations.
    EXPECT_TRUE(text.contains(QLatin1String(">Uma <b")) &&
                text.contains(QLatin1String(">linha</b> da tabela<")))
        << "mixed content keeps its place:\n"
        << xml.constData();
}

TEST(HostileAnswers, FaultDetailKeepsItsNamespaceBindings) {
    SoapRegistries r;
    try {
        // NS2 is declared on the Envelope and is used both in the element name and inside the
        // xsi:type value, so the detail needs that binding to be read by itself.
        readGravar(r, kEnvelopeOpen +
                          QByteArray("<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Server"
                                     "</faultcode><faultstring>x</faultstring><detail>"
                                     "<NS2:erro xsi:type=\"NS2:Codigo\">42</NS2:erro></detail>"
                                     "</SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>"));
        FAIL() << "no fault";
    } catch (const SoapError& e) {
        // The detail is parsed as a document of its own, which already fails if NS2 is left
        // undeclared. Its root is the erro element, not the detail element around it.
        const auto detail = XmlTree::parse(e.faultDetail().toUtf8(), {});
        EXPECT_EQ(detail->root().ns(), QStringLiteral("urn:Teste"));
        // This is an ASSERT because the lines below dereference the result, which tests as false
        // when there is no xsi:type.
        ASSERT_TRUE(detail->root().xsiTypeNs()) << qPrintable(e.faultDetail());
        EXPECT_EQ(*detail->root().xsiTypeNs(), QStringLiteral("urn:Teste"));
        EXPECT_EQ(*detail->root().xsiTypeName(), QStringLiteral("Codigo"));
    }
}

} // namespace
