#pragma once

// Internals of SqlTranslator, shared by its source files only.

#include "Dialect.h"
#include "HostNames.h"
#include "SqlTokenizer.h"
#include "SqlTranslator.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <utility>

namespace platform::sql {

// --- Nodes (SqlTranslatorNodes.cpp) ----------------------------------------------------

using Span = std::pair<int, int>;
using Spans = std::vector<Span>;

/// Reserved words: never an alias, an operand or a function name.
bool isReserved(const Node& node);
/// The node ends an operand, so that a "+" or "-" after it is binary.
bool endsOperand(const Node& node);
/// One of the host's schemas, whose two-part names followed by "(" are routine calls.
bool isHostSchema(const Node& node);
/// A word or a quoted identifier.
bool isName(const Node& node);

/// Throws UnsupportedSql with the given text.
[[noreturn]] void unsupported(const QString& what);

/// A dotted name a.b.c starting at a node: indices of its parts, and the index past it.
struct NameChain {
    std::vector<int> parts;
    int end = 0;
};
/// Parts are words or quoted identifiers joined by "." with nothing in between.
NameChain nameChainAt(const Nodes& nodes, int i, int to);

/// Index past the primary (name, call, literal, parameter, parenthesised group, CASE..END)
/// that starts at significant node i; -1 when node i does not start one.
int primaryEnd(const Nodes& nodes, int i, int to);
/// Start of the primary that ends with significant node last; -1 when there is none.
int primaryStart(const Nodes& nodes, int from, int last);

/// Arguments of a call: spans between top-level commas, blanks trimmed.
Spans splitArgs(const Nodes& nodes);
/// The only significant node of a span, or nullptr.
const Node* soleNode(const Nodes& nodes, Span span);
/// The span is one primary.
bool isPrimarySpan(const Nodes& nodes, Span span);
/// A parenthesised SELECT.
bool isSubquery(const Node& node);

/// Nodes of a fixed piece of SQL written here (keywords, blanks).
Nodes fragment(const char* sql);

/// Rewrites the query blocks of a statement in place, at every nesting level: FROM DUAL
/// dropped, "(+)" outer joins turned into LEFT JOINs, derived tables given an alias; with
/// JoinOrder::Written on SQLite, the commas of FROM lists become CROSS JOIN.
/// aliasCounter numbers the generated aliases within one statement.
void rewriteQueryBlocks(Nodes& nodes, int& aliasCounter, Dialect dialect, JoinOrder joinOrder);

/// A keyword that ends a FROM list or a WHERE condition (GROUP, ORDER, CONNECT, ...).
bool endsQueryClause(const Node& node);
/// The ANDs of nodes [from, to) at this level (not the AND of BETWEEN, nor one inside CASE),
/// and whether an OR stands beside them.
std::vector<int> topLevelAnds(const Nodes& nodes, int from, int to, bool& hasOr);

/// The ORDER BY item in span key, of the clause whose ORDER keyword is at orderKw in a level
/// that starts at from, is a column that holds a value in every row of the result
/// (SqlTranslatorNullOrder.cpp). False wherever that cannot be shown.
bool orderKeyNeverNull(const Nodes& nodes, int from, int orderKw, Span key);

// --- Emitting --------------------------------------------------------------------------

/// What an expression yields, as far as the text alone tells (a column's type is unknown).
enum class ValueType { Unknown, Null, Text, Number, Date };

/// What "acc + term" (minus: "acc - term") yields, by Oracle's rules for dates and numbers.
ValueType additiveType(ValueType acc, bool minus, ValueType term);

/// Turns a tree of Oracle nodes into the target dialect's text, expression by expression,
/// collecting the parameter names in placeholder order.
class Emitter {
public:
    Emitter(Dialect dialect, const QHash<QString, ParamType>& types, QStringList& paramOrder,
            const QSet<QString>& wholeNumberTexts)
        : m_dialect(dialect), m_types(types), m_paramOrder(paramOrder),
          m_wholeNumberTexts(wholeNumberTexts) {}

    QString statement(const Nodes& nodes) { return range(nodes, 0, int(nodes.size())); }
    /// A procedure call of a PL/SQL block (a name, optionally with arguments) as an
    /// expression: schema.package.proc(...) -> the host's function name.
    QString procedureCall(const Nodes& nodes, int from, int to);

    /// The target text of nodes [from, to), an expression or a list of them.
    QString expr(const Nodes& nodes, int from, int to) { return range(nodes, from, to); }
    /// The target text of an expression converted to text as Oracle converts it.
    QString text(const Nodes& nodes, int from, int to);
    /// What the expression in nodes [from, to) yields (SqlTranslatorTypes.cpp).
    ValueType typeOf(const Nodes& nodes, int from, int to) const;
    Dialect dialect() const { return m_dialect; }
    QString routine(HostRoutine id) const { return hostRoutineName(id, m_dialect); }

private:
    enum class Clause { Expr, SelectList, TableList, TableRef };

    QString range(const Nodes& nodes, int from, int to);
    /// SQLite only: NULLS LAST/FIRST to add after the items of ORDER BY clauses, by the index
    /// of each item's last node.
    std::map<int, QString> nullOrdering(const Nodes& nodes, int from, int to) const;
    QString trimmedRange(const Nodes& nodes, int from, int to);
    int name(const Nodes& nodes, int from, int i, int to, Clause clause, QString& out);
    QString call(const Nodes& nodes, const NameChain& chain, const Node* group);
    QString rowid(const Nodes& nodes, int from, int i, const NameChain& chain, int to,
                  Clause clause);
    QString concatenation(const Nodes& nodes, const Spans& operands);
    QString decodeComparison(const Nodes& nodes, Span other, const Node& decodeArgs);
    QString operand(const Nodes& nodes, int from, int to);
    QString arithmetic(const Nodes& nodes, const Spans& terms, const std::vector<bool>& minus);
    QString placeholder(const QString& name, bool compared);
    /// Text parameters compared with a column: param node index -> the column's span.
    std::map<int, Span> comparedTexts(const Nodes& nodes, int from, int to) const;
    /// SQLite: divisors to check for zero, start -> end (PostgreSQL raises by itself).
    std::map<int, int> divisors(const Nodes& nodes, int from, int to) const;
    /// PostgreSQL: the last node of each LIKE pattern that needs "ESCAPE ''".
    std::map<int, QString> likeEscapes(const Nodes& nodes, int from, int to) const;
    ParamType paramType(const QString& name) const;
    ValueType primaryType(const Nodes& nodes, int from, int to) const;

    Dialect m_dialect;
    const QHash<QString, ParamType>& m_types;
    QStringList& m_paramOrder;
    const QSet<QString>& m_wholeNumberTexts;
    const Nodes* m_inList = nullptr; ///< contents of the IN (...) list being emitted
};

// --- Functions (SqlTranslatorFunctions.cpp) --------------------------------------------

/// A call of a function as the emitter meets it.
struct FunctionCall {
    Emitter& emitter;
    QString name;    ///< upper case
    QString written; ///< as the statement writes it
    const Nodes& args;
    Spans spans;

    QString arg(std::size_t i) const { return emitter.expr(args, spans[i].first, spans[i].second); }
    QString text(std::size_t i) const {
        return emitter.text(args, spans[i].first, spans[i].second);
    }
    ValueType type(std::size_t i) const {
        return emitter.typeOf(args, spans[i].first, spans[i].second);
    }
    const Node* sole(std::size_t i) const { return soleNode(args, spans[i]); }
    bool pg() const { return emitter.dialect() == Dialect::PostgreSQL; }
};

/// The function's rewrite for the emitter's dialect. Throws UnsupportedSql for a function
/// the translator does not know, or a form of it that it cannot render with Oracle's meaning.
QString rewriteFunction(const FunctionCall& call);

/// What a call of the function yields; Unknown for a function not in the table.
ValueType functionType(const QString& upperName, const Emitter& emitter, const Nodes& args,
                       const Spans& spans);

} // namespace platform::sql
