#include "FormatMask.h"

#include "platform/db/DateTimeUtil.h"
#include "platform/db/DbError.h"
#include "platform/db/FormatSettings.h"

#include <QHash>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>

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

/// The parsed form of a mask, kept: a report formats thousands of values through a few masks.
/// Layout runs on the GUI thread only.
const ParsedMask& parsedMask(const QString& mask) {
    static QHash<QString, ParsedMask> cache;
    auto it = cache.constFind(mask);
    if (it != cache.constEnd())
        return *it;
    if (cache.size() > 512)
        cache.clear();
    const QStringList secs = sections(mask);
    ParsedMask parsed;
    for (int i = 0; i < 3 && i < secs.size(); ++i) {
        parsed.sections[i] = parseSection(secs.at(i));
        parsed.has[i] = i == 0 || !secs.at(i).isEmpty();
    }
    return *cache.insert(mask, parsed);
}

/// |value| rounded half away from zero at `decimals`, as integer and fraction digit strings
/// (the fraction exactly `decimals` long).
struct Digits {
    QString integer;
    QString fraction;
    bool zero() const {
        const QString all = integer + fraction;
        for (QChar c : all)
            if (c != QLatin1Char('0'))
                return false;
        return true;
    }
};

Digits roundDigits(const Decimal& value, int decimals) {
    Digits d;
    const Decimal r = value.rounded(decimals);
    const QByteArray digits = r.coefficientDigits();
    const int e = r.exponent();
    if (r.isZero()) {
        d.integer = QStringLiteral("0");
        d.fraction = QString(decimals, QLatin1Char('0'));
    } else if (e >= 0) {
        d.integer = QString::fromLatin1(digits) + QString(e, QLatin1Char('0'));
        d.fraction = QString(decimals, QLatin1Char('0'));
    } else {
        const qsizetype k = -e; // fraction digits held, at most `decimals` after rounding
        if (digits.size() <= k) {
            d.integer = QStringLiteral("0");
            d.fraction = QString(k - digits.size(), QLatin1Char('0')) + QString::fromLatin1(digits);
        } else {
            d.integer = QString::fromLatin1(digits.left(digits.size() - k));
            d.fraction = QString::fromLatin1(digits.right(k));
        }
        d.fraction += QString(decimals - k, QLatin1Char('0'));
    }
    return d;
}

/// What a value that is no number shows, mask or not.
QString notANumberText(const Decimal& value) {
    if (value.isNaN())
        return QStringLiteral("NaN");
    return value.isNegative() ? QStringLiteral("-Infinito") : QStringLiteral("Infinito");
}

QString render(const Section& sec, const Digits& d, bool minus) {
    const FormatSettings& fs = FormatSettings::instance();
    QString intPart = d.integer;
    if (intPart == QLatin1String("0") && sec.minInt == 0)
        intPart.clear();
    if (intPart.size() < sec.minInt)
        intPart.prepend(QString(sec.minInt - intPart.size(), QLatin1Char('0')));
    if (sec.thousands)
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, fs.thousandSeparator());
    QString frac = d.fraction;
    while (frac.size() > sec.minDec && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    QString out = sec.prefix;
    if (minus)
        out += QLatin1Char('-');
    out += intPart;
    if (!frac.isEmpty())
        out += fs.decimalSeparator() + frac;
    return out + sec.middle + sec.suffix;
}

QString plainNumber(const Decimal& v) {
    if (!v.isFinite())
        return notANumberText(v);
    QString s = v.toString();
    const QChar dec = FormatSettings::instance().decimalSeparator();
    if (dec != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), dec);
    return s;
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
    Digits d = roundDigits(value, sec->maxDec);
    if (d.zero()) {
        // A value that rounds to zero is zero, and shown with the zero section when there is one.
        if (parsed.has[2]) {
            sec = &parsed.sections[2];
            d = roundDigits(Decimal(), sec->maxDec);
        } else if (idx != 0) {
            sec = &parsed.sections[0];
            d = roundDigits(Decimal(), sec->maxDec);
        }
        return render(*sec, d, false);
    }
    if (!sec->hasDigits)
        return sec->prefix + sec->middle + sec->suffix;
    return render(*sec, d, negative && idx == 0);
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
