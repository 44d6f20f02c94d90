/*
 * Builds the XML of the rows in memory and sends it straight to the row buffer the library keeps
 * for the sheet, instead of going through the library's own cell functions. A write first refuses
 * values a cell cannot hold, then openCell() checks the position, flushes the previous row when
 * the row changes and starts the cell's tag, which the writer completes. Cells must therefore come
 * row by row, and left to right within a row. The last row stays in memory until finish(), which
 * the workbook calls before it closes the book. Failures are recorded in the workbook, whose
 * save() then refuses the file.
 */
#include "Worksheet.h"

#include "CNumberScope.h"
#include "NumberText.h"
#include "Workbook.h"

#include <QDate>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <xlsxwriter.h>

namespace platform {

namespace {

constexpr double kDefaultWidth = 8.43;
// Compared with QString::size(), so it counts UTF-16 units: a character outside the basic plane
// counts as two.
constexpr qsizetype kMaxTextLength = 32767;

void appendNumber(QByteArray& out, qint64 n) {
    // The longest qint64, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, r.ptr - buf);
}

// "AB12" for row 11, column 27.
void appendReference(QByteArray& out, int row, int column) {
    char letters[4];
    int n = 0;
    // Column letters have no zero digit, hence the -1 at each step. Column 27 starts as c = 28: 27
    // % 26 gives 'B', c becomes 27 / 26 = 1, which gives 'A'. The letters come out last first and
    // are appended in reverse, "AB".
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters[n++] = static_cast<char>('A' + (c - 1) % 26);
    while (n > 0)
        out.append(letters[--n]);
    appendNumber(out, qint64(row) + 1);
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// "_x0041_" in a text would be read back as "A": such a run keeps its "_" as "_x005F_".
bool startsEscape(const char* p, const char* end) {
    // The caller has already seen the "_" at p. The length test must stay first, since it keeps
    // p[1] to p[6] inside the text.
    return end - p >= 7 && p[1] == 'x' && isHex(p[2]) && isHex(p[3]) && isHex(p[4]) &&
           isHex(p[5]) && p[6] == '_';
}

void appendEscape(QByteArray& out, unsigned code) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const char e[] = {'_',
                      'x',
                      kHex[(code >> 12) & 15],
                      kHex[(code >> 8) & 15],
                      kHex[(code >> 4) & 15],
                      kHex[code & 15],
                      '_'};
    out.append(e, sizeof e);
}

/// UTF-8 text as an element's content: XML's three escapes, and the spreadsheet format's
/// "_xHHHH_" for what XML cannot carry (control characters, NUL among them; U+FFFE, U+FFFF).
void appendXmlText(QByteArray& out, const QByteArray& utf8) {
    const char* p = utf8.constData();
    const char* end = p + utf8.size();
    while (p < end) {
        const char* run = p;
        while (p < end) {
            // Bytes that need no attention are copied as one run. A carriage return is not among
            // them: XML readers turn a raw one into a line feed, so it goes out as "_x000D_".
            const auto c = static_cast<unsigned char>(*p);
            if ((c < 0x20 && c != '\t' && c != '\n') || c == '&' || c == '<' || c == '>' ||
                c == '_' || c == 0xEF)
                break;
            ++p;
        }
        out.append(run, p - run);
        if (p == end)
            break;
        const auto c = static_cast<unsigned char>(*p);
        if (c == '&')
            out.append("&amp;");
        else if (c == '<')
            out.append("&lt;");
        else if (c == '>')
            out.append("&gt;");
        else if (c == '_') {
            // Only the underscore is replaced and the scan goes on right after it: "_x0041_"
            // becomes "_x005F_x0041_". The closing "_" is examined in its turn, as it may start
            // another such run.
            if (startsEscape(p, end))
                appendEscape(out, '_');
            else
                out.append('_');
        } else if (c == 0xEF) {
            // EF BF BE and EF BF BF are U+FFFE and U+FFFF, which XML does not allow.
            if (end - p >= 3 && static_cast<unsigned char>(p[1]) == 0xBF &&
                (static_cast<unsigned char>(p[2]) & 0xFE) == 0xBE) {
                appendEscape(out, static_cast<unsigned char>(p[2]) == 0xBE ? 0xFFFEu : 0xFFFFu);
                p += 3;
                continue;
            }
            // EF also starts many ordinary characters; its two following bytes are then copied
            // with the next run.
            out.append(*p);
        } else {
            appendEscape(out, c);
        }
        ++p;
    }
}

// Applied to text already escaped, where a carriage return is no longer a raw character.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Accepts "-12.5E+3", ".5" and "5."; refuses "", "-", "+1", "1e" and anything with spaces.
// writeDecimal() copies the text into the XML unescaped, so whatever is let through here must need
// no escaping.
bool validDecimal(QByteArrayView d) {
    qsizetype i = 0;
    const qsizetype n = d.size();
    if (i < n && d[i] == '-')
        ++i;
    qsizetype digits = 0;
    for (; i < n && d[i] >= '0' && d[i] <= '9'; ++i)
        ++digits;
    if (i < n && d[i] == '.') {
        ++i;
        for (; i < n && d[i] >= '0' && d[i] <= '9'; ++i)
            ++digits;
    }
    if (digits == 0)
        return false;
    if (i < n && (d[i] == 'E' || d[i] == 'e')) {
        ++i;
        if (i < n && (d[i] == '+' || d[i] == '-'))
            ++i;
        const qsizetype start = i;
        for (; i < n && d[i] >= '0' && d[i] <= '9'; ++i) {
        }
        if (i == start)
            return false;
    }
    return i == n;
}

} // namespace

bool Worksheet::check(int error) {
    if (error == LXW_NO_ERROR)
        return true;
    return fail(QString::fromUtf8(lxw_strerror(static_cast<lxw_error>(error))));
}

// Returns false in every case, so that a writer can record the failure and leave in one statement.
bool Worksheet::fail(const QString& message) {
    m_book->fail(
        QStringLiteral("Planilha \"%1\": %2").arg(QString::fromUtf8(m_sheet->name), message));
    return false;
}

// On success the tag is left open after its r attribute, and the caller must append the rest up to
// "</c>". Values must be checked before this call, because a refusal afterwards would leave half a
// cell in the row.
bool Worksheet::openCell(int row, int column) {
    if (row < 0 || row >= LXW_ROW_MAX || column < 0 || column >= LXW_COL_MAX)
        return check(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
    // A flushed row cannot be reopened, and writing the same cell twice is refused too.
    if (row < m_row || (row == m_row && column <= m_column))
        return fail(QStringLiteral("a célula %1,%2 vem depois de uma que a segue na planilha")
                        .arg(row)
                        .arg(column));
    if (row != m_row) {
        if (!flushRow())
            return false;
        m_row = row;
        m_rowXml.clear();
        m_rowXml.append("<row r=\"");
        appendNumber(m_rowXml, qint64(row) + 1);
        m_rowXml.append("\">");
        // Rows and cells are counted as they are opened, and save() compares the counts with the
        // file it reads back. A row without cells is not counted.
        ++m_rows;
    }
    m_column = column;
    ++m_cells;
    lxw_worksheet* s = m_sheet;
    const auto r = static_cast<lxw_row_t>(row);
    const auto c = static_cast<lxw_col_t>(column);
    // The library does not see these cells, so its record of the used range is widened here. Cells
    // A1 and C5 give rows 0 to 4 and columns 0 to 2.
    if (r < s->dim_rowmin)
        s->dim_rowmin = r;
    if (r > s->dim_rowmax)
        s->dim_rowmax = r;
    if (c < s->dim_colmin)
        s->dim_colmin = c;
    if (c > s->dim_colmax)
        s->dim_colmax = c;
    m_rowXml.append("<c r=\"");
    appendReference(m_rowXml, row, column);
    m_rowXml.append('"');
    return true;
}

// Does nothing when no row is pending, so finish() may be called again after a successful flush.
bool Worksheet::flushRow() {
    if (m_row < 0 || m_rowXml.isEmpty())
        return true;
    m_rowXml.append("</row>");
    FILE* f = m_sheet->optimize_tmpfile;
    errno = 0;
    // A missing stream counts as nothing written and so fails. Success may only mean that the
    // bytes reach the stream's own buffer; the workbook flushes that and checks it before saving.
    const size_t written = f ? std::fwrite(m_rowXml.constData(), 1, size_t(m_rowXml.size()), f) : 0;
    if (written != size_t(m_rowXml.size())) {
        m_book->failWrite(errno);
        return false;
    }
    m_rowXml.clear();
    return true;
}

bool Worksheet::finish() {
    return flushRow();
}

int Worksheet::styleOf(lxw_format* format) {
    // The library numbers a format when a cell first uses it, as it would for its own cells.
    return format ? lxw_format_get_xf_index(format) : 0;
}

bool Worksheet::writeText(int row, int column, const QString& text) {
    if (text.size() > kMaxTextLength)
        return check(LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED);
    // An empty text is checked for range only: it is not counted, does not move the current
    // position and is not held to the cell order.
    if (text.isEmpty()) {
        // A blank without a format stores nothing.
        if (row < 0 || row >= LXW_ROW_MAX || column < 0 || column >= LXW_COL_MAX)
            return check(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
        return true;
    }
    if (!openCell(row, column))
        return false;
    m_scratch.clear();
    appendXmlText(m_scratch, text.toUtf8());
    // Without xml:space="preserve" a reader may drop the blanks at either end. The text is not
    // empty here, so front() and back() exist.
    if (isSpace(m_scratch.front()) || isSpace(m_scratch.back()))
        m_rowXml.append(" t=\"inlineStr\"><is><t xml:space=\"preserve\">");
    else
        m_rowXml.append(" t=\"inlineStr\"><is><t>");
    m_rowXml.append(m_scratch);
    m_rowXml.append("</t></is></c>");
    return true;
}

// The digits go into the file as given, without passing through a double: "0.10" stays "0.10".
bool Worksheet::writeDecimal(int row, int column, QByteArrayView decimal) {
    if (!validDecimal(decimal))
        return fail(QStringLiteral("\"%1\" não é um número")
                        .arg(QString::fromLatin1(decimal.data(), decimal.size())));
    if (!openCell(row, column))
        return false;
    m_rowXml.append("><v>");
    m_rowXml.append(decimal.data(), decimal.size());
    m_rowXml.append("</v></c>");
    return true;
}

bool Worksheet::writeNumber(int row, int column, double value) {
    if (!std::isfinite(value))
        return fail(
            QStringLiteral("%1 não cabe numa célula de número")
                .arg(std::isnan(value) ? QStringLiteral("NaN") : QStringLiteral("Infinito")));
    if (!openCell(row, column))
        return false;
    m_rowXml.append("><v>");
    NumberText::appendDoubleCellText(m_rowXml, value);
    m_rowXml.append("</v></c>");
    return true;
}

// Exact up to 2^53 in magnitude; beyond that the double rounds, so 9007199254740993 is written as
// 9007199254740992. writeDecimal() keeps every digit.
bool Worksheet::writeInteger(int row, int column, qint64 value) {
    return writeNumber(row, column, static_cast<double>(value));
}

bool Worksheet::writeError(int row, int column, ErrorValue error) {
    if (!openCell(row, column))
        return false;
    m_rowXml.append(error == ErrorValue::Num ? " t=\"e\"><v>#NUM!</v></c>"
                                             : " t=\"e\"><v>#N/A</v></c>");
    return true;
}

// A date is stored as a plain number of days; only the style makes it show as a date.
bool Worksheet::writeSerial(int row, int column, double serial, lxw_format* format) {
    if (!std::isfinite(serial))
        return fail(QStringLiteral("data inválida"));
    if (!openCell(row, column))
        return false;
    m_rowXml.append(" s=\"");
    appendNumber(m_rowXml, styleOf(format));
    m_rowXml.append("\"><v>");
    // The library's own notation for a date's serial: 16 significant digits.
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, serial, std::chars_format::general, 16);
    m_rowXml.append(buf, r.ptr - buf);
    m_rowXml.append("</v></c>");
    return true;
}

bool Worksheet::canHoldDate(const QDate& date) {
    return date.isValid() && date >= QDate(1900, 1, 1) && date <= QDate(9999, 12, 31);
}

// An invalid value still makes a cell, serial 0 in the date format, so a caller that wants no cell
// must not call this.
bool Worksheet::writeDateTime(int row, int column, const QDateTime& value) {
    if (!value.isValid())
        return writeDateTimeSerial(row, column, 0.0);
    return writeDateTime(row, column, value.date(), value.time());
}

bool Worksheet::writeDateTime(int row, int column, const QDate& d, const QTime& time) {
    if (!d.isValid())
        return writeDateTimeSerial(row, column, 0.0);
    if (!canHoldDate(d))
        return fail(QStringLiteral("a data %1 está fora do que uma planilha mostra")
                        .arg(d.toString(Qt::ISODate)));
    const QTime t = time.isValid() ? time : QTime(0, 0);
    lxw_datetime dt{d.year(), d.month(),  d.day(),
                    t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
    // Midnight shows the day alone. Noon on 2024-01-01 becomes serial 45292.5 with the date-time
    // format, and half a second past midnight already counts as a time.
    lxw_format* format = t == QTime(0, 0) ? m_book->dateFormat() : m_book->dateTimeFormat();
    return writeSerial(row, column, lxw_datetime_to_excel_datetime(&dt), format);
}

bool Worksheet::writeDateTimeSerial(int row, int column, double serial) {
    const bool wholeDay = serial == static_cast<double>(static_cast<qint64>(serial));
    return writeSerial(row, column, serial,
                       wholeDay ? m_book->dateFormat() : m_book->dateTimeFormat());
}

bool Worksheet::setColumnWidth(int column, double width) {
    const CNumberScope cNumbers;
    if (!cNumbers.active())
        return check(LXW_ERROR_MEMORY_MALLOC_FAILED);
    if (!check(worksheet_set_column(m_sheet, static_cast<lxw_col_t>(column),
                                    static_cast<lxw_col_t>(column), width, nullptr)))
        return false;
    // Remembered only once the library has accepted it, so columnWidth() does not report a refused
    // width.
    m_widths.insert(column, width);
    return true;
}

double Worksheet::columnWidth(int column) const {
    return m_widths.value(column, kDefaultWidth);
}

} // namespace platform
