#pragma once

#include "platform/db/Decimal.h"

#include <QDateTime>
#include <QString>

namespace platform {

/// The report's display formats, with the separators of FormatSettings.
///
/// Float masks have up to three sections "positive;negative;zero". In a section '0' is a
/// digit always shown, '#' a digit shown when significant, the first '.' places the decimal
/// separator, a ',' before it turns on thousands separators, text in quotes and any other
/// character is copied ("Total:,0" gives "Total:1.234"). A negative value formatted with its
/// own section loses its sign (the section carries it: "(#,0.00)"); with one section it gets a
/// leading '-'. Values are rounded half away from zero; a value that rounds to zero is zero
/// (never "-0,00"). Numbers are formatted from their exact decimal digits: a Decimal as it
/// is, a double as the digits of its shortest round-trip text. A value that is no number shows
/// as what it is, whatever the mask: "NaN", "Infinito", "-Infinito".
///
/// Date-time masks: d dd ddd dddd, m mm mmm mmmm (month; minutes when after h or before s),
/// yy yyyy, h hh, n nn (minutes), s ss, z zzz, am/pm, "/" the date separator of the short date
/// format, ":" the time separator, quoted text copied. An empty mask is the short date format
/// (and " hh:nn:ss" when the value has a time of day).
class FormatMask {
public:
    static QString formatFloat(const QString& mask, double value);
    static QString formatDecimal(const QString& mask, const Decimal& value);
    static QString formatDateTime(const QString& mask, const QDateTime& value);
    /// The same for a calendar date and a time of day, with no time zone in between.
    static QString formatDateTime(const QString& mask, QDate date, QTime time);
    /// The value as a data text shows it: numbers (a Decimal among them) through
    /// formatDecimal when a mask is given (their plain digits otherwise, never an exponent),
    /// dates through formatDateTime, null as empty text.
    static QString formatValue(const QString& mask, const QVariant& value);
    /// True when formatValue() shows the value as a number, date or time: a text that a cut
    /// would turn into another value, so a report never shortens it.
    static bool isValue(const QString& mask, const QVariant& value);
};

} // namespace platform
