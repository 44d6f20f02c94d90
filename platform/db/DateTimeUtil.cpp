#include "DateTimeUtil.h"

#include <QVariant>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {
QDate kEpoch() {
    return QDate(1899, 12, 30);
}

/// A date and a time of day as a local date-time. On a day whose clocks skip that time (moving
/// forward at midnight, as Brazil's did until 2019) no such local time exists and Qt makes it
/// invalid: the same reading is kept in UTC instead, so that the date and time of day survive.
QDateTime wallClock(QDate date, QTime time) {
    QDateTime dt(date, time);
    if (!dt.isValid() && date.isValid() && time.isValid())
        dt = QDateTime(date, time, Qt::UTC);
    return dt;
}

std::function<QDateTime()>& clockSource() {
    static std::function<QDateTime()> source;
    return source;
}
} // namespace

QDateTime workstationNow() {
    return clockSource() ? clockSource()() : QDateTime::currentDateTime();
}

void setWorkstationClock(std::function<QDateTime()> source) {
    clockSource() = std::move(source);
}

double toDayCount(const QDateTime& dt) {
    const double days = kEpoch().daysTo(dt.date());
    const double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
    return days + frac;
}

QDateTime fromDayCount(double days) {
    // The fraction is a reading of the clock, not time elapsed since midnight: on a day the
    // clocks move, 0.5 is still noon.
    const double whole = std::floor(days);
    qint64 ms = std::llround((days - whole) * 86400000.0);
    QDate date = kEpoch().addDays(static_cast<qint64>(whole));
    if (ms >= 86400000) {
        date = date.addDays(1);
        ms -= 86400000;
    }
    return wallClock(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QDateTime toDateTime(const QVariant& v) {
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return wallClock(v.toDate(), QTime(0, 0));
    case QMetaType::QDateTime:
        return v.toDateTime();
    default:
        break;
    }
    const QString s = v.toString().trimmed();
    if (s.size() == 10)
        return wallClock(QDate::fromString(s, Qt::ISODate), QTime(0, 0));
    QString t = s;
    t.replace(QLatin1Char(' '), QLatin1Char('T'));
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODate);
    if (!dt.isValid() && t.size() >= 19 && t.at(10) == QLatin1Char('T'))
        dt = wallClock(QDate::fromString(t.left(10), Qt::ISODate),
                       QTime::fromString(t.mid(11), Qt::ISODateWithMs));
    return dt;
}

DateParts dateParts(const QVariant& v) {
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return {v.toDate(), QTime(0, 0)};
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return {dt.date(), dt.time()};
    }
    default:
        break;
    }
    const QString s = v.toString().trimmed();
    if (s.size() == 10)
        return {QDate::fromString(s, Qt::ISODate), QTime(0, 0)};
    // "yyyy-MM-dd hh:mm:ss[.zzz]" with no zone: a wall-clock reading, taken as it is.
    if (s.size() >= 19 && (s.at(10) == QLatin1Char(' ') || s.at(10) == QLatin1Char('T'))) {
        const QStringView clock = QStringView(s).mid(11);
        const bool zoneless = std::all_of(clock.begin(), clock.end(), [](QChar c) {
            return c.isDigit() || c == QLatin1Char(':') || c == QLatin1Char('.');
        });
        if (zoneless) {
            const DateParts parts{QDate::fromString(QStringView(s).left(10), Qt::ISODate),
                                  QTime::fromString(clock.toString(), Qt::ISODateWithMs)};
            if (parts.isValid())
                return parts;
        }
    }
    const QDateTime dt = toDateTime(v);
    return {dt.date(), dt.time()};
}

} // namespace platform
