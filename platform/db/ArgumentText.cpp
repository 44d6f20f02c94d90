/*
 * Turns outside text into a short single-line form for messages: quoted() wraps what escaped()
 * returns and adds the full length when the value was cut.
 */
#include "ArgumentText.h"

using namespace Qt::StringLiterals;

namespace platform {

QString ArgumentText::quoted(const QString& value) {
    const QString shown = u'"' + escaped(value) + u'"';
    return value.size() > kShownChars ? shown + u" (%1 characters)"_s.arg(value.size()) : shown;
}

QString ArgumentText::escaped(const QString& value, qsizetype maxChars) {
    qsizetype shown = std::min(value.size(), maxChars);
    // A cut between the two halves of a surrogate pair would leave a broken character, so the
    // first half goes too: with a pair at positions 79 and 80, 79 units are shown.
    if (shown < value.size() && value.at(shown - 1).isHighSurrogate())
        --shown;
    QString out;
    for (qsizetype i = 0; i < shown; ++i) {
        const QChar c = value.at(i);
        if (c == u'\n')
            out += u"\\n"_s;
        else if (c == u'\r')
            out += u"\\r"_s;
        else if (c == u'\t')
            out += u"\\t"_s;
        else if (c == u'"' || c == u'\\')
            out += u'\\' + QString(c);
        else if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
                 c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            out += u"\\u"_s + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0');
        else
            out += c;
    }
    return shown < value.size() ? out + u'…' : out;
}

} // namespace platform
