#pragma once

#include <QString>
#include <QStringList>

/// The statement lines of a search dialog and the edits the search and the title click make
/// to them. The caller's SELECT is wrapped as a derived table, so filter and ordering name the
/// columns of its result; two comment lines mark where the filter and the ordering go.
class SearchStatement {
public:
    static QString whereMarker();   ///< "/* Clausula WHERE */"
    static QString orderByMarker(); ///< "/* Clausula ORDER BY */"

    /// How the typed word and the column are compared.
    enum class CaseMode { Upper, Lower, AsTyped };

    /// "SELECT * FROM (", sql, ")", the WHERE marker, the ORDER BY marker and, when orderField
    /// (trimmed) is not empty, `ORDER BY "orderField"`.
    static QStringList wrapped(const QString& sql, const QString& orderField);

    /// Replaces the filter: every line from the last WHERE marker up to the last ORDER BY
    /// marker goes, then the WHERE marker and filterLine are put in their place. The ordering
    /// is left alone. Throws std::logic_error when either marker is missing or out of order.
    static QStringList withFilter(const QStringList& lines, const QString& filterLine);

    /// Replaces the ordering: everything from the last ORDER BY marker to the end goes, then
    /// the marker and `ORDER BY "column"` follow. Throws std::logic_error without the marker.
    static QStringList orderedBy(const QStringList& lines, const QString& column);

    /// A column name as a double-quoted identifier, inner double quotes doubled.
    static QString quoted(const QString& name);

    /// `UPPER("col")`, `LOWER("col")` or `"col"`.
    static QString columnExpression(const QString& column, CaseMode mode);
    /// The typed word in the case the column expression compares with.
    static QString caseValue(const QString& word, CaseMode mode);
};
