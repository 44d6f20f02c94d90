#include "Worksheet.h"

#include "CNumberScope.h"
#include "Workbook.h"

#include <QDate>
#include <xlsxwriter.h>

namespace platform {

namespace {
constexpr double kDefaultWidth = 8.43;
}

bool Worksheet::check(int error) {
    if (error == LXW_NO_ERROR)
        return true;
    m_book->fail(QStringLiteral("Sheet \"%1\": %2")
                     .arg(QString::fromUtf8(m_sheet->name),
                          QString::fromUtf8(lxw_strerror(static_cast<lxw_error>(error)))));
    return false;
}

bool Worksheet::stored(int error, int row, int column) {
    if (!check(error))
        return false;
    if (row != m_row) {
        m_row = row;
        m_rowColumns.clear();
        ++m_rows;
    }
    if (!m_rowColumns.contains(column)) {
        m_rowColumns.insert(column);
        ++m_cells;
    }
    return true;
}

bool Worksheet::writeText(int row, int column, const QString& text) {
    const CNumberScope cNumbers;
    if (!cNumbers.active())
        return check(LXW_ERROR_MEMORY_MALLOC_FAILED);
    // A blank without a format stores nothing: not counted.
    if (text.isEmpty())
        return check(worksheet_write_blank(m_sheet, static_cast<lxw_row_t>(row),
                                           static_cast<lxw_col_t>(column), nullptr));
    const QByteArray utf8 = text.toUtf8();
    return stored(worksheet_write_string(m_sheet, static_cast<lxw_row_t>(row),
                                         static_cast<lxw_col_t>(column), utf8.constData(), nullptr),
                  row, column);
}

bool Worksheet::writeNumber(int row, int column, double value) {
    const CNumberScope cNumbers;
    if (!cNumbers.active())
        return check(LXW_ERROR_MEMORY_MALLOC_FAILED);
    return stored(worksheet_write_number(m_sheet, static_cast<lxw_row_t>(row),
                                         static_cast<lxw_col_t>(column), value, nullptr),
                  row, column);
}

bool Worksheet::writeInteger(int row, int column, qint64 value) {
    return writeNumber(row, column, static_cast<double>(value));
}

bool Worksheet::writeDateTime(int row, int column, const QDateTime& value) {
    if (!value.isValid())
        return writeDateTimeSerial(row, column, 0.0);
    return writeDateTime(row, column, value.date(), value.time());
}

bool Worksheet::writeDateTime(int row, int column, const QDate& d, const QTime& time) {
    if (!d.isValid())
        return writeDateTimeSerial(row, column, 0.0);
    const QTime t = time.isValid() ? time : QTime(0, 0);
    lxw_datetime dt{d.year(), d.month(),  d.day(),
                    t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
    lxw_format* format = t == QTime(0, 0) ? m_book->dateFormat() : m_book->dateTimeFormat();
    const CNumberScope cNumbers;
    if (!cNumbers.active())
        return check(LXW_ERROR_MEMORY_MALLOC_FAILED);
    return stored(worksheet_write_datetime(m_sheet, static_cast<lxw_row_t>(row),
                                           static_cast<lxw_col_t>(column), &dt, format),
                  row, column);
}

bool Worksheet::writeDateTimeSerial(int row, int column, double serial) {
    const bool wholeDay = serial == static_cast<double>(static_cast<qint64>(serial));
    const CNumberScope cNumbers;
    if (!cNumbers.active())
        return check(LXW_ERROR_MEMORY_MALLOC_FAILED);
    return stored(
        worksheet_write_number(m_sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                               serial, wholeDay ? m_book->dateFormat() : m_book->dateTimeFormat()),
        row, column);
}

bool Worksheet::setColumnWidth(int column, double width) {
    const CNumberScope cNumbers;
    if (!cNumbers.active())
        return check(LXW_ERROR_MEMORY_MALLOC_FAILED);
    if (!check(worksheet_set_column(m_sheet, static_cast<lxw_col_t>(column),
                                    static_cast<lxw_col_t>(column), width, nullptr)))
        return false;
    m_widths.insert(column, width);
    return true;
}

double Worksheet::columnWidth(int column) const {
    return m_widths.value(column, kDefaultWidth);
}

} // namespace platform
