// Query-block rewriting: the FROM clause and the outer-join conditions of its WHERE.
//
// Oracle's "(+)" marks the optional side of an outer join inside a WHERE condition. For each
// table X that carries the marker, the conditions with the marker become the ON clause of
// "Y LEFT JOIN X", where Y is the one other table those conditions name; X is taken out of
// the comma list and attached right after Y (PostgreSQL binds JOIN tighter than the comma,
// so an ON clause may only name tables of its own join). Conditions that name X without the
// marker stay in the WHERE clause and so keep filtering after the join, as in Oracle.

#include "SqlTranslatorPrivate.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <functional>

namespace platform::sql {

namespace {

Span trimmed(const Nodes& ns, Span s) {
    while (s.first < s.second && ns[s.first].kind == TokenKind::Space)
        ++s.first;
    while (s.second > s.first && ns[s.second - 1].kind == TokenKind::Space)
        --s.second;
    return s;
}

Nodes copySpan(const Nodes& ns, Span s) {
    return Nodes(ns.begin() + s.first, ns.begin() + s.second);
}

void append(Nodes& out, const Nodes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

Node space(const char* text) {
    return Node{TokenKind::Space, QString::fromLatin1(text), {}};
}

/// The nodes with every "(+)" (and the blanks before it) removed, at any depth.
Nodes withoutMarkers(const Nodes& ns) {
    Nodes out;
    for (const Node& n : ns) {
        if (n.isOuterJoinMarker()) {
            while (!out.empty() && out.back().kind == TokenKind::Space)
                out.pop_back();
            continue;
        }
        Node copy = n;
        if (copy.isGroup())
            copy.children = withoutMarkers(n.children);
        out.push_back(std::move(copy));
    }
    return out;
}

/// One entry of a comma FROM list.
struct FromItem {
    Span span;           ///< significant nodes of the item
    QString key;         ///< name by which columns refer to it: alias, else the table name
    bool simple = false; ///< a table or derived table with an optional alias, nothing else
    bool dual = false;
};

FromItem parseFromItem(const Nodes& ns, Span span) {
    FromItem item;
    item.span = trimmed(ns, span);
    std::vector<int> sig;
    for (int k = item.span.first; k < item.span.second; ++k)
        if (ns[k].significant())
            sig.push_back(k);
    if (sig.empty())
        unsupported(QStringLiteral("Empty entry in a FROM list"));
    std::size_t pos = 0;
    QString tableKey;
    if (ns[sig[0]].isGroup()) {
        pos = 1;
    } else if (isName(ns[sig[0]]) && !isReserved(ns[sig[0]])) {
        const NameChain chain = nameChainAt(ns, sig[0], item.span.second);
        tableKey = identifierKey(ns[chain.parts.back()]);
        item.dual = tableKey == QLatin1String("DUAL") &&
                    (chain.parts.size() == 1 ||
                     (chain.parts.size() == 2 &&
                      identifierKey(ns[chain.parts.front()]) == QLatin1String("SYS")));
        while (pos < sig.size() && sig[pos] < chain.end)
            ++pos;
    } else {
        return item;
    }
    if (pos < sig.size() && ns[sig[pos]].isWord("AS"))
        ++pos;
    if (pos < sig.size() && isName(ns[sig[pos]]) && !isReserved(ns[sig[pos]])) {
        item.key = identifierKey(ns[sig[pos]]);
        ++pos;
    } else {
        item.key = tableKey;
    }
    item.simple = pos == sig.size();
    return item;
}

/// What one WHERE condition says about tables and outer-join markers.
struct Condition {
    Nodes nodes; ///< the condition alone, blanks around it trimmed
    int markers = 0;
    QHash<QString, int> refs;      ///< qualifier -> qualified column references
    QHash<QString, int> outerRefs; ///< qualifier -> references carrying (+)
    bool unqualified = false;
    bool hasOr = false;
    bool hasSubquery = false;
};

bool isValueWord(const Node& n) {
    for (const char* w : {"SYSDATE", "USER", "NULL", "TRUE", "FALSE", "DATE"})
        if (n.isWord(w))
            return true;
    return false;
}

void scanCondition(const Nodes& ns, int from, int to, Condition& c) {
    for (int i = from; i < to; ++i) {
        const Node& n = ns[i];
        if (n.isOuterJoinMarker()) {
            ++c.markers;
            continue;
        }
        if (n.isGroup()) {
            if (isSubquery(n))
                c.hasSubquery = true;
            else
                scanCondition(n.children, 0, int(n.children.size()), c);
            continue;
        }
        if (n.isWord("OR"))
            c.hasOr = true;
        if (!isName(n) || (n.kind == TokenKind::Word && isReserved(n)))
            continue;
        const NameChain chain = nameChainAt(ns, i, to);
        const int k = nextSignificant(ns, chain.end, to);
        const bool marker = k >= 0 && ns[k].isOuterJoinMarker();
        const bool call = k >= 0 && ns[k].isGroup() && !marker;
        if (chain.parts.size() == 2 && !call) {
            const QString table = identifierKey(ns[chain.parts.front()]);
            ++c.refs[table];
            if (marker)
                ++c.outerRefs[table];
        } else if (chain.parts.size() == 1 && !call && !isValueWord(n)) {
            c.unqualified = true;
        }
        i = chain.end - 1;
    }
}

/// Splits a condition into the conditions joined by AND, at every level: a parenthesised
/// group of ANDs counts as its parts, however deeply nested, so that a "(+)" condition inside
/// it moves into ON alone and a filter beside it keeps filtering after the join.
void splitConditions(const Nodes& ns, Span span, std::vector<Nodes>& out) {
    span = trimmed(ns, span);
    bool hasOr = false;
    const std::vector<int> ands = topLevelAnds(ns, span.first, span.second, hasOr);
    if (hasOr) {
        out.push_back(copySpan(ns, span));
        return;
    }
    if (ands.empty()) {
        const Node* only = soleNode(ns, span);
        bool innerOr = false;
        if (only && only->isGroup() && !isSubquery(*only) && !only->children.empty()) {
            const Nodes& inner = only->children;
            topLevelAnds(inner, 0, int(inner.size()), innerOr);
            if (!innerOr) {
                splitConditions(inner, {0, int(inner.size())}, out);
                return;
            }
        }
        out.push_back(copySpan(ns, span));
        return;
    }
    int start = span.first;
    for (int k : ands) {
        splitConditions(ns, {start, k}, out);
        start = k + 1;
    }
    splitConditions(ns, {start, span.second}, out);
}

bool hasMarker(const Nodes& ns, int from, int to) {
    for (int i = from; i < to; ++i) {
        const Node& n = ns[i];
        if (n.isOuterJoinMarker())
            return true;
        if (n.isGroup() && !isSubquery(n) && hasMarker(n.children, 0, int(n.children.size())))
            return true;
    }
    return false;
}

bool selectsBareStar(const Nodes& ns, int select, int from) {
    for (int k = select + 1; k < from; ++k) {
        if (!ns[k].isOp("*"))
            continue;
        const int p = prevSignificant(ns, select, k);
        if (p == select || ns[p].isOp(",") || ns[p].isWord("DISTINCT") || ns[p].isWord("UNIQUE") ||
            ns[p].isWord("ALL"))
            return true;
    }
    return false;
}

/// Gives every derived table in table position of a FROM clause an alias if it has none.
void aliasDerivedTables(Nodes& from, int& counter) {
    for (int k = 0; k < int(from.size()); ++k) {
        if (!isSubquery(from[k]))
            continue;
        const int p = prevSignificant(from, 0, k);
        if (!(p < 0 || from[p].isWord("FROM") || from[p].isOp(",") || from[p].isWord("JOIN")))
            continue;
        const int n = nextSignificant(from, k + 1, int(from.size()));
        if (n >= 0 && (from[n].isWord("AS") || (isName(from[n]) && !isReserved(from[n]))))
            continue;
        Nodes alias = fragment(" AS q");
        alias.back().text += QString::number(++counter);
        alias.push_back(space(" "));
        from.insert(from.begin() + k + 1, alias.begin(), alias.end());
        k += int(alias.size());
    }
}

struct OuterJoinPlan {
    Nodes from;  ///< the new FROM clause, keyword included
    Nodes where; ///< the new WHERE clause, keyword included; empty when nothing is left
};

OuterJoinPlan planOuterJoins(const Nodes& ns, int select, int fromKw,
                             const std::vector<FromItem>& items, Span whereBody) {
    QHash<QString, int> itemByKey;
    for (int i = 0; i < int(items.size()); ++i) {
        if (!items[i].simple)
            unsupported(QStringLiteral("(+) outer join in a FROM clause with ANSI joins or "
                                       "other complex entries"));
        if (items[i].key.isEmpty())
            continue;
        if (itemByKey.contains(items[i].key))
            itemByKey[items[i].key] = -1; // ambiguous
        else
            itemByKey.insert(items[i].key, i);
    }
    const auto itemOf = [&](const QString& key) {
        const int i = itemByKey.value(key, -2);
        if (i == -2)
            unsupported(QStringLiteral("(+) outer join condition naming %1, which is not in "
                                       "its FROM list")
                            .arg(key));
        if (i == -1)
            unsupported(QStringLiteral("(+) outer join on the ambiguous name %1").arg(key));
        return i;
    };

    std::vector<Nodes> parts;
    splitConditions(ns, whereBody, parts);
    std::vector<Condition> conditions;
    for (Nodes& part : parts) {
        Condition c;
        c.nodes = std::move(part);
        scanCondition(c.nodes, 0, int(c.nodes.size()), c);
        conditions.push_back(std::move(c));
    }

    const int count = int(items.size());
    std::vector<int> parent(count, -1);
    std::vector<std::vector<int>> joinConditions(count);
    std::vector<bool> keep(conditions.size(), true);
    for (std::size_t ci = 0; ci < conditions.size(); ++ci) {
        const Condition& c = conditions[ci];
        if (c.markers == 0)
            continue;
        int marked = 0;
        for (int v : c.outerRefs)
            marked += v;
        if (marked != c.markers)
            unsupported(QStringLiteral("(+) after something that is not a qualified column"));
        if (c.outerRefs.size() > 1)
            unsupported(QStringLiteral("(+) on both sides of a condition"));
        if (c.hasOr)
            unsupported(QStringLiteral("(+) outer join condition under OR"));
        if (c.hasSubquery)
            unsupported(QStringLiteral("(+) outer join condition with a subquery"));
        if (c.unqualified)
            unsupported(QStringLiteral("(+) outer join condition with an unqualified column"));
        const QString outerKey = c.outerRefs.constBegin().key();
        if (c.refs.value(outerKey) != c.outerRefs.value(outerKey))
            unsupported(QStringLiteral("(+) missing on a column of %1 in a condition that "
                                       "outer-joins it")
                            .arg(outerKey));
        const int x = itemOf(outerKey);
        for (auto it = c.refs.constBegin(); it != c.refs.constEnd(); ++it) {
            if (it.key() == outerKey)
                continue;
            const int y = itemOf(it.key());
            if (parent[x] >= 0 && parent[x] != y)
                unsupported(QStringLiteral("(+) outer join of %1 depending on several tables")
                                .arg(outerKey));
            parent[x] = y;
        }
        joinConditions[x].push_back(int(ci));
        keep[ci] = false;
    }
    for (int x = 0; x < count; ++x) {
        if (joinConditions[x].empty())
            continue;
        if (parent[x] < 0)
            unsupported(QStringLiteral("(+) outer join of %1 without a join condition naming "
                                       "another table")
                            .arg(items[x].key));
        int steps = 0;
        for (int p = parent[x]; p >= 0; p = parent[p])
            if (++steps > count)
                unsupported(QStringLiteral("Circular (+) outer joins"));
    }

    std::vector<std::vector<int>> children(count);
    for (int x = 0; x < count; ++x)
        if (parent[x] >= 0)
            children[parent[x]].push_back(x);

    OuterJoinPlan plan;
    plan.from.push_back(ns[fromKw]);
    plan.from.push_back(space(" "));
    std::vector<int> order;
    std::function<void(int)> attach = [&](int p) {
        for (int x : children[p]) {
            order.push_back(x);
            append(plan.from, fragment("\nLEFT JOIN "));
            append(plan.from, copySpan(ns, items[x].span));
            append(plan.from, fragment(" ON "));
            bool first = true;
            for (int ci : joinConditions[x]) {
                if (!first)
                    append(plan.from, fragment(" AND "));
                first = false;
                append(plan.from, withoutMarkers(conditions[ci].nodes));
            }
            attach(x);
        }
    };
    bool firstRoot = true;
    for (int r = 0; r < count; ++r) {
        if (parent[r] >= 0)
            continue;
        if (!firstRoot)
            append(plan.from, fragment(",\n"));
        firstRoot = false;
        order.push_back(r);
        append(plan.from, copySpan(ns, items[r].span));
        attach(r);
    }
    plan.from.push_back(space("\n"));
    if (!std::is_sorted(order.begin(), order.end()) && selectsBareStar(ns, select, fromKw))
        unsupported(QStringLiteral("SELECT * over a (+) outer join that changes the order of "
                                   "the FROM list"));

    bool firstKept = true;
    for (std::size_t ci = 0; ci < conditions.size(); ++ci) {
        if (!keep[ci])
            continue;
        if (firstKept) {
            plan.where.push_back(ns[whereBody.first - 1]);
            plan.where.push_back(space(" "));
        } else {
            append(plan.where, fragment("\nAND "));
        }
        firstKept = false;
        append(plan.where, conditions[ci].nodes);
    }
    if (!plan.where.empty())
        plan.where.push_back(space("\n"));
    return plan;
}

/// The commas between the entries of a FROM clause (its keyword first) become CROSS JOIN:
/// SQLite reads the tables of a CROSS JOIN in the written order and joins them as it joins
/// the comma list (both bind left to right, as its LEFT JOINs do).
void joinInWrittenOrder(Nodes& from) {
    for (int k = 1; k < int(from.size()); ++k) {
        if (!from[k].isOp(","))
            continue;
        const Nodes cross = fragment(" CROSS JOIN");
        from.erase(from.begin() + k);
        from.insert(from.begin() + k, cross.begin(), cross.end());
        k += int(cross.size()) - 1;
    }
}

/// Rewrites the block that starts with the SELECT at index select and ends before end.
void rewriteBlock(Nodes& ns, int select, int end, int& aliasCounter, bool writtenOrder) {
    int fromKw = -1;
    for (int k = select + 1; k < end && fromKw < 0; ++k)
        if (ns[k].isWord("FROM"))
            fromKw = k;
    if (fromKw < 0)
        return;
    int fromEnd = end, where = -1, whereEnd = end;
    for (int k = fromKw + 1; k < end; ++k) {
        if (ns[k].isWord("WHERE") && where < 0) {
            where = fromEnd = k;
        } else if (endsQueryClause(ns[k])) {
            (where < 0 ? fromEnd : whereEnd) = k;
            break;
        }
    }

    std::vector<FromItem> items;
    int start = fromKw + 1;
    for (int k = fromKw + 1; k <= fromEnd; ++k) {
        if (k == fromEnd || ns[k].isOp(",")) {
            items.push_back(parseFromItem(ns, {start, k}));
            start = k + 1;
        }
    }

    Nodes newFrom;
    Nodes newWhere;
    int replaceEnd = fromEnd;
    if (where >= 0 && hasMarker(ns, where + 1, whereEnd)) {
        OuterJoinPlan plan = planOuterJoins(ns, select, fromKw, items, {where + 1, whereEnd});
        newFrom = std::move(plan.from);
        newWhere = std::move(plan.where);
        replaceEnd = whereEnd;
    } else if (items.size() == 1 && items[0].dual && items[0].simple) {
        // Both engines accept a SELECT without FROM; the blanks around it stay.
        replaceEnd = items[0].span.second;
    } else {
        for (const FromItem& item : items)
            if (item.dual)
                unsupported(QStringLiteral("DUAL joined with other tables"));
        newFrom = copySpan(ns, {fromKw, fromEnd});
    }
    aliasDerivedTables(newFrom, aliasCounter);
    if (writtenOrder)
        joinInWrittenOrder(newFrom);
    append(newFrom, newWhere);
    ns.erase(ns.begin() + fromKw, ns.begin() + replaceEnd);
    ns.insert(ns.begin() + fromKw, newFrom.begin(), newFrom.end());
}

int blockEnd(const Nodes& ns, int select) {
    for (int k = select + 1; k < int(ns.size()); ++k)
        if (ns[k].isWord("UNION") || ns[k].isWord("INTERSECT") || ns[k].isWord("MINUS") ||
            ns[k].isWord("EXCEPT") || ns[k].isOp(";"))
            return k;
    return int(ns.size());
}

} // namespace

bool endsQueryClause(const Node& n) {
    for (const char* w : {"GROUP", "HAVING", "ORDER", "CONNECT", "START", "FOR", "MODEL", "WINDOW",
                          "FETCH", "OFFSET", "LIMIT", "RETURNING"})
        if (n.isWord(w))
            return true;
    return false;
}

std::vector<int> topLevelAnds(const Nodes& ns, int from, int to, bool& hasOr) {
    std::vector<int> ands;
    int caseDepth = 0;
    bool between = false;
    hasOr = false;
    for (int k = from; k < to; ++k) {
        const Node& n = ns[k];
        if (n.isWord("CASE"))
            ++caseDepth;
        else if (n.isWord("END"))
            --caseDepth;
        else if (caseDepth == 0 && n.isWord("BETWEEN"))
            between = true;
        else if (caseDepth == 0 && n.isWord("OR"))
            hasOr = true;
        else if (caseDepth == 0 && n.isWord("AND")) {
            if (between)
                between = false;
            else
                ands.push_back(k);
        }
    }
    return ands;
}

void rewriteQueryBlocks(Nodes& ns, int& aliasCounter, Dialect dialect, JoinOrder joinOrder) {
    for (Node& n : ns)
        if (n.isGroup())
            rewriteQueryBlocks(n.children, aliasCounter, dialect, joinOrder);
    const bool writtenOrder = dialect == Dialect::SQLite && joinOrder == JoinOrder::Written;
    std::vector<int> selects;
    for (int k = 0; k < int(ns.size()); ++k)
        if (ns[k].isWord("SELECT"))
            selects.push_back(k);
    // Last block first: rewriting one never moves the start of an earlier one.
    for (auto it = selects.rbegin(); it != selects.rend(); ++it)
        rewriteBlock(ns, *it, blockEnd(ns, *it), aliasCounter, writtenOrder);
}

} // namespace platform::sql
