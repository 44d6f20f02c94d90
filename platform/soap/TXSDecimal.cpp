/*
 * Keeps a decimal as the text it was given, after one character scan shared by the constructor and
 * the setter: "+.50" is stored as "+.50", not normalised.
 */
#include "TXSDecimal.h"

#include "SoapError.h"

namespace platform::soap {

TXSDecimal::TXSDecimal(const QString& text) {
    setDecimalString(text);
}

void TXSDecimal::setDecimalString(const QString& text) {
    if (!isLexical(text))
        throw SoapError(SoapError::Kind::Malformed,
                        QStringLiteral("\"%1\" is not an xs:decimal").arg(text));
    m_text = text;
}

bool TXSDecimal::isLexical(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
        else if (c == QLatin1Char('.') && !point)
            point = true;
        else
            return false;
    }
    // A sign or point alone is refused: "-." reaches the end with 0 digits, while "3." has 1 and
    // passes.
    return digits > 0;
}

} // namespace platform::soap
