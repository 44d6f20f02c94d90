#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace platform::sql {

/// One piece of an Oracle date format: literal text, or a field.
struct DateFormatPiece {
    enum Kind {
        Literal, ///< text copied as it stands (separators, "quoted text")
        Year4,   ///< YYYY
        Year2,   ///< YY
        Month,   ///< MM
        Day,     ///< DD
        Hour24,  ///< HH24
        Hour12,  ///< HH, HH12
        Minute,  ///< MI
        Second,  ///< SS
    } kind;
    QString text; ///< the literal text (Literal only)
};

/// Splits an Oracle date format (DD/MM/YYYY HH24:MI:SS and the like) into pieces. Accepts
/// the fields above, the separators " /-:.,;" and "quoted text"; throws UnsupportedSql
/// naming any other element and the function (TO_CHAR, TO_DATE) whose format it is.
std::vector<DateFormatPiece> parseDateFormat(const QString& format, const QString& function);

/// True when the pieces hold a time of day.
bool hasTimeOfDay(const std::vector<DateFormatPiece>& pieces);

/// Reads a date written in the format, as TO_DATE does: fields of one or more digits up to
/// the field's width, any separator where the format has one, a missing year or month from
/// today and a missing day as 1. HH/HH12 are refused (they need a meridian indicator).
/// Returns nullopt with a reason in error for a text that does not match or an invalid date.
std::optional<QDateTime> readDate(const QString& text, const std::vector<DateFormatPiece>& pieces,
                                  const QDate& today, QString* error);

} // namespace platform::sql
