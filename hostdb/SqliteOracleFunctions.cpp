/*
 * Reproduces Oracle's conversions, date arithmetic, and text and number functions as SQLite scalar
 * functions, registered on a connection from one table. The functions read their raw SQLite values
 * through shared text, number and date readers, compute with Qt or plain arithmetic, and hand back
 * a value or an SQL error. Dates travel as ISO text, so add, subtract and trunc decide between
 * date and number by whether the text has a date's shape. Text results pass through one helper
 * that turns empty text into NULL. No function keeps state between calls, so they are registered
 * without user data.
 */
#include "SqliteOracleFunctions.h"

#include "platform/db/DbError.h"
#include "platform/db/HostNames.h"
#include "platform/db/SqlTranslatorDateFormat.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <cmath>
#include <optional>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace hostdb::detail {

namespace {

using platform::HostRoutine;

QString textOf(sqlite3_value* v) {
    // The text must be fetched before its byte count: this call may convert the value to UTF-8,
    // and the count then refers to the converted text. SQL NULL comes back as a null QString.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return bytes ? QString::fromUtf8(bytes, sqlite3_value_bytes(v)) : QString();
}

bool anyNull(int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

void resultText(sqlite3_context* ctx, const QString& text) {
    // Oracle has no empty string.
    if (text.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is destroyed on
    // return.
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context* ctx, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_error(ctx, utf8.constData(), int(utf8.size()));
}

/// A number of SQLite's, exact when it is whole.
struct Number {
    // Tells which of i and d holds the value. Whole numbers stay in i because a double is exact
    // for every integer only up to 2^53.
    bool integral = false;
    qint64 i = 0;
    double d = 0;
    double value() const { return integral ? double(i) : d; }
};

/// The value as a number, as Oracle converts text; nullopt when it is not one.
std::optional<Number> numberOf(sqlite3_value* v) {
    switch (sqlite3_value_numeric_type(v)) {
    case SQLITE_INTEGER:
        return Number{true, sqlite3_value_int64(v), 0};
    case SQLITE_FLOAT:
        return Number{false, 0, sqlite3_value_double(v)};
    default:
        break;
    }
    bool ok = false;
    const double d = textOf(v).trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return Number{false, 0, d};
}

void resultNumber(sqlite3_context* ctx, double d) {
    // Whole results come back as INTEGER, so 6.0 becomes 6. The bound lies just under 2^53 (about
    // 9.007e15), below which no whole double has lost a digit; larger, fractional and non-finite
    // values stay REAL.
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
        sqlite3_result_int64(ctx, qint64(d));
    else
        sqlite3_result_double(ctx, d);
}

void invalidNumber(sqlite3_context* ctx) {
    resultError(ctx, u"ORA-01722: invalid number"_s);
}

/// A date as SQLite holds it: ISO text, with or without the time of day. Like an Oracle date
/// it has no time zone: it is held as the reading itself (in UTC), so that every day has its
/// midnight and 24 hours, whatever the workstation's zone does with its clocks.
std::optional<QDateTime> dateOf(sqlite3_value* v) {
    // Integers and reals are never taken for dates, so arithmetic on them goes to the number
    // branch.
    if (sqlite3_value_type(v) != SQLITE_TEXT)
        return std::nullopt;
    static const QRegularExpression iso(
        u"^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.\\d+)?)?)?$"_s);
    const QRegularExpressionMatch m = iso.match(textOf(v));
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Groups that did not match capture empty text, which toInt reads as 0, so a missing time
    // means midnight. Fractions of a second are accepted by the pattern but dropped.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The pattern checks digits only; '2024-02-30' or an hour of 25 is turned away here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

/// A date in the form the host's tables and bound parameters use: the day alone at midnight.
void resultDate(sqlite3_context* ctx, const QDateTime& dt) {
    resultText(ctx,
               dt.toString(dt.time() == QTime(0, 0) ? u"yyyy-MM-dd"_s : u"yyyy-MM-dd HH:mm:ss"_s));
}

// Rounding absorbs the binary error of day fractions: 1/1440 of a day adds 60 seconds even if the
// product lands slightly below 60. A negative count moves back.
QDateTime plusDays(const QDateTime& dt, double days) {
    // Oracle dates hold whole seconds.
    return dt.addSecs(std::llround(days * 86400.0));
}

// --- number text ---------------------------------------------------------------------------

/// Oracle's text of a number: up to 15 significant digits, no exponent, no trailing zeros,
/// no zero before the point (0.5 -> ".5").
QString oracleNumberText(double d) {
    if (!std::isfinite(d))
        return QString::number(d);
    if (d == 0)
        return u"0"_s;
    // Scientific form with 14 decimals gives 15 significant digits and a separate exponent, from
    // which the plain form is rebuilt. 1234.5 gives the digits 12345 and exponent 3, so the point
    // goes after 4 digits.
    QString s = QString::number(std::fabs(d), 'e', 14);
    const qsizetype e = s.indexOf(u'e');
    QString digits = s.left(e).remove(u'.');
    const int exponent = s.mid(e + 1).toInt();
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);
    // For 0.05 the digits are 5 and the exponent is -2, so point is -1: one zero goes in front and
    // the text is ".05". For 1500 the digits are 15 and point is 4, so two zeros are added behind.
    const int point = exponent + 1; // digits before the decimal point
    QString out;
    if (point <= 0)
        out = u'.' + QString(-point, u'0') + digits;
    else if (point >= digits.size())
        out = digits + QString(point - digits.size(), u'0');
    else
        out = digits.left(point) + u'.' + digits.mid(point);
    return d < 0 ? u'-' + out : out;
}

void toText(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Integers are printed directly and not through a double, which keeps all their digits. Text
    // passes unchanged, except that empty text becomes NULL in resultText.
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
        resultText(ctx, QString::number(sqlite3_value_int64(argv[0])));
        return;
    case SQLITE_FLOAT:
        resultText(ctx, oracleNumberText(sqlite3_value_double(argv[0])));
        return;
    default:
        resultText(ctx, textOf(argv[0]));
    }
}

void toNumber(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Empty text counts as NULL, as in Oracle. Text of spaces alone is not empty, reaches numberOf
    // and is refused as an invalid number.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL ||
        (sqlite3_value_type(argv[0]) == SQLITE_TEXT && textOf(argv[0]).isEmpty())) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto n = numberOf(argv[0]);
    if (!n)
        return invalidNumber(ctx);
    resultNumber(ctx, n->value());
}

// --- dates ---------------------------------------------------------------------------------

void toDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // A DbError thrown while the format is parsed is caught here and becomes the call's SQL error,
    // because no exception may unwind through SQLite's C frames.
    try {
        const auto pieces = platform::sql::parseDateFormat(textOf(argv[1]), u"TO_DATE"_s);
        QString why;
        const auto dt =
            platform::sql::readDate(textOf(argv[0]).trimmed(), pieces, QDate::currentDate(), &why);
        if (!dt)
            return resultError(ctx, u"ORA-01861: TO_DATE: "_s + why);
        resultDate(ctx, *dt);
    } catch (const platform::DbError& e) {
        resultError(ctx, e.message());
    }
}

// A date plus a number, in either order, counts in days: '2024-01-31' plus 1.5 gives '2024-02-01
// 12:00:00'. Two numbers are summed and two dates are refused.
void add(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto da = dateOf(argv[0]), db = dateOf(argv[1]);
    if (da && db)
        return resultError(ctx, u"ORA-00975: date + date not allowed"_s);
    if (da || db) {
        const auto n = numberOf(argv[da ? 1 : 0]);
        if (!n)
            return invalidNumber(ctx);
        return resultDate(ctx, plusDays(da ? *da : *db, n->value()));
    }
    const auto a = numberOf(argv[0]), b = numberOf(argv[1]);
    if (!a || !b)
        return invalidNumber(ctx);
    qint64 sum = 0;
    // The builtin reports a sum that does not fit 64 bits; that case, like a fractional operand,
    // falls through to the double sum.
    if (a->integral && b->integral && !__builtin_add_overflow(a->i, b->i, &sum))
        return sqlite3_result_int64(ctx, sum);
    sqlite3_result_double(ctx, a->value() + b->value());
}

void subtract(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto da = dateOf(argv[0]), db = dateOf(argv[1]);
    // Two dates give the days between them, with a fraction for the time: '2024-03-01' minus
    // '2024-02-28 12:00:00' is 1.5. The result is negative when the first date is the earlier one.
    if (da && db)
        return resultNumber(ctx, double(db->secsTo(*da)) / 86400.0);
    if (db)
        return resultError(ctx, u"ORA-00932: inconsistent datatypes: expected NUMBER got DATE"_s);
    if (da) {
        const auto n = numberOf(argv[1]);
        if (!n)
            return invalidNumber(ctx);
        return resultDate(ctx, plusDays(*da, -n->value()));
    }
    const auto a = numberOf(argv[0]), b = numberOf(argv[1]);
    if (!a || !b)
        return invalidNumber(ctx);
    qint64 difference = 0;
    if (a->integral && b->integral && !__builtin_sub_overflow(a->i, b->i, &difference))
        return sqlite3_result_int64(ctx, difference);
    sqlite3_result_double(ctx, a->value() - b->value());
}

void addMonths(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto d = dateOf(argv[0]);
    const auto n = numberOf(argv[1]);
    if (!d)
        return resultError(ctx, u"ADD_MONTHS: the first argument is not a date"_s);
    if (!n)
        return invalidNumber(ctx);
    // The month count is cut toward zero, so 1.9 moves one month. QDate shortens the day where
    // needed: 2024-01-31 plus 1 gives 2024-02-29. The step below covers the opposite case, taking
    // 2024-02-29 plus 1 to 2024-03-31.
    QDate date = d->date().addMonths(int(std::trunc(n->value())));
    // The last day of a month goes to the last day of the other month.
    if (d->date().day() == d->date().daysInMonth())
        date.setDate(date.year(), date.month(), date.daysInMonth());
    resultDate(ctx, QDateTime(date, d->time(), Qt::UTC));
}

// Only the day changes and the time of day is kept: '2024-02-10 08:00:00' gives '2024-02-29
// 08:00:00'.
void lastDay(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto d = dateOf(argv[0]);
    if (!d)
        return resultError(ctx, u"LAST_DAY: the argument is not a date"_s);
    QDate date = d->date();
    date.setDate(date.year(), date.month(), date.daysInMonth());
    resultDate(ctx, QDateTime(date, d->time(), Qt::UTC));
}

// Serves both Oracle forms: text shaped like a date is cut to its day, month or year, and anything
// else must be a number. The date units are matched exactly as the lower-case words below, and the
// result is always at midnight.
void trunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (const auto d = dateOf(argv[0])) {
        const QString unit = argc == 2 ? textOf(argv[1]) : u"day"_s;
        QDate date = d->date();
        if (unit == u"month"_s)
            date.setDate(date.year(), date.month(), 1);
        else if (unit == u"year"_s)
            date.setDate(date.year(), 1, 1);
        else if (unit != u"day"_s)
            return resultError(ctx, u"TRUNC: unknown date unit "_s + unit);
        return resultDate(ctx, QDateTime(date, QTime(0, 0), Qt::UTC));
    }
    const auto n = numberOf(argv[0]);
    if (!n)
        return invalidNumber(ctx);
    // A 64-bit integer is returned as it is, without a trip through double that could change its
    // last digits.
    if (argc == 1)
        return n->integral ? sqlite3_result_int64(ctx, n->i)
                           : resultNumber(ctx, std::trunc(n->value()));
    const auto places = numberOf(argv[1]);
    if (!places)
        return invalidNumber(ctx);
    // A negative count of places cuts to the left of the point: 1250 with -2 is scaled by 0.01 to
    // 12.5, truncated to 12 and divided back to 1200.
    const double scale = std::pow(10.0, std::trunc(places->value()));
    // The text of the scaled value is exact where the binary product is not (1.15 * 100).
    const double scaled = QString::number(n->value() * scale, 'g', 15).toDouble();
    resultNumber(ctx, std::trunc(scaled) / scale);
}

// Positions count from 1 and a result of 0 means not found. A missing position or occurrence
// defaults to 1, and fractions in either are cut off.
void instr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = textOf(argv[0]), sub = textOf(argv[1]);
    qint64 position = 1, occurrence = 1;
    if (argc >= 3) {
        const auto p = numberOf(argv[2]);
        if (!p)
            return invalidNumber(ctx);
        position = qint64(std::trunc(p->value()));
    }
    if (argc == 4) {
        const auto o = numberOf(argv[3]);
        if (!o)
            return invalidNumber(ctx);
        occurrence = qint64(std::trunc(o->value()));
    }
    if (occurrence < 1)
        return resultError(ctx, u"ORA-01428: argument '%1' is out of range"_s.arg(occurrence));
    if (position == 0 || sub.isEmpty() || s.isEmpty())
        return sqlite3_result_int64(ctx, 0);
    qint64 found = 0;
    if (position > 0) {
        // The search moves one character at a time, so overlapping matches count. In 'banana',
        // 'an' is found at indexes 1 and 3, and occurrence 2 returns 4. A start beyond the text
        // skips the loop and gives 0.
        for (qsizetype i = position - 1; i + sub.size() <= s.size(); ++i)
            if (QStringView(s).mid(i, sub.size()) == sub && ++found == occurrence)
                return sqlite3_result_int64(ctx, i + 1);
    } else {
        // Counted from the end, searching backwards.
        qsizetype i = std::min<qsizetype>(s.size() + position, s.size() - sub.size());
        // The start is capped so that a match still fits. For 'banana', 'an' and position -1 it is
        // min(5, 4) = 4; index 3 matches first and the result is 4.
        for (; i >= 0; --i)
            if (QStringView(s).mid(i, sub.size()) == sub && ++found == occurrence)
                return sqlite3_result_int64(ctx, i + 1);
    }
    sqlite3_result_int64(ctx, 0);
}

void pad(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = textOf(argv[0]);
    const QString fill = argc == 3 ? textOf(argv[2]) : u" "_s;
    const auto n = numberOf(argv[1]);
    if (!n)
        return invalidNumber(ctx);
    const double width = std::trunc(n->value());
    // Each of these cases gives NULL, Oracle's form of an empty string. Refusing an empty fill
    // also keeps the padding loop below from running forever.
    if (width < 1 || fill.isEmpty() || s.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    // Checked while the width is still a double, so a huge number is never cast to an integer type
    // that cannot hold it.
    if (width > 32767)
        return resultError(ctx, u"LPAD/RPAD: length above 32767"_s);
    const qsizetype w = qsizetype(width);
    // Text that is too long loses its right end in both directions: 'abcdef' at width 4 gives
    // 'abcd', for LPAD as well.
    if (s.size() >= w)
        return resultText(ctx, s.left(w));
    QString padding;
    while (padding.size() < w - s.size())
        padding += fill;
    // The last repeat of the fill may overshoot and is cut. '7' at width 4 with 'ab' needs 3
    // characters: 'abab' becomes 'aba', giving 'aba7' on the left or '7aba' on the right.
    padding.truncate(w - s.size());
    resultText(ctx, left ? padding + s : s + padding);
}

void lpad(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    pad(ctx, argc, argv, true);
}

void rpad(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    pad(ctx, argc, argv, false);
}

void mod(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto a = numberOf(argv[0]), b = numberOf(argv[1]);
    if (!a || !b)
        return invalidNumber(ctx);
    // Oracle returns the first operand for a zero divisor; handling it here also keeps zero away
    // from the integer remainder below.
    if (b->value() == 0)
        return a->integral ? sqlite3_result_int64(ctx, a->i) : sqlite3_result_double(ctx, a->d);
    // The smallest 64-bit integer with -1 overflows in C++, so that pair goes to fmod. Otherwise
    // integers stay exact: -7 and 3 give -1.
    if (a->integral && b->integral && !(a->i == INT64_MIN && b->i == -1))
        return sqlite3_result_int64(ctx, a->i % b->i); // the sign of a, as in Oracle
    resultNumber(ctx, std::fmod(a->value(), b->value()));
}

// --- comparisons and division -------------------------------------------------------------

/// SQLite divides by zero into NULL; Oracle refuses.
void divisor(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // The argument is returned unchanged unless it reads as zero. The text '0' is refused as well,
    // while NULL and text that is not a number pass through.
    const auto n = numberOf(argv[0]);
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL && n && n->value() == 0)
        return resultError(ctx, u"ORA-01476: divisor is equal to zero"_s);
    sqlite3_result_value(ctx, argv[0]);
}

/// The text compared with a column's value, converted as Oracle converts it for the column's
/// type: a number column reads it as a number (or refuses it), any other keeps the text.
void textAs(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // The column's type is judged by the value in the current row, so a NULL there leaves the text
    // as it is. Against the value 5, the text '05' becomes 5 and 'abc' is an error.
    const int columnType = sqlite3_value_type(argv[0]);
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL ||
        (columnType != SQLITE_INTEGER && columnType != SQLITE_FLOAT)) {
        sqlite3_result_value(ctx, argv[1]);
        return;
    }
    const auto n = numberOf(argv[1]);
    if (!n || !std::isfinite(n->value()))
        return invalidNumber(ctx);
    resultNumber(ctx, n->value());
}

using Function = void (*)(sqlite3_context*, int, sqlite3_value**);

struct Registration {
    HostRoutine id;
    int args;
    Function fn;
};

// SQLite chooses a function by name and argument count, so one with optional arguments has a row
// for each count it accepts. The function itself then tells the forms apart by argc.
const Registration kFunctions[] = {
    {HostRoutine::ToText, 1, toText},    {HostRoutine::ToNumber, 1, toNumber},
    {HostRoutine::ToDate, 2, toDate},    {HostRoutine::DateAdd, 2, add},
    {HostRoutine::DateSub, 2, subtract}, {HostRoutine::AddMonths, 2, addMonths},
    {HostRoutine::LastDay, 1, lastDay},  {HostRoutine::Trunc, 1, trunc},
    {HostRoutine::Trunc, 2, trunc},      {HostRoutine::Instr, 2, instr},
    {HostRoutine::Instr, 3, instr},      {HostRoutine::Instr, 4, instr},
    {HostRoutine::Lpad, 2, lpad},        {HostRoutine::Lpad, 3, lpad},
    {HostRoutine::Rpad, 2, rpad},        {HostRoutine::Rpad, 3, rpad},
    {HostRoutine::Mod, 2, mod},          {HostRoutine::Divisor, 1, divisor},
    {HostRoutine::TextAs, 2, textAs},
};

} // namespace

void installSqliteOracleFunctions(sqlite3* handle) {
    for (const Registration& r : kFunctions) {
        const QByteArray name = platform::hostRoutineName(r.id, platform::Dialect::SQLite).toUtf8();
        const int rc = sqlite3_create_function_v2(handle, name.constData(), r.args,
                                                  SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, r.fn,
                                                  nullptr, nullptr, nullptr);
        // The first refusal stops the loop, and functions registered before it stay on the
        // connection.
        if (rc != SQLITE_OK)
            throw platform::DbError(u"Cannot install the function %1: %2"_s.arg(
                QString::fromUtf8(name), QString::fromUtf8(sqlite3_errmsg(handle))));
    }
}

} // namespace hostdb::detail
