/*
 * Parses option texts such as [A="x", B="y"] in one scan from left to right into a map, and throws
 * a Contract error when the form is broken.
 */
#include "RegistrationOptions.h"

#include "SoapError.h"

namespace platform::soap {

QMap<QString, QString> RegistrationOptions::parse(const QString& text) {
    QMap<QString, QString> out;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return out;
    const auto bad = [&text] {
        return SoapError(SoapError::Kind::Contract,
                         QStringLiteral("malformed registration option text: %1").arg(text));
    };
    if (!t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        throw bad();
    qsizetype i = 1;
    const qsizetype end = t.size() - 1;
    while (i < end) {
        while (i < end && (t[i] == QLatin1Char(' ') || t[i] == QLatin1Char(',')))
            ++i;
        if (i >= end)
            break;
        const qsizetype eq = t.indexOf(QLatin1Char('='), i);
        if (eq < 0 || eq + 1 >= end || t[eq + 1] != QLatin1Char('"'))
            throw bad();
        const QString key = t.mid(i, eq - i).trimmed();
        // A value ends at the next quote, as there are no escapes. In [A="x"] eq is 2 and close is
        // 5, which leaves one character from index 4. A repeated key replaces the earlier value.
        const qsizetype close = t.indexOf(QLatin1Char('"'), eq + 2);
        if (key.isEmpty() || close < 0 || close > end)
            throw bad();
        out.insert(key, t.mid(eq + 2, close - eq - 2));
        i = close + 1;
    }
    return out;
}

} // namespace platform::soap
