/*
 * Turns message bytes, fed in pieces, into linked nodes, and writes a node back as XML. addData
 * holds the first bytes until the encoding can be told; from then on bytes are brought to UTF-8
 * and passed to feed, where the scanner checks them before the reader gets them, and pump takes
 * tokens until the reader runs dry. finish must follow the last piece: it reports an incomplete
 * message and frees the parsing state. Nodes, names, texts and bindings lie in the tree's own
 * containers and point to one another, so a node is usable only while its tree lives.
 */
#include "XmlTree.h"

#include "SoapError.h"
#include "SoapNames.h"
#include "XmlAttributeScanner.h"
#include "XmlOut.h"

#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <optional>

namespace platform::soap {

// Gives the text ahead of the first child. Text after a child is kept in m_mixed and is not part
// of this.
const QString& XmlNode::text() const {
    static const QString none;
    return m_text ? *m_text : none;
}

// Walks the element's list in document order. A missing attribute gives a null string, while one
// written as a="" gives an empty one, or at least compares equal to it.
QString XmlNode::attribute(const QString& attrNs, const QString& attrName) const {
    for (const Attribute* a = m_attributes; a; a = a->next)
        if (*a->ns == attrNs && *a->name == attrName)
            return a->value;
    return {};
}

namespace {

bool isXmlSpace(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

// An empty name counts as UTF-8, so a message that names no encoding needs no decoder.
bool isUtf8Name(const QByteArray& charset) {
    const QByteArray c = charset.trimmed().toLower();
    return c.isEmpty() || c == "utf-8" || c == "utf8";
}

QString qualified(const QString* prefix, const QString& local) {
    return prefix && !prefix->isEmpty() ? *prefix + QLatin1Char(':') + local : local;
}

void declare(XmlOut& out, const QString& prefix, const QString& uri) {
    out.attribute(prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix,
                  uri);
}

// The value of the encoding pseudo-attribute of an XML declaration; empty when it names none.
QByteArray declaredEncoding(const QByteArray& declaration) {
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return {};
    // Skips the 8 letters of "encoding", then spaces and the "=". From encoding = 'ISO-8859-1' the
    // result is ISO-8859-1; the closing quote must be of the same kind as the opening one, and a
    // missing quote gives an empty result.
    qsizetype i = at + 8;
    while (i < declaration.size() &&
           (declaration[i] == ' ' || declaration[i] == '\t' || declaration[i] == '\r' ||
            declaration[i] == '\n' || declaration[i] == '='))
        ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
        return {};
    const qsizetype close = declaration.indexOf(declaration[i], i + 1);
    return close < 0 ? QByteArray() : declaration.mid(i + 1, close - i - 1);
}

} // namespace

// The chain runs from the innermost declaration outwards, so the first match is the one in force.
// Null means an undeclared prefix; an empty string means no namespace, which is what an empty
// prefix gives when no default namespace is declared.
const QString* XmlNode::namespaceOfPrefix(QStringView prefix) const {
    for (const Binding* b = m_scope; b; b = b->next)
        if (*b->prefix == prefix)
            return b->uri;
    if (prefix == QLatin1String("xml")) {
        static const QString xml = QStringLiteral("http://www.w3.org/XML/1998/namespace");
        return &xml;
    }
    if (prefix.isEmpty()) {
        static const QString none;
        return &none;
    }
    return nullptr;
}

std::vector<std::pair<QString, QString>> XmlNode::namespacesInScope() const {
    std::vector<std::pair<QString, QString>> list;
    for (const Binding* b = m_scope; b; b = b->next) {
        // A prefix already listed was bound further in and hides this outer binding. "xml" is left
        // out because XML binds it without a declaration.
        if (*b->prefix == QLatin1String("xml") ||
            std::find_if(list.begin(), list.end(),
                         [b](const auto& p) { return p.first == *b->prefix; }) != list.end())
            continue;
        list.emplace_back(*b->prefix, *b->uri);
    }
    return list;
}

QStringList XmlNode::prefixesUsed() const {
    // The element's own prefix is the first entry even when it is empty. Attributes add theirs
    // only when they have one, and a prefix used twice appears twice.
    QStringList list{m_prefix ? *m_prefix : QString()};
    for (const Attribute* a = m_attributes; a; a = a->next)
        if (a->prefix && !a->prefix->isEmpty())
            list.append(*a->prefix);
    return list;
}

// Writes the element and recurses into its children. declared is the scope whose bindings the
// output already carries, which for a child is its parent's scope.
void XmlNode::writeXml(const XmlNode& n, XmlOut& out, bool root, const Binding* declared) {
    out.start(qualified(n.m_prefix, n.name()));
    if (root) {
        // The subtree's root: every binding in scope. A value may use any of them, and
        // nothing tells which it does.
        for (const auto& [prefix, uri] : n.namespacesInScope())
            declare(out, prefix, uri);
    } else {
        // An element's own declarations are put in front of its parent's chain, so walking until
        // the parent's scope is met yields just those declared here.
        for (const Binding* b = n.m_scope; b && b != declared; b = b->next)
            declare(out, *b->prefix, *b->uri);
    }
    for (const Attribute* a = n.m_attributes; a; a = a->next)
        out.attribute(qualified(a->prefix, *a->name), a->value);
    std::vector<const TextAfter*> after;
    for (const TextAfter* t = n.m_mixed; t; t = t->next)
        after.push_back(t);
    // m_mixed has the newest text first, so it is read backwards to get document order.
    auto segment = after.rbegin();
    out.text(n.text());
    int index = 0;
    for (const XmlNode& c : n.children()) {
        writeXml(c, out, false, n.m_scope);
        // In <p>a<b/>c<d/>e</p>, "a" is the node's text, "c" is stored with child 0 and "e" with
        // child 1; each is written right after that child.
        for (; segment != after.rend() && (*segment)->child == index; ++segment)
            out.text((*segment)->text);
        ++index;
    }
    out.end();
}

QString XmlNode::toXml() const {
    XmlOut out;
    writeXml(*this, out, true, nullptr);
    return out.result();
}

// What only parsing needs. finish() drops it, so a finished tree keeps no reader, decoder or held
// bytes.
struct XmlTree::State {
    State() {
        // Text is what the reader gets: it decodes UTF-8 and nothing else, whatever the
        // message's declaration names, since the encoding was undone before it.
        reader.addData(QString());
    }
    QXmlStreamReader reader;
    XmlAttributeScanner scanner;
    /// Open elements, each with its last child so far.
    std::vector<std::pair<XmlNode*, XmlNode*>> stack;
    QByteArray prelude; ///< bytes held until the encoding of the message is known
    QByteArray held;    ///< UTF-8 held back from the reader inside an unfinished token
    bool encodingKnown = false;
    std::optional<QStringDecoder> decoder;
    QByteArray encodingName;
    // Points at an interned string, so it stays usable after the reader has moved on.
    const QString* lastNs = nullptr;
    qint64 bytes = 0;
    qint64 elements = 0;
    quint32 tokens = 0;
    bool done = false;
};

XmlTree::XmlTree(const Limits& limits, const QByteArray& charset)
    : m_limits(limits), m_charset(charset), m_state(std::make_unique<State>()) {
    m_state->scanner.setLimit(limits.maxAttributes);
    m_state->scanner.setMaxStartTag(limits.maxStartTag);
}

XmlTree::~XmlTree() = default;

std::unique_ptr<XmlTree> XmlTree::parse(const QByteArray& xml, const Limits& limits,
                                        const QByteArray& charset) {
    auto tree = std::make_unique<XmlTree>(limits, charset);
    // The whole size is known here, so an oversized message is refused before any of it is copied
    // or parsed.
    if (xml.size() > limits.maxBytes)
        throw SoapError(SoapError::Kind::Malformed,
                        QStringLiteral("the response has %1 bytes, more than the limit of %2")
                            .arg(xml.size())
                            .arg(limits.maxBytes));
    tree->addData(xml);
    tree->finish();
    return tree;
}

// Throws on every path, so callers need no return after it. It asks the reader for the line and
// hence must not be called once finish() has dropped the state.
void XmlTree::fail(const QString& why) const {
    const qint64 line = m_state->reader.lineNumber();
    throw SoapError(SoapError::Kind::Malformed,
                    line > 0 ? QStringLiteral("%1 (line %2)").arg(why).arg(line) : why);
}

// Equal strings share one stored copy, which spares memory for names that repeat across elements.
const QString* XmlTree::intern(QStringView s) {
    const auto it = m_nameIndex.find(s);
    if (it != m_nameIndex.end())
        return it->second;
    const QString& kept = m_names.emplace_back(s.toString());
    // The key views the kept copy, not the argument, whose characters may belong to the reader's
    // buffer and change with the next token. Nodes hold the address of the kept string, so m_names
    // must not move its entries.
    m_nameIndex.emplace(QStringView(kept), &kept);
    return &kept;
}

void XmlTree::addData(const QByteArray& bytes) {
    State& st = *m_state;
    // Counts the bytes as received, before decoding, and over all pieces together.
    st.bytes += bytes.size();
    if (st.bytes > m_limits.maxBytes)
        fail(QStringLiteral("the response has more than the limit of %1 bytes")
                 .arg(m_limits.maxBytes));
    if (m_limits.deadline.hasExpired())
        throw SoapError(SoapError::Kind::Timeout,
                        QStringLiteral("the answer could not be read within the time limit"));
    if (st.encodingKnown) {
        decodeAndFeed(bytes);
        return;
    }
    st.prelude += bytes;
    const QByteArray& p = st.prelude;
    // Four bytes tell a byte order mark and UTF-16 without one; a declaration is read whole.
    if (p.size() < 4 || (p.size() < 5 && QByteArray("<?xml").startsWith(p)))
        return;
    const bool startsDecl = p.startsWith("<?xml");
    const qsizetype declEnd = startsDecl ? p.indexOf("?>") : -1;
    // A declaration with no "?>" within 1024 bytes is waited for no longer.
    if (startsDecl && declEnd < 0 && p.size() < 1024)
        return;
    chooseEncoding();
    QByteArray held;
    // chooseEncoding reads the prelude and cuts the byte order mark off it, so the bytes are taken
    // out only afterwards.
    held.swap(st.prelude);
    decodeAndFeed(held);
}

void XmlTree::chooseEncoding() {
    // The byte order mark, else the XML declaration's encoding, else the transport's
    // charset (HTTP Content-Type), else UTF-8: the order XML 1.0 appendix F and RFC 7303 give.
    State& st = *m_state;
    st.encodingKnown = true;
    const QByteArray& p = st.prelude;
    QByteArray name;
    qsizetype skip = 0;
    // The UTF-32 marks are tested before the UTF-16 ones, because FF FE 00 00 also begins with FF
    // FE. The explicit length is needed for the zero bytes, at which a plain C string would end.
    if (p.startsWith(QByteArray("\x00\x00\xFE\xFF", 4))) {
        name = "UTF-32BE", skip = 4;
    } else if (p.startsWith(QByteArray("\xFF\xFE\x00\x00", 4))) {
        name = "UTF-32LE", skip = 4;
    } else if (p.startsWith("\xFE\xFF")) {
        name = "UTF-16BE", skip = 2;
    } else if (p.startsWith("\xFF\xFE")) {
        name = "UTF-16LE", skip = 2;
    } else if (p.startsWith("\xEF\xBB\xBF")) {
        name = "UTF-8", skip = 3;
    } else if (p.startsWith(QByteArray("<\x00?\x00", 4))) {
        // No byte order mark, but "<?" in two-byte units shows the byte order. skip stays 0, since
        // these bytes are content.
        name = "UTF-16LE";
    } else if (p.startsWith(QByteArray("\x00<\x00?", 4))) {
        name = "UTF-16BE";
    } else {
        const QByteArray declared =
            p.startsWith("<?xml") ? declaredEncoding(p.left(p.indexOf("?>"))) : QByteArray();
        name = !declared.isEmpty() ? declared : m_charset.trimmed();
        const QByteArray lower = name.toLower();
        // What is written in ASCII bytes cannot be in one of these.
        if (lower.startsWith("utf-16") || lower.startsWith("utf-32") || lower.startsWith("ucs-") ||
            lower.startsWith("iso-10646"))
            fail(QStringLiteral("the response names the encoding \"%1\" but is not written in it")
                     .arg(QString::fromLatin1(name)));
    }
    st.prelude.remove(0, skip);
    st.encodingName = name.isEmpty() ? QByteArray("UTF-8") : name;
    // Without a decoder, decodeAndFeed passes the bytes on unchanged.
    if (isUtf8Name(name))
        return;
    const auto encoding = QStringConverter::encodingForName(name.constData());
    // System stands for the local machine's encoding, which says nothing about the sender's, so it
    // is refused like an unknown name.
    if (!encoding || *encoding == QStringConverter::System)
        fail(QStringLiteral("the answer's character set \"%1\" is not supported")
                 .arg(QString::fromLatin1(name)));
    st.decoder.emplace(*encoding);
}

void XmlTree::decodeAndFeed(const QByteArray& bytes) {
    State& st = *m_state;
    if (!st.decoder) {
        feed(bytes);
        return;
    }
    // The decoder keeps its state between calls, so a character cut between two pieces is
    // completed by the next one.
    const QString text = st.decoder->decode(bytes);
    if (st.decoder->hasError())
        fail(QStringLiteral("the response is not valid %1")
                 .arg(QString::fromLatin1(st.encodingName)));
    // Back to UTF-8, since the scanner needs an encoding in which markup characters are single
    // ASCII bytes.
    feed(text.toUtf8());
}

void XmlTree::feed(const QByteArray& utf) {
    State& st = *m_state;
    // The reader has ended the document, so later pieces are checked here instead: white space may
    // follow, anything else is refused.
    if (st.done) {
        for (char c : utf)
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                fail(QStringLiteral("the response holds more after its root element"));
        return;
    }
    // Checked on the bytes before the reader sees them: the reader's own handling of one
    // element's attributes grows with the square of their number, and it takes a start tag
    // whole, however long, before the clock can be looked at again.
    switch (st.scanner.scan(utf.constData(), utf.size())) {
    case XmlAttributeScanner::Result::Ok:
        break;
    case XmlAttributeScanner::Result::TooManyAttributes:
        fail(QStringLiteral("an element carries more than %1 attributes")
                 .arg(m_limits.maxAttributes));
    case XmlAttributeScanner::Result::StartTagTooLong:
        fail(QStringLiteral("a start tag is longer than %1 bytes").arg(m_limits.maxStartTag));
    case XmlAttributeScanner::Result::Declaration:
        fail(QStringLiteral("the response carries a DOCTYPE or another declaration, which SOAP "
                            "does not allow"));
    }
    // A comment, CDATA section or processing instruction that is not complete yet goes to the
    // reader in one piece when it is: the reader reads it again from its start on every
    // piece, and a long one fed in small pieces would cost the square of its length.
    if (st.scanner.insideMarkup()) {
        st.held += utf;
        return;
    }
    if (st.held.isEmpty()) {
        st.reader.addData(utf);
    } else {
        st.reader.addData(st.held + utf);
        st.held.clear();
    }
    pump();
}

void XmlTree::finish() {
    State& st = *m_state;
    // Reached when the message is shorter than the bytes addData waits for, or ends inside its XML
    // declaration.
    if (!st.encodingKnown) {
        chooseEncoding();
        QByteArray held;
        held.swap(st.prelude);
        decodeAndFeed(held);
    }
    // The message ended inside a comment, CDATA section or processing instruction. The reader gets
    // the rest now, so that the error below can carry its words.
    if (!st.held.isEmpty() && !st.done) {
        st.reader.addData(st.held);
        st.held.clear();
        pump();
    }
    if (st.decoder && st.decoder->hasError())
        fail(QStringLiteral("the response is not valid %1")
                 .arg(QString::fromLatin1(st.encodingName)));
    if (!st.done || !m_root)
        fail(QStringLiteral("the response is not well-formed XML: %1")
                 .arg(st.reader.errorString().isEmpty() ? QStringLiteral("no root element")
                                                        : st.reader.errorString()));
    // Comes last, because fail() above still reads the line number from the state.
    m_state.reset();
}

void XmlTree::pump() {
    State& st = *m_state;
    QXmlStreamReader& reader = st.reader;
    while (!st.done) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // The clock is looked at once in 4096 tokens, when the low 12 bits are zero; asking on
        // every token would cost more than it gains.
        if ((++st.tokens & 0xfff) == 0 && m_limits.deadline.hasExpired())
            throw SoapError(SoapError::Kind::Timeout,
                            QStringLiteral("the answer could not be read within the time limit"));
        switch (token) {
        case QXmlStreamReader::Invalid:
            // Not an error here: the reader has used up its bytes and goes on after the next
            // addData. finish() reports it if nothing more comes.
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
            break;
        case QXmlStreamReader::Characters:
            // Outside the root there is no node to take the text, so it is dropped.
            if (!st.stack.empty()) {
                XmlNode* n = st.stack.back().first;
                const bool space = reader.isWhitespace();
                // White space between child elements says nothing; keeping it would cost
                // memory for every indented line.
                if (space && n->m_first)
                    break;
                if (!space)
                    n->m_nonSpaceText = true;
                if (n->m_first) {
                    // Mixed content: where the text stands among the children is part of it.
                    const int after = n->m_childCount - 1;
                    // The reader may deliver one run of text in several tokens. Those for the same
                    // child are joined; text after a later child gets a new entry at the front, so
                    // only the front needs checking.
                    if (!n->m_mixed || n->m_mixed->child != after)
                        n->m_mixed =
                            &m_textsAfter.emplace_back(XmlNode::TextAfter{after, {}, n->m_mixed});
                    n->m_mixed->text += reader.text();
                    break;
                }
                if (!n->m_text)
                    n->m_text = &m_texts.emplace_back();
                *n->m_text += reader.text();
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

// Splits a value such as " xsd:int " into the namespace bound to "xsd" and the local name "int",
// both interned. Without a colon the prefix is empty, so the default namespace applies, and mid(0)
// keeps the whole value as the local name.
void XmlTree::resolveQName(const XmlNode& at, QStringView value, const char* what,
                           const QString** ns, const QString** local) {
    while (!value.isEmpty() && isXmlSpace(value.front()))
        value = value.mid(1);
    while (!value.isEmpty() && isXmlSpace(value.back()))
        value.chop(1);
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    const QStringView prefix = colon < 0 ? QStringView() : value.left(colon);
    const QString* uri = at.namespaceOfPrefix(prefix);
    if (!uri)
        fail(QStringLiteral("%1 \"%2\" uses a prefix that is not declared")
                 .arg(QLatin1String(what), value.toString()));
    *ns = intern(*uri);
    *local = intern(value.mid(colon + 1));
}

void XmlTree::startElement() {
    State& st = *m_state;
    QXmlStreamReader& reader = st.reader;
    // Tested before the push: with maxDepth elements open, one more is refused.
    if (int(st.stack.size()) >= m_limits.maxDepth)
        fail(QStringLiteral("the response nests elements deeper than %1 levels")
                 .arg(m_limits.maxDepth));
    if (++st.elements > m_limits.maxElements)
        fail(QStringLiteral("the response has more than %1 elements").arg(m_limits.maxElements));

    XmlNode* node = &m_nodes.emplace_back();
    // Begins with the parent's chain and puts new declarations in front. Elements without
    // declarations share their parent's chain at no cost.
    const XmlNode::Binding* scope = st.stack.empty() ? nullptr : st.stack.back().first->m_scope;
    for (const QXmlStreamNamespaceDeclaration& d : reader.namespaceDeclarations())
        scope = &m_bindings.emplace_back(
            XmlNode::Binding{intern(d.prefix()), intern(d.namespaceUri()), scope});
    // Must be set before the attributes are read: xsi:type may use a prefix declared on this same
    // element.
    node->m_scope = scope;
    // Elements of one namespace follow each other: a comparison with the last one is cheaper
    // than hashing a long URI again.
    const QStringView uri = reader.namespaceUri();
    if (!st.lastNs || *st.lastNs != uri)
        st.lastNs = intern(uri);
    node->m_ns = st.lastNs;
    node->m_name = intern(reader.name());
    node->m_prefix = intern(reader.prefix());
    node->m_line = qint32(qMin<qint64>(reader.lineNumber(), std::numeric_limits<qint32>::max()));
    const QXmlStreamAttributes attributes = reader.attributes();
    const XmlNode::Attribute* previous = nullptr;
    // Runs backwards because each entry is linked in front of the previous one, which leaves the
    // list in document order.
    for (qsizetype i = attributes.size() - 1; i >= 0; --i) {
        const QXmlStreamAttribute& a = attributes[i];
        const QStringView ans = a.namespaceUri();
        const QStringView aname = a.name();
        if (ans == SoapNames::xsi() && aname == QLatin1String("type")) {
            if (!node->m_typing)
                node->m_typing = &m_typings.emplace_back();
            resolveQName(*node, a.value(), "xsi:type", &node->m_typing->typeNs,
                         &node->m_typing->typeName);
        } else if (ans == SoapNames::encoding() && aname == QLatin1String("arrayType")) {
            QStringView v = a.value();
            // Cuts the dimensions off: "xsd:int[3]" leaves "xsd:int", and "xsd:int[][2]" gives the
            // same, since the first bracket counts.
            const qsizetype bracket = v.indexOf(QLatin1Char('['));
            if (bracket >= 0)
                v = v.left(bracket);
            if (!node->m_typing)
                node->m_typing = &m_typings.emplace_back();
            resolveQName(*node, v, "arrayType", &node->m_typing->arrayTypeNs,
                         &node->m_typing->arrayTypeName);
        }
        // xsi:type and arrayType are kept as ordinary attributes too, so toXml writes them out
        // again.
        previous = &m_attributes.emplace_back(XmlNode::Attribute{
            intern(ans), intern(aname), intern(a.prefix()), a.value().toString(), previous});
    }
    node->m_attributes = previous;
    if (st.stack.empty()) {
        m_root = node;
    } else {
        // parent and last refer into the top stack entry. They must be used before the push below,
        // which may move the stack's storage.
        auto& [parent, last] = st.stack.back();
        // What stood before the first child was only white space, so it is layout and is released.
        // Text with other characters stays.
        if (parent->m_text && !parent->m_nonSpaceText) {
            parent->m_text->clear();
            parent->m_text->squeeze();
            parent->m_text = nullptr;
        }
        if (last)
            last->m_next = node;
        else
            parent->m_first = node;
        last = node;
        // pump subtracts 1 from this count to get the index of the child that text follows.
        ++parent->m_childCount;
    }
    // The new element is now the open one and has no child yet; its EndElement token pops it.
    st.stack.emplace_back(node, nullptr);
}

} // namespace platform::soap
