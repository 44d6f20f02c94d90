// Runs hostile answers through the SOAP client in a process of its own, under a cap on its
// address space, so that a crash, an abort or a runaway allocation shows as this process's
// end and not as the test suite's. The tests start it and read what it prints.
//
//   soap_hostile_child mutations SEED COUNT CAP_MB
//       COUNT answers mutated from valid ones of both styles, generated from SEED; each must end
//       in OK with the original's values (for mutations that keep the meaning), or OK or a
//       SoapError (for the others), within its time-out. Prints "FAIL ..." per broken case and
//       "cases N ok A errors B"; exits 0 when no case broke.
//
//   soap_hostile_child transport URL LIMIT_BYTES HEADROOM_MB [CA_FILE]
//       One call to URL with an answer limit of LIMIT_BYTES, the address space capped at what
//       the process holds before the call plus HEADROOM_MB (no cap when 0), the certificate in
//       CA_FILE trusted besides the system's authorities. Prints
//       "result OK" or "result KIND: message", then "peak-growth-kb N", the growth of the
//       peak resident memory over what was resident before the call (not measured under a
//       sanitizer); exits 0 unless something other than a SoapError left the call.
#include "SoapTestSupport.h"
#include "SoapTestUnit.h"

#include "platform/soap/HttpTransport.h"
#include "platform/soap/ResponseReader.h"
#include "platform/soap/SoapError.h"
#include "platform/soap/TRemotable.h"
#include "platform/soap/TXSDateTime.h"
#include "platform/soap/TXSDecimal.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringEncoder>
#include <QTextStream>

#include <cstdio>
#include <random>
#include <sys/resource.h>

using namespace platform::soap;

namespace {

// GCC announces the address sanitizer with a macro, Clang through __has_feature. The feature test
// sits in an #if of its own because a preprocessor without __has_feature could not parse the call,
// even behind a defined() in the same condition.
bool underSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// From this call on, an allocation that would take the address space past the cap fails. C++ code
// then sees std::bad_alloc, which the callers' std::exception handlers report as an escape, or the
// process ends.
void capAddressSpace(long megabytes) {
    // The address sanitizer reserves terabytes of address space up front: under it the cap
    // would stop the process before it starts, and the sanitizer watches memory itself.
    if (underSanitizer())
        return;
    rlimit lim{};
    // Lowering the hard limit along with the soft one keeps an unprivileged process from raising
    // the cap again later in the run.
    lim.rlim_cur = lim.rlim_max = rlim_t(megabytes) * 1024 * 1024;
    setrlimit(RLIMIT_AS, &lim);
}

// ---- what a response holds, as text, to compare two readings ----

QString dump(const Value& v);

// Writes the type name before the text, so that an int 12 ("int:12") and a string 12
// ("QString:12") do not compare as equal. Lists are written item by item through recursion, at any
// depth.
QString dumpVariant(const QVariant& v) {
    if (v.typeId() == QMetaType::QVariantList) {
        QStringList items;
        for (const QVariant& item : v.toList())
            items.append(dumpVariant(item));
        return QStringLiteral("[") + items.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    if (v.typeId() == QMetaType::QDateTime)
        return QStringLiteral("dateTime:") + v.toDateTime().toString(Qt::ISODateWithMs);
    // An invalid QVariant has a null type name, which must not reach fromUtf8 as if it were a
    // name; it is written as "null:".
    return QString::fromUtf8(v.typeName() ? v.typeName() : "null") + QLatin1Char(':') +
           v.toString();
}

// Turns a value into one line of text by recursion over lists and objects. runMutations compares
// these lines for equality, so whatever two readings may differ in has to show here: a difference
// that is not written goes unnoticed.
QString dump(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Nil:
        return QStringLiteral("nil");
    case Value::Kind::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Value::Kind::Int:
    case Value::Kind::Enum:
        return QString::number(v.toInt());
    case Value::Kind::Double:
        // Seventeen significant digits are enough to tell any two different doubles apart, so a
        // small change of value cannot vanish in the rounding.
        return QString::number(v.toDouble(), 'g', 17);
    case Value::Kind::String:
        // The quotes keep the string nil apart from a Nil value, and an empty string ("") from
        // nothing at all.
        return QLatin1Char('"') + v.toString() + QLatin1Char('"');
    case Value::Kind::Bytes:
        // Hex makes every byte visible, zero bytes included: the bytes 0, 1, 2 are written as
        // 000102.
        return QString::fromLatin1(v.toBytes().toHex());
    case Value::Kind::Variant:
        return dumpVariant(v.toVariant());
    case Value::Kind::Document:
        // An indent of -1 makes QDom write the document without adding line breaks or indentation
        // of its own.
        return v.document() ? v.document()->toString(-1) : QStringLiteral("no document");
    case Value::Kind::List: {
        QStringList items;
        for (const Value& item : v.items())
            items.append(dump(item));
        return QStringLiteral("[") + items.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    case Value::Kind::Object: {
        const TRemotable* obj = v.object();
        // Decimals and date-times are written in their own text form instead of property by
        // property, so these casts come before the walk over the type's properties. A null object
        // fails both casts and ends as "no object" below.
        if (const auto* d = dynamic_cast<const TXSDecimal*>(obj))
            return QStringLiteral("decimal:") + d->DecimalString();
        if (const auto* dt = dynamic_cast<const TXSDateTime*>(obj))
            return QStringLiteral("dateTime:") + dt->NativeToXS();
        const TypeInfo* cls = obj ? obj->soapType() : nullptr;
        if (!cls)
            return QStringLiteral("no object");
        QStringList fields;
        for (int i = 0; i < cls->propertyCount; ++i) {
            const PropertyInfo& p = cls->properties[i];
            // A property without a stored function counts as present. One whose function says no
            // is written as "unset" and not read, which keeps a field that was absent apart from
            // one that came as nil.
            if (p.stored && !p.stored(*obj)) {
                fields.append(QString::fromUtf8(p.name) + QStringLiteral("=unset"));
                continue;
            }
            Value field;
            p.get(*obj, field);
            fields.append(QString::fromUtf8(p.name) + QLatin1Char('=') + dump(field));
        }
        return QString::fromUtf8(cls->name) + QLatin1Char('{') + fields.join(QLatin1Char(';')) +
               QLatin1Char('}');
    }
    }
    return {};
}

// The result comes first, then each out parameter as " name=value", so that a changed, lost or
// renamed out parameter shows in the comparison just as a changed result does.
QString dump(const SoapResponse& r) {
    QString text = dump(r.result);
    for (const auto& [name, value] : r.outParams)
        text += QLatin1Char(' ') + name + QLatin1Char('=') + dump(value);
    return text;
}

// ---- valid answers of both styles ----

struct Base {
    // The port type and operation are handed to ResponseReader::read together with the XML, and
    // tell it which call the answer belongs to.
    const char* portType;
    const char* operation;
    QByteArray xml;
};

// The order counts: runMutations takes index 1 as the RPC style and index 0 as the other. The
// mutations also look for literal pieces of these texts, such as <X>, <Rotulo>, <Dados and
// </SOAP-ENV:Body>, so changing the messages means checking the mutations too.
std::vector<Base> bases() {
    // The encoding mutations replace the exact text encoding="utf-8", so its spelling here must
    // stay the same as theirs. The accented letters in both messages exist in ISO-8859-1, which
    // lets that mutation convert them without loss.
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    return {
        {"ITeste", "EnviarPedido",
         decl + "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"><s:Body>"
                "<EnviarPedidoResponse xmlns=\"http://tempuri.org/\"><EnviarPedidoResult "
                "xmlns:a=\"http://schemas.datacontract.org/2004/07/ZIV.WebService\">"
                "<a:CodigoMensagem>200</a:CodigoMensagem><a:DataRetorno i:nil=\"true\"/>"
                "<a:Mensagem>ok à vista</a:Mensagem>"
                "<a:Objeto xmlns:b=\"http://schemas.datacontract.org/2004/07/Teste.Pedidos\" "
                "xmlns:c=\"http://schemas.datacontract.org/2004/07/Teste.Comum\" "
                "xmlns:d=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\">"
                "<b:First><c:Nome>um</c:Nome></b:First><b:Items><c:Child><c:Nome>i0</c:Nome>"
                "</c:Child><c:Child i:nil=\"true\"/></b:Items><b:Valor> -0.50 </b:Valor>"
                "<b:Quando>2024-01-02T03:04:05Z</b:Quando><b:Quantidade>3</b:Quantidade>"
                "<b:Situacao>Em_Análise</b:Situacao><b:Codigos><d:int>4</d:int><d:int>-5</d:int>"
                "</b:Codigos><b:Peso>1.25</b:Peso><b:Obrigatorio>x</b:Obrigatorio>"
                "<b:Anulavel>1</b:Anulavel><b:Dados>AAEC</b:Dados></a:Objeto>"
                "<a:Status>true</a:Status></EnviarPedidoResult></EnviarPedidoResponse>"
                "</s:Body></s:Envelope>"},
        {"ITesteRpc", "Gravar",
         decl +
             "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
             "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
             "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
             "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
             "xmlns:NS2=\"urn:Teste\"><SOAP-ENV:Body>"
             "<NS1:GravarResponse xmlns:NS1=\"urn:Teste-ITesteRpc\"><return href=\"#1\"/>"
             "<Dados xsi:type=\"SOAP-ENC:Array\"><item xsi:type=\"xsd:int\">12</item>"
             "<item xsi:type=\"xsd:dateTime\">2024-05-06T07:08:09-03:00</item>"
             "<item href=\"#3\"/></Dados><Total xsi:type=\"xsd:int\">2</Total>"
             "</NS1:GravarResponse>"
             "<NS2:PontoArray id=\"1\" xsi:type=\"SOAP-ENC:Array\" "
             "SOAP-ENC:arrayType=\"NS2:Ponto[2]\"><item href=\"#2\"/><item xsi:type=\"NS2:Ponto\">"
             "<X>5</X><Rotulo>r</Rotulo><Valor xsi:nil=\"true\"/></item></NS2:PontoArray>"
             "<NS2:Ponto id=\"2\" xsi:type=\"NS2:Ponto\"><X>4</X><Rotulo>São</Rotulo>"
             "<Valor>1.5</Valor></NS2:Ponto><s id=\"3\" xsi:type=\"xsd:string\">três</s>"
             "</SOAP-ENV:Body></SOAP-ENV:Envelope>"},
    };
}

// ---- mutations ----

class Mutator {
public:
    // One generator feeds every choice of a run, so a case depends on all the draws before it. To
    // repeat case 7 of a seed, run that seed with a COUNT of at least 8.
    explicit Mutator(quint32 seed) : m_random(seed) {}

    // Gives 0 to n - 1, and 0 without drawing when n is 0 or less, so callers may pass the size of
    // an empty message.
    int below(int n) { return n <= 0 ? 0 : int(m_random() % quint32(n)); }

    /// Offsets where one tag ends and the next begins ("><"): the places where markup may be
    /// added without changing any text.
    std::vector<qsizetype> boundaries(const QByteArray& xml) const {
        // Starting at 1 leaves out offset 0, so nothing is put ahead of the XML declaration, which
        // has to be the first thing in the message. The earliest place found in the valid answers
        // is right after the declaration's "?>".
        std::vector<qsizetype> at;
        for (qsizetype i = 1; i < xml.size(); ++i)
            if (xml[i - 1] == '>' && xml[i] == '<')
                at.push_back(i);
        return at;
    }

    qsizetype anyBoundary(const QByteArray& xml) {
        const auto at = boundaries(xml);
        return at.empty() ? 0 : at[size_t(below(int(at.size())))];
    }

    /// The start offsets of the start tags (not the declaration, comments or end tags).
    std::vector<qsizetype> startTags(const QByteArray& xml) const {
        // A plain scan of the bytes, not a parse: breakIt may get a message that an earlier
        // mutation has already damaged, and still needs places to work on.
        std::vector<qsizetype> at;
        for (qsizetype i = 0; i + 1 < xml.size(); ++i)
            if (xml[i] == '<' && xml[i + 1] != '/' && xml[i + 1] != '?' && xml[i + 1] != '!')
                at.push_back(i);
        return at;
    }

    /// The element starting at `from`: its length up to the end of its end tag, or -1.
    qsizetype elementLength(const QByteArray& xml, qsizetype from) const {
        // Counts depth without comparing names. For <b:First><c:Nome>um</c:Nome></b:First> the
        // depth goes 1, 2, 1, 0 and the length runs to the last ">". A self-closing tag leaves the
        // depth at 0, so its own length is returned at once.
        int depth = 0;
        for (qsizetype i = from; i < xml.size(); ++i) {
            if (xml[i] != '<')
                continue;
            const qsizetype close = xml.indexOf('>', i);
            if (close < 0 || i + 1 >= xml.size())
                return -1;
            if (xml[i + 1] == '/')
                --depth;
            else if (xml[i + 1] != '!' && xml[i + 1] != '?' && xml[close - 1] != '/')
                ++depth;
            if (depth == 0)
                return close + 1 - from;
            // Continues after the tag just handled, so that a "<" inside it is not counted as
            // another tag.
            i = close;
        }
        return -1;
    }

    // Mutations that keep the meaning: the answer must read to the same values.
    QByteArray keepMeaning(QByteArray xml, bool rpc, QString* what) {
        // The seventh kind, which swaps struct members, is drawn for the RPC style only, since it
        // looks for tags that only that answer has.
        switch (below(rpc ? 7 : 6)) {
        case 0:
            *what = QStringLiteral("comment between tags");
            // The comment holds a lone ">", a "->" and something that looks like a tag, but no
            // "--", so it is well formed. A reader that ended it at the first ">" would take the
            // rest as markup.
            return xml.insert(anyBoundary(xml), "<!-- - > -> <x a='1'/> -->");
        case 1:
            *what = QStringLiteral("processing instruction between tags");
            // The instruction has a "?" and a ">" that are not next to each other, so only the
            // final "?>" ends it.
            return xml.insert(anyBoundary(xml), "<?pi a='?' > ?>");
        case 2: {
            *what = QStringLiteral("text in CDATA");
            // Collects the start and end offsets of the texts between tags. Texts with "&" are
            // left out, because an entity inside CDATA would be read as plain characters and
            // change the value.
            std::vector<std::pair<qsizetype, qsizetype>> texts;
            for (qsizetype i = 0; i < xml.size(); ++i) {
                if (xml[i] != '>' || i + 1 >= xml.size() || xml[i + 1] == '<')
                    continue;
                const qsizetype end = xml.indexOf('<', i + 1);
                if (end > 0 && !xml.mid(i + 1, end - i - 1).contains('&'))
                    texts.emplace_back(i + 1, end);
            }
            if (texts.empty())
                return xml;
            const auto [from, to] = texts[size_t(below(int(texts.size())))];
            // The end marker goes in first: it lies further on, so the start offset is still right
            // for the second insertion.
            return xml.insert(to, "]]>").insert(from, "<![CDATA[");
        }
        case 3:
            *what = QStringLiteral("white space between tags");
            return xml.insert(anyBoundary(xml), "\n \t ");
        case 4: {
            *what = QStringLiteral("UTF-16 with byte order mark");
            // The declaration says only UTF-16, without the byte order, so the byte order mark is
            // what tells the reader which of the two was written.
            QStringEncoder encoder(below(2) ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                                   QStringConverter::Flag::WriteBom);
            return encoder(QString::fromUtf8(xml).replace(QStringLiteral("encoding=\"utf-8\""),
                                                          QStringLiteral("encoding=\"UTF-16\"")));
        }
        case 5: {
            *what = QStringLiteral("ISO-8859-1");
            QStringEncoder encoder(QStringConverter::Latin1);
            return encoder(QString::fromUtf8(xml).replace(
                QStringLiteral("encoding=\"utf-8\""), QStringLiteral("encoding=\"ISO-8859-1\"")));
        }
        default: {
            *what = QStringLiteral("encoded struct members swapped");
            // Moves the first <X> behind the <Rotulo> that follows it: <X>5</X><Rotulo>r</Rotulo>
            // becomes <Rotulo>r</Rotulo><X>5</X>. Encoded struct members are found by name, so the
            // values must not change. The 9 is the length of </Rotulo>.
            const qsizetype at = xml.indexOf("<X>");
            const qsizetype rotulo = xml.indexOf("<Rotulo>", at);
            const qsizetype end = xml.indexOf("</Rotulo>", rotulo) + 9;
            const QByteArray x = xml.mid(at, rotulo - at);
            const QByteArray r = xml.mid(rotulo, end - rotulo);
            return xml.replace(at, end - at, QByteArray(r + x));
        }
        }
    }

    // Mutations that may change the meaning or break the message: any end but a crash, a
    // hang or a runaway allocation is right.
    QByteArray breakIt(QByteArray xml, bool rpc, QString* what) {
        // The offsets are worked out afresh on each call, because up to three of these mutations
        // are applied to one message. For the same reason the cases below check what they find and
        // return the message unchanged when the place they need is gone.
        const auto tags = startTags(xml);
        const qsizetype tag = tags.empty() ? 0 : tags[size_t(below(int(tags.size())))];
        switch (below(12)) {
        case 0:
            *what = QStringLiteral("truncated");
            // The length drawn is always below the full size, so at least one byte is lost, and
            // possibly the whole message.
            return xml.left(below(int(xml.size())));
        case 1: {
            *what = QStringLiteral("element duplicated");
            const qsizetype n = elementLength(xml, tag);
            return n > 0 ? xml.insert(tag, xml.mid(tag, n)) : xml;
        }
        case 2: {
            *what = QStringLiteral("sibling elements swapped");
            const qsizetype n = elementLength(xml, tag);
            // The swap needs an element right behind the chosen one. An end tag there means it was
            // the last child, and anything but "<" means that text follows.
            if (n <= 0 || tag + n + 1 >= xml.size() || xml[tag + n] != '<' ||
                xml[tag + n + 1] == '/')
                return xml;
            const qsizetype m = elementLength(xml, tag + n);
            if (m <= 0)
                return xml;
            return xml.replace(tag, n + m, QByteArray(xml.mid(tag + n, m) + xml.mid(tag, n)));
        }
        case 3: {
            *what = QStringLiteral("deeply nested");
            const qsizetype n = elementLength(xml, tag);
            if (n <= 0)
                return xml;
            // Wraps the chosen element in 1 to 400 levels of <w>. The closing tags go in first,
            // behind the element, so that its start offset still holds for the opening ones.
            const int levels = 1 + below(400);
            QByteArray open, close;
            for (int i = 0; i < levels; ++i)
                open += "<w>", close += "</w>";
            return xml.insert(tag + n, close).insert(tag, open);
        }
        case 4: {
            *what = QStringLiteral("reference cycle");
            if (!rpc)
                return xml.insert(anyBoundary(xml), "<a id=\"c\" href=\"#c\"/>");
            // Builds a ring of 1 to 4 arrays, each holding a reference to the next. With a length
            // of 3, c0 refers to c1, c1 to c2 and c2 to c0; with a length of 1, c0 refers to
            // itself.
            const int length = 1 + below(4);
            QByteArray refs;
            for (int i = 0; i < length; ++i)
                refs += "<a id=\"c" + QByteArray::number(i) +
                        "\" xsi:type=\"SOAP-ENC:Array\"><item href=\"#c" +
                        QByteArray::number((i + 1) % length) + "\"/></a>";
            const qsizetype body = xml.indexOf("</SOAP-ENV:Body>");
            const qsizetype dados = xml.indexOf("<Dados");
            const qsizetype dadosEnd = xml.indexOf("</Dados>");
            if (body < 0 || dados < 0 || dadosEnd < dados)
                return xml;
            // The ring goes in before the end of Body, which in the valid answer lies behind
            // Dados, so the offsets of Dados still hold for the replacement. Dados then refers to
            // c0, which makes the reader enter the ring through an out parameter.
            xml.insert(body, refs);
            return xml.replace(dados, dadosEnd + 8 - dados, "<Dados href=\"#c0\"/>");
        }
        case 5: {
            *what = QStringLiteral("attribute flood");
            // Gives 50 to 3049 attributes. Their names differ, so the flood itself does not make
            // the tag malformed through a repeated attribute.
            const int count = 50 + below(3000);
            QByteArray flood;
            for (int i = 0; i < count; ++i)
                flood += " f" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
            const qsizetype nameEnd = xml.indexOf(' ', tag);
            const qsizetype close = xml.indexOf('>', tag);
            if (close < 0)
                return xml;
            return xml.insert(nameEnd > 0 && nameEnd < close ? nameEnd : close, flood);
        }
        case 6: {
            *what = QStringLiteral("comment or CDATA at any byte");
            static const char* const odd[] = {"<!--->", "<!-- -- -->", "<![CDATA[<x a='1'>]]>",
                                              "]]>",    "<!---->",     "<?x?>",
                                              "<!--"};
            // The offset may fall inside a tag, a name or a multi-byte character. Some of the
            // pieces are malformed on their own, such as the comment that is never closed.
            return xml.insert(below(int(xml.size())), odd[below(7)]);
        }
        case 7: {
            *what = QStringLiteral("DTD");
            // A document type declaration has to stand between the XML declaration and the root
            // element to be recognised as one, hence the place right after "?>".
            const qsizetype declEnd = xml.indexOf("?>");
            return xml.insert(declEnd < 0 ? 0 : declEnd + 2,
                              "<!DOCTYPE s:Envelope [<!ENTITY a \"aaaaaaaaaa\">"
                              "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>");
        }
        case 8: {
            *what = QStringLiteral("bytes changed");
            // Changes one to four bytes to any value from 0 to 255, so zero bytes and broken UTF-8
            // sequences come up too.
            for (int i = 0, n = 1 + below(4); i < n && !xml.isEmpty(); ++i)
                xml[below(int(xml.size()))] = char(below(256));
            return xml;
        }
        case 9: {
            *what = QStringLiteral("undeclared encoding");
            // Only the declaration changes. The bytes stay as they were, so what the message says
            // of its encoding no longer agrees with its content.
            return xml.replace("encoding=\"utf-8\"",
                               below(2) ? "encoding=\"x-unknown\"" : "encoding=\"UTF-16\"");
        }
        case 10: {
            *what = QStringLiteral("namespace declarations deep down");
            QByteArray decls;
            for (int i = 0; i < 90; ++i)
                decls +=
                    " xmlns:p" + QByteArray::number(i) + "=\"urn:p" + QByteArray::number(i) + "\"";
            const qsizetype close = xml.indexOf('>', tag);
            if (close < 1)
                return xml;
            // In a self-closing tag the declarations go before the "/", which has to stay next to
            // the ">". The test for close below 1 keeps the look at the byte before it inside the
            // array.
            return xml.insert(xml[close - 1] == '/' ? close - 1 : close, decls);
        }
        default: {
            *what = QStringLiteral("nil with content");
            const qsizetype close = xml.indexOf('>', tag);
            if (close < 1)
                return xml;
            // Each style uses the prefix that its own envelope binds to the schema instance
            // namespace. On an element that already is nil, such as a:DataRetorno, the attribute
            // then occurs twice.
            return xml.insert(xml[close - 1] == '/' ? close - 1 : close,
                              rpc ? " xsi:nil=\"true\"" : " i:nil=\"true\"");
        }
        }
    }

private:
    std::mt19937 m_random;
};

// Reads the valid answers first to learn the expected values, then makes, reads and judges one
// mutated answer per turn, all with the same reader. Anything that a refused answer left behind in
// the reader would therefore show in the cases after it.
int runMutations(quint32 seed, int count) {
    SoapRegistries registries;
    ResponseReader reader(registries.invokables, registries.types);
    const std::vector<Base> all = bases();
    // These readings stand outside the try block: if a valid answer cannot be read, there is
    // nothing to compare with, and the exception ends the process instead of counting as a case.
    std::vector<QString> expected;
    for (const Base& b : all)
        expected.push_back(dump(
            reader.read(QString::fromUtf8(b.portType), QString::fromUtf8(b.operation), b.xml)));
    Mutator m(seed);
    constexpr int kTimeoutMs = 5000;
    int ok = 0, errors = 0, broken = 0;
    for (int i = 0; i < count; ++i) {
        const size_t which = size_t(m.below(int(all.size())));
        const Base& base = all[which];
        const bool rpc = which == 1;
        // About one case in three keeps the meaning and gets a single mutation; the others get one
        // to three that may break the message.
        const bool keep = m.below(3) == 0;
        QString what;
        QByteArray xml = base.xml;
        if (keep) {
            xml = m.keepMeaning(xml, rpc, &what);
        } else {
            for (int j = 0, n = 1 + m.below(3); j < n; ++j) {
                QString one;
                xml = m.breakIt(xml, rpc, &one);
                what += (what.isEmpty() ? QString() : QStringLiteral(", ")) + one;
            }
        }
        XmlTree::Limits limits;
        // A QDeadlineTimer runs from the moment it is made, so each case needs a new one. A
        // deadline shared by all cases would run out in the middle of a long run.
        limits.deadline = QDeadlineTimer(kTimeoutMs);
        reader.setLimits(limits);
        QElapsedTimer clock;
        clock.start();
        QString failure;
        try {
            const QString got = dump(reader.read(QString::fromUtf8(base.portType),
                                                 QString::fromUtf8(base.operation), xml));
            ++ok;
            if (keep && got != expected[which])
                failure = QStringLiteral("read other values: %1").arg(got);
        } catch (const SoapError& e) {
            // A refusal is a right end for a broken message, but not for one whose meaning was
            // kept.
            ++errors;
            if (keep)
                failure = QStringLiteral("refused: %1").arg(e.message());
        } catch (const std::exception& e) {
            // A case that ends here counts neither as ok nor as an error, so the two figures of
            // the last line can add up to less than the number of cases.
            failure = QStringLiteral("escaped as %1").arg(QString::fromLocal8Bit(e.what()));
        }
        // The time-out and a margin for a machine shared with other work.
        if (clock.elapsed() > 2 * kTimeoutMs)
            failure = QStringLiteral("took %1 ms").arg(clock.elapsed());
        // One line per case, with the failure cut to 500 characters, since a dump of wrongly read
        // values can be very long.
        if (!failure.isEmpty()) {
            ++broken;
            std::printf("FAIL seed %u case %d (%s, %s): %s\n", seed, i, base.operation,
                        qPrintable(what), qPrintable(failure.left(500)));
        }
    }
    std::printf("cases %d ok %d errors %d\n", count, ok, errors);
    return broken == 0 ? 0 : 1;
}

// A field of /proc/self/status in kB ("VmRSS", "VmSize"); -1 when it cannot be read.
long statusKb(const QByteArray& field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // A line looks like "VmRSS:", white space, "1234 kB". Cutting the name and colon, trimming and
    // splitting at the space leaves 1234. With the colon in the comparison, a field whose name
    // merely begins the same way does not match.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(QByteArray(field + ':')))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLong();
    return -1;
}

// These names are part of the "result KIND: message" line that the tests read, so a change here
// changes what they see.
const char* kindName(SoapError::Kind kind) {
    switch (kind) {
    case SoapError::Kind::Contract:
        return "Contract";
    case SoapError::Kind::Malformed:
        return "Malformed";
    case SoapError::Kind::Fault:
        return "Fault";
    case SoapError::Kind::Http:
        return "Http";
    case SoapError::Kind::Timeout:
        return "Timeout";
    case SoapError::Kind::Network:
        return "Network";
    }
    return "?";
}

int runTransport(const QString& url, qint64 limitBytes, long headroomMb, const QString& caFile) {
    if (!caFile.isEmpty()) {
        // Starts from the present default, so the certificates of the file are added to the
        // authorities already trusted. The new default applies only to connections made
        // afterwards, so it has to be set before the call.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        for (const QSslCertificate& c : QSslCertificate::fromPath(caFile))
            tls.addCaCertificate(c);
        QSslConfiguration::setDefaultConfiguration(tls);
    }
    SoapRegistries r;
    HttpTransport transport(r.invokables, r.types);
    XmlTree::Limits limits;
    // The limit under test. It is set on the transport before the call, so that it holds while the
    // answer comes in.
    limits.maxBytes = limitBytes;
    transport.setLimits(limits);
    transport.setTimeout(60000);
    std::vector<Value> args;
    for (const char* a : {"usuario1", "segredo-123", "42"})
        args.push_back(Value::fromString(QString::fromLatin1(a)));
    // Taken after the registries, the transport and the arguments exist, so that their memory is
    // not reported as growth caused by the answer.
    const long residentBefore = statusKb("VmRSS");
    // The cap comes last before the call, because it builds on what is mapped at this moment. With
    // 300000 kB in use and a headroom of 64, the cap is 292 + 64 = 356 MB.
    if (headroomMb > 0)
        capAddressSpace(statusKb("VmSize") / 1024 + headroomMb);
    int code = 0;
    try {
        // The returned values are dropped: what counts here is how the call ends and how much
        // memory it took.
        transport.invoke(QUrl(url), QStringLiteral("ATMWebSvrPortType"),
                         QStringLiteral("listaErros"), args);
        std::printf("result OK\n");
    } catch (const SoapError& e) {
        // A SoapError leaves the exit code at 0, because refusing a hostile answer is a proper
        // end. The tests tell the kinds apart by this line.
        std::printf("result %s: %s\n", kindName(e.kind()), qPrintable(e.message()));
    } catch (const std::exception& e) {
        std::printf("escaped as %s\n", e.what());
        code = 1;
    }
    // The peak of this program's own memory: getrusage() would also count the peak of the
    // process that started it, which this one was forked from. The address sanitizer's shadow
    // and quarantine make the figure its own.
    if (underSanitizer())
        std::printf("peak-growth-kb not measured under a sanitizer\n");
    else
        std::printf("peak-growth-kb %ld\n", statusKb("VmHWM") - residentBefore);
    return code;
}

} // namespace

int main(int argc, char** argv) {
    // Qt's network classes need an application object for their event handling, so it is made
    // before either mode runs.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 4 && args[0] == QLatin1String("mutations")) {
        // Here the cap is absolute and set before the registries and the reader are built, so
        // their memory counts against it. The transport mode sets its cap later, relative to what
        // is already in use.
        capAddressSpace(args[3].toLong());
        return runMutations(args[1].toUInt(), args[2].toInt());
    }
    if ((args.size() == 4 || args.size() == 5) && args[0] == QLatin1String("transport"))
        return runTransport(args[1], args[2].toLongLong(), args[3].toLong(), args.value(4));
    std::fprintf(stderr, "usage: soap_hostile_child mutations SEED COUNT CAP_MB\n"
                         "       soap_hostile_child transport URL LIMIT_BYTES HEADROOM_MB "
                         "[CA_FILE]\n");
    // Wrong usage has an exit code of its own, apart from 0 for a good run and 1 for a broken case
    // or an escaped exception.
    return 2;
}
