#pragma once

#include <QtGlobal>
#include <functional>
#include <vector>

namespace platform {

class Query;
class Worksheet;

/// Writes a query's rows to a worksheet: the one way every export of the module turns a row
/// into cells, so that the window's export, the export dialog and the batch write the same
/// sheet for the same rows.
///
/// Row 0 holds the columns' display labels as text; the query's rows follow from row 1. A column
/// the query does not show (Field::visible) is left out; the others stay side by side.
///
/// Each column gets one kind before the first row is written: the type the statement declares
/// for it (a whole or decimal number, a date or date-time), else the kind of its first value
/// that is not null (SQLite declares nothing for an expression, and only text for a date;
/// the rows are then read ahead and the query run again from its first row). A column null in
/// every row is text. Then each value:
/// - null: no cell, whatever the kind (never a made-up 0 or day zero);
/// - number column: a number cell whose text in the file is the value's exact decimal (a
///   double's shortest text that reads back as the same double). An exact value (a whole
///   number, a decimal's text) with more than the 15 significant digits a cell shows is
///   written as text, every digit kept, with the module's decimal separator. NaN and infinity
///   are Excel's error value #NUM!. A value that is no number at all (SQLite stores text
///   anywhere) is written as the text it holds;
/// - date column: a date cell ("dd/mm/yyyy", with hh:mm:ss when the time is not midnight); a
///   date the spreadsheet cannot show (before 1900-01-01, after 9999-12-31) is its text as the
///   module shows it; a value that holds no date is the text it holds;
/// - text column: the text whole, NUL and control characters included.
class QuerySheetWriter {
public:
    struct Options {
        /// The leading columns written; 0 (or more than the query has) means every column.
        int columns = 0;
        /// The label row even when the query has no row.
        bool labelsWithoutRows = true;
        /// Widens a column to its label + 3 and to each value's shown text + 10 characters
        /// (at most 255), as the automated spreadsheet export did.
        bool widenColumns = false;
        /// Called every `progressEvery` rows with the rows written so far.
        std::function<void(qint64)> progress;
        qint64 progressEvery = 20000;
    };

    /// Writes every row of `query`, which must be open and not yet read past its first row.
    /// Returns the rows written (without the label row). Throws what the query throws (a failed
    /// fetch); returns -1 when a cell could not be written: the sheet's workbook holds why and
    /// its save() fails.
    static qint64 write(Query& query, Worksheet& sheet, const Options& options);
    static qint64 write(Query& query, Worksheet& sheet) { return write(query, sheet, Options()); }

    enum class Kind { Number, Date, Text };
    /// Each column's kind by the rule above; reads ahead and reruns the query when it must.
    static std::vector<Kind> columnKinds(Query& query, int columns);
};

} // namespace platform
