#pragma once

#include <QString>
#include <QVariant>

/// The comparison part of a search filter line: the text that follows the column expression
/// and the value that goes with it. The value only ever travels as the bound parameter
/// named by paramName, so a typed quote, percent sign or keyword cannot change the statement.
struct SearchPredicate {
    /// Name of the bound parameter the predicate text refers to (without the colon).
    static QString paramName();

    QString text;   ///< e.g. "LIKE :VALOR_PESQUISA"
    QVariant value; ///< the text to bind; Null for an empty value (the host reads '' as Null)

    /// Builds the predicate for a comparison item ("Iniciado", "Finalizado", "Contendo", "=",
    /// "<", "<=", ">", ">=", "<>"). The value is first trimmed of blanks and control characters.
    /// "Contendo" adds a percent sign on both sides, "Iniciado" after, "Finalizado" before;
    /// percent signs and underscores the user typed keep their LIKE meaning. Any other item is
    /// used as the operator only when it is one of the six comparison operators; anything else
    /// throws std::invalid_argument, as it would otherwise become statement text.
    static SearchPredicate build(const QString& comparison, const QString& value);

    /// Leading and trailing characters up to the blank (control characters and blanks) removed.
    static QString trimmedValue(const QString& value);
};
