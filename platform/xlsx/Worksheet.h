#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

struct lxw_worksheet;
struct lxw_format;

namespace platform {

class Workbook;

/// One sheet of a workbook being written (between Workbook::begin() and save()/discard()).
///
/// Rows are streamed to disk as they are finished (constant memory), so cells must come row by
/// row in ascending order; a cell in a row before the current one is refused. Row and column
/// indexes are 0-based. Every write returns false on failure (a refused index, a text longer
/// than a cell holds, ...) and the workbook remembers the first failure: save() then fails too.
class Worksheet {
public:
    Worksheet(const Worksheet&) = delete;
    Worksheet& operator=(const Worksheet&) = delete;

    /// An empty text leaves the cell empty (the file format has no empty text cell).
    bool writeText(int row, int column, const QString& text);
    bool writeNumber(int row, int column, double value);
    /// Whole numbers beyond 2^53 lose precision: a spreadsheet cell holds a double.
    bool writeInteger(int row, int column, qint64 value);
    /// A date-time cell shown "dd/mm/yyyy" when the time is midnight, else with hh:mm:ss.
    bool writeDateTime(int row, int column, const QDateTime& value);
    /// The same from its parts, with no time-zone work (an invalid date writes the day zero).
    bool writeDateTime(int row, int column, const QDate& date, const QTime& time);
    /// A date-time cell given as its serial day count (0 is the spreadsheet's day zero).
    bool writeDateTimeSerial(int row, int column, double serial);

    /// Column width in characters of the default font; takes effect when the file is saved.
    bool setColumnWidth(int column, double width);
    /// The width set for column, or the spreadsheet's default width (8.43) when none was set.
    double columnWidth(int column) const;

private:
    friend class Workbook;
    Worksheet(Workbook* book, lxw_worksheet* sheet) : m_book(book), m_sheet(sheet) {}
    bool check(int error);
    /// check() for a write that stores a cell: counts it for the read-back of the file.
    bool stored(int error, int row, int column);

    Workbook* m_book;
    lxw_worksheet* m_sheet;
    QHash<int, double> m_widths;
    qint64 m_rows = 0;  ///< rows holding at least one stored cell
    qint64 m_cells = 0; ///< distinct cells stored
    int m_row = -1;
    QSet<int> m_rowColumns;
};

} // namespace platform
