#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace platform::soap {

/// One element of a parsed message.
struct XmlNode {
    struct Attribute {
        QString ns;
        QString name;
        QString value;
    };
    QString ns;
    QString name;
    QList<Attribute> attributes;
    QString text; ///< character data directly inside the element
    bool hasNonSpaceText = false;
    qint64 line = 0;
    std::vector<std::unique_ptr<XmlNode>> children;

    /// The attribute's value, or a null QString.
    QString attribute(const QString& ns, const QString& name) const;
    /// The element and its subtree as XML text (for documents kept as such).
    QString toXml() const;
};

/// Parses a whole message into XmlNodes under limits: no DOCTYPE (which also keeps out
/// external entities and entity expansion), a maximum size and a maximum element depth.
class XmlTree {
public:
    struct Limits {
        qint64 maxBytes = 16 * 1024 * 1024;
        int maxDepth = 64;
    };
    /// The root element; throws SoapError (Malformed) with the reason and line.
    static std::unique_ptr<XmlNode> parse(const QByteArray& xml, const Limits& limits);
};

} // namespace platform::soap
