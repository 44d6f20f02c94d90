/*
 * Renders doubles as text with the process-wide separators. formatNumber builds on formatFixed, so
 * rounding and sign handling happen once, before grouping.
 */
#include "FormatSettings.h"

#include <QLocale>
#include <cmath>

namespace platform {

FormatSettings& FormatSettings::instance() {
    static FormatSettings settings;
    return settings;
}

FormatSettings::FormatSettings() : m_shortDate(QStringLiteral("dd/MM/yyyy")) {
    resetToSystem();
}

void FormatSettings::resetToSystem() {
    const QLocale sys = QLocale::system();
    m_decimal = sys.decimalPoint().isEmpty() ? QLatin1Char('.') : sys.decimalPoint().at(0);
    m_thousand = sys.groupSeparator().isEmpty() ? QLatin1Char(',') : sys.groupSeparator().at(0);
    // Equal separators would make "1,234" ambiguous, so the thousands separator gives way: '.'
    // beside a decimal comma, otherwise ','.
    if (m_thousand == m_decimal)
        m_thousand = m_decimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
}

QString FormatSettings::formatFixed(double value, int decimals) const {
    // The C locale gives a stable '.'-separated rendering; the separator is swapped after.
    QString s = QString::number(value, 'f', decimals);
    // With two decimals -0.001 gives "-0.00": three zeros and one point make 4, the size 5 less
    // the sign, so the sign goes.
    if (s.startsWith(QLatin1Char('-')) &&
        s.count(QLatin1Char('0')) + s.count(QLatin1Char('.')) == s.size() - 1)
        s.remove(0, 1); // no "-0,00"
    if (m_decimal != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), m_decimal);
    return s;
}

QString FormatSettings::formatNumber(double value, int decimals) const {
    QString fixed = formatFixed(value, decimals);
    const bool negative = fixed.startsWith(QLatin1Char('-'));
    if (negative)
        fixed.remove(0, 1);
    const qsizetype dot = fixed.indexOf(m_decimal);
    QString intPart = dot < 0 ? fixed : fixed.left(dot);
    const QString rest = dot < 0 ? QString() : fixed.mid(dot);
    // Working from the right keeps the remaining positions valid: "1234567" gets separators at 4,
    // then 1. Stopping at 0 leaves "123" without a leading one.
    for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
        intPart.insert(i, m_thousand);
    return (negative ? QStringLiteral("-") : QString()) + intPart + rest;
}

} // namespace platform
