#include "XmlTree.h"

#include "SoapError.h"
#include "XmlOut.h"

#include <QXmlStreamReader>

namespace platform::soap {

QString XmlNode::attribute(const QString& attrNs, const QString& attrName) const {
    for (const Attribute& a : attributes)
        if (a.ns == attrNs && a.name == attrName)
            return a.value;
    return {};
}

namespace {

void writeNode(const XmlNode& n, XmlOut& out) {
    const QString qn = n.ns.isEmpty() ? n.name : out.prefixFor(n.ns) + QLatin1Char(':') + n.name;
    out.start(qn);
    if (!n.ns.isEmpty())
        out.attribute(QStringLiteral("xmlns:") + out.prefixFor(n.ns), n.ns);
    for (const XmlNode::Attribute& a : n.attributes) {
        if (a.ns.isEmpty()) {
            out.attribute(a.name, a.value);
        } else {
            const QString p = out.prefixFor(a.ns);
            out.attribute(QStringLiteral("xmlns:") + p, a.ns);
            out.attribute(p + QLatin1Char(':') + a.name, a.value);
        }
    }
    if (n.children.empty())
        out.text(n.text);
    for (const auto& c : n.children)
        writeNode(*c, out);
    out.end();
}

} // namespace

QString XmlNode::toXml() const {
    XmlOut out;
    writeNode(*this, out);
    return out.result();
}

std::unique_ptr<XmlNode> XmlTree::parse(const QByteArray& xml, const Limits& limits) {
    const auto fail = [](const QString& why, qint64 line) {
        return SoapError(SoapError::Kind::Malformed,
                         line > 0 ? QStringLiteral("%1 (line %2)").arg(why).arg(line) : why);
    };
    if (xml.size() > limits.maxBytes)
        throw fail(QStringLiteral("the response has %1 bytes, more than the limit of %2")
                       .arg(xml.size())
                       .arg(limits.maxBytes),
                   0);
    QXmlStreamReader reader(xml);
    std::unique_ptr<XmlNode> root;
    std::vector<XmlNode*> stack;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        switch (token) {
        case QXmlStreamReader::DTD:
            throw fail(QStringLiteral("the response carries a DOCTYPE, which SOAP does not allow"),
                       reader.lineNumber());
        case QXmlStreamReader::EntityReference:
            throw fail(QStringLiteral("the response refers to an undeclared entity"),
                       reader.lineNumber());
        case QXmlStreamReader::StartElement: {
            if (int(stack.size()) >= limits.maxDepth)
                throw fail(QStringLiteral("the response nests elements deeper than %1 levels")
                               .arg(limits.maxDepth),
                           reader.lineNumber());
            auto node = std::make_unique<XmlNode>();
            node->ns = reader.namespaceUri().toString();
            node->name = reader.name().toString();
            node->line = reader.lineNumber();
            for (const QXmlStreamAttribute& a : reader.attributes())
                node->attributes.append(
                    {a.namespaceUri().toString(), a.name().toString(), a.value().toString()});
            XmlNode* raw = node.get();
            if (stack.empty()) {
                root = std::move(node);
            } else {
                stack.back()->children.push_back(std::move(node));
            }
            stack.push_back(raw);
            break;
        }
        case QXmlStreamReader::EndElement:
            stack.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (!stack.empty()) {
                XmlNode* n = stack.back();
                n->text += reader.text();
                if (!reader.isWhitespace())
                    n->hasNonSpaceText = true;
            }
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        throw fail(
            QStringLiteral("the response is not well-formed XML: %1").arg(reader.errorString()),
            reader.lineNumber());
    if (!root)
        throw fail(QStringLiteral("the response holds no XML element"), 0);
    return root;
}

} // namespace platform::soap
