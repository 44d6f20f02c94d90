// ORDER BY keys that can never be NULL. SQLite sorts NULL first where Oracle sorts it last,
// so the emitter writes NULLS LAST; but SQLite's planner can take at most one such key from
// an index, so a key whose rows all hold a value keeps its plain form and the index that
// supplies the order can serve it. Whatever this file cannot prove keeps NULLS LAST.

#include "SqlTranslatorPrivate.h"

#include <optional>

namespace platform::sql {

namespace {

bool isSetOperator(const Node& n) {
    return n.isWord("UNION") || n.isWord("INTERSECT") || n.isWord("MINUS") || n.isWord("EXCEPT");
}

bool isComparisonOperator(const Node& n) {
    for (const char* op : {"=", "<>", "!=", "^=", "<", ">", "<=", ">="})
        if (n.isOp(op))
            return true;
    return false;
}

/// The clauses of the one query block of a nesting level, up to (not including) node `to`.
struct Block {
    int select = -1;
    int fromKw = -1;
    int fromEnd = -1;
    int where = -1; ///< the WHERE keyword, or -1
    int whereEnd = -1;
};

/// The level's query block; none for a compound (UNION ...), a level without SELECT or FROM,
/// and a grouping that adds rows of its own (ROLLUP, CUBE, GROUPING SETS fill NULLs in).
std::optional<Block> blockOf(const Nodes& ns, int from, int to) {
    Block b;
    for (int k = from; k < to; ++k) {
        const Node& n = ns[k];
        if (isSetOperator(n) || n.isWord("ROLLUP") || n.isWord("CUBE") || n.isWord("GROUPING"))
            return std::nullopt;
        if (n.isWord("SELECT")) {
            if (b.select >= 0)
                return std::nullopt;
            b.select = k;
        } else if (n.isWord("FROM") && b.select >= 0 && b.fromKw < 0) {
            b.fromKw = k;
        } else if (b.fromKw >= 0 && b.fromEnd < 0 && n.isWord("WHERE")) {
            b.fromEnd = b.where = k;
        } else if (b.fromKw >= 0 && endsQueryClause(n)) {
            if (b.fromEnd < 0)
                b.fromEnd = k;
            else if (b.where >= 0 && b.whereEnd < 0)
                b.whereEnd = k;
        }
    }
    if (b.select < 0 || b.fromKw < 0)
        return std::nullopt;
    if (b.fromEnd < 0)
        b.fromEnd = to;
    if (b.where >= 0 && b.whereEnd < 0)
        b.whereEnd = to;
    return b;
}

/// The significant nodes of [from, to).
std::vector<int> significant(const Nodes& ns, int from, int to) {
    std::vector<int> out;
    for (int k = from; k < to; ++k)
        if (ns[k].significant())
            out.push_back(k);
    return out;
}

/// A plain column reference filling the span: one or two names, nothing else. Its parts as
/// compared names.
std::optional<QStringList> columnIn(const Nodes& ns, Span span) {
    const int a = nextSignificant(ns, span.first, span.second);
    if (a < 0 || !isName(ns[a]) || isReserved(ns[a]))
        return std::nullopt;
    const NameChain chain = nameChainAt(ns, a, span.second);
    if (chain.parts.size() > 2 || nextSignificant(ns, chain.end, span.second) >= 0)
        return std::nullopt;
    QStringList parts;
    for (int p : chain.parts)
        parts << identifierKey(ns[p]);
    return parts;
}

bool hasOuterJoinMarker(const Nodes& ns, int from, int to) {
    for (int k = from; k < to; ++k) {
        if (ns[k].isOuterJoinMarker())
            return true;
        if (ns[k].isGroup() && hasOuterJoinMarker(ns[k].children, 0, int(ns[k].children.size())))
            return true;
    }
    return false;
}

bool conjunctionForces(const Nodes& ns, Span span, const QStringList& column);

/// One condition of an AND chain that is true only where the column holds a value:
/// "col IS NOT NULL", "col [NOT] BETWEEN a AND b", "col op x" or "x op col" with a
/// comparison operator (not against ANY/ALL/SOME: "col <> ALL (empty)" is true for NULL),
/// or a parenthesised AND chain with such a condition.
bool conditionForces(const Nodes& ns, Span span, const QStringList& column) {
    const std::vector<int> sig = significant(ns, span.first, span.second);
    if (sig.empty() || hasOuterJoinMarker(ns, span.first, span.second))
        return false;
    if (sig.size() == 1 && ns[sig[0]].isGroup() && !isSubquery(ns[sig[0]])) {
        const Nodes& inner = ns[sig[0]].children;
        return conjunctionForces(inner, {0, int(inner.size())}, column);
    }
    const auto isColumn = [&](int from, int to) {
        const std::optional<QStringList> c = columnIn(ns, {from, to});
        return c && *c == column;
    };
    const std::size_t n = sig.size();
    if (n >= 4 && ns[sig[n - 3]].isWord("IS") && ns[sig[n - 2]].isWord("NOT") &&
        ns[sig[n - 1]].isWord("NULL"))
        return isColumn(span.first, sig[n - 3]);

    // The words and operators outside CASE ... END.
    int caseDepth = 0;
    int between = -1;
    std::vector<int> comparisons;
    bool other = false;
    for (int k : sig) {
        const Node& node = ns[k];
        if (node.isWord("CASE")) {
            ++caseDepth;
        } else if (node.isWord("END")) {
            --caseDepth;
        } else if (caseDepth > 0) {
            continue;
        } else if (node.isWord("BETWEEN")) {
            if (between < 0)
                between = k;
        } else if (isComparisonOperator(node)) {
            comparisons.push_back(k);
        } else if (node.isWord("IS") || node.isWord("NOT") || node.isWord("LIKE") ||
                   node.isWord("IN") || node.isWord("EXISTS") || node.isWord("OR") ||
                   node.isWord("PRIOR")) {
            other = true;
        }
    }
    if (between >= 0) {
        int end = between;
        if (const int p = prevSignificant(ns, span.first, between); p >= 0 && ns[p].isWord("NOT"))
            end = p;
        return isColumn(span.first, end);
    }
    if (other || comparisons.size() != 1)
        return false;
    const int op = comparisons.front();
    if (isColumn(span.first, op)) {
        const int r = nextSignificant(ns, op + 1, span.second);
        return r >= 0 && !ns[r].isWord("ANY") && !ns[r].isWord("ALL") && !ns[r].isWord("SOME");
    }
    return isColumn(op + 1, span.second);
}

/// The span, an AND chain with nothing beside it under OR, has a condition that forces the
/// column to hold a value.
bool conjunctionForces(const Nodes& ns, Span span, const QStringList& column) {
    bool hasOr = false;
    const std::vector<int> ands = topLevelAnds(ns, span.first, span.second, hasOr);
    if (hasOr)
        return false;
    int start = span.first;
    for (int k : ands) {
        if (conditionForces(ns, {start, k}, column))
            return true;
        start = k + 1;
    }
    return conditionForces(ns, {start, span.second}, column);
}

/// An item of a select list: the name it gives its column, and its expression.
struct SelectItem {
    QString name; ///< empty when the item names no column (an expression without alias, *)
    Span expr;
};

std::vector<SelectItem> selectItems(const Nodes& ns, const Block& b) {
    std::vector<SelectItem> items;
    int start = b.select + 1;
    if (const int k = nextSignificant(ns, start, b.fromKw);
        k >= 0 && (ns[k].isWord("DISTINCT") || ns[k].isWord("UNIQUE") || ns[k].isWord("ALL")))
        start = k + 1;
    for (int k = start; k <= b.fromKw; ++k) {
        if (k < b.fromKw && !ns[k].isOp(","))
            continue;
        const std::vector<int> sig = significant(ns, start, k);
        start = k + 1;
        SelectItem item;
        if (sig.empty())
            continue;
        const int last = sig.back();
        const int before = sig.size() > 1 ? sig[sig.size() - 2] : -1;
        if (before >= 0 && isName(ns[last]) && !isReserved(ns[last]) &&
            (ns[before].isWord("AS") || (endsOperand(ns[before]) && !ns[before].isOp(".")))) {
            // "expr alias" or "expr AS alias"
            item.name = identifierKey(ns[last]);
            const int exprEnd = ns[before].isWord("AS") ? before : last;
            item.expr = {sig.front(), exprEnd};
        } else if (const std::optional<QStringList> c = columnIn(ns, {sig.front(), last + 1})) {
            // A column without alias is named after itself.
            item.name = c->back();
            item.expr = {sig.front(), last + 1};
        }
        items.push_back(item);
    }
    return items;
}

/// The derived table that is the block's only FROM entry, with the name columns qualify it
/// by (empty without alias).
const Node* onlyDerivedTable(const Nodes& ns, const Block& b, QString& alias) {
    const std::vector<int> sig = significant(ns, b.fromKw + 1, b.fromEnd);
    if (sig.empty() || !isSubquery(ns[sig[0]]))
        return nullptr;
    std::size_t pos = 1;
    if (pos < sig.size() && ns[sig[pos]].isWord("AS"))
        ++pos;
    if (pos < sig.size() && isName(ns[sig[pos]]) && !isReserved(ns[sig[pos]]))
        alias = identifierKey(ns[sig[pos++]]);
    return pos == sig.size() ? &ns[sig[0]] : nullptr;
}

/// Whether the column that `key` names in the block of [from, to) holds a value in every
/// row: through the select list's alias or column of that name to a plain column, which a
/// condition of the block's WHERE forces, or which comes out of the block's only FROM entry,
/// a derived table, where the same holds.
bool neverNull(const Nodes& ns, int from, int to, QStringList key, int depth) {
    const std::optional<Block> b = blockOf(ns, from, to);
    if (!b || depth > 16)
        return false;
    QStringList column = key;
    if (key.size() == 1) {
        // Oracle takes a select list name before a column of the FROM tables.
        const SelectItem* named = nullptr;
        for (const SelectItem& item : selectItems(ns, *b)) {
            if (item.name != key.front())
                continue;
            if (named)
                return false; // ambiguous
            named = &item;
        }
        if (named) {
            const std::optional<QStringList> c = columnIn(ns, named->expr);
            if (!c)
                return false;
            column = *c;
        }
    }
    if (b->where >= 0 && conjunctionForces(ns, {b->where + 1, b->whereEnd}, column))
        return true;
    QString alias;
    const Node* derived = onlyDerivedTable(ns, *b, alias);
    if (!derived || (column.size() == 2 && column.front() != alias))
        return false;
    const Nodes& inner = derived->children;
    return neverNull(inner, 0, int(inner.size()), {column.back()}, depth + 1);
}

} // namespace

bool orderKeyNeverNull(const Nodes& ns, int from, int orderKw, Span key) {
    int last = prevSignificant(ns, key.first, key.second);
    if (last >= 0 && (ns[last].isWord("ASC") || ns[last].isWord("DESC")))
        key.second = last;
    const std::optional<QStringList> column = columnIn(ns, key);
    return column && neverNull(ns, from, orderKw, *column, 0);
}

} // namespace platform::sql
