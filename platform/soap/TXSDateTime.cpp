#include "TXSDateTime.h"

#include "SoapError.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace platform::soap {

void TXSDateTime::XSToNative(const QString& text) {
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(\\.\\d+)?(Z|[+-]\\d{2}:\\d{2})?$"));
    const QRegularExpressionMatch m = re.match(text);
    const auto bad = [&text] {
        return SoapError(SoapError::Kind::Malformed,
                         QStringLiteral("\"%1\" is not an xs:dateTime").arg(text));
    };
    if (!m.hasMatch())
        throw bad();
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    int ms = 0;
    if (m.hasCaptured(7)) {
        // Fractions beyond milliseconds are cut, not rounded, so 59.9999 stays in its second.
        const QString frac = QString(m.captured(7).mid(1) + QStringLiteral("00")).left(3);
        ms = frac.toInt();
    }
    int hour = m.captured(4).toInt();
    bool endOfDay = false;
    if (hour == 24 && m.captured(5).toInt() == 0 && m.captured(6).toInt() == 0 && ms == 0) {
        hour = 0;
        endOfDay = true;
    }
    const QTime time(hour, m.captured(5).toInt(), m.captured(6).toInt(), ms);
    if (!date.isValid() || !time.isValid())
        throw bad();
    std::optional<int> offset;
    if (m.hasCaptured(8)) {
        const QString tz = m.captured(8);
        if (tz == QLatin1String("Z")) {
            offset = 0;
        } else {
            const int h = tz.mid(1, 2).toInt();
            const int min = tz.mid(4, 2).toInt();
            // XML Schema allows offsets up to 14 hours: 14:00 itself, not 14:59.
            if (h > 14 || min > 59 || (h == 14 && min != 0))
                throw bad();
            offset = (h * 3600 + min * 60) * (tz[0] == QLatin1Char('-') ? -1 : 1);
        }
    }
    m_date = endOfDay ? date.addDays(1) : date;
    m_time = time;
    m_offset = offset;
}

QString TXSDateTime::NativeToXS() const {
    QString s = QStringLiteral("%1-%2-%3T%4:%5:%6")
                    .arg(m_date.year(), 4, 10, QLatin1Char('0'))
                    .arg(m_date.month(), 2, 10, QLatin1Char('0'))
                    .arg(m_date.day(), 2, 10, QLatin1Char('0'))
                    .arg(m_time.hour(), 2, 10, QLatin1Char('0'))
                    .arg(m_time.minute(), 2, 10, QLatin1Char('0'))
                    .arg(m_time.second(), 2, 10, QLatin1Char('0'));
    if (m_time.msec() != 0)
        s += QStringLiteral(".%1").arg(m_time.msec(), 3, 10, QLatin1Char('0'));
    if (m_offset) {
        if (*m_offset == 0) {
            s += QLatin1Char('Z');
        } else {
            const int abs = qAbs(*m_offset);
            s += QStringLiteral("%1%2:%3")
                     .arg(*m_offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                     .arg(abs / 3600, 2, 10, QLatin1Char('0'))
                     .arg(abs % 3600 / 60, 2, 10, QLatin1Char('0'));
        }
    }
    return s;
}

QDateTime TXSDateTime::AsDateTime() const {
    if (m_offset)
        return QDateTime(m_date, m_time, QTimeZone(*m_offset));
    // A reading without offset is a clock reading. Where the local clocks skipped it (a
    // change to summer time at midnight) no local time has it and Qt would give an invalid
    // value: the same reading is kept in UTC, so that its date and time of day survive.
    QDateTime local(m_date, m_time);
    if (!local.isValid())
        return QDateTime(m_date, m_time, Qt::UTC);
    return local;
}

void TXSDateTime::setAsDateTime(const QDateTime& value) {
    m_date = value.date();
    m_time = value.time();
    if (value.timeSpec() == Qt::LocalTime)
        m_offset.reset();
    else
        m_offset = value.offsetFromUtc();
}

} // namespace platform::soap
