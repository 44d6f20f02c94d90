/*
 * Builds the document by appending to one string, with a stack of open element names from which
 * end() takes the closing tag. A start tag is left without its ">" until text, markup, a child or
 * end() follows, which lets attributes be added and an empty element close as "/>". Calls must
 * therefore come in document order: start, its attributes, its content, end.
 */
#include "XmlOut.h"

#include "SoapError.h"

namespace platform::soap {

XmlOut::XmlOut(bool latin1, bool indent) : m_latin1(latin1), m_indent(indent) {}

QString XmlOut::prefixFor(const QString& namespaceUri) {
    auto it = m_prefixes.constFind(namespaceUri);
    if (it != m_prefixes.constEnd())
        return it.value();
    // The map also holds the presets, which must not use up numbers: with 2 presets and 1 prefix
    // handed out, 3 - 2 + 1 gives NS2.
    const QString prefix = QStringLiteral("NS%1").arg(m_prefixes.size() - m_presets + 1);
    m_prefixes.insert(namespaceUri, prefix);
    m_declared.append({prefix, namespaceUri});
    return prefix;
}

void XmlOut::preset(const QString& namespaceUri, const QString& prefix) {
    m_prefixes.insert(namespaceUri, prefix);
    ++m_presets;
}

void XmlOut::closeStartTag() {
    if (m_openTag) {
        m_out += QLatin1Char('>');
        m_openTag = false;
    }
}

void XmlOut::start(const QString& qualifiedName) {
    closeStartTag();
    if (m_indent && !m_stack.isEmpty()) {
        m_out += QLatin1Char('\n');
        // The stack does not hold the new element yet, so a child of the root is indented by 2
        // spaces and a grandchild by 4.
        m_out += QString(m_stack.size() * 2, QLatin1Char(' '));
    }
    m_out += QLatin1Char('<') + qualifiedName;
    m_stack.append(qualifiedName);
    m_openTag = true;
    m_hasChildren = false;
    m_hasText = false;
}

// Appends straight to the output without looking at m_openTag, so it belongs between start() and
// the element's first content.
void XmlOut::attribute(const QString& qualifiedName, const QString& value) {
    m_out += QLatin1Char(' ') + qualifiedName + QStringLiteral("=\"") + escape(value, true) +
             QLatin1Char('"');
}

void XmlOut::text(const QString& t) {
    // Empty text leaves the start tag open, so the element can still end as "/>".
    if (t.isEmpty())
        return;
    closeStartTag();
    m_out += escape(t, false);
    m_hasText = true;
}

void XmlOut::raw(const QString& markup) {
    closeStartTag();
    m_out += markup;
    m_hasText = true;
}

void XmlOut::end() {
    const QString name = m_stack.takeLast();
    if (m_openTag) {
        m_out += QStringLiteral("/>");
        m_openTag = false;
    } else {
        // Text or raw markup since the last child keeps the end tag on its line, since a line
        // break there would become part of the content.
        if (m_indent && m_hasChildren && !m_hasText) {
            m_out += QLatin1Char('\n');
            m_out += QString(m_stack.size() * 2, QLatin1Char(' '));
        }
        m_out += QStringLiteral("</") + name + QLatin1Char('>');
    }
    // The parent now has an element child.
    m_hasChildren = true;
    m_hasText = false;
}

QString XmlOut::escape(const QString& text, bool attribute) const {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        char32_t code = u;
        // A surrogate pair is judged and written as one character: D83D DE00 becomes U+1F600, and
        // the low half is skipped.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text[i + 1]);
            ++i;
        } else if (c.isSurrogate()) {
            throw SoapError(SoapError::Kind::Contract,
                            QStringLiteral("text holds a lone surrogate, which XML cannot carry"));
        }
        const bool allowed = code == 0x9 || code == 0xA || code == 0xD ||
                             (code >= 0x20 && code <= 0xD7FF) ||
                             (code >= 0xE000 && code <= 0xFFFD) || code >= 0x10000;
        if (!allowed)
            throw SoapError(SoapError::Kind::Contract,
                            QStringLiteral("text holds the character U+%1, which XML cannot carry")
                                .arg(uint(code), 4, 16, QLatin1Char('0')));
        switch (code) {
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '<':
            out += QStringLiteral("&lt;");
            break;
        // Escaping every ">" also keeps "]]>" out of text, where XML forbids it.
        case '>':
            out += QStringLiteral("&gt;");
            break;
        case '"':
            out += attribute ? QStringLiteral("&quot;") : QStringLiteral("\"");
            break;
        // Carriage returns and, in attributes, tabs and line feeds would be normalised away by
        // the receiving parser; references keep them.
        case '\r':
            out += QStringLiteral("&#13;");
            break;
        case '\n':
            out += attribute ? QStringLiteral("&#10;") : QStringLiteral("\n");
            break;
        case '\t':
            out += attribute ? QStringLiteral("&#9;") : QStringLiteral("\t");
            break;
        default:
            // The reference is decimal and names the whole character: U+20AC becomes &#8364;.
            if (m_latin1 && code > 0xFF) {
                out += QStringLiteral("&#%1;").arg(uint(code));
            } else if (code >= 0x10000) {
                out += QString::fromUcs4(&code, 1);
            } else {
                out += c;
            }
        }
    }
    return out;
}

} // namespace platform::soap
