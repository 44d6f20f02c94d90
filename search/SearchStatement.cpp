/*
 * Builds and edits a SELECT kept as a list of lines, using two comment markers as anchors.
 * wrapped() lays down the first list; withFilter() and orderedBy() each return a changed copy and
 * put back the marker they cut, so they can be applied repeatedly and in either order.
 * columnExpression() and caseValue() need the same mode, or column and word are compared in
 * different cases.
 */
#include "SearchStatement.h"

#include <stdexcept>

QString SearchStatement::whereMarker() {
    return QStringLiteral("/* Clausula WHERE */");
}

QString SearchStatement::orderByMarker() {
    return QStringLiteral("/* Clausula ORDER BY */");
}

namespace {

// The last match counts because the caller's SQL stands before the markers and may contain the
// same text itself. Returns -1 when no line matches.
qsizetype lastLineWith(const QStringList& lines, const QString& marker) {
    qsizetype found = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).contains(marker))
            found = i;
    }
    return found;
}

} // namespace

QString SearchStatement::quoted(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QStringList SearchStatement::wrapped(const QString& sql, const QString& orderField) {
    QStringList lines{QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(")"), whereMarker(),
                      orderByMarker()};
    const QString order = orderField.trimmed();
    if (!order.isEmpty())
        lines.append(QStringLiteral("ORDER BY ") + quoted(order));
    return lines;
}

QStringList SearchStatement::withFilter(const QStringList& lines, const QString& filterLine) {
    const qsizetype w = lastLineWith(lines, whereMarker());
    const qsizetype o = lastLineWith(lines, orderByMarker());
    // Once w is known to be 0 or more, o < w also covers a missing ORDER BY marker, where o is -1.
    if (w < 0 || o < w)
        throw std::logic_error("Search statement without its WHERE and ORDER BY marker lines");
    QStringList out = lines;
    out.erase(out.begin() + w, out.begin() + o);
    out.insert(w, whereMarker());
    out.insert(w + 1, filterLine);
    return out;
}

QStringList SearchStatement::orderedBy(const QStringList& lines, const QString& column) {
    const qsizetype o = lastLineWith(lines, orderByMarker());
    if (o < 0)
        throw std::logic_error("Search statement without its ORDER BY marker line");
    // These first o lines include the current filter, so a new ordering keeps the search.
    QStringList out = lines.mid(0, o);
    out.append(orderByMarker());
    out.append(QStringLiteral("ORDER BY ") + quoted(column));
    return out;
}

QString SearchStatement::columnExpression(const QString& column, CaseMode mode) {
    switch (mode) {
    case CaseMode::Upper:
        return QStringLiteral("UPPER(") + quoted(column) + QLatin1Char(')');
    case CaseMode::Lower:
        return QStringLiteral("LOWER(") + quoted(column) + QLatin1Char(')');
    case CaseMode::AsTyped:
        break;
    }
    return quoted(column);
}

QString SearchStatement::caseValue(const QString& word, CaseMode mode) {
    switch (mode) {
    case CaseMode::Upper:
        return word.toUpper();
    case CaseMode::Lower:
        return word.toLower();
    case CaseMode::AsTyped:
        break;
    }
    return word;
}
