/*
 * Cuts SQL text into tokens, nests them by parentheses and can write the result back out as text.
 * Spaces and comments are kept as tokens, so the text can be rebuilt character for character from
 * the nodes. tokenize() yields a flat list, parseSql() folds each parenthesised part into a group
 * node, and rawText() reverses both steps. The search helpers let callers step over insignificant
 * nodes by index. Text that cannot be split reliably raises UnsupportedSql.
 */
#include "SqlTokenizer.h"
#include "DbError.h"

#include <algorithm>

namespace platform::sql {

namespace {

bool isIdentStart(QChar c) {
    return c.isLetter() || c == u'_';
}
// Digits, $ and # may continue a name but not start one, so EMP$1 is one word.
bool isIdentChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

[[noreturn]] void fail(const char* what) {
    throw UnsupportedSql(QString::fromLatin1(what));
}

// Operators of two characters, longest match first.
constexpr const char* kTwoCharOps[] = {"||", "<=", ">=", "<>", "!=", "^=", "=>", "**", ".."};

Nodes tokenize(const QString& s) {
    Nodes out;
    const qsizetype n = s.size();
    // Each pass handles one token: i is its first character and j the position just after it. j
    // starts at i + 1, so the loop always moves forward.
    qsizetype i = 0;
    // Returns a null character past the end, so the branches can look ahead without checking
    // bounds.
    auto at = [&](qsizetype k) { return k < n ? s.at(k) : QChar(); };
    auto push = [&](TokenKind kind, qsizetype from, qsizetype to) {
        out.push_back(Node{kind, s.mid(from, to - from), {}});
    };
    while (i < n) {
        const QChar c = s.at(i);
        qsizetype j = i + 1;
        if (c.isSpace()) {
            while (j < n && s.at(j).isSpace())
                ++j;
            push(TokenKind::Space, i, j);
        } else if (c == u'-' && at(i + 1) == u'-') {
            // Stops before the line break, which becomes part of the next space token.
            while (j < n && s.at(j) != u'\n' && s.at(j) != u'\r')
                ++j;
            push(TokenKind::LineComment, i, j);
        } else if (c == u'/' && at(i + 1) == u'*') {
            const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                fail("Unterminated comment in SQL text");
            j = end + 2;
            push(TokenKind::BlockComment, i, j);
        } else if (c == u'\'' || c == u'"') {
            for (;;) {
                if (j >= n)
                    fail(c == u'\'' ? "Unterminated string literal in SQL text"
                                    : "Unterminated quoted identifier in SQL text");
                if (s.at(j) == c) {
                    // A doubled quote is an escaped one and does not end the token: 'it''s' stays
                    // whole. The token text keeps its outer quotes and the doubling.
                    if (at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            push(c == u'\'' ? TokenKind::String : TokenKind::Quoted, i, j);
        } else if (c.isDigit() || (c == u'.' && at(i + 1).isDigit())) {
            while (j < n && s.at(j).isDigit())
                ++j;
            // A point followed by another point is a range, not a fraction: 1..10 splits into 1,
            // the operator .. and 10.
            if (c != u'.' && at(j) == u'.' && at(j + 1) != u'.') {
                ++j;
                while (j < n && s.at(j).isDigit())
                    ++j;
            }
            // An e counts as an exponent only if a digit follows, directly or after a sign: 1.5E-3
            // is one number, while 1em gives the number 1 and the word em.
            if ((at(j) == u'e' || at(j) == u'E') &&
                (at(j + 1).isDigit() ||
                 ((at(j + 1) == u'+' || at(j + 1) == u'-') && at(j + 2).isDigit()))) {
                j += 2;
                while (j < n && s.at(j).isDigit())
                    ++j;
            }
            push(TokenKind::Number, i, j);
        } else if (isIdentStart(c)) {
            while (j < n && isIdentChar(s.at(j)))
                ++j;
            if (at(j) == u'\'') {
                // q'[...]', N'...', nq'...' literals: no faithful equivalent is needed yet.
                fail("Oracle q-quoted or national string literal (Q'...' / N'...')");
            }
            push(TokenKind::Word, i, j);
        } else if (c == u':') {
            // Tested before parameters, so that the cast :: and the assignment := are not taken
            // for the start of a name.
            if (at(i + 1) == u':' || at(i + 1) == u'=') {
                push(TokenKind::Op, i, i + 2);
                j = i + 2;
            } else if (isIdentChar(at(i + 1))) {
                // Uses the looser test for following characters, so numbered parameters such as :1
                // are accepted. The colon is not stored; rawText() adds it again.
                while (j < n && isIdentChar(s.at(j)))
                    ++j;
                out.push_back(Node{TokenKind::Param, s.mid(i + 1, j - i - 1), {}});
            } else {
                push(TokenKind::Op, i, j);
            }
        } else {
            // If no pair matches, the single character becomes the operator. Parentheses arrive
            // this way too, and parseSql() relies on that.
            for (const char* op : kTwoCharOps) {
                if (c == QLatin1Char(op[0]) && at(i + 1) == QLatin1Char(op[1])) {
                    j = i + 2;
                    break;
                }
            }
            push(TokenKind::Op, i, j);
        }
        i = j;
    }
    return out;
}

} // namespace

bool Node::isWord(const char* w) const {
    return kind == TokenKind::Word && text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}

bool Node::isOuterJoinMarker() const {
    if (kind != TokenKind::Group)
        return false;
    // Exactly one plus may stand in the group, with insignificant nodes around it: (+) and ( + )
    // qualify, () and (+1) do not.
    int plus = 0;
    for (const Node& c : children) {
        if (!c.significant())
            continue;
        if (!c.isOp("+"))
            return false;
        ++plus;
    }
    return plus == 1;
}

Nodes parseSql(const QString& text) {
    Nodes flat = tokenize(text);
    // The bottom entry is the top level, and each open parenthesis adds one. In a(b(c)) the stack
    // is three deep at c; each closing parenthesis then turns the top entry into a group inside
    // the one below.
    std::vector<Nodes> stack(1);
    for (Node& t : flat) {
        if (t.isOp("(")) {
            stack.emplace_back();
        } else if (t.isOp(")")) {
            // The bottom entry must never be popped, so a closing parenthesis needs at least two
            // levels.
            if (stack.size() < 2)
                fail("Unbalanced parentheses in SQL text: unexpected \")\"");
            // The parentheses themselves are not stored; the group kind stands for them, and
            // rawText() writes them out again.
            Node g{TokenKind::Group, QString(), std::move(stack.back())};
            stack.pop_back();
            stack.back().push_back(std::move(g));
        } else {
            stack.back().push_back(std::move(t));
        }
    }
    if (stack.size() != 1)
        fail("Unbalanced parentheses in SQL text: missing \")\"");
    return std::move(stack.front());
}

QString rawText(const Nodes& nodes, std::size_t from, std::size_t to) {
    QString out;
    // The range excludes its end, and an end beyond the list is cut to its size, so a large value
    // means "to the end".
    to = std::min(to, nodes.size());
    for (std::size_t i = from; i < to; ++i) {
        const Node& n = nodes[i];
        if (n.kind == TokenKind::Group)
            out += u'(' + rawText(n.children) + u')';
        else if (n.kind == TokenKind::Param)
            out += u':' + n.text;
        else
            out += n.text;
    }
    return out;
}

// Returns the index of the first significant node from the start up to but not including the end,
// or -1 if there is none.
int nextSignificant(const Nodes& nodes, int from, int to) {
    for (int i = std::max(from, 0); i < to && i < int(nodes.size()); ++i)
        if (nodes[i].significant())
            return i;
    return -1;
}

// Searches backwards from the node just before the given position, which is itself excluded, down
// to and including the lower limit.
int prevSignificant(const Nodes& nodes, int from, int before) {
    for (int i = std::min(before, int(nodes.size())) - 1; i >= from; --i)
        if (nodes[i].significant())
            return i;
    return -1;
}

QString identifierKey(const Node& node) {
    if (node.kind == TokenKind::Quoted) {
        // A quoted name keeps its case, loses its outer quotes and has doubled quotes reduced to
        // one; an unquoted one is raised to upper case. So emp and "EMP" share a key, while "emp"
        // has its own.
        QString inner = node.text.mid(1, node.text.size() - 2);
        inner.replace(QLatin1String("\"\""), QLatin1String("\""));
        return inner;
    }
    return node.text.toUpper();
}

} // namespace platform::sql
