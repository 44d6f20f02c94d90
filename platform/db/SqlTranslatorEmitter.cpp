// Expression-level rewriting: functions, package calls, pseudo-columns, parameters and the
// "||" operator, emitted in the target dialect.

#include "DbError.h"
#include "SqlTranslatorPrivate.h"

#include <QSet>
#include <map>
#include <utility>

namespace platform::sql {

namespace {

using Spans = std::vector<std::pair<int, int>>;

/// Builds output text; a "--" comment is always followed by a line break, so that text we
/// add after it (" AND ...", ")") cannot end up inside the comment.
class TextOut {
public:
    void add(const QString& t) {
        if (t.isEmpty())
            return;
        if (m_afterLineComment && !t.startsWith(u'\n') && !t.startsWith(u'\r'))
            m_text += u'\n';
        m_afterLineComment = false;
        m_text += t;
    }
    void addLineComment(const QString& t) {
        add(t);
        m_afterLineComment = true;
    }
    QString finish() {
        if (m_afterLineComment)
            m_text += u'\n';
        m_afterLineComment = false;
        return m_text;
    }

private:
    QString m_text;
    bool m_afterLineComment = false;
};

bool isArithmetic(const Node& n) {
    return n.isOp("+") || n.isOp("-") || n.isOp("*") || n.isOp("/");
}

bool isName(const Node& n) {
    return n.kind == TokenKind::Word || n.kind == TokenKind::Quoted;
}

bool isComparison(const Node& n) {
    for (const char* op : {"=", "<>", "!=", "^=", "<", ">", "<=", ">="})
        if (n.isOp(op))
            return true;
    return n.isWord("LIKE");
}

/// The AND of "x BETWEEN a AND b".
bool isBetweenAnd(const Nodes& ns, int from, int andIndex) {
    for (int j = prevSignificant(ns, from, andIndex); j >= from; j = prevSignificant(ns, from, j)) {
        const Node& n = ns[j];
        if (n.isWord("BETWEEN"))
            return true;
        if (n.isOp(",") || n.isWord("AND") || n.isWord("OR") || n.isWord("WHERE") ||
            n.isWord("ON") || n.isWord("WHEN") || n.isWord("THEN") || n.isWord("ELSE") ||
            n.isWord("HAVING") || n.isWord("SELECT"))
            return false;
    }
    return false;
}

/// A node directly beside a comparison operator, after LIKE, a bound of BETWEEN, or an item
/// of an IN list (inList: nodes are the contents of "IN (...)").
bool isCompared(const Nodes& ns, int from, int i, int to, bool inList) {
    const int p = prevSignificant(ns, from, i);
    const int n = nextSignificant(ns, i + 1, to);
    if (inList && (p < 0 || ns[p].isOp(",")) && (n < 0 || ns[n].isOp(",")))
        return true;
    if (p >= 0 && (isComparison(ns[p]) || ns[p].isWord("BETWEEN") ||
                   (ns[p].isWord("AND") && isBetweenAnd(ns, from, p))))
        return true;
    return n >= 0 && isComparison(ns[n]) && !ns[n].isWord("LIKE");
}

/// A call, spanning nodes first..last, of a function that returns text on every engine.
bool isTextCall(const Nodes& ns, int first, int last) {
    if (!ns[last].isGroup() || ns[first].kind != TokenKind::Word ||
        nextSignificant(ns, first + 1, last) >= 0)
        return false;
    for (const char* f : {"UPPER", "LOWER", "TO_CHAR", "SUBSTR", "TRIM", "LTRIM", "RTRIM",
                          "REPLACE", "LPAD", "RPAD"})
        if (ns[first].isWord(f))
            return true;
    return false;
}

bool previousIsDelete(const Nodes& ns, int from, int i) {
    const int p = prevSignificant(ns, from, i);
    return p >= 0 && ns[p].isWord("DELETE");
}

int chainStartBackward(const Nodes& ns, int from, int k) {
    while (k - 2 >= from && ns[k - 1].isOp(".") && isName(ns[k - 2]))
        k -= 2;
    return k;
}

/// Arguments of a call: spans between top-level commas, blanks trimmed.
Spans splitArgs(const Nodes& ns) {
    Spans spans;
    int start = 0;
    const int n = int(ns.size());
    if (nextSignificant(ns, 0, n) < 0)
        return spans;
    for (int i = 0; i <= n; ++i) {
        if (i == n || ns[i].isOp(",")) {
            int a = start, b = i;
            while (a < b && ns[a].kind == TokenKind::Space)
                ++a;
            while (b > a && ns[b - 1].kind == TokenKind::Space)
                --b;
            if (a == b)
                unsupported(QStringLiteral("Empty argument in a function call"));
            spans.emplace_back(a, b);
            start = i + 1;
        }
    }
    return spans;
}

/// The only significant node of a span, or nullptr.
const Node* soleNode(const Nodes& ns, std::pair<int, int> span) {
    const int a = nextSignificant(ns, span.first, span.second);
    if (a < 0 || nextSignificant(ns, a + 1, span.second) >= 0)
        return nullptr;
    return &ns[a];
}

bool isPrimarySpan(const Nodes& ns, std::pair<int, int> span) {
    const int a = nextSignificant(ns, span.first, span.second);
    if (a < 0)
        return false;
    const int end = primaryEnd(ns, a, span.second);
    return end > 0 && nextSignificant(ns, end, span.second) < 0;
}

QString lowerKey(const Node& n) {
    return identifierKey(n).toLower();
}

QString sqlLiteral(const QString& text) {
    QString t = text;
    t.replace(u'\'', QLatin1String("''"));
    return u'\'' + t + u'\'';
}

/// One piece of a date format for SQLite: a strftime() format, or an element strftime lacks.
struct DatePiece {
    enum Kind { Strftime, TwoDigitYear, Hour12 } kind;
    QString format;
};

/// Oracle date format -> pieces. Accepts the elements the module uses and literal text.
std::vector<DatePiece> parseDateFormat(const QString& fmt) {
    struct Element {
        const char* oracle;
        DatePiece::Kind kind;
        const char* strftime;
    };
    static const Element elements[] = {
        {"HH24", DatePiece::Strftime, "%H"}, {"HH12", DatePiece::Hour12, ""},
        {"HH", DatePiece::Hour12, ""},       {"YYYY", DatePiece::Strftime, "%Y"},
        {"YY", DatePiece::TwoDigitYear, ""}, {"MM", DatePiece::Strftime, "%m"},
        {"MI", DatePiece::Strftime, "%M"},   {"DD", DatePiece::Strftime, "%d"},
        {"SS", DatePiece::Strftime, "%S"},
    };
    std::vector<DatePiece> pieces;
    auto literal = [&](const QString& text) {
        QString t = text;
        t.replace(u'%', QLatin1String("%%"));
        if (pieces.empty() || pieces.back().kind != DatePiece::Strftime)
            pieces.push_back({DatePiece::Strftime, QString()});
        pieces.back().format += t;
    };
    qsizetype i = 0;
    while (i < fmt.size()) {
        const QChar c = fmt.at(i);
        if (c == u'"') {
            const qsizetype close = fmt.indexOf(u'"', i + 1);
            if (close < 0)
                unsupported(QStringLiteral("TO_CHAR format with an unterminated quoted text"));
            literal(fmt.mid(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        if (QStringLiteral(" /-:.,;").contains(c)) {
            literal(QString(c));
            ++i;
            continue;
        }
        bool matched = false;
        for (const Element& e : elements) {
            const QLatin1String name(e.oracle);
            if (fmt.mid(i, name.size()).compare(name, Qt::CaseInsensitive) == 0) {
                if (e.kind == DatePiece::Strftime)
                    literal(QString());
                if (e.kind == DatePiece::Strftime)
                    pieces.back().format += QLatin1String(e.strftime);
                else
                    pieces.push_back({e.kind, QString()});
                i += name.size();
                matched = true;
                break;
            }
        }
        if (!matched) {
            qsizetype j = i + 1;
            while (j < fmt.size() && fmt.at(j).isLetterOrNumber())
                ++j;
            unsupported(QStringLiteral("TO_CHAR date format element \"%1\" is not supported")
                            .arg(fmt.mid(i, j - i)));
        }
    }
    return pieces;
}

QSet<QString> makeSet(std::initializer_list<const char*> words) {
    QSet<QString> s;
    for (const char* w : words)
        s.insert(QString::fromLatin1(w));
    return s;
}

} // namespace

// ---------------------------------------------------------------------------------------

void unsupported(const QString& what) {
    throw UnsupportedSql(what);
}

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

bool isHostSchema(const Node& node) {
    static const QSet<QString> schemas =
        makeSet({"VELTA", "VELTA_FIN", "VELTA_FIS", "VELTA_VEN", "VELTA_MAT", "VELTA_RH"});
    return isName(node) && schemas.contains(identifierKey(node).toUpper());
}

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

Nodes fragment(const char* sql) {
    return parseSql(QString::fromLatin1(sql));
}

// ---------------------------------------------------------------------------------------

QString Emitter::placeholder(const QString& name, bool compared) {
    const QString key = name.toUpper();
    m_paramOrder.append(key);
    if (m_dialect != Dialect::PostgreSQL)
        return QStringLiteral("?");
    ParamType type = ParamType::Text;
    if (auto it = m_types.constFind(key); it != m_types.constEnd()) {
        type = it.value();
    } else {
        for (auto t = m_types.constBegin(); t != m_types.constEnd(); ++t)
            if (t.key().compare(key, Qt::CaseInsensitive) == 0)
                type = t.value();
    }
    // QPSQL cannot always infer a placeholder's type, so each carries a cast; but a text
    // compared with something stays bare so that PostgreSQL takes the other side's type and
    // converts it, as Oracle does for "CODIGO = '12'".
    switch (type) {
    case ParamType::Float:
        return QStringLiteral("CAST(? AS DOUBLE PRECISION)");
    case ParamType::Date:
        return QStringLiteral("CAST(? AS DATE)");
    case ParamType::Text:
        break;
    }
    return compared ? QStringLiteral("?") : QStringLiteral("CAST(? AS TEXT)");
}

QString Emitter::trimmedRange(const Nodes& ns, int from, int to) {
    while (from < to && ns[from].kind == TokenKind::Space)
        ++from;
    while (to > from && ns[to - 1].kind == TokenKind::Space)
        --to;
    return range(ns, from, to);
}

QString Emitter::operand(const Nodes& ns, int from, int to) {
    const Node* only = soleNode(ns, {from, to});
    if (only && only->kind == TokenKind::String)
        return only->text;
    // Oracle reads NULL as '' and converts numbers to text inside a concatenation.
    QString out = QStringLiteral("COALESCE(CAST(");
    out += range(ns, from, to);
    out += QStringLiteral(" AS TEXT), '')");
    return out;
}

QString Emitter::range(const Nodes& ns, int from, int to) {
    // Operands of "||" at this level: start -> end, each translated as a whole.
    std::map<int, int> operands;
    for (int k = from; k < to; ++k) {
        if (!ns[k].isOp("||"))
            continue;
        const int l = prevSignificant(ns, from, k);
        const int a = l < 0 ? -1 : primaryStart(ns, from, l);
        const int r = nextSignificant(ns, k + 1, to);
        const int b = r < 0 ? -1 : primaryEnd(ns, r, to);
        if (a < 0 || b < 0)
            unsupported(QStringLiteral("Operand of || that is not a single name, call, literal, "
                                       "parameter or parenthesised expression"));
        const int before = prevSignificant(ns, from, a);
        const int after = nextSignificant(ns, b, to);
        if ((before >= 0 && isArithmetic(ns[before])) || (after >= 0 && isArithmetic(ns[after])))
            unsupported(QStringLiteral("Arithmetic operator directly beside || (precedence "
                                       "differs between engines; add parentheses)"));
        operands[a] = l + 1;
        operands[r] = b;
    }

    // Left operands of "/": Oracle divides exactly, both engines truncate integer / integer.
    std::map<int, int> dividends;
    for (int k = from; k < to; ++k) {
        if (!ns[k].isOp("/"))
            continue;
        const int l = prevSignificant(ns, from, k);
        const int a = l < 0 ? -1 : primaryStart(ns, from, l);
        if (a < 0)
            unsupported(QStringLiteral("Left operand of / that is not a single name, call, "
                                       "literal, parameter or parenthesised expression"));
        dividends[a] = l + 1;
    }
    // PostgreSQL: LIKE wants text where Oracle converts a number or date by itself.
    std::map<int, int> likeOperands;
    if (m_dialect == Dialect::PostgreSQL) {
        for (int k = from; k < to; ++k) {
            if (!ns[k].isWord("LIKE"))
                continue;
            int l = prevSignificant(ns, from, k);
            if (l >= 0 && ns[l].isWord("NOT"))
                l = prevSignificant(ns, from, l);
            const int a = l < 0 ? -1 : primaryStart(ns, from, l);
            if (a < 0 || operands.count(a) || dividends.count(a) ||
                (a == l && ns[a].kind == TokenKind::String) || isTextCall(ns, a, l))
                continue;
            likeOperands[a] = l + 1;
        }
    }
    const std::map<int, QString> nullOrder = nullOrdering(ns, from, to);
    auto pendingOrder = nullOrder.begin();

    TextOut out;
    Clause clause = Clause::Expr;
    for (int i = from; i < to;) {
        for (; pendingOrder != nullOrder.end() && pendingOrder->first < i; ++pendingOrder)
            out.add(pendingOrder->second);
        if (auto op = operands.find(i); op != operands.end()) {
            out.add(operand(ns, op->first, op->second));
            i = op->second;
            continue;
        }
        if (auto like = likeOperands.find(i); like != likeOperands.end()) {
            out.add(QStringLiteral("CAST("));
            out.add(range(ns, like->first, like->second));
            out.add(QStringLiteral(" AS TEXT)"));
            i = like->second;
            continue;
        }
        if (auto d = dividends.find(i); d != dividends.end()) {
            out.add(QStringLiteral("CAST("));
            out.add(range(ns, d->first, d->second));
            out.add(m_dialect == Dialect::SQLite ? QStringLiteral(" AS REAL)")
                                                 : QStringLiteral(" AS numeric)"));
            i = d->second;
            continue;
        }
        const Node& n = ns[i];
        switch (n.kind) {
        case TokenKind::Space:
        case TokenKind::BlockComment:
            out.add(n.text);
            break;
        case TokenKind::LineComment:
            out.addLineComment(n.text);
            break;
        case TokenKind::String:
            // Oracle has no empty string: '' is NULL.
            out.add(n.text == QLatin1String("''") ? QStringLiteral("NULL") : n.text);
            break;
        case TokenKind::Number:
            out.add(n.text);
            break;
        case TokenKind::Param:
            out.add(placeholder(n.text, isCompared(ns, from, i, to, &ns == m_inList)));
            break;
        case TokenKind::Group:
            if (n.isOuterJoinMarker())
                unsupported(QStringLiteral(
                    "(+) outer join outside a WHERE condition of a comma FROM list"));
            out.add(QStringLiteral("("));
            if (const int p = prevSignificant(ns, from, i); p >= 0 && ns[p].isWord("IN")) {
                const Nodes* outer = std::exchange(m_inList, &n.children);
                out.add(range(n.children, 0, int(n.children.size())));
                m_inList = outer;
            } else {
                out.add(range(n.children, 0, int(n.children.size())));
            }
            out.add(QStringLiteral(")"));
            break;
        case TokenKind::Op:
            if (n.isOp(":="))
                unsupported(QStringLiteral("PL/SQL assignment (:=)"));
            if (n.isOp("?"))
                unsupported(QStringLiteral("Positional ? placeholder in Oracle text"));
            if (n.isOp("=>"))
                unsupported(QStringLiteral("Named argument (=>)"));
            if (n.isOp("@"))
                unsupported(QStringLiteral("Database link (@)"));
            out.add(n.text);
            break;
        case TokenKind::Word:
        case TokenKind::Quoted: {
            if (n.isWord("SELECT"))
                clause = Clause::SelectList;
            else if (n.isWord("FROM"))
                // Not the FROM of EXTRACT(... FROM x) or TRIM(... FROM x).
                clause = (clause == Clause::SelectList || previousIsDelete(ns, from, i))
                             ? Clause::TableList
                             : Clause::Expr;
            else if (n.isWord("INTO") || n.isWord("UPDATE") || n.isWord("JOIN"))
                clause = Clause::TableRef;
            else if (n.isWord("WHERE") || n.isWord("GROUP") || n.isWord("HAVING") ||
                     n.isWord("ORDER") || n.isWord("ON") || n.isWord("USING") || n.isWord("SET") ||
                     n.isWord("VALUES") || n.isWord("UNION") || n.isWord("INTERSECT") ||
                     n.isWord("MINUS") || n.isWord("EXCEPT") || n.isWord("RETURNING"))
                clause = Clause::Expr;
            if (isReserved(n) && !n.isWord("NULL")) {
                if (n.isWord("MINUS")) {
                    out.add(QStringLiteral("EXCEPT"));
                } else if (n.isWord("CONNECT") || n.isWord("PRIOR")) {
                    unsupported(QStringLiteral("Hierarchical query (CONNECT BY)"));
                } else if (n.isWord("START")) {
                    const int k = nextSignificant(ns, i + 1, to);
                    if (k >= 0 && ns[k].isWord("WITH"))
                        unsupported(QStringLiteral("Hierarchical query (START WITH)"));
                    out.add(n.text);
                } else if (n.isWord("MERGE")) {
                    unsupported(QStringLiteral("MERGE statement"));
                } else {
                    out.add(n.text);
                }
                ++i;
                continue;
            }
            QString text;
            const int next = name(ns, from, i, to, clause, text);
            out.add(text);
            if (clause == Clause::TableRef)
                clause = Clause::Expr;
            i = next;
            continue;
        }
        }
        ++i;
    }
    for (; pendingOrder != nullOrder.end(); ++pendingOrder)
        out.add(pendingOrder->second);
    return out.finish();
}

std::map<int, QString> Emitter::nullOrdering(const Nodes& ns, int from, int to) const {
    // Oracle sorts NULL as the largest value, as PostgreSQL does; SQLite as the smallest.
    std::map<int, QString> out;
    if (m_dialect != Dialect::SQLite)
        return out;
    for (int k = from; k < to; ++k) {
        if (!ns[k].isWord("ORDER"))
            continue;
        const int by = nextSignificant(ns, k + 1, to);
        if (by < 0 || !ns[by].isWord("BY"))
            continue;
        int start = by + 1;
        for (int e = by + 1; e <= to; ++e) {
            const bool clauseEnd =
                e == to || ns[e].isOp(";") || ns[e].isWord("FOR") || ns[e].isWord("FETCH") ||
                ns[e].isWord("OFFSET") || ns[e].isWord("LIMIT") || ns[e].isWord("UNION") ||
                ns[e].isWord("INTERSECT") || ns[e].isWord("MINUS") || ns[e].isWord("EXCEPT");
            if (!clauseEnd && !ns[e].isOp(","))
                continue;
            const int last = prevSignificant(ns, start, e);
            bool explicitNulls = false;
            for (int j = start; j < e; ++j)
                explicitNulls = explicitNulls || ns[j].isWord("NULLS");
            if (last >= 0 && !explicitNulls)
                out[last] = ns[last].isWord("DESC") ? QStringLiteral(" NULLS FIRST")
                                                    : QStringLiteral(" NULLS LAST");
            start = e + 1;
            if (clauseEnd) {
                k = e;
                break;
            }
        }
    }
    return out;
}

int Emitter::name(const Nodes& ns, int from, int i, int to, Clause clause, QString& out) {
    const NameChain chain = nameChainAt(ns, i, to);
    const int parts = int(chain.parts.size());
    if (clause == Clause::TableList || clause == Clause::TableRef) {
        out = rawText(ns, i, chain.end);
        return chain.end;
    }
    if (parts > 3)
        unsupported(QStringLiteral("Name with more than three parts"));
    const Node& first = ns[chain.parts.front()];
    const Node& last = ns[chain.parts.back()];
    const int k = nextSignificant(ns, chain.end, to);
    const Node* group =
        (k >= 0 && ns[k].isGroup() && !ns[k].isOuterJoinMarker()) ? &ns[k] : nullptr;

    if (last.kind == TokenKind::Word) {
        if (last.isWord("ROWID")) {
            out = rowid(ns, from, i, chain, to, clause);
            return chain.end;
        }
        if (parts > 1 && (last.isWord("NEXTVAL") || last.isWord("CURRVAL")))
            unsupported(QStringLiteral("Sequence pseudo-column (NEXTVAL/CURRVAL)"));
    }
    if (parts == 3 || (parts == 2 && group && isHostSchema(first))) {
        QStringList names;
        for (int p : chain.parts)
            names << lowerKey(ns[p]);
        out = routine(names, group);
        return group ? k + 1 : chain.end;
    }
    if (parts == 2 || first.kind == TokenKind::Quoted) {
        out = rawText(ns, i, chain.end);
        return chain.end;
    }

    const QString word = first.text.toUpper();
    if (word == QLatin1String("ROWNUM"))
        unsupported(QStringLiteral("ROWNUM pseudo-column"));
    if (word == QLatin1String("SYSTIMESTAMP"))
        unsupported(QStringLiteral("SYSTIMESTAMP"));
    if (word == QLatin1String("LEVEL"))
        unsupported(QStringLiteral("Hierarchical query pseudo-column LEVEL"));
    if (!group) {
        if (word == QLatin1String("SYSDATE")) {
            // SQLite keeps dates as text: SYSDATE - 1 would silently compute nonsense.
            const int p = prevSignificant(ns, from, i);
            if ((p >= 0 && (ns[p].isOp("+") || ns[p].isOp("-"))) ||
                (k >= 0 && (ns[k].isOp("+") || ns[k].isOp("-"))))
                unsupported(QStringLiteral("Date arithmetic on SYSDATE"));
        }
        if (word == QLatin1String("SYSDATE"))
            out = m_dialect == Dialect::SQLite ? QStringLiteral("velta_sysdate()")
                                               : QStringLiteral("velta.sysdate()");
        else if (word == QLatin1String("USER"))
            out = m_dialect == Dialect::SQLite ? QStringLiteral("velta_user()")
                                               : QStringLiteral("velta.db_user()");
        else
            out = first.text;
        return chain.end;
    }
    out = function(word, first, rawText(ns, chain.end, k), *group);
    return k + 1;
}

QString Emitter::routine(const QStringList& parts, const Node* group) {
    QString out;
    if (parts.size() == 1)
        out = parts.front();
    else if (m_dialect == Dialect::SQLite)
        out = parts.join(u'_');
    else
        out = parts.front() + u'.' + parts.mid(1).join(u'_');
    out += u'(';
    if (group)
        out += trimmedRange(group->children, 0, int(group->children.size()));
    out += u')';
    return out;
}

QString Emitter::rowid(const Nodes& ns, int from, int i, const NameChain& chain, int to,
                       Clause clause) {
    if (m_dialect == Dialect::SQLite)
        return rawText(ns, i, chain.end);
    QString base = chain.parts.size() == 2 ? rawText(ns, i, chain.parts.back()) : QString();
    base += QStringLiteral("ctid");
    if (clause != Clause::SelectList)
        return base;
    QString out = QStringLiteral("CAST(") + base + QStringLiteral(" AS TEXT)");
    const int p = prevSignificant(ns, from, i);
    const int n = nextSignificant(ns, chain.end, to);
    const bool itemStart = p < 0 || ns[p].isOp(",") || ns[p].isWord("SELECT") ||
                           ns[p].isWord("DISTINCT") || ns[p].isWord("UNIQUE") ||
                           ns[p].isWord("ALL");
    const bool itemEnd = n < 0 || ns[n].isOp(",") || ns[n].isWord("FROM");
    if (itemStart && itemEnd)
        out += QStringLiteral(" AS rowid"); // keeps the column's Oracle name
    return out;
}

QString Emitter::function(const QString& upperName, const Node& nameNode, const QString& gap,
                          const Node& group) {
    const Nodes& args = group.children;
    const Spans spans = splitArgs(args);
    const auto arg = [&](int index) {
        return range(args, spans[index].first, spans[index].second);
    };
    const auto requireArgs = [&](std::size_t count) {
        if (spans.size() != count)
            unsupported(QStringLiteral("%1 with %2 arguments").arg(upperName).arg(spans.size()));
    };
    QString out;
    if (upperName == QLatin1String("DECODE"))
        return decode(args, spans);
    if (upperName == QLatin1String("TO_CHAR"))
        return toChar(args, spans);
    if (upperName == QLatin1String("NVL")) {
        requireArgs(2);
        out = QStringLiteral("COALESCE(");
        out += arg(0);
        out += QStringLiteral(", ");
        out += arg(1);
        out += u')';
        return out;
    }
    if (upperName == QLatin1String("NVL2")) {
        requireArgs(3);
        out = QStringLiteral("CASE WHEN (");
        out += arg(0);
        out += QStringLiteral(") IS NOT NULL THEN ");
        out += arg(1);
        out += QStringLiteral(" ELSE ");
        out += arg(2);
        out += QStringLiteral(" END");
        return out;
    }
    if (upperName == QLatin1String("ROUND") && spans.size() == 2) {
        if (m_dialect == Dialect::SQLite) {
            out = nameNode.text + u'(';
            out += arg(0);
            out += QStringLiteral(", ");
            out += arg(1);
        } else {
            // PostgreSQL has round(numeric, int) only.
            out = QStringLiteral("round(CAST(");
            out += arg(0);
            out += QStringLiteral(" AS numeric), ");
            const Node* places = soleNode(args, spans[1]);
            if (places && places->kind == TokenKind::Number && !places->text.contains(u'.') &&
                !places->text.contains(u'e', Qt::CaseInsensitive))
                out += places->text;
            else {
                out += QStringLiteral("CAST(");
                out += arg(1);
                out += QStringLiteral(" AS integer)");
            }
        }
        out += u')';
        return out;
    }
    if (upperName == QLatin1String("ROUND") && spans.size() != 1)
        requireArgs(2);
    if (upperName == QLatin1String("TO_NUMBER")) {
        if (spans.size() != 1)
            unsupported(QStringLiteral("TO_NUMBER with a format"));
        out = QStringLiteral("CAST(");
        out += arg(0);
        out += m_dialect == Dialect::SQLite ? QStringLiteral(" AS REAL)")
                                            : QStringLiteral(" AS numeric)");
        return out;
    }
    if ((upperName == QLatin1String("UPPER") || upperName == QLatin1String("LOWER")) &&
        spans.size() == 1 && m_dialect == Dialect::PostgreSQL) {
        // Oracle converts a number or date to text by itself; PostgreSQL needs to be told.
        out = nameNode.text + QStringLiteral("(CAST(");
        out += arg(0);
        out += QStringLiteral(" AS TEXT))");
        return out;
    }
    if (upperName == QLatin1String("TRUNC"))
        unsupported(QStringLiteral("TRUNC (its date and number forms differ between engines)"));
    if (upperName == QLatin1String("GREATEST") || upperName == QLatin1String("LEAST"))
        unsupported(upperName + QStringLiteral(" (NULL handling differs between engines)"));
    if (upperName == QLatin1String("SUBSTR")) {
        // Oracle reads a start of 0 as 1 and a negative start from the end; the engines don't.
        const Node* start = spans.size() >= 2 ? soleNode(args, spans[1]) : nullptr;
        if (!start || start->kind != TokenKind::Number || start->text.toLongLong() < 1)
            unsupported(QStringLiteral("SUBSTR with a start position that is not a positive "
                                       "whole number"));
    }
    out = nameNode.text + gap + u'(';
    out += range(args, 0, int(args.size()));
    out += u')';
    return out;
}

QString Emitter::decode(const Nodes& args, const Spans& spans) {
    if (spans.size() < 3)
        unsupported(QStringLiteral("DECODE with fewer than three arguments"));
    const auto wrapped = [&](std::pair<int, int> span) {
        QString text = range(args, span.first, span.second);
        return isPrimarySpan(args, span) ? text : u'(' + text + u')';
    };
    // Oracle's DECODE matches NULL with NULL, hence IS / IS NOT DISTINCT FROM.
    QString out = QStringLiteral("CASE");
    const std::size_t pairs = (spans.size() - 1) / 2;
    for (std::size_t p = 0; p < pairs; ++p) {
        const auto search = spans[1 + 2 * p];
        out += QStringLiteral(" WHEN ");
        out += wrapped(spans[0]);
        const Node* only = soleNode(args, search);
        if (only && only->isWord("NULL")) {
            out += QStringLiteral(" IS NULL");
        } else {
            out += m_dialect == Dialect::SQLite ? QStringLiteral(" IS ")
                                                : QStringLiteral(" IS NOT DISTINCT FROM ");
            out += wrapped(search);
        }
        out += QStringLiteral(" THEN ");
        out += range(args, spans[2 + 2 * p].first, spans[2 + 2 * p].second);
    }
    if (spans.size() % 2 == 0) {
        out += QStringLiteral(" ELSE ");
        out += range(args, spans.back().first, spans.back().second);
    }
    out += QStringLiteral(" END");
    return out;
}

QString Emitter::toChar(const Nodes& args, const Spans& spans) {
    QString out;
    if (spans.size() == 1) {
        out = QStringLiteral("CAST(");
        out += range(args, spans[0].first, spans[0].second);
        out += QStringLiteral(" AS TEXT)");
        return out;
    }
    if (spans.size() != 2)
        unsupported(QStringLiteral("TO_CHAR with NLS parameters"));
    const Node* format = soleNode(args, spans[1]);
    if (!format || format->kind != TokenKind::String)
        unsupported(QStringLiteral("TO_CHAR with a format that is not a string literal"));
    QString fmt = format->text.mid(1, format->text.size() - 2);
    fmt.replace(QLatin1String("''"), QLatin1String("'"));
    const std::vector<DatePiece> pieces = parseDateFormat(fmt);
    const auto value = [&] { return range(args, spans[0].first, spans[0].second); };
    if (m_dialect == Dialect::PostgreSQL) {
        out = QStringLiteral("to_char(");
        out += value();
        out += QStringLiteral(", ");
        out += format->text;
        out += u')';
        return out;
    }
    if (pieces.empty())
        return QStringLiteral("NULL"); // TO_CHAR(x, '') is NULL in Oracle
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        if (p > 0)
            out += QStringLiteral(" || ");
        switch (pieces[p].kind) {
        case DatePiece::Strftime:
            out +=
                QStringLiteral("strftime(") + sqlLiteral(pieces[p].format) + QStringLiteral(", ");
            out += value();
            out += u')';
            break;
        case DatePiece::TwoDigitYear:
            out += QStringLiteral("substr(strftime('%Y', ");
            out += value();
            out += QStringLiteral("), 3, 2)");
            break;
        case DatePiece::Hour12:
            // 12-hour clock by table look-up: NULL stays NULL.
            out += QStringLiteral("substr('120102030405060708091011120102030405060708091011', "
                                  "CAST(strftime('%H', ");
            out += value();
            out += QStringLiteral(") AS INTEGER) * 2 + 1, 2)");
            break;
        }
    }
    return out;
}

QString Emitter::procedureCall(const Nodes& ns, int from, int to) {
    const int s = nextSignificant(ns, from, to);
    if (s < 0)
        return QString();
    if (!isName(ns[s]) || isReserved(ns[s])) {
        const QString what =
            ns[s].kind == TokenKind::Word ? ns[s].text.toUpper() : QStringLiteral("statement");
        unsupported(QStringLiteral("PL/SQL %1 inside a block (only procedure calls, DELETE, "
                                   "INSERT and UPDATE are supported)")
                        .arg(what));
    }
    const NameChain chain = nameChainAt(ns, s, to);
    const int k = nextSignificant(ns, chain.end, to);
    const Node* group = k >= 0 && ns[k].isGroup() ? &ns[k] : nullptr;
    const int rest = nextSignificant(ns, group ? k + 1 : chain.end, to);
    if (rest >= 0 || (k >= 0 && !group)) {
        const int bad = rest >= 0 ? rest : k;
        if (ns[bad].isOp(":="))
            unsupported(QStringLiteral("PL/SQL assignment (:=)"));
        unsupported(QStringLiteral("PL/SQL statement %1 inside a block (only procedure calls, "
                                   "DELETE, INSERT and UPDATE are supported)")
                        .arg(ns[s].kind == TokenKind::Word ? ns[s].text.toUpper()
                                                           : QStringLiteral("(not a call)")));
    }
    if (chain.parts.size() > 3)
        unsupported(QStringLiteral("Name with more than three parts"));
    QStringList names;
    for (int p : chain.parts)
        names << lowerKey(ns[p]);
    return routine(names, group);
}

} // namespace platform::sql
