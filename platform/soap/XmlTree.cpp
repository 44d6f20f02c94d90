#include "XmlTree.h"

#include "SoapError.h"
#include "SoapNames.h"
#include "XmlAttributeScanner.h"
#include "XmlOut.h"

#include <QStringDecoder>
#include <QXmlStreamReader>

#include <optional>

namespace platform::soap {

const QString& XmlNode::text() const {
    static const QString none;
    return m_text ? *m_text : none;
}

QString XmlNode::attribute(const QString& attrNs, const QString& attrName) const {
    for (const Attribute* a = m_attributes; a; a = a->next)
        if (*a->ns == attrNs && *a->name == attrName)
            return a->value;
    return {};
}

namespace {

void writeNode(const XmlNode& n, XmlOut& out, const std::vector<std::pair<QString, QString>>& attrs,
               auto&& attributesOf) {
    const QString qn =
        n.ns().isEmpty() ? n.name() : out.prefixFor(n.ns()) + QLatin1Char(':') + n.name();
    out.start(qn);
    if (!n.ns().isEmpty())
        out.attribute(QStringLiteral("xmlns:") + out.prefixFor(n.ns()), n.ns());
    for (const auto& [qname, value] : attrs)
        out.attribute(qname, value);
    if (!n.firstChild())
        out.text(n.text());
    for (const XmlNode& c : n.children())
        writeNode(c, out, attributesOf(c, out), attributesOf);
    out.end();
}

bool isXmlSpace(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

bool isUtf8Name(const QByteArray& charset) {
    const QByteArray c = charset.trimmed().toLower();
    return c.isEmpty() || c == "utf-8" || c == "utf8";
}

} // namespace

QString XmlNode::toXml() const {
    XmlOut out;
    const auto attributesOf = [](const XmlNode& n, XmlOut& o) {
        std::vector<std::pair<QString, QString>> list;
        for (const Attribute* a = n.m_attributes; a; a = a->next) {
            if (a->ns->isEmpty()) {
                list.emplace_back(*a->name, a->value);
            } else {
                const QString p = o.prefixFor(*a->ns);
                list.emplace_back(QStringLiteral("xmlns:") + p, *a->ns);
                list.emplace_back(p + QLatin1Char(':') + *a->name, a->value);
            }
        }
        return list;
    };
    writeNode(*this, out, attributesOf(*this, out), attributesOf);
    return out.result();
}

struct XmlTree::State {
    QXmlStreamReader reader;
    XmlAttributeScanner scanner;
    /// In-scope namespace declarations, innermost last, for QName-valued attributes.
    std::vector<std::pair<QString, const QString*>> scopes;
    std::vector<size_t> scopeMarks;
    std::vector<XmlNode*> stack;
    QByteArray prelude; ///< bytes held until the encoding of the message is known
    bool encodingKnown = false;
    std::optional<QStringDecoder> decoder;
    qint64 bytes = 0;
    qint64 elements = 0;
    quint32 tokens = 0;
    bool done = false;
};

XmlTree::XmlTree(const Limits& limits, const QByteArray& charset)
    : m_limits(limits), m_charset(charset), m_state(std::make_unique<State>()) {
    m_state->scanner.setLimit(limits.maxAttributes);
}

XmlTree::~XmlTree() = default;

std::unique_ptr<XmlTree> XmlTree::parse(const QByteArray& xml, const Limits& limits,
                                        const QByteArray& charset) {
    auto tree = std::make_unique<XmlTree>(limits, charset);
    if (xml.size() > limits.maxBytes)
        throw SoapError(SoapError::Kind::Malformed,
                        QStringLiteral("the response has %1 bytes, more than the limit of %2")
                            .arg(xml.size())
                            .arg(limits.maxBytes));
    tree->addData(xml);
    tree->finish();
    return tree;
}

void XmlTree::fail(const QString& why) const {
    const qint64 line = m_state->reader.lineNumber();
    throw SoapError(SoapError::Kind::Malformed,
                    line > 0 ? QStringLiteral("%1 (line %2)").arg(why).arg(line) : why);
}

const QString* XmlTree::intern(QStringView s) {
    const auto it = m_nameIndex.find(s);
    if (it != m_nameIndex.end())
        return it->second;
    const QString& kept = m_names.emplace_back(s.toString());
    m_nameIndex.emplace(QStringView(kept), &kept);
    return &kept;
}

void XmlTree::addData(const QByteArray& bytes) {
    State& st = *m_state;
    st.bytes += bytes.size();
    if (st.bytes > m_limits.maxBytes)
        fail(QStringLiteral("the response has more than the limit of %1 bytes")
                 .arg(m_limits.maxBytes));
    if (st.encodingKnown) {
        feed(st.decoder ? QString(st.decoder->decode(bytes)).toUtf8() : bytes);
        return;
    }
    // The transport's charset counts only for a message whose XML declaration names none
    // (and that has no byte order mark): the declaration, when it names one, is the message's.
    st.prelude += bytes;
    const QByteArray& p = st.prelude;
    const bool bom =
        p.startsWith("\xEF\xBB\xBF") || p.startsWith("\xFE\xFF") || p.startsWith("\xFF\xFE");
    const bool startsDecl = p.startsWith("<?xml");
    const qsizetype declEnd = startsDecl ? p.indexOf("?>") : -1;
    if (!bom && p.size() < 5 && QByteArray("<?xml").startsWith(p))
        return;
    if (startsDecl && declEnd < 0 && p.size() < 1024)
        return;
    st.encodingKnown = true;
    const bool declNamesEncoding =
        startsDecl && declEnd > 0 && p.left(declEnd).contains("encoding");
    if (!bom && !declNamesEncoding && !isUtf8Name(m_charset)) {
        const auto encoding = QStringConverter::encodingForName(m_charset.trimmed().constData());
        if (!encoding)
            fail(QStringLiteral("the answer's character set \"%1\" is not supported")
                     .arg(QString::fromLatin1(m_charset)));
        st.decoder.emplace(*encoding);
    }
    QByteArray held;
    held.swap(st.prelude);
    feed(st.decoder ? QString(st.decoder->decode(held)).toUtf8() : held);
}

void XmlTree::feed(const QByteArray& utf) {
    State& st = *m_state;
    if (st.done) {
        for (char c : utf)
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                fail(QStringLiteral("the response holds more after its root element"));
        return;
    }
    // Checked on the raw bytes before the reader sees them: the reader's own handling of
    // one element's attributes grows with the square of their number.
    if (!st.scanner.scan(utf.constData(), utf.size()))
        fail(QStringLiteral("an element carries more than %1 attributes")
                 .arg(m_limits.maxAttributes));
    st.reader.addData(utf);
    pump();
}

void XmlTree::finish() {
    State& st = *m_state;
    if (!st.encodingKnown) {
        st.encodingKnown = true;
        QByteArray held;
        held.swap(st.prelude);
        feed(held);
    }
    if (!st.done || !m_root)
        fail(QStringLiteral("the response is not well-formed XML: %1")
                 .arg(st.reader.errorString().isEmpty() ? QStringLiteral("no root element")
                                                        : st.reader.errorString()));
    m_state.reset();
}

void XmlTree::pump() {
    State& st = *m_state;
    QXmlStreamReader& reader = st.reader;
    while (!st.done) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if ((++st.tokens & 0xfff) == 0 && m_limits.deadline.hasExpired())
            throw SoapError(SoapError::Kind::Timeout,
                            QStringLiteral("the answer could not be read within the time limit"));
        switch (token) {
        case QXmlStreamReader::Invalid:
            if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                return;
            fail(QStringLiteral("the response is not well-formed XML: %1")
                     .arg(reader.errorString()));
        case QXmlStreamReader::DTD:
            fail(QStringLiteral("the response carries a DOCTYPE, which SOAP does not allow"));
        case QXmlStreamReader::EntityReference:
            fail(QStringLiteral("the response refers to an undeclared entity"));
        case QXmlStreamReader::StartElement:
            startElement();
            break;
        case QXmlStreamReader::EndElement:
            st.stack.pop_back();
            st.scopes.resize(st.scopeMarks.back());
            st.scopeMarks.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (!st.stack.empty()) {
                XmlNode* n = st.stack.back();
                const bool space = reader.isWhitespace();
                // White space between child elements says nothing; keeping it would cost
                // memory for every indented line.
                if (space && n->m_first)
                    break;
                if (!n->m_text)
                    n->m_text = &m_texts.emplace_back();
                *n->m_text += reader.text();
                if (!space)
                    n->m_nonSpaceText = true;
            }
            break;
        case QXmlStreamReader::EndDocument:
            st.done = true;
            break;
        default:
            break;
        }
    }
}

void XmlTree::resolveQName(QStringView value, const char* what, const QString** ns,
                           const QString** local) {
    while (!value.isEmpty() && isXmlSpace(value.front()))
        value = value.mid(1);
    while (!value.isEmpty() && isXmlSpace(value.back()))
        value.chop(1);
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    const QStringView prefix = colon < 0 ? QStringView() : value.left(colon);
    const auto& scopes = m_state->scopes;
    for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
        if (it->first == prefix) {
            *ns = it->second;
            *local = intern(value.mid(colon + 1));
            return;
        }
    }
    if (prefix == QLatin1String("xml")) {
        *ns = intern(u"http://www.w3.org/XML/1998/namespace");
    } else if (prefix.isEmpty()) {
        *ns = intern(QStringView());
    } else {
        fail(QStringLiteral("%1 \"%2\" uses a prefix that is not declared")
                 .arg(QLatin1String(what), value.toString()));
    }
    *local = intern(value.mid(colon + 1));
}

void XmlTree::startElement() {
    State& st = *m_state;
    QXmlStreamReader& reader = st.reader;
    if (int(st.stack.size()) >= m_limits.maxDepth)
        fail(QStringLiteral("the response nests elements deeper than %1 levels")
                 .arg(m_limits.maxDepth));
    if (++st.elements > m_limits.maxElements)
        fail(QStringLiteral("the response has more than %1 elements").arg(m_limits.maxElements));
    st.scopeMarks.push_back(st.scopes.size());
    for (const QXmlStreamNamespaceDeclaration& d : reader.namespaceDeclarations())
        st.scopes.emplace_back(d.prefix().toString(), intern(d.namespaceUri()));

    XmlNode* node = &m_nodes.emplace_back();
    node->m_ns = intern(reader.namespaceUri());
    node->m_name = intern(reader.name());
    node->m_line = qint32(qMin<qint64>(reader.lineNumber(), std::numeric_limits<qint32>::max()));
    const QXmlStreamAttributes attributes = reader.attributes();
    const XmlNode::Attribute* previous = nullptr;
    for (qsizetype i = attributes.size() - 1; i >= 0; --i) {
        const QXmlStreamAttribute& a = attributes[i];
        const QStringView ans = a.namespaceUri();
        const QStringView aname = a.name();
        if (ans == SoapNames::xsi() && aname == QLatin1String("type")) {
            resolveQName(a.value(), "xsi:type", &node->m_typeNs, &node->m_typeName);
        } else if (ans == SoapNames::encoding() && aname == QLatin1String("arrayType")) {
            QStringView v = a.value();
            const qsizetype bracket = v.indexOf(QLatin1Char('['));
            if (bracket >= 0)
                v = v.left(bracket);
            resolveQName(v, "arrayType", &node->m_arrayTypeNs, &node->m_arrayTypeName);
        }
        previous = &m_attributes.emplace_back(
            XmlNode::Attribute{intern(ans), intern(aname), a.value().toString(), previous});
    }
    node->m_attributes = previous;

    if (st.stack.empty()) {
        m_root = node;
    } else {
        XmlNode* parent = st.stack.back();
        if (parent->m_text && !parent->m_nonSpaceText) {
            parent->m_text->clear();
            parent->m_text->squeeze();
            parent->m_text = nullptr;
        }
        if (parent->m_last)
            parent->m_last->m_next = node;
        else
            parent->m_first = node;
        parent->m_last = node;
        ++parent->m_childCount;
    }
    st.stack.push_back(node);
}

} // namespace platform::soap
