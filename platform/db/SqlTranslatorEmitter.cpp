// Expression-level rewriting: names, package calls, pseudo-columns, parameters, "||" and
// date arithmetic, emitted in the target dialect.

#include "DbError.h"
#include "SqlTranslatorPrivate.h"

#include <map>
#include <utility>

namespace platform::sql {

namespace {

// Looks at the token alone, so a sign counts as well as a binary operator; isBinaryAdditive()
// tells those apart.
bool isArithmetic(const Node& n) {
    return n.isOp("+") || n.isOp("-") || n.isOp("*") || n.isOp("/");
}

bool isComparisonOperator(const Node& n) {
    for (const char* op : {"=", "<>", "!=", "^=", "<", ">", "<=", ">="})
        if (n.isOp(op))
            return true;
    return false;
}

bool isComparison(const Node& n) {
    return isComparisonOperator(n) || n.isWord("LIKE");
}

/// The AND of "x BETWEEN a AND b".
bool isBetweenAnd(const Nodes& ns, int from, int andIndex) {
    // Walks back until the first word that settles the matter. In "x BETWEEN a AND b AND c" the
    // first AND meets BETWEEN and belongs to it, while the second meets the first AND and is a
    // plain conjunction. A parenthesised part is one node, so words inside it do not disturb the
    // search.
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
    // The answer decides whether a text parameter may go without its cast on PostgreSQL.
    const int p = prevSignificant(ns, from, i);
    const int n = nextSignificant(ns, i + 1, to);
    // An item counts only when it stands alone between commas or the ends of the list; the
    // parameter in "IN (:A + 1)" does not.
    if (inList && (p < 0 || ns[p].isOp(",")) && (n < 0 || ns[n].isOp(",")))
        return true;
    if (p >= 0 && (isComparison(ns[p]) || ns[p].isWord("BETWEEN") ||
                   (ns[p].isWord("AND") && isBetweenAnd(ns, from, p))))
        return true;
    // A parameter to the left of LIKE is not counted, so it keeps its cast to text.
    return n >= 0 && isComparison(ns[n]) && !ns[n].isWord("LIKE");
}

/// A call, spanning nodes first..last, of a function that returns text on every engine.
bool isTextCall(const Nodes& ns, int first, int last) {
    // The span must be one word followed directly by its arguments. A qualified name has more
    // nodes in between and is not recognised.
    if (!ns[last].isGroup() || ns[first].kind != TokenKind::Word ||
        nextSignificant(ns, first + 1, last) >= 0)
        return false;
    for (const char* f : {"UPPER", "LOWER", "TO_CHAR", "SUBSTR", "TRIM", "LTRIM", "RTRIM",
                          "REPLACE", "LPAD", "RPAD"})
        if (ns[first].isWord(f))
            return true;
    return false;
}

// Lets the FROM of a DELETE open a table list although no SELECT came before it.
bool previousIsDelete(const Nodes& ns, int from, int i) {
    const int p = prevSignificant(ns, from, i);
    return p >= 0 && ns[p].isWord("DELETE");
}

QString lowerKey(const Node& n) {
    return identifierKey(n).toLower();
}

// A sign follows nothing, or something that does not end an operand. In "a - -b" the first minus
// is binary and the second is a sign.
bool isBinaryAdditive(const Nodes& ns, int from, int k) {
    if (!ns[k].isOp("+") && !ns[k].isOp("-"))
        return false;
    const int p = prevSignificant(ns, from, k);
    return p >= 0 && endsOperand(ns[p]);
}

bool isMultiplicative(const Node& n) {
    return n.isOp("*") || n.isOp("/");
}

/// Start of the term (primaries joined by * and /, with their signs) that ends just before
/// the binary operator at op; -1 when it is not such a term.
int termStart(const Nodes& ns, int from, int op) {
    // Works leftwards from the operator. For the last minus of "a + b * -c - d" it takes c, then
    // its sign, then steps over "*" to b, and stops at the binary "+", so the term is "b * -c".
    const int l = prevSignificant(ns, from, op);
    int a = l < 0 ? -1 : primaryStart(ns, from, l);
    while (a >= 0) {
        const int p = prevSignificant(ns, from, a);
        if (p < 0)
            break;
        if (isMultiplicative(ns[p])) {
            const int l2 = prevSignificant(ns, from, p);
            // When the factor before "*" or "/" is not a single primary, a becomes -1, which ends
            // the loop and is passed on as failure.
            a = l2 < 0 ? -1 : primaryStart(ns, from, l2);
        } else if ((ns[p].isOp("+") || ns[p].isOp("-")) && !isBinaryAdditive(ns, from, p)) {
            a = p;
        } else {
            break;
        }
    }
    return a;
}

/// End of the term that starts after the binary operator at op; -1 when there is none.
int termEnd(const Nodes& ns, int op, int to) {
    // The mirror of termStart(). The result is the index just past the term: for the minus in "a -
    // b * c + d" it points after c.
    int b = -1;
    int r = nextSignificant(ns, op + 1, to);
    while (true) {
        while (r >= 0 && (ns[r].isOp("+") || ns[r].isOp("-")))
            r = nextSignificant(ns, r + 1, to);
        b = r < 0 ? -1 : primaryEnd(ns, r, to);
        if (b < 0)
            return -1;
        const int n = nextSignificant(ns, b, to);
        if (n < 0 || !isMultiplicative(ns[n]))
            return b;
        r = nextSignificant(ns, n + 1, to);
    }
}

/// The text of a span without blanks and comments, upper case: two spans that compare equal
/// are the same expression.
QString canonicalText(const Nodes& ns, Span span) {
    // Words are upper-cased, while quoted names and string literals keep their case. The blank
    // after each token keeps neighbouring tokens from running together.
    QString out;
    for (int i = span.first; i < span.second; ++i) {
        const Node& n = ns[i];
        if (!n.significant())
            continue;
        if (n.isGroup())
            out += u'(' + canonicalText(n.children, {0, int(n.children.size())}) + u')';
        else
            out += n.kind == TokenKind::Word ? n.text.toUpper() : n.text;
        out += u' ';
    }
    return out;
}

// Tells whether an operand is only part of a larger expression, in which case it must not be
// treated as a whole side of a comparison.
bool isOperatorBeside(const Node& n) {
    return isArithmetic(n) || n.isOp("||");
}

/// One chain "t1 op t2 op t3" of binary + and -.
struct AdditiveChain {
    // Half-open spans in written order. "a - b + c" has the terms a, b, c and the flags true,
    // false, so minus[k - 1] belongs to terms[k].
    Spans terms;
    std::vector<bool> minus; ///< before terms[1..]
};

} // namespace

// ---------------------------------------------------------------------------------------

std::map<int, Span> Emitter::comparedTexts(const Nodes& ns, int from, int to) const {
    // Maps the index of a text parameter to the span of the column it is compared with. For "COL =
    // :P" range() later writes the parameter as a TextAs call that receives the column and the
    // text, so the conversion can follow the column's type.
    std::map<int, Span> out;
    // The column side: a plain column name whose type only the database knows.
    const auto column = [&](int a, int end) {
        if (a < 0 || !isName(ns[a]) || isReserved(ns[a]))
            return false;
        // The chain must end exactly where the operand ends and have at most a qualifier and a
        // name, which excludes package names. A name followed by parentheses is a call and is
        // excluded below.
        const NameChain chain = nameChainAt(ns, a, to);
        if (chain.end != end || chain.parts.size() > 2 || isHostSchema(ns[a]) ||
            ns[chain.parts.back()].isWord("ROWID"))
            return false;
        const int next = nextSignificant(ns, end, to);
        if (next >= 0 && ns[next].isGroup())
            return false;
        // A type that can be told from the text needs no help from the column.
        return typeOf(ns, a, end) == ValueType::Unknown;
    };
    // The parameter side: a text parameter standing alone.
    const auto text = [&](int i) {
        if (i < 0 || ns[i].kind != TokenKind::Param)
            return false;
        // The key is upper-cased, so wholeNumberTexts must hold upper-case names to be found. An
        // undeclared parameter counts as text too, since paramType() falls back to that.
        const QString key = ns[i].text.toUpper();
        return paramType(key) == ParamType::Text && !m_wholeNumberTexts.contains(key);
    };
    // Both sides of the comparison must be complete. In "A + B = :P" the operand found on the left
    // is only B, and converting to the type of B would be wrong for the sum.
    const auto alone = [&](int before, int after) {
        return (before < 0 || (!isOperatorBeside(ns[before]) && !isComparison(ns[before]))) &&
               (after < 0 || (!isOperatorBeside(ns[after]) && !isComparison(ns[after])));
    };
    for (int k = from; k < to; ++k) {
        if (!isComparisonOperator(ns[k]))
            continue;
        const int l = prevSignificant(ns, from, k);
        const int r = nextSignificant(ns, k + 1, to);
        if (l < 0 || r < 0)
            continue;
        const int a = primaryStart(ns, from, l);
        const int b = primaryEnd(ns, r, to);
        if (a < 0 || b < 0 || !alone(prevSignificant(ns, from, a), nextSignificant(ns, b, to)))
            continue;
        // The parameter may stand on either side; the key is its own index in both cases.
        if (text(r) && b == r + 1 && column(a, l + 1))
            out[r] = {a, l + 1};
        else if (text(l) && a == l && column(r, b))
            out[l] = {r, b};
    }
    return out;
}

std::map<int, int> Emitter::divisors(const Nodes& ns, int from, int to) const {
    // Maps the start of a divisor, sign included, to its end. SQLite returns NULL for a division
    // by zero where Oracle raises an error, so divisors go through the Divisor routine.
    std::map<int, int> out;
    if (m_dialect != Dialect::SQLite)
        return out;
    for (int k = from; k < to; ++k) {
        if (!ns[k].isOp("/"))
            continue;
        const int start = nextSignificant(ns, k + 1, to);
        // Signs are skipped to find the operand, but start stays on the first of them, so that
        // "-B" is wrapped as a whole.
        int r = start;
        while (r >= 0 && (ns[r].isOp("+") || ns[r].isOp("-")))
            r = nextSignificant(ns, r + 1, to);
        const int b = r < 0 ? -1 : primaryEnd(ns, r, to);
        if (b < 0)
            unsupported(QStringLiteral("Right operand of / that is not a single name, call, "
                                       "literal, parameter or parenthesised expression"));
        // A literal other than zero cannot divide by zero.
        if (const Node* only = soleNode(ns, {r, b});
            only && only->kind == TokenKind::Number && only->text.toDouble() != 0)
            continue;
        out[start] = b;
    }
    return out;
}

std::map<int, QString> Emitter::likeEscapes(const Nodes& ns, int from, int to) const {
    // PostgreSQL reads a backslash in a LIKE pattern as an escape; Oracle has none unless
    // the statement names one.
    std::map<int, QString> out;
    // The suffix is needed on PostgreSQL alone: an empty ESCAPE turns the backslash back into an
    // ordinary character.
    if (m_dialect != Dialect::PostgreSQL)
        return out;
    for (int k = from; k < to; ++k) {
        if (!ns[k].isWord("LIKE"))
            continue;
        int r = nextSignificant(ns, k + 1, to);
        int b = -1;
        // The pattern may be a chain such as '%' || :P || '%'. The loop goes from operand to
        // operand and stops at the first node that does not continue the expression, leaving b
        // just past the pattern.
        while (r >= 0) {
            while (r >= 0 && (ns[r].isOp("+") || ns[r].isOp("-")))
                r = nextSignificant(ns, r + 1, to);
            b = r < 0 ? -1 : primaryEnd(ns, r, to);
            if (b < 0)
                break;
            const int next = nextSignificant(ns, b, to);
            if (next < 0 || !isOperatorBeside(ns[next]))
                break;
            r = nextSignificant(ns, next + 1, to);
        }
        if (b < 0)
            unsupported(QStringLiteral("LIKE without a pattern"));
        const int next = nextSignificant(ns, b, to);
        // An escape character named by the statement itself is left in force.
        if (next >= 0 && ns[next].isWord("ESCAPE"))
            continue;
        // Keyed by the last node of the pattern, because range() writes the suffix once it has
        // moved past that index.
        out[b - 1] = QStringLiteral(" ESCAPE ''");
        k = b - 1;
    }
    return out;
}

// An exact hit is tried first, then a scan that ignores case, so types may be declared in any
// case. A name without a declaration is treated as Text.
ParamType Emitter::paramType(const QString& key) const {
    if (auto it = m_types.constFind(key); it != m_types.constEnd())
        return it.value();
    for (auto t = m_types.constBegin(); t != m_types.constEnd(); ++t)
        if (t.key().compare(key, Qt::CaseInsensitive) == 0)
            return t.value();
    return ParamType::Text;
}

// The name is recorded at the moment its "?" is created. A caller must therefore put the returned
// text into the output exactly once; translating a span and discarding the result would leave a
// name without a placeholder.
QString Emitter::placeholder(const QString& name, bool compared) {
    const QString key = name.toUpper();
    m_paramOrder.append(key);
    if (m_dialect != Dialect::PostgreSQL)
        return QStringLiteral("?");
    // QPSQL cannot always infer a placeholder's type, so each carries a cast; but a text
    // compared with something stays bare so that PostgreSQL takes the other side's type and
    // converts it, as Oracle does for "CODIGO = '12'". Numbers are never double precision:
    // a column compared with one would be cast and lose its statistics.
    switch (paramType(key)) {
    case ParamType::Integer:
        return QStringLiteral("CAST(? AS integer)");
    case ParamType::Float:
        return QStringLiteral("CAST(? AS numeric)");
    case ParamType::Date:
        return QStringLiteral("CAST(? AS DATE)");
    case ParamType::Text:
        break;
    }
    // Only a text parameter depends on compared. One listed as a plain whole number gives "COD =
    // ?", while the same parameter in a select list gives "CAST(? AS TEXT)".
    return compared ? QStringLiteral("?") : QStringLiteral("CAST(? AS TEXT)");
}

// Blanks and comments at both ends are dropped, so "( a, b )" contributes "a, b". A span with
// nothing else in it gives an empty text.
QString Emitter::trimmedRange(const Nodes& ns, int from, int to) {
    while (from < to && !ns[from].significant())
        ++from;
    while (to > from && !ns[to - 1].significant())
        --to;
    return range(ns, from, to);
}

// Turns an expression into text for a concatenation, according to its type. A number or an
// expression of unknown type goes through the ToText routine, while a date is refused because its
// text would depend on session settings.
QString Emitter::text(const Nodes& ns, int from, int to) {
    switch (typeOf(ns, from, to)) {
    case ValueType::Text:
        return range(ns, from, to);
    case ValueType::Null:
        return QStringLiteral("NULL");
    case ValueType::Date:
        unsupported(QStringLiteral("A date where text is expected (its text depends on the "
                                   "session's date format): use TO_CHAR with a format"));
    default:
        return routine(HostRoutine::ToText) + u'(' + range(ns, from, to) + u')';
    }
}

QString Emitter::operand(const Nodes& ns, int from, int to) {
    const Node* only = soleNode(ns, {from, to});
    // A literal is copied directly, so '' stays an empty string here, where range() would write
    // NULL. It cannot be null and needs no COALESCE.
    if (only && only->kind == TokenKind::String)
        return only->text;
    // Oracle reads NULL as '' and converts numbers to their own text inside a concatenation.
    return QStringLiteral("COALESCE(") + text(ns, from, to) + QStringLiteral(", '')");
}

QString Emitter::concatenation(const Nodes& ns, const Spans& operands) {
    QString out;
    bool neverEmpty = false;
    for (std::size_t k = 0; k < operands.size(); ++k) {
        if (k > 0) {
            // The blanks and the "||" between two operands, as written.
            for (int i = operands[k - 1].second; i < operands[k].first; ++i)
                out += ns[i].significant() ? ns[i].text : QStringLiteral(" ");
        }
        const Node* only = soleNode(ns, operands[k]);
        // One literal with content proves that the result is not empty, so NULLIF can be omitted.
        // "A || '-' || B" stays a bare chain, while "A || B" is wrapped.
        if (only && only->kind == TokenKind::String && only->text != QLatin1String("''"))
            neverEmpty = true;
        out += operand(ns, operands[k].first, operands[k].second);
    }
    // Oracle has no empty string: a concatenation of NULLs and empties is NULL.
    return neverEmpty ? out : QStringLiteral("NULLIF(") + out + QStringLiteral(", '')");
}

// Rewrites the comparison as a CASE whose branches are conditions. On SQLite "COL = DECODE(:P, 0,
// COL, :P)" becomes "(CASE WHEN ? IS 0 THEN COL IS NOT NULL ELSE COL = ? END)", and P is recorded
// twice.
QString Emitter::decodeComparison(const Nodes& ns, Span other, const Node& group) {
    const Nodes& args = group.children;
    const Spans spans = splitArgs(args);
    if (spans.size() < 3)
        unsupported(QStringLiteral("DECODE with fewer than three arguments"));
    const QString key = canonicalText(ns, other);
    const auto compare = [&](Span result) -> QString {
        QString text = range(ns, other.first, other.second);
        // A condition X = X is true exactly when X is not null, so this branch can avoid comparing
        // the column with itself.
        if (canonicalText(args, result) == key)
            return text + QStringLiteral(" IS NOT NULL");
        text += QStringLiteral(" = ");
        text += range(args, result.first, result.second);
        return text;
    };
    // An expression such as "a + 1" gets parentheses, so that the null-aware operator applies to
    // all of it.
    const auto wrapped = [&](Span span) -> QString {
        const QString text = range(args, span.first, span.second);
        return isPrimarySpan(args, span) ? text : u'(' + text + u')';
    };
    QString out = QStringLiteral("(CASE");
    // The first argument is the tested value, followed by search and result pairs. Four arguments
    // make one pair and a default; five make two pairs and no default.
    const std::size_t pairs = (spans.size() - 1) / 2;
    for (std::size_t p = 0; p < pairs; ++p) {
        const Span search = spans[1 + 2 * p];
        out += QStringLiteral(" WHEN ");
        // The tested value is written anew for each pair, so a parameter in it is recorded once
        // per pair.
        out += wrapped(spans[0]);
        const Node* only = soleNode(args, search);
        if (only && only->isWord("NULL")) {
            out += QStringLiteral(" IS NULL");
        } else {
            // DECODE treats two nulls as equal, which a plain "=" would not.
            out += m_dialect == Dialect::SQLite ? QStringLiteral(" IS ")
                                                : QStringLiteral(" IS NOT DISTINCT FROM ");
            out += wrapped(search);
        }
        out += QStringLiteral(" THEN ");
        out += compare(spans[2 + 2 * p]);
    }
    out += QStringLiteral(" ELSE ");
    // An even count means that the last argument is the default. Without one DECODE yields NULL,
    // and a comparison with NULL is itself NULL.
    if (spans.size() % 2 == 0)
        out += compare(spans.back());
    else
        out += QStringLiteral("NULL");
    out += QStringLiteral(" END)");
    return out;
}

// Folds the chain from the left: acc is the text so far and accType its type. With dates involved
// "a - b + c" becomes a DateAdd around a DateSub, which preserves the left-to-right grouping.
QString Emitter::arithmetic(const Nodes& ns, const Spans& terms, const std::vector<bool>& minus) {
    QString acc = range(ns, terms[0].first, terms[0].second);
    ValueType accType = typeOf(ns, terms[0].first, terms[0].second);
    for (std::size_t k = 1; k < terms.size(); ++k) {
        const QString term = range(ns, terms[k].first, terms[k].second);
        const ValueType t = typeOf(ns, terms[k].first, terms[k].second);
        const bool sub = minus[k - 1];
        const bool sqlite = m_dialect == Dialect::SQLite;
        // Oracle's day arithmetic wherever a date may be involved: SQLite keeps dates as text,
        // so its routine tells them by value; PostgreSQL's routines are overloaded by type
        // (date, timestamp, numeric), so a column of either kind gets Oracle's meaning.
        const bool dated = accType == ValueType::Date || accType == ValueType::Unknown ||
                           t == ValueType::Date || t == ValueType::Unknown;
        // With both types known and neither a date, the plain operator is kept. The blanks matter:
        // without them "a - -b" would contain "--" and start a comment.
        if (!dated) {
            acc += sub ? QStringLiteral(" - ") : QStringLiteral(" + ");
            acc += term;
        } else if (sub) {
            acc = routine(HostRoutine::DateSub) + u'(' + acc + QStringLiteral(", ") + term + u')';
        } else {
            if (accType == ValueType::Date && t == ValueType::Date)
                unsupported(QStringLiteral("Date + date (Oracle refuses it)"));
            // Number + date is date + number; on SQLite the routine tells them apart.
            if (!sqlite &&
                (t == ValueType::Date || (t == ValueType::Unknown && accType == ValueType::Number)))
                acc =
                    routine(HostRoutine::DateAdd) + u'(' + term + QStringLiteral(", ") + acc + u')';
            else
                acc =
                    routine(HostRoutine::DateAdd) + u'(' + acc + QStringLiteral(", ") + term + u')';
        }
        // The next step must judge the partial result, not the first term, since subtracting one
        // date from another leaves a number and no longer a date.
        accType = additiveType(accType, sub, t);
    }
    return acc;
}

// Translates the nodes from from up to, not including, to. It first plans, noting where each
// special construct starts and ends, and then walks the nodes once and writes them. A planned
// construct calls this method again on its operands. Those spans are smaller and no longer contain
// the operator that was planned, so the recursion ends.
QString Emitter::range(const Nodes& ns, int from, int to) {
    // Concatenations at this level: start -> operands, each operand translated as a whole.
    std::map<int, Spans> concatenations;
    {
        Spans chain;
        for (int k = from; k < to; ++k) {
            if (!ns[k].isOp("||"))
                continue;
            const int l = prevSignificant(ns, from, k);
            const int a = l < 0 ? -1 : primaryStart(ns, from, l);
            const int r = nextSignificant(ns, k + 1, to);
            const int b = r < 0 ? -1 : primaryEnd(ns, r, to);
            if (a < 0 || b < 0)
                unsupported(QStringLiteral("Operand of || that is not a single name, call, "
                                           "literal, parameter or parenthesised expression"));
            const int before = prevSignificant(ns, from, a);
            const int after = nextSignificant(ns, b, to);
            // The engines rank "||" and arithmetic differently, so the grouping of an
            // unparenthesised mix cannot be carried over and is refused.
            if ((before >= 0 && isArithmetic(ns[before])) ||
                (after >= 0 && isArithmetic(ns[after])))
                unsupported(QStringLiteral("Arithmetic operator directly beside || (precedence "
                                           "differs between engines; add parentheses)"));
            // The operator continues the current chain when its left operand is the last one
            // collected. For "A || B || C" the second "||" finds B at the end of the chain and
            // adds C. Otherwise the finished chain is stored and a new one begins.
            if (chain.empty() || chain.back().first != a) {
                if (!chain.empty())
                    concatenations[chain.front().first] = chain;
                chain = {{a, l + 1}};
            }
            chain.emplace_back(r, b);
            // Continues at the end of the right operand; the next "||" of the chain lies beyond
            // it.
            k = b - 1;
        }
        if (!chain.empty())
            concatenations[chain.front().first] = chain;
    }

    // Chains of binary + and - whose terms may be dates: start -> chain.
    std::map<int, AdditiveChain> additions;
    for (int k = from; k < to; ++k) {
        if (!isBinaryAdditive(ns, from, k))
            continue;
        AdditiveChain chain;
        const int a = termStart(ns, from, k);
        int op = k;
        if (a < 0)
            unsupported(QStringLiteral("Operand of + or - that is not a single name, call, "
                                       "literal, parameter or parenthesised expression"));
        // The first term ends after the last significant node before the operator, so blanks and
        // comments in between are left out.
        chain.terms.emplace_back(a, prevSignificant(ns, from, k) + 1);
        while (true) {
            const int b = termEnd(ns, op, to);
            if (b < 0)
                unsupported(QStringLiteral("Operand of + or - that is not a single name, call, "
                                           "literal, parameter or parenthesised expression"));
            chain.minus.push_back(ns[op].isOp("-"));
            const int r = nextSignificant(ns, op + 1, to);
            chain.terms.emplace_back(r, b);
            const int next = nextSignificant(ns, b, to);
            if (next < 0 || !isBinaryAdditive(ns, from, next))
                break;
            op = next;
        }
        // If no term is or may be a date, the chain is not stored and its tokens are written one
        // by one. One column of unknown type is enough to store the whole chain.
        bool rewrite = false;
        for (const Span& t : chain.terms) {
            const ValueType type = typeOf(ns, t.first, t.second);
            rewrite = rewrite || type == ValueType::Date || type == ValueType::Unknown;
        }
        const int end = chain.terms.back().second;
        if (rewrite)
            additions[a] = std::move(chain);
        // The chain has been read to its end, so its other operators must not start chains of
        // their own.
        k = end - 1;
    }

    // "X = DECODE(:P, 0, X, :P)": the comparison goes into each branch, and a branch that
    // compares X with itself becomes "X IS NOT NULL". Once the parameter is known the planner
    // sees the plain column, with its statistics, instead of an expression equal to itself.
    struct DecodeComparison {
        Span other;
        int decodeGroup;
        int end;
    };
    std::map<int, DecodeComparison> decodeComparisons;
    for (int k = from; k < to; ++k) {
        if (!ns[k].isOp("="))
            continue;
        const int l = prevSignificant(ns, from, k);
        const int a = l < 0 ? -1 : primaryStart(ns, from, l);
        const int r = nextSignificant(ns, k + 1, to);
        const int b = r < 0 ? -1 : primaryEnd(ns, r, to);
        if (a < 0 || b < 0)
            continue;
        const int before = prevSignificant(ns, from, a);
        const int after = nextSignificant(ns, b, to);
        // Operators beside the comparison mean that an operand is incomplete. Directly after NOT
        // the rewrite would change the rows: for a null X, NOT X = X is NULL, but NOT X IS NOT
        // NULL is true.
        if ((before >= 0 && (isOperatorBeside(ns[before]) || ns[before].isWord("NOT"))) ||
            (after >= 0 && isOperatorBeside(ns[after])))
            continue;
        // Returns the index of the argument group when the span is exactly DECODE and its
        // parentheses, otherwise -1.
        const auto decodeAt = [&](int start, int end) {
            const int g = prevSignificant(ns, start, end);
            return ns[start].isWord("DECODE") && g > start && ns[g].isGroup() &&
                           nextSignificant(ns, start + 1, g) < 0
                       ? g
                       : -1;
        };
        const auto refersTo = [&](int group, Span other) {
            const Nodes& args = ns[group].children;
            const Spans spans = splitArgs(args);
            const QString key = canonicalText(ns, other);
            // Results stand at the even positions from 2 on. In DECODE(:P, 0, COL, :P) COL is at
            // 2; the default at 3 is not examined, so a match there alone does not trigger the
            // rewrite.
            for (std::size_t i = 2; i < spans.size(); i += 2)
                if (canonicalText(args, spans[i]) == key)
                    return spans.size() >= 3;
            return false;
        };
        // DECODE may be on either side. Both entries are keyed by a, where the whole comparison
        // begins, because it is replaced from there to b.
        if (const int g = decodeAt(r, b); g >= 0 && refersTo(g, {a, l + 1}))
            decodeComparisons[a] = {{a, l + 1}, g, b};
        else if (const int g2 = decodeAt(a, l + 1); g2 >= 0 && refersTo(g2, {r, b}))
            decodeComparisons[a] = {{r, b}, g2, b};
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
        // Converting one operand is enough to make the division exact: 7 / 2 would be 3 between
        // integers, and is 3.5 once 7 is converted.
        dividends[a] = l + 1;
    }
    // PostgreSQL: LIKE wants text where Oracle converts a number or date by itself.
    std::map<int, int> likeOperands;
    if (m_dialect == Dialect::PostgreSQL) {
        for (int k = from; k < to; ++k) {
            if (!ns[k].isWord("LIKE"))
                continue;
            int l = prevSignificant(ns, from, k);
            // In "NUM NOT LIKE '1%'" the operand stands before NOT, so NOT is stepped over to give
            // "CAST(NUM AS TEXT) NOT LIKE".
            if (l >= 0 && ns[l].isWord("NOT"))
                l = prevSignificant(ns, from, l);
            const int a = l < 0 ? -1 : primaryStart(ns, from, l);
            // A cast is left out for operands known to be text already: concatenations, string
            // literals and calls of the listed text functions.
            if (a < 0 || concatenations.count(a) || dividends.count(a) ||
                (a == l && ns[a].kind == TokenKind::String) || isTextCall(ns, a, l))
                continue;
            likeOperands[a] = l + 1;
        }
    }
    const std::map<int, Span> texts = comparedTexts(ns, from, to);
    const std::map<int, int> checkedDivisors = divisors(ns, from, to);
    const std::map<int, QString> escapes = likeEscapes(ns, from, to);
    // The map is ordered by index and i only grows, so one iterator that moves forward finds the
    // suffixes in turn.
    auto pendingEscape = escapes.begin();
    const std::map<int, QString> nullOrder = nullOrdering(ns, from, to);
    auto pendingOrder = nullOrder.begin();

    QString out;
    Clause clause = Clause::Expr;
    // There is no increment here: a planned construct jumps to its end, and single nodes advance
    // at the bottom of the loop.
    for (int i = from; i < to;) {
        // A suffix is due once i has passed its node. This also works when the node was consumed
        // inside a larger construct: with a pattern ending at index 9, the suffix is written
        // before node 10.
        for (; pendingEscape != escapes.end() && pendingEscape->first < i; ++pendingEscape)
            out += pendingEscape->second;
        for (; pendingOrder != nullOrder.end() && pendingOrder->first < i; ++pendingOrder)
            out += pendingOrder->second;
        // Several constructs can start at the same index, so the order of these lookups matters,
        // with the wider ones first. "A / 2 + 1" starts both a sum and a division. The sum is
        // taken here, and the division is found again when its term is translated.
        if (auto dc = decodeComparisons.find(i); dc != decodeComparisons.end()) {
            out += decodeComparison(ns, dc->second.other, ns[dc->second.decodeGroup]);
            i = dc->second.end;
            continue;
        }
        if (auto add = additions.find(i); add != additions.end()) {
            out += arithmetic(ns, add->second.terms, add->second.minus);
            i = add->second.terms.back().second;
            continue;
        }
        if (auto cat = concatenations.find(i); cat != concatenations.end()) {
            out += concatenation(ns, cat->second);
            i = cat->second.back().second;
            continue;
        }
        if (auto like = likeOperands.find(i); like != likeOperands.end()) {
            out += QStringLiteral("CAST(");
            out += range(ns, like->first, like->second);
            out += QStringLiteral(" AS TEXT)");
            i = like->second;
            continue;
        }
        if (auto d = checkedDivisors.find(i); d != checkedDivisors.end()) {
            // The operand is translated without the "/" before it, so the inner call does not see
            // it as a divisor again.
            out += routine(HostRoutine::Divisor) + u'(' + range(ns, d->first, d->second) + u')';
            i = d->second;
            continue;
        }
        if (auto d = dividends.find(i); d != dividends.end()) {
            out += QStringLiteral("CAST(");
            out += range(ns, d->first, d->second);
            out += m_dialect == Dialect::SQLite ? QStringLiteral(" AS REAL)")
                                                : QStringLiteral(" AS numeric)");
            i = d->second;
            continue;
        }
        const Node& n = ns[i];
        switch (n.kind) {
        case TokenKind::Space:
            out += n.text;
            break;
        case TokenKind::LineComment:
        case TokenKind::BlockComment:
            // The driver scans the text for placeholders, also inside comments: a ":word"
            // or a time there would break the statement.
            out += u' ';
            break;
        case TokenKind::String:
            // Oracle has no empty string: '' is NULL.
            out += n.text == QLatin1String("''") ? QStringLiteral("NULL") : n.text;
            break;
        case TokenKind::Number:
            out += n.text;
            break;
        case TokenKind::Param:
            if (auto t = texts.find(i); t != texts.end()) {
                // Emitted in the statement's order: the column (which holds no parameter)
                // and then the text, before or after the column's own mention.
                out += routine(HostRoutine::TextAs) + u'(' +
                       range(ns, t->second.first, t->second.second) + QStringLiteral(", ") +
                       placeholder(n.text, false) + u')';
                break;
            }
            // The address comparison holds only for the list's own nodes. Those of a parenthesis
            // nested inside the list are another vector, so its contents do not count as list
            // items.
            out += placeholder(n.text, isCompared(ns, from, i, to, &ns == m_inList));
            break;
        case TokenKind::Group:
            if (n.isOuterJoinMarker())
                unsupported(QStringLiteral(
                    "(+) outer join outside a WHERE condition of a comma FROM list"));
            out += u'(';
            if (const int p = prevSignificant(ns, from, i); p >= 0 && ns[p].isWord("IN")) {
                // The previous list is restored afterwards, because an IN list may lie inside
                // another one.
                const Nodes* outer = std::exchange(m_inList, &n.children);
                out += range(n.children, 0, int(n.children.size()));
                m_inList = outer;
            } else {
                // The inner call starts with its own clause state, so a subquery does not disturb
                // the clause of the text around it.
                out += range(n.children, 0, int(n.children.size()));
            }
            out += u')';
            break;
        case TokenKind::Op:
            if (n.isOp(":="))
                unsupported(QStringLiteral("PL/SQL assignment (:=)"));
            if (n.isOp("?"))
                unsupported(QStringLiteral("Positional ? placeholder in Oracle text"));
            // None of the constructs refused here has an equivalent that could be written by
            // copying the operator.
            if (n.isOp("=>"))
                unsupported(QStringLiteral("Named argument (=>)"));
            if (n.isOp("@"))
                unsupported(QStringLiteral("Database link (@)"));
            out += n.text;
            break;
        case TokenKind::Word:
        case TokenKind::Quoted: {
            // The clause tells name() whether a name is a table. FROM opens a list that lasts
            // until the next clause keyword, whereas INTO, UPDATE and JOIN cover just the one name
            // after them.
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
            // Reserved words are written here and do not reach name(), which would take a keyword
            // followed by parentheses for a function call.
            if (isReserved(n) && !n.isWord("NULL")) {
                if (n.isWord("MINUS")) {
                    // The same set operation under the name both engines know.
                    out += QStringLiteral("EXCEPT");
                } else if (n.isWord("CONNECT") || n.isWord("PRIOR")) {
                    unsupported(QStringLiteral("Hierarchical query (CONNECT BY)"));
                } else if (n.isWord("START")) {
                    // START is refused only before WITH; elsewhere it is passed through.
                    const int k = nextSignificant(ns, i + 1, to);
                    if (k >= 0 && ns[k].isWord("WITH"))
                        unsupported(QStringLiteral("Hierarchical query (START WITH)"));
                    out += n.text;
                } else if (n.isWord("MERGE")) {
                    unsupported(QStringLiteral("MERGE statement"));
                } else {
                    out += n.text;
                }
                ++i;
                continue;
            }
            QString text;
            // The returned index lies past everything the name consumed, including its arguments
            // when it was a call.
            const int next = name(ns, from, i, to, clause, text);
            out += text;
            // The table name has been written; an alias or column list after it is treated as
            // ordinary names.
            if (clause == Clause::TableRef)
                clause = Clause::Expr;
            i = next;
            continue;
        }
        }
        ++i;
    }
    // A suffix that belongs to the last node of the range was not yet due inside the loop.
    for (; pendingEscape != escapes.end(); ++pendingEscape)
        out += pendingEscape->second;
    for (; pendingOrder != nullOrder.end(); ++pendingOrder)
        out += pendingOrder->second;
    return out;
}

std::map<int, QString> Emitter::nullOrdering(const Nodes& ns, int from, int to) const {
    // Oracle sorts NULL as the largest value, as PostgreSQL does; SQLite as the smallest.
    std::map<int, QString> out;
    // Only SQLite needs an explicit clause, because its default differs from Oracle's.
    if (m_dialect != Dialect::SQLite)
        return out;
    for (int k = from; k < to; ++k) {
        if (!ns[k].isWord("ORDER"))
            continue;
        const int by = nextSignificant(ns, k + 1, to);
        if (by < 0 || !ns[by].isWord("BY"))
            continue;
        int start = by + 1;
        // The end of the range counts as the end of the clause, so e may equal to and the last key
        // is handled like the others. Commas inside a call are within its group and do not split a
        // key.
        for (int e = by + 1; e <= to; ++e) {
            const bool clauseEnd =
                e == to || ns[e].isOp(";") || ns[e].isWord("FOR") || ns[e].isWord("FETCH") ||
                ns[e].isWord("OFFSET") || ns[e].isWord("LIMIT") || ns[e].isWord("UNION") ||
                ns[e].isWord("INTERSECT") || ns[e].isWord("MINUS") || ns[e].isWord("EXCEPT");
            if (!clauseEnd && !ns[e].isOp(","))
                continue;
            // The suffix must follow the whole key with its direction, so it is attached to the
            // last significant node. "A" gets NULLS LAST, and "A DESC" gets NULLS FIRST with the
            // index of DESC.
            const int last = prevSignificant(ns, start, e);
            bool explicitNulls = false;
            // A key that states its own null order is left as written.
            for (int j = start; j < e; ++j)
                explicitNulls = explicitNulls || ns[j].isWord("NULLS");
            // A key that holds a value in every row sorts alike either way, and without
            // the clause an index can supply its order.
            if (last >= 0 && !explicitNulls && !orderKeyNeverNull(ns, from, k, {start, e}))
                out[last] = ns[last].isWord("DESC") ? QStringLiteral(" NULLS FIRST")
                                                    : QStringLiteral(" NULLS LAST");
            start = e + 1;
            if (clauseEnd) {
                // The scan resumes after this clause, so a later ORDER BY at the same level is
                // found as well.
                k = e;
                break;
            }
        }
    }
    return out;
}

// Translates a possibly qualified name, together with its arguments when it is a call. The text
// goes to out, and the result is the index from which range() continues.
int Emitter::name(const Nodes& ns, int from, int i, int to, Clause clause, QString& out) {
    const NameChain chain = nameChainAt(ns, i, to);
    const int parts = int(chain.parts.size());
    // Table names are copied as written, so a table that shares its name with a function or
    // pseudo-column is not rewritten.
    if (clause == Clause::TableList || clause == Clause::TableRef) {
        out = rawText(ns, i, chain.end);
        return chain.end;
    }
    if (parts > 3)
        unsupported(QStringLiteral("Name with more than three parts"));
    const Node& first = ns[chain.parts.front()];
    const Node& last = ns[chain.parts.back()];
    const int k = nextSignificant(ns, chain.end, to);
    // Parentheses after a name are its arguments, except for the outer-join marker, which looks
    // like a group but is no argument list.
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
    // Three parts are taken as a package call even without parentheses. Two parts are one only
    // with arguments and a known schema in front; otherwise they are a qualifier and a column,
    // copied below.
    if (parts == 3 || (parts == 2 && group && isHostSchema(first))) {
        out = call(ns, chain, group);
        return group ? k + 1 : chain.end;
    }
    // A quoted name is copied even when parentheses follow. Those are not consumed, so range()
    // translates them as an ordinary group.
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
    // Without arguments a single word is a pseudo-column or a plain column. SYSDATE and USER
    // become calls with empty parentheses, and other words are copied.
    if (!group) {
        if (word == QLatin1String("SYSDATE"))
            out = routine(HostRoutine::Sysdate) + QStringLiteral("()");
        else if (word == QLatin1String("USER"))
            out = routine(HostRoutine::User) + QStringLiteral("()");
        else
            out = first.text;
        return chain.end;
    }
    out = rewriteFunction(
        FunctionCall{*this, word, first.text, group->children, splitArgs(group->children)});
    return k + 1;
}

// Parentheses are written even when the Oracle text has none, since Oracle allows leaving them out
// for a call without arguments. Name parts are lower-cased first, so the case used in the text
// does not affect the name that is built.
QString Emitter::call(const Nodes& ns, const NameChain& chain, const Node* group) {
    QStringList names;
    for (int p : chain.parts)
        names << lowerKey(ns[p]);
    QString out = hostCallName(names, m_dialect);
    out += u'(';
    if (group)
        out += trimmedRange(group->children, 0, int(group->children.size()));
    out += u')';
    return out;
}

QString Emitter::rowid(const Nodes& ns, int from, int i, const NameChain& chain, int to,
                       Clause clause) {
    // SQLite has a rowid of its own, so the name can stay.
    if (m_dialect == Dialect::SQLite)
        return rawText(ns, i, chain.end);
    // The qualifier is copied with its dot: "T.ROWID" gives "T.ctid".
    QString base = chain.parts.size() == 2 ? rawText(ns, i, chain.parts.back()) : QString();
    base += QStringLiteral("ctid");
    // Outside a select list the bare ctid is kept, which lets PostgreSQL go straight to the row in
    // a comparison. In a select list it is converted to text.
    if (clause != Clause::SelectList)
        return base;
    QString out = QStringLiteral("CAST(") + base + QStringLiteral(" AS TEXT)");
    const int p = prevSignificant(ns, from, i);
    const int n = nextSignificant(ns, chain.end, to);
    // The alias is added only when the row id is a whole item of the select list. Inside an
    // expression it would be a syntax error, and in "ROWID RID" the statement's own alias follows,
    // so itemEnd is false.
    const bool itemStart = p < 0 || ns[p].isOp(",") || ns[p].isWord("SELECT") ||
                           ns[p].isWord("DISTINCT") || ns[p].isWord("UNIQUE") ||
                           ns[p].isWord("ALL");
    const bool itemEnd = n < 0 || ns[n].isOp(",") || ns[n].isWord("FROM");
    if (itemStart && itemEnd)
        out += QStringLiteral(" AS rowid"); // keeps the column's Oracle name
    return out;
}

// Writes one procedure call of a PL/SQL block, from from up to its semicolon; the caller puts
// SELECT in front. An empty span gives an empty text.
QString Emitter::procedureCall(const Nodes& ns, int from, int to) {
    const int s = nextSignificant(ns, from, to);
    if (s < 0)
        return QString();
    // Control statements and anything that does not begin with a name are refused here, with the
    // word that was found.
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
    // After the name and its optional arguments nothing may follow. In "x := 1" there is no group,
    // so the ":=" itself is found and gets its own message.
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
    // The name goes through call() directly, not through name(), so a procedure of one part is not
    // mistaken for a built-in function.
    return call(ns, chain, group);
}

} // namespace platform::sql
