#include "DateMaskValidator.h"

#include <QDate>

#include <algorithm>
#include <array>

namespace {

/// Marks the numbers 0..limit whose digits agree with the typed ones; a blank (any non-digit)
/// stands for any digit.
template <size_t N> void matching(QStringView field, int limit, std::array<bool, N>& out) {
    out.fill(false);
    for (int n = 0; n <= limit; ++n) {
        bool fits = true;
        int rest = n;
        for (qsizetype i = field.size() - 1; i >= 0 && fits; --i) {
            const QChar c = field.at(i);
            fits = !c.isDigit() || c.digitValue() == rest % 10;
            rest /= 10;
        }
        out[size_t(n)] = fits;
    }
}

} // namespace

DateMaskValidator::DateMaskValidator(const QString& format, QObject* parent) : QValidator(parent) {
    m_day = int(format.indexOf(QLatin1String("dd")));
    m_month = int(format.indexOf(QLatin1String("MM")));
    m_year = int(format.indexOf(QLatin1String("yyyy")));
}

QValidator::State DateMaskValidator::validate(QString& input, int&) const {
    if (m_day < 0 || m_month < 0 || m_year < 0)
        return Acceptable;
    if (input.size() < std::max({m_day + 2, m_month + 2, m_year + 4}))
        return Acceptable;
    bool typed = false;
    for (QChar c : input)
        typed = typed || c.isDigit();
    if (!typed)
        return Acceptable;

    std::array<bool, 32> days{};
    std::array<bool, 13> months{};
    std::array<bool, 10000> years{};
    matching(QStringView(input).mid(m_day, 2), 31, days);
    matching(QStringView(input).mid(m_month, 2), 12, months);
    matching(QStringView(input).mid(m_year, 4), 9999, years);
    // There is no year 0 and no day or month 0.
    days[0] = months[0] = years[0] = false;
    bool anyYear = false;
    bool anyLeapYear = false;
    for (int y = 1; y <= 9999 && !anyLeapYear; ++y) {
        if (years[size_t(y)]) {
            anyYear = true;
            anyLeapYear = QDate::isLeapYear(y);
        }
    }
    if (!anyYear)
        return Invalid;
    for (int m = 1; m <= 12; ++m) {
        if (!months[size_t(m)])
            continue;
        // The longest month of its kind: February has 29 days only in a leap year.
        const int longest = m == 2 ? (anyLeapYear ? 29 : 28) : QDate(2001, m, 1).daysInMonth();
        for (int d = 1; d <= longest; ++d)
            if (days[size_t(d)])
                return Acceptable;
    }
    return Invalid;
}
