// Reading the node tree: names, primaries, call arguments.

#include "DbError.h"
#include "SqlTranslatorPrivate.h"

#include <QSet>

namespace platform::sql {

namespace {

// Basic reading of a node list for the rest of the translator: which nodes count as names, where
// an operand starts and ends, and how a call's children split into arguments. Positions are
// indexes into one nesting level, and ranges are half-open. primaryEnd walks forward from an
// operand's first node and primaryStart backward from its last; both return -1 when no operand is
// there, so callers must test before indexing. The nodes passed in are only read.
QSet<QString> makeSet(std::initializer_list<const char*> words) {
    QSet<QString> s;
    for (const char* w : words)
        s.insert(QString::fromLatin1(w));
    return s;
}

// With k on the c of a.b.c at index 4, k moves to 2 and then 0. The bound on from keeps the walk
// inside the caller's span.
int chainStartBackward(const Nodes& ns, int from, int k) {
    while (k - 2 >= from && ns[k - 1].isOp(".") && isName(ns[k - 2]))
        k -= 2;
    return k;
}

} // namespace

// Never returns normally; splitArgs relies on the throw to keep empty spans out of its result.
void unsupported(const QString& what) {
    throw UnsupportedSql(what);
}

bool isName(const Node& n) {
    return n.kind == TokenKind::Word || n.kind == TokenKind::Quoted;
}

// Only unquoted words can be reserved, in either case, so a quoted "ORDER" still passes as a name.
bool isReserved(const Node& node) {
    static const QSet<QString> words = makeSet(
        {"SELECT",    "FROM",    "WHERE",     "GROUP",  "BY",       "HAVING",  "ORDER",  "UNION",
         "INTERSECT", "MINUS",   "EXCEPT",    "ALL",    "DISTINCT", "UNIQUE",  "AND",    "OR",
         "NOT",       "NULL",    "IS",        "IN",     "LIKE",     "BETWEEN", "EXISTS", "CASE",
         "WHEN",      "THEN",    "ELSE",      "END",    "AS",       "ON",      "JOIN",   "LEFT",
         "RIGHT",     "INNER",   "OUTER",     "FULL",   "CROSS",    "NATURAL", "USING",  "INTO",
         "VALUES",    "SET",     "UPDATE",    "DELETE", "INSERT",   "CONNECT", "START",  "WITH",
         "PRIOR",     "ESCAPE",  "ANY",       "SOME",   "FOR",      "NOWAIT",  "OF",     "FETCH",
         "OFFSET",    "LIMIT",   "RETURNING", "MODEL",  "OVER",     "ASC",     "DESC",   "NULLS",
         "BEGIN",     "DECLARE", "MERGE",     "WINDOW", "PARTITION"});
    return node.kind == TokenKind::Word && words.contains(node.text.toUpper());
}

bool endsOperand(const Node& n) {
    switch (n.kind) {
    case TokenKind::String:
    case TokenKind::Number:
    case TokenKind::Param:
    case TokenKind::Quoted:
        return true;
    case TokenKind::Group:
        return !n.isOuterJoinMarker();
    case TokenKind::Word:
        // NULL and END are reserved yet close an operand, which lets a select list see the name
        // after them as an alias.
        return !isReserved(n) || n.isWord("NULL") || n.isWord("END");
    default:
        return false;
    }
}

bool isHostSchema(const Node& node) {
    return isName(node) && isHostSchemaName(identifierKey(node));
}

bool isSubquery(const Node& n) {
    if (!n.isGroup())
        return false;
    const int k = nextSignificant(n.children, 0, int(n.children.size()));
    return k >= 0 && (n.children[k].isWord("SELECT") || n.children[k].isWord("WITH"));
}

// The caller must ensure that ns[i] is a name. For a.b at 0 to 2, parts is {0, 2} and end is 3; in
// t.* the dot stays outside the chain, as no name follows it.
NameChain nameChainAt(const Nodes& ns, int i, int to) {
    NameChain chain;
    chain.parts.push_back(i);
    int k = i + 1;
    while (k + 1 < to && ns[k].isOp(".") && isName(ns[k + 1])) {
        chain.parts.push_back(k + 1);
        k += 2;
    }
    chain.end = k;
    return chain;
}

int primaryEnd(const Nodes& ns, int i, int to) {
    const Node& n = ns[i];
    switch (n.kind) {
    case TokenKind::String:
    case TokenKind::Number:
    case TokenKind::Param:
        return i + 1;
    case TokenKind::Group:
        return n.isOuterJoinMarker() ? -1 : i + 1;
    case TokenKind::Word:
        if (n.isWord("CASE")) {
            // Counts nested CASE expressions, so an inner END does not finish the outer one.
            int depth = 0;
            for (int k = i; k < to; ++k) {
                if (ns[k].isWord("CASE"))
                    ++depth;
                else if (ns[k].isWord("END") && --depth == 0)
                    return k + 1;
            }
            return -1;
        }
        if (isReserved(n) && !n.isWord("NULL"))
            return -1;
        [[fallthrough]];
    case TokenKind::Quoted: {
        const NameChain chain = nameChainAt(ns, i, to);
        // A group after the name is a call's argument list, even with insignificant nodes between.
        // An outer join marker is not, so the operand then ends at the name.
        const int k = nextSignificant(ns, chain.end, to);
        if (k >= 0 && ns[k].isGroup() && !ns[k].isOuterJoinMarker() && !n.isWord("NULL"))
            return k + 1;
        return chain.end;
    }
    default:
        return -1;
    }
}

int primaryStart(const Nodes& ns, int from, int last) {
    const Node& n = ns[last];
    switch (n.kind) {
    case TokenKind::String:
    case TokenKind::Number:
    case TokenKind::Param:
        return last;
    case TokenKind::Group: {
        if (n.isOuterJoinMarker())
            return -1;
        // For f(x) the operand starts at the name chain, but after a reserved word such as IN the
        // group stands alone.
        const int p = prevSignificant(ns, from, last);
        if (p >= 0 && isName(ns[p]) && !isReserved(ns[p]))
            return chainStartBackward(ns, from, p);
        return last;
    }
    case TokenKind::Word:
        if (n.isWord("END")) {
            int depth = 0;
            for (int k = last; k >= from; --k) {
                if (ns[k].isWord("END"))
                    ++depth;
                else if (ns[k].isWord("CASE") && --depth == 0)
                    return k;
            }
            return -1;
        }
        if (isReserved(n) && !n.isWord("NULL"))
            return -1;
        [[fallthrough]];
    case TokenKind::Quoted:
        return chainStartBackward(ns, from, last);
    default:
        return -1;
    }
}

Spans splitArgs(const Nodes& ns) {
    Spans spans;
    int start = 0;
    const int n = int(ns.size());
    // An empty list, as in f(), is valid and yields no spans, while a stray comma throws below.
    if (nextSignificant(ns, 0, n) < 0)
        return spans;
    // Runs one step past the last node to close the final argument. Commas of nested calls sit in
    // child groups and are not seen here.
    for (int i = 0; i <= n; ++i) {
        if (i == n || ns[i].isOp(",")) {
            int a = start, b = i;
            while (a < b && !ns[a].significant())
                ++a;
            while (b > a && !ns[b - 1].significant())
                --b;
            if (a == b)
                unsupported(QStringLiteral("Empty argument in a function call"));
            spans.emplace_back(a, b);
            start = i + 1;
        }
    }
    return spans;
}

// The pointer refers into ns, so it lasts only while that vector is unchanged.
const Node* soleNode(const Nodes& ns, Span span) {
    const int a = nextSignificant(ns, span.first, span.second);
    if (a < 0 || nextSignificant(ns, a + 1, span.second) >= 0)
        return nullptr;
    return &ns[a];
}

bool isPrimarySpan(const Nodes& ns, Span span) {
    const int a = nextSignificant(ns, span.first, span.second);
    if (a < 0)
        return false;
    const int end = primaryEnd(ns, a, span.second);
    // For a + b the primary ends after a, and the operator left over makes the result false.
    return end > 0 && nextSignificant(ns, end, span.second) < 0;
}

Nodes fragment(const char* sql) {
    return parseSql(QString::fromLatin1(sql));
}

} // namespace platform::sql
