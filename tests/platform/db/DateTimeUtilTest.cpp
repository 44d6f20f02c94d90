// Dates and times read from the data and the host's day counts keep the calendar day and the
// clock's reading in every time zone, on days whose clocks move too.
#include "platform/db/DateTimeUtil.h"
#include "tests/support/ScopedTimeZone.h"

#include <QVariant>
#include <gtest/gtest.h>

using platform::fromDayCount;
using platform::toDateTime;
using platform::toDayCount;
using testsupport::ScopedTimeZone;

namespace {

// America/Sao_Paulo moved its clocks forward at midnight (4 November 2018): that day had no
// 00:00, and a date read as a local midnight came out invalid (shown blank, bound as nothing).
TEST(DateTimeUtil, DatesOfADayWithoutMidnightKeepTheirDay) {
    ScopedTimeZone zone("America/Sao_Paulo");
    for (const QVariant& v : {QVariant(QDate(2018, 11, 4)), QVariant(QStringLiteral("2018-11-04")),
                              QVariant(QStringLiteral("2018-11-04 00:00:00")),
                              QVariant(QStringLiteral("2018-11-04T00:00:00.000"))}) {
        SCOPED_TRACE(v.toString().toStdString());
        const QDateTime dt = toDateTime(v);
        ASSERT_TRUE(dt.isValid());
        EXPECT_EQ(dt.date(), QDate(2018, 11, 4));
        EXPECT_EQ(dt.time(), QTime(0, 0));
    }
    const QDateTime half = toDateTime(QStringLiteral("2018-11-04 00:30:15"));
    EXPECT_EQ(half.date(), QDate(2018, 11, 4));
    EXPECT_EQ(half.time(), QTime(0, 30, 15));
    EXPECT_EQ(fromDayCount(toDayCount(QDateTime(QDate(2018, 11, 4), QTime(1, 0)))).time(),
              QTime(1, 0));
    EXPECT_EQ(fromDayCount(43408.0).date(), QDate(2018, 11, 4));
    EXPECT_EQ(fromDayCount(43408.0).time(), QTime(0, 0));
}

// A day count's fraction is the clock's reading: on the day Berlin's clocks go forward at
// 02:00, 0.5 is noon, not 13:00 (twelve hours after midnight).
TEST(DateTimeUtil, DayCountFractionsAreClockReadings) {
    ScopedTimeZone zone("Europe/Berlin");
    const double day = toDayCount(QDateTime(QDate(2026, 3, 29), QTime(0, 0)));
    for (const auto& [fraction, clock] :
         {std::pair{0.5, QTime(12, 0)}, std::pair{0.75, QTime(18, 0)}, std::pair{0.0, QTime(0, 0)},
          std::pair{1.0 / 24, QTime(1, 0)}}) {
        const QDateTime dt = fromDayCount(day + fraction);
        EXPECT_EQ(dt.date(), QDate(2026, 3, 29)) << fraction;
        EXPECT_EQ(dt.time(), clock) << fraction;
        EXPECT_DOUBLE_EQ(toDayCount(dt), day + fraction);
    }
    EXPECT_EQ(fromDayCount(day + 0.99999999999).date(), QDate(2026, 3, 30))
        << "a fraction that rounds to a whole day is the next midnight";
}

} // namespace
