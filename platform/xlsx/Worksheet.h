#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QString>

struct lxw_worksheet;
struct lxw_format;

namespace platform {

class Workbook;

/// One sheet of a workbook being written (between Workbook::begin() and save()/discard()).
///
/// Rows are streamed to disk as they are finished (constant memory), so cells must come row by
/// row in ascending order, and within a row in ascending column order; a cell before the last
/// one written is refused. Row and column indexes are 0-based. Every write returns false on
/// failure (a refused index, a text longer than a cell holds, a failed write to disk...) and the
/// workbook remembers the first failure: save() then fails too.
///
/// The sheet's rows are written here, in the spreadsheet library's own row format, into the
/// library's row stream; the library writes the rest of the package around them. That is what
/// lets a number cell carry the exact decimal text it was given (the library prints every
/// double with 16 significant digits, which turns 843819.430684769 into 843819.4306847689) and
/// a text keep every character, NUL included.
class Worksheet {
public:
    /// Excel's own error values, for a cell whose value is not a number it can hold.
    enum class ErrorValue { Num, NotAvailable };

    Worksheet(const Worksheet&) = delete;
    Worksheet& operator=(const Worksheet&) = delete;

    /// Written whole: control characters, NUL included, as the format's "_xHHHH_" escapes; a
    /// text that holds such an escape literally keeps it (its "_" is escaped). An empty text
    /// leaves the cell empty (the file format has no empty text cell). More than 32,767
    /// characters is refused.
    bool writeText(int row, int column, const QString& text);
    /// Refuses NaN and infinity (no number cell can hold them; see writeError()).
    bool writeNumber(int row, int column, double value);
    /// Whole numbers beyond 2^53 lose precision: a spreadsheet cell holds a double.
    bool writeInteger(int row, int column, qint64 value);
    /// A number cell whose text in the file is exactly `decimal`: an optional '-', digits with
    /// an optional '.' and fraction, an optional exponent ("E+20", "e-7"). Anything else is
    /// refused. The caller keeps it within the 15 significant digits a cell shows.
    bool writeDecimal(int row, int column, QByteArrayView decimal);
    /// A cell holding one of Excel's error values ("#NUM!", "#N/A").
    bool writeError(int row, int column, ErrorValue error);
    /// A date-time cell shown "dd/mm/yyyy" when the time is midnight, else with hh:mm:ss.
    bool writeDateTime(int row, int column, const QDateTime& value);
    /// The same from its parts, with no time-zone work (an invalid date writes the day zero).
    /// A date outside what a spreadsheet shows (before 1900-01-01, after 9999-12-31) is
    /// refused: see canHoldDate().
    bool writeDateTime(int row, int column, const QDate& date, const QTime& time);
    /// A date-time cell given as its serial day count (0 is the spreadsheet's day zero).
    bool writeDateTimeSerial(int row, int column, double serial);
    /// Whether a date cell can show this date: 1900-01-01 to 9999-12-31.
    static bool canHoldDate(const QDate& date);

    /// Column width in characters of the default font; takes effect when the file is saved.
    bool setColumnWidth(int column, double width);
    /// The width set for column, or the spreadsheet's default width (8.43) when none was set.
    double columnWidth(int column) const;

private:
    friend class Workbook;
    Worksheet(Workbook* book, lxw_worksheet* sheet) : m_book(book), m_sheet(sheet) {}
    bool check(int error);
    /// Starts the cell (row, column): refuses an index out of the sheet or out of order, ends
    /// the row before when this one is new, and opens the cell element with its reference.
    bool openCell(int row, int column);
    /// Hands the finished row to the library's row stream; false (workbook failed) when the
    /// write to disk fails.
    bool flushRow();
    /// Ends the last row; called by the workbook before it closes the library's workbook.
    bool finish();
    int styleOf(lxw_format* format);
    bool writeSerial(int row, int column, double serial, lxw_format* format);
    bool fail(const QString& message);

    Workbook* m_book;
    lxw_worksheet* m_sheet;
    QHash<int, double> m_widths;
    qint64 m_rows = 0;   ///< rows holding at least one stored cell
    qint64 m_cells = 0;  ///< cells stored
    int m_row = -1;      ///< the row being built, -1 before the first cell
    int m_column = -1;   ///< the last column written in m_row
    QByteArray m_rowXml; ///< the cells of m_row so far
    QByteArray m_scratch;
};

} // namespace platform
