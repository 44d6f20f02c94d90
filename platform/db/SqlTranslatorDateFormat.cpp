/*
 * Interprets Oracle date formats in two steps: a format is first split into literal and field
 * pieces, then a text is read against those pieces from left to right. Both steps share one set of
 * separators. An unknown format element throws while the format is split, whereas a text that does
 * not fit is reported through a reason and an empty result. Fields are range-checked together at
 * the end, since a day can be judged only with its month and year.
 */
#include "SqlTranslatorDateFormat.h"

#include "DbError.h"

namespace platform::sql {

namespace {

// Pairs an element's spelling with its field; several spellings may share one kind.
struct Element {
    const char* oracle;
    DateFormatPiece::Kind kind;
};

// Longest first, so that HH24 is not read as HH followed by "24".
const Element kElements[] = {
    {"HH24", DateFormatPiece::Hour24}, {"HH12", DateFormatPiece::Hour12},
    {"YYYY", DateFormatPiece::Year4},  {"HH", DateFormatPiece::Hour12},
    {"YY", DateFormatPiece::Year2},    {"MM", DateFormatPiece::Month},
    {"MI", DateFormatPiece::Minute},   {"DD", DateFormatPiece::Day},
    {"SS", DateFormatPiece::Second},
};

bool isSeparator(QChar c) {
    return QStringLiteral(" /-:.,;").contains(c);
}

// The most digits a field may take, not the number it must have.
int fieldWidth(DateFormatPiece::Kind kind) {
    return kind == DateFormatPiece::Year4 ? 4 : 2;
}

} // namespace

// "DD/MM/YYYY" gives Day, "/", Month, "/", Year4.
std::vector<DateFormatPiece> parseDateFormat(const QString& fmt, const QString& function) {
    std::vector<DateFormatPiece> pieces;
    // Adjacent literal characters are merged into one piece, so the comma and blank of "DD, MM"
    // form a single literal.
    const auto literal = [&](const QString& text) {
        if (pieces.empty() || pieces.back().kind != DateFormatPiece::Literal)
            pieces.push_back({DateFormatPiece::Literal, QString()});
        pieces.back().text += text;
    };
    qsizetype i = 0;
    while (i < fmt.size()) {
        const QChar c = fmt.at(i);
        // Quoted text is copied without looking for elements, so a "DD" inside it stays literal.
        if (c == u'"') {
            const qsizetype close = fmt.indexOf(u'"', i + 1);
            if (close < 0)
                throw UnsupportedSql(
                    QStringLiteral("%1 format with an unterminated quoted text").arg(function));
            literal(fmt.mid(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        if (isSeparator(c)) {
            literal(QString(c));
            ++i;
            continue;
        }
        bool matched = false;
        // The first match wins, which is why the table's order matters. Near the end of the format
        // mid() returns fewer characters, so a longer name simply fails to match.
        for (const Element& e : kElements) {
            const QLatin1String name(e.oracle);
            if (fmt.mid(i, name.size()).compare(name, Qt::CaseInsensitive) == 0) {
                pieces.push_back({e.kind, QString()});
                i += name.size();
                matched = true;
                break;
            }
        }
        if (!matched) {
            // The rest of the word is gathered for the message: "MONTH" is reported whole. In
            // "DDD" the first two letters are already a Day, so the message names "D".
            qsizetype j = i + 1;
            while (j < fmt.size() && fmt.at(j).isLetterOrNumber())
                ++j;
            throw UnsupportedSql(QStringLiteral("%1 date format element \"%2\" is not supported")
                                     .arg(function, fmt.mid(i, j - i)));
        }
    }
    return pieces;
}

bool hasTimeOfDay(const std::vector<DateFormatPiece>& pieces) {
    for (const DateFormatPiece& p : pieces)
        if (p.kind == DateFormatPiece::Hour24 || p.kind == DateFormatPiece::Hour12 ||
            p.kind == DateFormatPiece::Minute || p.kind == DateFormatPiece::Second)
            return true;
    return false;
}

std::optional<QDateTime> readDate(const QString& text, const std::vector<DateFormatPiece>& pieces,
                                  const QDate& today, QString* error) {
    // The caller may pass a null error when it does not need the reason.
    const auto fail = [&](const QString& why) -> std::optional<QDateTime> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Fields absent from the format keep these values: "03/2024" read as MM/YYYY is 1 March 2024
    // at midnight.
    int year = today.year(), month = today.month(), day = 1, hour = 0, minute = 0, second = 0;
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && text.at(i).isSpace())
            ++i;
    };
    for (const DateFormatPiece& p : pieces) {
        if (p.kind == DateFormatPiece::Literal) {
            // Oracle accepts any punctuation where the format has punctuation.
            for (QChar c : p.text) {
                // A separator missing from the text is passed over without moving on, so
                // "01022024" fits DD/MM/YYYY. Any other literal character must be present exactly.
                if (i < text.size() &&
                    (text.at(i) == c || (isSeparator(c) && isSeparator(text.at(i)))))
                    ++i;
                else if (!isSeparator(c))
                    return fail(QStringLiteral("literal does not match format string"));
            }
            continue;
        }
        if (p.kind == DateFormatPiece::Hour12)
            return fail(QStringLiteral("HH and HH12 need a meridian indicator; use HH24"));
        skipBlanks();
        // Fewer digits are enough, so "1/2/2024" fits DD/MM/YYYY. The width limit is what splits
        // digits written without separators.
        const int width = fieldWidth(p.kind);
        qsizetype j = i;
        while (j < text.size() && j - i < width && text.at(j).isDigit())
            ++j;
        if (j == i)
            return fail(QStringLiteral("a non-numeric character was found where a numeric was "
                                       "expected"));
        const int value = text.mid(i, j - i).toInt();
        i = j;
        switch (p.kind) {
        case DateFormatPiece::Year4:
            year = value;
            break;
        case DateFormatPiece::Year2:
            // The century is that of today, with no pivot: with today in 2025, 98 becomes 2098.
            year = today.year() / 100 * 100 + value;
            break;
        case DateFormatPiece::Month:
            month = value;
            break;
        case DateFormatPiece::Day:
            day = value;
            break;
        case DateFormatPiece::Hour24:
            hour = value;
            break;
        case DateFormatPiece::Minute:
            minute = value;
            break;
        case DateFormatPiece::Second:
            second = value;
            break;
        // Both kinds were dealt with before the switch and cannot arrive here.
        case DateFormatPiece::Literal:
        case DateFormatPiece::Hour12:
            break;
        }
    }
    // Trailing blanks are accepted; anything else left over is an error.
    skipBlanks();
    if (i < text.size())
        return fail(QStringLiteral("date format picture ends before converting entire input "
                                   "string"));
    // 31/02 is refused here, although each number alone would be in range.
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (year < 1 || !date.isValid() || !time.isValid())
        return fail(QStringLiteral("date or time field out of range"));
    // An Oracle date has no time zone: the reading itself, held in UTC, exists on every day.
    return QDateTime(date, time, Qt::UTC);
}

} // namespace platform::sql
