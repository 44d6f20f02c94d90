#pragma once

#include <QChar>
#include <QString>

namespace platform {

/// The process-wide number and date format: decimal and thousands separators (from the
/// system locale unless set) and the short date format. Tests set comma decimal and full-stop
/// thousands separators to match the examples the module is specified with.
class FormatSettings {
public:
    static FormatSettings& instance();

    QChar decimalSeparator() const { return m_decimal; }
    QChar thousandSeparator() const { return m_thousand; }
    /// Qt date pattern, "dd/MM/yyyy" for the module's "dd/mm/yyyy".
    const QString& shortDateFormat() const { return m_shortDate; }

    void setDecimalSeparator(QChar c) { m_decimal = c; }
    void setThousandSeparator(QChar c) { m_thousand = c; }
    void setShortDateFormat(const QString& qtPattern) { m_shortDate = qtPattern; }
    /// Back to the system locale's separators.
    void resetToSystem();

    /// Fixed-point text with `decimals` digits, no thousands separators ("1234,50").
    QString formatFixed(double value, int decimals) const;
    /// Number text with thousands separators ("1.234,50").
    QString formatNumber(double value, int decimals) const;

private:
    FormatSettings();
    QChar m_decimal;
    QChar m_thousand;
    QString m_shortDate;
};

} // namespace platform
