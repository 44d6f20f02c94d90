#include "DateTimeUtil.h"

#include <QVariant>
#include <cmath>

namespace platform {

namespace {
QDate kEpoch() {
    return QDate(1899, 12, 30);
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
    const double whole = std::floor(days);
    const qint64 ms = std::llround((days - whole) * 86400000.0);
    return QDateTime(kEpoch().addDays(static_cast<qint64>(whole)), QTime(0, 0)).addMSecs(ms);
}

QDateTime toDateTime(const QVariant& v) {
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QDateTime:
        return v.toDateTime();
    default:
        break;
    }
    const QString s = v.toString().trimmed();
    if (s.size() == 10)
        return QDateTime(QDate::fromString(s, Qt::ISODate), QTime(0, 0));
    QString t = s;
    t.replace(QLatin1Char(' '), QLatin1Char('T'));
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODate);
    return dt;
}

} // namespace platform
