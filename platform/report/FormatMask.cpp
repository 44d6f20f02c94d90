#include "FormatMask.h"

#include "platform/db/DateTimeUtil.h"
#include "platform/db/DbError.h"
#include "platform/db/FormatSettings.h"

#include <QLocale>
#include <QStringList>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

namespace {

/// Splits at ';' outside quoted text.
QStringList sections(const QString& mask) {
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

struct Section {
    QString prefix; ///< literal text before the first digit placeholder
    QString middle; ///< literal text between placeholders
    QString suffix; ///< literal text after the last digit placeholder
    int minInt = 0; ///< '0' placeholders before the decimal point
    int minDec = 0; ///< decimals always shown
    int maxDec = 0; ///< decimals shown when significant
    bool thousands = false;
    bool hasDigits = false;
};

Section parseSection(const QString& s) {
    Section sec;
    bool afterPoint = false;
    QString pendingLiteral;
    int lastZeroDec = 0;
    int decCount = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = s.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? s.size() : end;
            pendingLiteral += s.mid(i + 1, stop - i - 1);
            i = stop;
            continue;
        }
        const bool placeholder = c == QLatin1Char('0') || c == QLatin1Char('#');
        if (placeholder || c == QLatin1Char('.') || c == QLatin1Char(',')) {
            if (!pendingLiteral.isEmpty()) {
                (sec.hasDigits ? sec.middle : sec.prefix) += pendingLiteral;
                pendingLiteral.clear();
            }
        }
        if (placeholder) {
            sec.hasDigits = true;
            if (afterPoint) {
                ++decCount;
                if (c == QLatin1Char('0'))
                    lastZeroDec = decCount;
            } else if (c == QLatin1Char('0')) {
                ++sec.minInt;
            }
        } else if (c == QLatin1Char('.')) {
            if (afterPoint)
                pendingLiteral += c;
            afterPoint = true;
        } else if (c == QLatin1Char(',')) {
            if (!afterPoint)
                sec.thousands = true;
        } else {
            pendingLiteral += c;
        }
    }
    sec.suffix = pendingLiteral;
    sec.minDec = lastZeroDec;
    sec.maxDec = decCount;
    return sec;
}

/// A float mask's sections, parsed: the positive one, and the negative and zero ones when the
/// mask has them (not empty).
struct ParsedMask {
    Section sections[3];
    bool has[3] = {true, false, false};
};

/// The parsed form of a mask, kept: a report formats thousands of values through a few masks,
/// found again by a look along the few it has (the same text most often shares its data).
/// Layout runs on the GUI thread only.
const ParsedMask& parsedMask(const QString& mask) {
    static std::vector<std::pair<QString, ParsedMask>> cache;
    for (const auto& [key, parsed] : cache)
        if (key.isSharedWith(mask))
            return parsed;
    for (const auto& [key, parsed] : cache)
        if (key == mask)
            return parsed;
    if (cache.size() >= 64)
        cache.clear();
    const QStringList secs = sections(mask);
    ParsedMask parsed;
    for (int i = 0; i < 3 && i < secs.size(); ++i) {
        parsed.sections[i] = parseSection(secs.at(i));
        parsed.has[i] = i == 0 || !secs.at(i).isEmpty();
    }
    cache.emplace_back(mask, parsed);
    return cache.back().second;
}

/// What a value that is no number shows, mask or not.
QString notANumberText(const Decimal& value) {
    if (value.isNaN())
        return QStringLiteral("NaN");
    return value.isNegative() ? QStringLiteral("-Infinito") : QStringLiteral("Infinito");
}

/// A number's text, written once into one buffer: a report formats a number for nearly every
/// text of its detail lines.
class NumberText {
public:
    QString text() const {
        return QString(reinterpret_cast<const QChar*>(m_chars.constData()), m_chars.size());
    }

    /// Writes `value`, finite and already rounded to at most `decimals` decimals, by `sec`:
    /// the integer digits (at least sec.minInt, none for a zero integer part unless the section
    /// asks for one), grouped by thousands when the section does, and the `decimals` decimals
    /// without the trailing zeros beyond sec.minDec.
    void write(const Section& sec, const Decimal& value, int decimals, bool minus) {
        const FormatSettings& fs = FormatSettings::instance();
        // value = digits * 10^exponent, exponent >= -decimals after the rounding; zero has no
        // digits at all, so that it shows only the zeros the section asks for.
        char digits[Decimal::kMaxDigits];
        const int count = value.isZero() ? 0 : value.coefficientDigits(digits);
        const int exponent = value.isZero() ? 0 : value.exponent();
        const int integerDigits = std::max(0, count + exponent);
        const int shown = std::max(integerDigits, sec.minInt);
        append(sec.prefix);
        if (minus)
            m_chars.append(u'-');
        for (int i = 0; i < shown; ++i) {
            if (sec.thousands && i > 0 && (shown - i) % 3 == 0)
                m_chars.append(fs.thousandSeparator().unicode());
            const int at = i - (shown - integerDigits); // index into the integer digits
            m_chars.append(at >= 0 && at < count ? char16_t(digits[at]) : u'0');
        }
        // Decimal d (0-based) is digit count + exponent + d of the coefficient, when it has one.
        int kept = 0;
        for (int d = 0; d < decimals; ++d) {
            const int at = count + exponent + d;
            if (at >= 0 && at < count && digits[at] != '0')
                kept = d + 1;
        }
        kept = std::max(kept, sec.minDec);
        if (kept > 0) {
            m_chars.append(fs.decimalSeparator().unicode());
            for (int d = 0; d < kept; ++d) {
                const int at = count + exponent + d;
                m_chars.append(at >= 0 && at < count ? char16_t(digits[at]) : u'0');
            }
        }
        append(sec.middle);
        append(sec.suffix);
    }

    void append(const QString& s) {
        m_chars.append(reinterpret_cast<const char16_t*>(s.constData()), s.size());
    }

private:
    QVarLengthArray<char16_t, 64> m_chars;
};

QString plainNumber(const Decimal& v) {
    if (!v.isFinite())
        return notANumberText(v);
    // Every digit, the integer part at least "0", no trailing zeros after the point.
    static const Section plain = [] {
        Section sec;
        sec.minInt = 1;
        sec.hasDigits = true;
        return sec;
    }();
    NumberText out;
    out.write(plain, v, v.isZero() ? 0 : std::max(0, -v.exponent()), v.isNegative());
    return out.text();
}

/// A text that reads as a plain finite number ("2.5", " -3e2 "): a number column of a backend
/// that hands numbers over as text. Anything else, however long, stays text.
std::optional<Decimal> numberInText(const QString& s) {
    try {
        std::optional<Decimal> d = Decimal::fromText(s);
        if (d && d->isFinite())
            return d;
    } catch (const DbError&) {
        // More digits than a NUMBER holds: a code or a text, not a number to format.
    }
    return std::nullopt;
}

bool isIsoDateText(const QString& s) {
    if (s.size() != 10 && s.size() < 19)
        return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!s.at(i).isDigit())
            return false;
    return s.at(4) == QLatin1Char('-') && s.at(7) == QLatin1Char('-');
}

QString dateSeparator() {
    for (QChar c : FormatSettings::instance().shortDateFormat())
        if (!c.isLetter())
            return QString(c);
    return QStringLiteral("/");
}

int runLength(const QString& s, qsizetype i) {
    const QChar c = s.at(i).toLower();
    int n = 1;
    while (i + n < s.size() && s.at(i + n).toLower() == c)
        ++n;
    return n;
}

/// Whether an "m" run at `i` means minutes: right after an hour, or right before seconds.
bool mMeansMinutes(const QString& mask, qsizetype i, int len, bool afterHour) {
    if (afterHour)
        return true;
    for (qsizetype j = i + len; j < mask.size(); ++j) {
        const QChar c = mask.at(j).toLower();
        if (c == QLatin1Char('s'))
            return true;
        if (c.isLetter())
            return false;
    }
    return false;
}

} // namespace

QString FormatMask::formatFloat(const QString& mask, double value) {
    return formatDecimal(mask, Decimal::fromDouble(value));
}

QString FormatMask::formatDecimal(const QString& mask, const Decimal& value) {
    if (!value.isFinite())
        return notANumberText(value);
    if (mask.isEmpty())
        return plainNumber(value);
    const ParsedMask& parsed = parsedMask(mask);
    const bool negative = value.isNegative();
    const int idx = (negative && parsed.has[1]) ? 1 : 0;
    const Section* sec = &parsed.sections[idx];
    const Decimal rounded = value.rounded(sec->maxDec);
    NumberText out;
    if (rounded.isZero()) {
        // A value that rounds to zero is zero, and shown with the zero section when there is one.
        if (parsed.has[2])
            sec = &parsed.sections[2];
        else if (idx != 0)
            sec = &parsed.sections[0];
        out.write(*sec, Decimal(), sec->maxDec, false);
        return out.text();
    }
    if (!sec->hasDigits)
        return sec->prefix + sec->middle + sec->suffix;
    out.write(*sec, rounded, sec->maxDec, negative && idx == 0);
    return out.text();
}

QString FormatMask::formatDateTime(const QString& mask, const QDateTime& value) {
    if (!value.isValid())
        return {};
    return formatDateTime(mask, value.date(), value.time());
}

QString FormatMask::formatDateTime(const QString& mask, QDate date, QTime time) {
    if (!date.isValid() || !time.isValid())
        return {};
    const FormatSettings& fs = FormatSettings::instance();
    if (mask.isEmpty()) {
        if (time == QTime(0, 0))
            return date.toString(fs.shortDateFormat());
        return date.toString(fs.shortDateFormat()) + QLatin1Char(' ') +
               time.toString(QStringLiteral("HH:mm:ss"));
    }
    static const QLocale pt(QLocale::Portuguese, QLocale::Brazil);
    QString out;
    bool afterHour = false;
    const bool twelveHour = mask.contains(QLatin1String("am/pm"), Qt::CaseInsensitive);
    for (qsizetype i = 0; i < mask.size();) {
        const QChar c = mask.at(i);
        const QChar lc = c.toLower();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = mask.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? mask.size() : end;
            out += mask.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (mask.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        const int len = runLength(mask, i);
        auto num = [](int v, int width) {
            return QString::number(v).rightJustified(width, QLatin1Char('0'));
        };
        if (lc == QLatin1Char('d')) {
            if (len == 1 || len == 2)
                out += num(date.day(), len);
            else if (len == 3)
                out += pt.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else
                out += pt.dayName(date.dayOfWeek(), QLocale::LongFormat);
            afterHour = false;
        } else if (lc == QLatin1Char('m')) {
            if (len <= 2 && mMeansMinutes(mask, i, len, afterHour))
                out += num(time.minute(), len);
            else if (len <= 2)
                out += num(date.month(), len);
            else if (len == 3)
                out += pt.monthName(date.month(), QLocale::ShortFormat);
            else
                out += pt.monthName(date.month(), QLocale::LongFormat);
            afterHour = false;
        } else if (lc == QLatin1Char('y')) {
            out += len <= 2 ? num(date.year() % 100, 2) : num(date.year(), 4);
            afterHour = false;
        } else if (lc == QLatin1Char('h')) {
            int hour = time.hour();
            if (twelveHour)
                hour = hour % 12 == 0 ? 12 : hour % 12;
            out += num(hour, std::min(len, 2));
            afterHour = true;
        } else if (lc == QLatin1Char('n')) {
            out += num(time.minute(), std::min(len, 2));
            afterHour = false;
        } else if (lc == QLatin1Char('s')) {
            out += num(time.second(), std::min(len, 2));
            afterHour = false;
        } else if (lc == QLatin1Char('z')) {
            out += num(time.msec(), len >= 3 ? 3 : 1);
            afterHour = false;
        } else if (c == QLatin1Char('/')) {
            out += dateSeparator().repeated(len);
        } else {
            out += QString(c).repeated(len);
        }
        i += len;
    }
    return out;
}

QString FormatMask::formatValue(const QString& mask, const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return {};
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return formatDecimal(mask, *static_cast<const Decimal*>(value.constData()));
    switch (value.typeId()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        // The date and time of day as the data hold them, no time zone in between.
        const DateParts parts = dateParts(value);
        return formatDateTime(mask, parts.date, parts.time);
    }
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        if (mask.isEmpty() && value.typeId() != QMetaType::Double &&
            value.typeId() != QMetaType::Float)
            return value.toString();
        return formatFloat(mask, value.toDouble());
    case QMetaType::QString: {
        const QString s = value.toString();
        if (isIsoDateText(s)) {
            if (const DateParts parts = dateParts(value); parts.isValid())
                return formatDateTime(mask, parts.date, parts.time);
        }
        if (!mask.isEmpty())
            if (const std::optional<Decimal> d = numberInText(s))
                return formatDecimal(mask, *d);
        return s;
    }
    default:
        return value.toString();
    }
}

bool FormatMask::isValue(const QString& mask, const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return false;
    // What formatValue() shows through a date or number format.
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return true;
    if (value.typeId() == QMetaType::QString) {
        const QString s = value.toString();
        const bool number = !mask.isEmpty() && numberInText(s).has_value();
        return number || (isIsoDateText(s) && dateParts(value).isValid());
    }
    static constexpr int kValueTypes[] = {
        QMetaType::QDate, QMetaType::QDateTime, QMetaType::QTime,     QMetaType::Double,
        QMetaType::Float, QMetaType::Int,       QMetaType::UInt,      QMetaType::Long,
        QMetaType::ULong, QMetaType::LongLong,  QMetaType::ULongLong, QMetaType::Short,
        QMetaType::UShort};
    return std::find(std::begin(kValueTypes), std::end(kValueTypes), value.typeId()) !=
           std::end(kValueTypes);
}

} // namespace platform
