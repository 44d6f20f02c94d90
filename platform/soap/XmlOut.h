#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

namespace platform::soap {

/// A small XML text writer for SOAP messages: qualified names with prefixes the writer hands
/// out (NS1, NS2, ...) and that the caller declares on the root, text escaped for the target
/// character set, optional indentation. Characters that XML 1.0 cannot carry are refused.
class XmlOut {
public:
    /// latin1: characters beyond U+00FF become character references.
    explicit XmlOut(bool latin1 = false, bool indent = false);

    /// The prefix for a namespace, handing out the next NSn on first use.
    QString prefixFor(const QString& namespaceUri);
    /// Binds a namespace to a fixed prefix that the caller declares itself.
    void preset(const QString& namespaceUri, const QString& prefix);
    /// Namespaces handed out so far, in order: (prefix, uri).
    const QList<QPair<QString, QString>>& declared() const { return m_declared; }

    /// Starts an element: qualifiedName is "prefix:local" or "local".
    void start(const QString& qualifiedName);
    void attribute(const QString& qualifiedName, const QString& value);
    void text(const QString& text);
    void end();
    /// Raw, already well-formed markup inside the current element.
    void raw(const QString& markup);

    QString result() const { return m_out; }
    /// Escaped text; throws SoapError (Contract) for characters XML cannot carry.
    QString escape(const QString& text, bool attribute) const;

private:
    void closeStartTag();

    bool m_latin1;
    bool m_indent;
    QString m_out;
    QList<QString> m_stack;
    bool m_openTag = false;
    bool m_hasChildren = false;
    bool m_hasText = false;
    QMap<QString, QString> m_prefixes;
    int m_presets = 0;
    QList<QPair<QString, QString>> m_declared;
};

} // namespace platform::soap
