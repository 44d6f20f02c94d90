#pragma once

#include "Dialect.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace platform {

/// Declared type of a bound parameter; PostgreSQL needs it to type the placeholder.
/// Integer is not declared by callers: SqlTranslator::bindingType() picks it for a Float
/// whose value is whole.
enum class ParamType { Text, Float, Date, Integer };

/// One statement ready for QSqlQuery::prepare(): positional "?" placeholders, and for each
/// of them, in order, the name of the parameter whose value it takes (a name may repeat).
struct TranslatedStatement {
    QString sql;
    QStringList paramOrder;
    /// Values the statement itself supplies (a role password lifted out of the text), keyed
    /// by synthetic names that appear in paramOrder; bound like parameters, never shown.
    QHash<QString, QVariant> literalValues;
    /// Every "quoted identifier" of the Oracle text, as written between the quotes.
    QSet<QString> quotedNames;

    /// The name under which Oracle returns a column that the engine returned as `returned`:
    /// upper case, unless the statement wrote that name in quotes (Oracle folds unquoted
    /// names and aliases to upper case, PostgreSQL to lower case, SQLite not at all).
    QString oracleColumnName(const QString& returned) const;
};

/// How the engine may order the joins of a statement. Never changes its rows.
enum class JoinOrder {
    Planner, ///< the engine's planner chooses
    /// SQLite: the tables are read in the order the FROM list writes them (CROSS JOIN for the
    /// comma), for a read that streams its rows (Query::setForwardOnly): SQLite plans every
    /// read for its whole result and may start from small lookup tables and sort every row
    /// before the first. PostgreSQL plans a streamed read by itself (PgStream), so there it
    /// changes nothing.
    Written,
};

/// Rewrites Oracle SQL, as the module writes it, for the target dialect.
///
/// Works on tokens: string literals, quoted identifiers and comments are never rewritten.
/// An anonymous PL/SQL block becomes one statement per call/DML inside it. Named parameters
/// (":NAME", also ":1") become positional placeholders; on PostgreSQL each carries a cast to
/// its declared type. For Dialect::Oracle the text is returned as one statement, untouched
/// apart from the placeholders.
///
/// Throws UnsupportedSql naming the construct when the text uses something it cannot
/// rewrite faithfully.
class SqlTranslator {
public:
    ///
    /// A text parameter compared with a column ("COL = :P") takes Oracle's implicit
    /// conversion to the column's type: a number column reads the text as TO_NUMBER does
    /// ("1004.0" is 1004, "abc" fails with ORA-01722). wholeNumberTexts names the text
    /// parameters whose value is a plain whole number (isPlainWholeNumber): every engine
    /// converts those exactly as Oracle does, so they stay bare and the column keeps its index.
    static QVector<TranslatedStatement> translate(const QString& oracleSql, Dialect dialect,
                                                  const QHash<QString, ParamType>& paramTypes,
                                                  const QSet<QString>& wholeNumberTexts = {},
                                                  JoinOrder joinOrder = JoinOrder::Planner);

    /// Digits with an optional minus, at most nine of them: a text every engine reads as the
    /// same integer, whatever the type of the column it is compared with.
    static bool isPlainWholeNumber(const QVariant& value);

    /// The type under which a parameter of the declared type and value is translated and
    /// bound. A Float whose value is a whole number that fits in 32 bits becomes Integer: on
    /// PostgreSQL an integer placeholder leaves integer columns uncast in comparisons such as
    /// "col = DECODE(:P, 0, col, :P)", so the planner keeps the columns' statistics. Any
    /// other number stays Float, bound as numeric, never rounded.
    static ParamType bindingType(ParamType declared, const QVariant& value);
    /// The value as it is bound for that type: Integer as a 64-bit integer, and empty text as
    /// NULL (Oracle has no empty string).
    static QVariant bindingValue(ParamType bound, const QVariant& value);
};

} // namespace platform
