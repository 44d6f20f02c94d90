#pragma once

#include "TRemotable.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace platform::soap {

/// An xs:dateTime: date, time of day to the millisecond and, when the text carried one, the
/// offset from UTC. A new instance holds 0001-01-01T00:00:00 without offset.
class TXSDateTime : public TRemotable {
public:
    TXSDateTime() = default;

    /// Parses "YYYY-MM-DDThh:mm:ss[.fff][Z|(+|-)hh:mm]"; throws SoapError (Malformed) otherwise.
    void XSToNative(const QString& text);
    /// The xs:dateTime text; milliseconds only when non-zero, the offset only when known.
    QString NativeToXS() const;

    /// The value as a QDateTime: with its offset when known, local time otherwise; a local
    /// reading that the local clocks skipped comes as the same reading in UTC.
    QDateTime AsDateTime() const;
    /// Keeps the offset of a UTC or offset value; a local time is written without offset.
    void setAsDateTime(const QDateTime& value);

    QDate date() const { return m_date; }
    QTime time() const { return m_time; }
    std::optional<int> utcOffsetSeconds() const { return m_offset; }

private:
    QDate m_date{1, 1, 1};
    QTime m_time{0, 0};
    std::optional<int> m_offset;
};

} // namespace platform::soap
