#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

namespace platform::soap {

class XmlAttributeScanner;
class XmlOut;

/// One element of a parsed message. Nodes live in their XmlTree; names and namespace URIs are
/// shared by every node that uses them, so a message pays for each distinct name once.
class XmlNode {
public:
    class ChildIterator {
    public:
        explicit ChildIterator(const XmlNode* n) : m_node(n) {}
        const XmlNode& operator*() const { return *m_node; }
        const XmlNode* operator->() const { return m_node; }
        ChildIterator& operator++() {
            m_node = m_node->m_next;
            return *this;
        }
        bool operator!=(const ChildIterator& o) const { return m_node != o.m_node; }

    private:
        const XmlNode* m_node;
    };
    struct Children {
        const XmlNode* first;
        ChildIterator begin() const { return ChildIterator(first); }
        ChildIterator end() const { return ChildIterator(nullptr); }
    };

    const QString& ns() const { return *m_ns; }
    const QString& name() const { return *m_name; }
    /// Character data directly inside the element before its first child (white space
    /// between child elements is not kept); text after a child is kept for toXml() and
    /// counts in hasNonSpaceText().
    const QString& text() const;
    bool hasNonSpaceText() const { return m_nonSpaceText; }
    qint64 line() const { return m_line; }

    Children children() const { return {m_first}; }
    const XmlNode* firstChild() const { return m_first; }
    const XmlNode* nextSibling() const { return m_next; }
    int childCount() const { return m_childCount; }

    /// The attribute's value, or a null QString.
    QString attribute(const QString& ns, const QString& name) const;
    /// xsi:type with its prefix resolved where the element stands; both null when absent.
    const QString* xsiTypeNs() const { return m_typing ? m_typing->typeNs : nullptr; }
    const QString* xsiTypeName() const { return m_typing ? m_typing->typeName : nullptr; }
    /// SOAP-ENC:arrayType resolved the same way, without its dimensions ("[2]").
    const QString* arrayTypeNs() const { return m_typing ? m_typing->arrayTypeNs : nullptr; }
    const QString* arrayTypeName() const { return m_typing ? m_typing->arrayTypeName : nullptr; }

    /// The element and its subtree as XML text (for documents kept as such): the names with
    /// the prefixes the message gave them, and every namespace declaration in scope at the
    /// element declared on it, so that QName values in attributes and text (type="xs:int",
    /// ref="tns:x") mean in the text what they meant in the message.
    QString toXml() const;

    /// The namespace a prefix stands for where this element stands ("" for the default
    /// namespace); null when the prefix is declared nowhere.
    const QString* namespaceOfPrefix(QStringView prefix) const;
    /// Every namespace declaration in scope here, the innermost of each prefix: (prefix, uri).
    std::vector<std::pair<QString, QString>> namespacesInScope() const;
    /// The element's own prefix and those of its attributes, as the message wrote them.
    QStringList prefixesUsed() const;

private:
    friend class XmlTree;
    struct Attribute {
        const QString* ns;
        const QString* name;
        const QString* prefix;
        QString value;
        const Attribute* next;
    };
    /// One namespace declaration; an element's scope is the chain of those of its own and of
    /// its ancestors, innermost first, shared with its parent's after its own.
    struct Binding {
        const QString* prefix;
        const QString* uri;
        const Binding* next;
    };
    /// Character data after the child with this index, for mixed content.
    struct TextAfter {
        int child;
        QString text;
        TextAfter* next;
    };

    static void writeXml(const XmlNode& n, XmlOut& out, bool root, const Binding* declared);

    /// Kept apart: few elements carry these, and every element would pay for them.
    struct Typing {
        const QString* typeNs = nullptr;
        const QString* typeName = nullptr;
        const QString* arrayTypeNs = nullptr;
        const QString* arrayTypeName = nullptr;
    };

    const QString* m_ns = nullptr;
    const QString* m_name = nullptr;
    const QString* m_prefix = nullptr;
    const Binding* m_scope = nullptr;
    TextAfter* m_mixed = nullptr; ///< the last segment first
    QString* m_text = nullptr;
    const Attribute* m_attributes = nullptr;
    Typing* m_typing = nullptr;
    XmlNode* m_first = nullptr;
    XmlNode* m_next = nullptr;
    int m_childCount = 0;
    qint32 m_line = 0;
    bool m_nonSpaceText = false;
};

/// Parses one message into XmlNodes as its bytes arrive, under limits: no DOCTYPE (which also
/// keeps out external entities and entity expansion), a maximum size, element depth, number of
/// elements, attributes per element and bytes per start tag, and a deadline. Every limit is
/// checked while the bytes stream in, so a hostile answer is stopped when it crosses one, not
/// after it was held whole. The message's encoding (byte order mark, XML declaration, else the
/// transport's charset, else UTF-8) is undone here: the XML reader only ever sees UTF-8.
class XmlTree {
public:
    struct Limits {
        qint64 maxBytes = 16 * 1024 * 1024;
        int maxDepth = 64;
        /// Attributes of one element, namespace declarations included.
        int maxAttributes = 100;
        /// Bytes of one start tag with its attributes: the reader takes a tag in one piece,
        /// so this bounds the time spent away from the deadline.
        qint64 maxStartTag = 256 * 1024;
        /// Enough for a message of maxBytes made of elements of 8 bytes on average.
        qint64 maxElements = 2000000;
        /// The parse stops with a Timeout error once this has expired.
        QDeadlineTimer deadline{QDeadlineTimer::Forever};
    };

    /// charset: the transport's character set (HTTP Content-Type), used when the message
    /// names no encoding of its own in its XML declaration and starts without byte order mark.
    explicit XmlTree(const Limits& limits, const QByteArray& charset = {});
    ~XmlTree();
    XmlTree(const XmlTree&) = delete;
    XmlTree& operator=(const XmlTree&) = delete;

    /// Parses as far as the bytes go. Throws SoapError: Malformed with the reason and line,
    /// Timeout past the deadline.
    void addData(const QByteArray& bytes);
    /// The end of the message: throws SoapError (Malformed) when it is incomplete.
    void finish();
    /// The root element; valid after finish().
    const XmlNode& root() const { return *m_root; }
    /// Elements in the message.
    qint64 elementCount() const { return qint64(m_nodes.size()); }

    /// addData() and finish() over a whole message.
    static std::unique_ptr<XmlTree> parse(const QByteArray& xml, const Limits& limits,
                                          const QByteArray& charset = {});

private:
    struct ViewHash {
        size_t operator()(QStringView v) const noexcept { return qHash(v); }
    };
    struct State;

    const QString* intern(QStringView s);
    void chooseEncoding();
    void decodeAndFeed(const QByteArray& bytes);
    void feed(const QByteArray& utf);
    void pump();
    void startElement();
    [[noreturn]] void fail(const QString& why) const;
    void resolveQName(const XmlNode& at, QStringView value, const char* what, const QString** ns,
                      const QString** local);

    Limits m_limits;
    QByteArray m_charset;
    std::unique_ptr<State> m_state;
    std::deque<XmlNode> m_nodes;
    std::deque<XmlNode::Attribute> m_attributes;
    std::deque<XmlNode::Binding> m_bindings;
    std::deque<XmlNode::TextAfter> m_textsAfter;
    std::deque<XmlNode::Typing> m_typings;
    std::deque<QString> m_texts;
    std::deque<QString> m_names;
    std::unordered_map<QStringView, const QString*, ViewHash> m_nameIndex;
    XmlNode* m_root = nullptr;
};

} // namespace platform::soap
