#pragma once

#include "TRemotable.h"

#include <QString>

namespace platform::soap {

/// An xs:decimal kept as its exact text, so no digit is lost to binary floating point.
/// The text is always in the lexical form [+-]digits[.digits] (no exponent, no grouping, a
/// point whatever the locale); a new instance holds "0".
class TXSDecimal : public TRemotable {
public:
    TXSDecimal() = default;
    /// Throws SoapError (Malformed) when text is not an xs:decimal.
    explicit TXSDecimal(const QString& text);

    QString DecimalString() const { return m_text; }
    /// Throws SoapError (Malformed) when text is not an xs:decimal; the value is kept then.
    void setDecimalString(const QString& text);

    /// True when text is an xs:decimal literal ("1", "-0.50", "+.5", "3."); exponent forms,
    /// commas, spaces and the empty text are not.
    static bool isLexical(const QString& text);

private:
    QString m_text = QStringLiteral("0");
};

} // namespace platform::soap
