#pragma once

#include <QDateTime>
#include <functional>

namespace platform {

/// Date-time values as day counts since 1899-12-30 with the time of day as the fraction
/// (0.125 = 3 hours), the representation the host's plug-in interface uses.
double toDayCount(const QDateTime& dt);
QDateTime fromDayCount(double days);

/// Parses what a backend returns for a date column: QDate, QDateTime or ISO text
/// ("2026-12-15", "2026-12-15 10:20:30", "2026-12-15T10:20:30"). Invalid when it is none.
QDateTime toDateTime(const QVariant& v);

/// The calendar date and the time of day a backend's value holds (what toDateTime() reads),
/// taken with no time zone in between: no look at the zone files for every value, and whole
/// on a day whose clocks skip that time. Invalid parts when the value holds no date.
struct DateParts {
    QDate date;
    QTime time;
    bool isValid() const { return date.isValid() && time.isValid(); }
};
DateParts dateParts(const QVariant& v);

/// The workstation's local date and time. Tests replace the source to pin the clock.
QDateTime workstationNow();
void setWorkstationClock(std::function<QDateTime()> source); ///< empty: the real clock

} // namespace platform
