#include "Worksheet.h"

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

bool Worksheet::writeText(int row, int column, const QString& text) {
    if (text.isEmpty())
        return check(worksheet_write_blank(m_sheet, static_cast<lxw_row_t>(row),
                                           static_cast<lxw_col_t>(column), nullptr));
    const QByteArray utf8 = text.toUtf8();
    return check(worksheet_write_string(m_sheet, static_cast<lxw_row_t>(row),
                                        static_cast<lxw_col_t>(column), utf8.constData(), nullptr));
}

bool Worksheet::writeNumber(int row, int column, double value) {
    return check(worksheet_write_number(m_sheet, static_cast<lxw_row_t>(row),
                                        static_cast<lxw_col_t>(column), value, nullptr));
}

bool Worksheet::writeInteger(int row, int column, qint64 value) {
    return writeNumber(row, column, static_cast<double>(value));
}

bool Worksheet::writeDateTime(int row, int column, const QDateTime& value) {
    if (!value.isValid())
        return writeDateTimeSerial(row, column, 0.0);
    const QDate d = value.date();
    const QTime t = value.time();
    lxw_datetime dt{d.year(), d.month(),  d.day(),
                    t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
    lxw_format* format = t == QTime(0, 0) ? m_book->dateFormat() : m_book->dateTimeFormat();
    return check(worksheet_write_datetime(m_sheet, static_cast<lxw_row_t>(row),
                                          static_cast<lxw_col_t>(column), &dt, format));
}

bool Worksheet::writeDateTimeSerial(int row, int column, double serial) {
    const bool wholeDay = serial == static_cast<double>(static_cast<qint64>(serial));
    return check(
        worksheet_write_number(m_sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                               serial, wholeDay ? m_book->dateFormat() : m_book->dateTimeFormat()));
}

bool Worksheet::setColumnWidth(int column, double width) {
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
