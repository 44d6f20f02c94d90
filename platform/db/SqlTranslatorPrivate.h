#pragma once

// Internals of SqlTranslator, shared by its source files only.

#include "Dialect.h"
#include "SqlTokenizer.h"
#include "SqlTranslator.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <map>

namespace platform::sql {

/// Reserved words: never an alias, an operand or a function name.
bool isReserved(const Node& node);
/// One of the host's schemas (VELTA, VELTA_FIN, ...), whose two-part names followed by "(" are
/// routine calls.
bool isHostSchema(const Node& node);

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

/// Rewrites the query blocks of a statement in place, at every nesting level: FROM DUAL
/// dropped, "(+)" outer joins turned into LEFT JOINs, derived tables given an alias.
/// aliasCounter numbers the generated aliases within one statement.
void rewriteQueryBlocks(Nodes& nodes, int& aliasCounter);

/// Nodes of a fixed piece of SQL written here (keywords, blanks).
Nodes fragment(const char* sql);

/// Turns a tree of Oracle nodes into the target dialect's text, expression by expression,
/// collecting the parameter names in placeholder order.
class Emitter {
public:
    Emitter(Dialect dialect, const QHash<QString, ParamType>& types, QStringList& paramOrder)
        : m_dialect(dialect), m_types(types), m_paramOrder(paramOrder) {}

    QString statement(const Nodes& nodes) { return range(nodes, 0, int(nodes.size())); }
    /// A procedure call of a PL/SQL block (a name, optionally with arguments) as an
    /// expression: schema.package.proc(...) -> the host's function name.
    QString procedureCall(const Nodes& nodes, int from, int to);

private:
    enum class Clause { Expr, SelectList, TableList, TableRef };

    QString range(const Nodes& nodes, int from, int to);
    /// SQLite only: NULLS LAST/FIRST to add after the items of ORDER BY clauses, by the index
    /// of each item's last node.
    std::map<int, QString> nullOrdering(const Nodes& nodes, int from, int to) const;
    QString trimmedRange(const Nodes& nodes, int from, int to);
    int name(const Nodes& nodes, int from, int i, int to, Clause clause, QString& out);
    QString function(const QString& upperName, const Node& nameNode, const QString& gap,
                     const Node& group);
    QString routine(const QStringList& parts, const Node* group);
    QString rowid(const Nodes& nodes, int from, int i, const NameChain& chain, int to,
                  Clause clause);
    QString decode(const Nodes& args, const std::vector<std::pair<int, int>>& spans);
    QString toChar(const Nodes& args, const std::vector<std::pair<int, int>>& spans);
    QString operand(const Nodes& nodes, int from, int to);
    QString placeholder(const QString& name, bool compared);

    Dialect m_dialect;
    const QHash<QString, ParamType>& m_types;
    QStringList& m_paramOrder;
    const Nodes* m_inList = nullptr; ///< contents of the IN (...) list being emitted
};

} // namespace platform::sql
