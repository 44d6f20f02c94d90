/*
 * Copies an open query into a worksheet, with the labels in row 0 and one sheet row per record
 * below. write() has columnKinds() settle one kind per column, then hands each non-null value to
 * the number, date or text writer for that kind. Settling the kinds may read the query to its end
 * and reopen it, so the query should stand on its first row beforehand and must bear reopening. A
 * sheet call that reports failure ends the export with -1, and the cells already written stay in
 * the sheet.
 */
#include "QuerySheetWriter.h"

#include "NumberText.h"
#include "Worksheet.h"

#include "platform/db/DateTimeUtil.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Query.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

namespace {

using Kind = QuerySheetWriter::Kind;

// What a cell shows at most: more digits than this and the spreadsheet rounds what it shows.
constexpr int kCellDigits = 15;
// Whole numbers below this have at most 15 digits, each exact in a double.
constexpr qint64 kWholeInCell = 1000000000000000LL;
// A spreadsheet column is at most 255 characters wide.
constexpr double kMaxWidth = 255.0;

bool wholeType(int id) {
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool floatType(int id) {
    return id == QMetaType::Double || id == QMetaType::Float;
}

bool dateType(int id) {
    return id == QMetaType::QDate || id == QMetaType::QDateTime;
}

// The kind a value shows itself to be; nullopt for a null. SQLite keeps dates as ISO text.
std::optional<Kind> kindOfValue(const QVariant& v) {
    if (v.isNull())
        return std::nullopt;
    const int id = v.typeId();
    if (wholeType(id) || floatType(id))
        return Kind::Number;
    if (dateType(id))
        return Kind::Date;
    if (id == QMetaType::QString) {
        const QString s = v.toString();
        // The length test guards the two at() calls, and the dashes of a YYYY-MM-DD shape are a
        // cheap filter before dateParts() reads the text. A string that holds a number, such as
        // "12.5", still counts as Text.
        if (s.size() >= 10 && s.at(4) == QLatin1Char('-') && s.at(7) == QLatin1Char('-') &&
            dateParts(v).date.isValid())
            return Kind::Date;
    }
    return Kind::Text;
}

// A declared string type settles nothing, because dates can arrive as text; the values decide
// then.
std::optional<Kind> declaredKind(const Field& f) {
    const int id = f.dataType().id();
    if (wholeType(id) || floatType(id))
        return Kind::Number;
    if (dateType(id))
        return Kind::Date;
    return std::nullopt;
}

/// The exact decimal of a number column's value, and whether it came exact from the database
/// (a whole number, a decimal's text) rather than as a double.
struct Decimal {
    NumberText number;
    // Exact numbers of more than 15 digits become text cells; others stay numbers whatever their
    // digit count.
    bool exact;
};

// Decimal is the one result that fills readNumber()'s out. NotANumber leads to an error cell,
// Other to a text cell.
enum class Reading { Decimal, NotANumber, Other };

Reading readNumber(const QVariant& v, std::optional<Decimal>& out) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::UShort:
        out = Decimal{NumberText::fromInteger(v.toLongLong()), true};
        return Reading::Decimal;
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        // fromInteger() takes a qint64, so larger values, up to 18446744073709551615, go through
        // their text. Plain digits parse without fail, which is why the result is dereferenced
        // untested.
        if (u <= qulonglong(std::numeric_limits<qint64>::max()))
            out = Decimal{NumberText::fromInteger(qint64(u)), true};
        else
            out = Decimal{*NumberText::parse(QString::number(u)), true};
        return Reading::Decimal;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        if (const auto n = NumberText::fromDouble(v.toDouble())) {
            out = Decimal{*n, false};
            return Reading::Decimal;
        }
        return Reading::NotANumber;
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString s = v.toString();
        if (const auto n = NumberText::parse(s)) {
            out = Decimal{*n, true};
            return Reading::Decimal;
        }
        return NumberText::isNotANumber(s) ? Reading::NotANumber : Reading::Other;
    }
    default:
        return Reading::Other;
    }
}

// A value as the text it holds: text as it is, anything else as the module shows it.
QString textOf(const Field& f, const QVariant& v) {
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return f.displayText();
}

bool writeNumberCell(Worksheet& sheet, int row, int column, const Field& f, const QVariant& read) {
    // A decimal the server sent as text is written from its text: its double may have lost
    // digits.
    const QString serverText = f.numericText();
    const QVariant v = serverText.isEmpty() ? read : QVariant(serverText);
    // The common cases without building the decimal: a double is written as itself, and a
    // whole number within 15 digits is exactly a double.
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        return std::isfinite(d) ? sheet.writeNumber(row, column, d)
                                : sheet.writeError(row, column, Worksheet::ErrorValue::Num);
    }
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
        const qint64 n = v.toLongLong();
        // 999999999999999 is written here. 1000000000000000 goes on, but has one significant digit
        // and so still becomes a number cell through writeDecimal().
        if (n > -kWholeInCell && n < kWholeInCell)
            return sheet.writeNumber(row, column, double(n));
    }
    std::optional<Decimal> d;
    switch (readNumber(v, d)) {
    case Reading::NotANumber:
        return sheet.writeError(row, column, Worksheet::ErrorValue::Num);
    case Reading::Other:
        return sheet.writeText(row, column, textOf(f, v));
    case Reading::Decimal:
        break;
    }
    // 1234567890123456 from the database has 16 significant digits and is written as text to keep
    // the last one. The count ignores outer zeros, so "12.50" counts three and stays a number.
    if (d->exact && d->number.significantDigits() > kCellDigits)
        return sheet.writeText(row, column,
                               d->number.plainText(FormatSettings::instance().decimalSeparator()));
    return sheet.writeDecimal(row, column, d->number.cellText());
}

bool writeDateCell(Worksheet& sheet, int row, int column, const Field& f, const QVariant& v) {
    const DateParts parts = dateParts(v);
    // A value that is no date keeps its own text in the date column. A real date outside the
    // sheet's range is written as the module displays it.
    if (!parts.date.isValid())
        return sheet.writeText(row, column, textOf(f, v));
    if (!Worksheet::canHoldDate(parts.date))
        return sheet.writeText(row, column, f.displayText());
    return sheet.writeDateTime(row, column, parts.date, parts.time);
}

bool widen(Worksheet& sheet, int column, qsizetype length, double extra) {
    // The extra is added only when the column must grow: length 20 with extra 10 asks for width
    // 30, so slightly longer values later need no new width.
    if (sheet.columnWidth(column) >= double(length))
        return true;
    return sheet.setColumnWidth(column, std::min(kMaxWidth, double(length) + extra));
}

} // namespace

// A declared number or date type settles a column at once; otherwise its first non-null value
// does. Rows are read ahead only while some column is open, and a column that stays null to the
// end becomes Text.
std::vector<Kind> QuerySheetWriter::columnKinds(Query& query, int columns) {
    std::vector<std::optional<Kind>> kinds(static_cast<size_t>(columns));
    int open = 0;
    for (int c = 0; c < columns; ++c) {
        const Field f = query.field(c);
        auto& k = kinds[static_cast<size_t>(c)];
        k = declaredKind(f);
        if (!k)
            k = kindOfValue(f.value());
        open += !k;
    }
    bool readAhead = false;
    while (open > 0 && query.next()) {
        readAhead = true;
        for (int c = 0; c < columns; ++c) {
            auto& k = kinds[static_cast<size_t>(c)];
            // The assignment inside the test is intended: a null value leaves the kind empty and
            // the column open. Once set, a kind no longer changes, so the cell writers must cope
            // with later values that do not fit it.
            if (!k && (k = kindOfValue(query.field(c).value())))
                --open;
        }
    }
    // Reading ahead moved the query away from the rows that write() still has to copy, so it is
    // opened afresh.
    if (readAhead) {
        query.close();
        query.open();
    }
    std::vector<Kind> out;
    out.reserve(kinds.size());
    for (const auto& k : kinds)
        out.push_back(k.value_or(Kind::Text));
    return out;
}

qint64 QuerySheetWriter::write(Query& query, Worksheet& sheet, const Options& options) {
    const int fields = query.fieldCount();
    // Zero, a negative number or more than there are fields means all fields. The limit counts
    // hidden fields too: 3 with one of them hidden gives two sheet columns.
    const int columns = options.columns > 0 && options.columns < fields ? options.columns : fields;
    const std::vector<Kind> kinds = columnKinds(query, columns);
    const bool hasRows = !query.isEmpty();
    // The sheet's columns: the query's shown ones, side by side.
    std::vector<int> shown;
    for (int c = 0; c < columns; ++c)
        if (query.field(c).visible())
            shown.push_back(c);
    // From here c is a sheet column and shown[c] the field behind it. With fields 0 and 2 visible,
    // sheet column 1 shows field 2; kinds is indexed by field, not by sheet column.
    const int sheetColumns = int(shown.size());

    if (hasRows || options.labelsWithoutRows) {
        for (int c = 0; c < sheetColumns; ++c) {
            const QString label = query.field(shown[size_t(c)]).displayLabel();
            if (options.widenColumns && !widen(sheet, c, label.size(), 3.0))
                return -1;
            if (!sheet.writeText(0, c, label))
                return -1;
        }
    }
    qint64 rows = 0;
    for (bool has = hasRows; has; has = query.next()) {
        // Row 0 is kept for the labels, so the first record goes to row 1.
        const int row = int(rows + 1);
        for (int c = 0; c < sheetColumns; ++c) {
            const Field f = query.field(shown[size_t(c)]);
            const QVariant v = f.value();
            // A null leaves its cell unwritten, neither zero nor empty text, and has no say in the
            // column width.
            if (v.isNull())
                continue;
            if (options.widenColumns && !widen(sheet, c, f.displayText().size(), 10.0))
                return -1;
            bool ok = false;
            switch (kinds[size_t(shown[size_t(c)])]) {
            case Kind::Number:
                ok = writeNumberCell(sheet, row, c, f, v);
                break;
            case Kind::Date:
                ok = writeDateCell(sheet, row, c, f, v);
                break;
            case Kind::Text:
                ok = sheet.writeText(row, c, textOf(f, v));
                break;
            }
            if (!ok)
                return -1;
        }
        ++rows;
        // Testing progressEvery before the remainder avoids a division by zero. With 500, the
        // callback runs after 500, 1000 and so on; a last partial batch shows only in the returned
        // count.
        if (options.progress && options.progressEvery > 0 && rows % options.progressEvery == 0)
            options.progress(rows);
    }
    return rows;
}

} // namespace platform
