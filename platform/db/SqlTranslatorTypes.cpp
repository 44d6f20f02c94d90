// What an expression yields, read from its text: literals, parameters, SYSDATE, the known
// functions and the operators tell; a column does not.

#include "SqlTranslatorPrivate.h"

namespace platform::sql {

namespace {

// Tokens that cannot stand inside a single value expression: a comma, a comparison, or a reserved
// word such as AND or FROM. NULL, CASE and END are let through because they belong to a value.
// typeOf() answers Unknown when it meets one of the others at its own level.
bool endsExpression(const Node& n) {
    if (n.kind == TokenKind::Op)
        return n.isOp(",") || n.isOp("=") || n.isOp("<>") || n.isOp("!=") || n.isOp("^=") ||
               n.isOp("<") || n.isOp(">") || n.isOp("<=") || n.isOp(">=");
    return n.kind == TokenKind::Word && isReserved(n) && !n.isWord("NULL") && !n.isWord("CASE") &&
           !n.isWord("END");
}

} // namespace

// Folds one more + or - term into the type so far. Date minus date is a Number of days and date
// plus date is Unknown; a date with anything else, even an Unknown column, stays a Date.
ValueType additiveType(ValueType acc, bool minus, ValueType term) {
    if (acc == ValueType::Date)
        return term == ValueType::Date ? (minus ? ValueType::Number : ValueType::Unknown)
                                       : ValueType::Date;
    // The left side is not known to be a date here. `col - SYSDATE` still gives Number, since a
    // date can only be taken from another date; `1 + SYSDATE` gives Date.
    if (term == ValueType::Date)
        return minus ? ValueType::Number : ValueType::Date;
    // NULL counts as a number, so `NULL + 1` is Number, while a Text or Unknown operand leaves the
    // sum Unknown.
    const auto numeric = [](ValueType t) { return t == ValueType::Number || t == ValueType::Null; };
    return numeric(acc) && numeric(term) ? ValueType::Number : ValueType::Unknown;
}

// Works on the half-open range [from, to). One scan collects the operators of this level, then
// they decide in turn: ||, binary + and -, * and /, and last a sign or a single primary. Operators
// inside parentheses sit in a Group's children and are not seen here.
ValueType Emitter::typeOf(const Nodes& ns, int from, int to) const {
    int a = nextSignificant(ns, from, to);
    if (a < 0)
        return ValueType::Unknown;
    int last = prevSignificant(ns, from, to);
    // Operators at this level decide before the operands do.
    bool concat = false, multiplicative = false;
    std::vector<int> additive;
    for (int k = a; k <= last; ++k) {
        const Node& n = ns[k];
        if (!n.significant())
            continue;
        // A CASE is stepped over whole, or its WHEN and comparisons would end the expression. The
        // loop's own ++k makes up for the -1.
        if (n.isWord("CASE")) {
            const int e = primaryEnd(ns, k, last + 1);
            if (e < 0)
                return ValueType::Unknown;
            k = e - 1;
            continue;
        }
        if (endsExpression(n))
            return ValueType::Unknown;
        if (n.isOp("||"))
            concat = true;
        else if (n.isOp("*") || n.isOp("/"))
            multiplicative = true;
        else if (n.isOp("+") || n.isOp("-")) {
            // Only a + or - that follows an operand is binary; the minus in `2 * -3` is a sign and
            // must not split the range.
            const int p = prevSignificant(ns, a, k);
            if (p >= 0 && endsOperand(ns[p]))
                additive.push_back(k);
        }
    }
    if (concat)
        return ValueType::Text;
    // Folds from left to right, each operand running up to the next operator: `SYSDATE - 1 -
    // SYSDATE` goes Date, Date, Number.
    if (!additive.empty()) {
        ValueType acc = typeOf(ns, a, additive.front());
        for (std::size_t i = 0; i < additive.size(); ++i) {
            const int end = i + 1 < additive.size() ? additive[i + 1] : last + 1;
            acc = additiveType(acc, ns[additive[i]].isOp("-"), typeOf(ns, additive[i] + 1, end));
        }
        return acc;
    }
    if (multiplicative)
        return ValueType::Number;
    while (a <= last && (ns[a].isOp("-") || ns[a].isOp("+"))) {
        a = nextSignificant(ns, a + 1, last + 1);
        if (a < 0)
            return ValueType::Unknown;
        if (typeOf(ns, a, last + 1) == ValueType::Number)
            return ValueType::Number;
    }
    // One primary must fill the whole range; with anything significant left after it the type is
    // Unknown.
    const int end = primaryEnd(ns, a, last + 1);
    if (end < 0 || nextSignificant(ns, end, last + 1) >= 0)
        return ValueType::Unknown;
    return primaryType(ns, a, end);
}

// Types the single primary in [a, end), calling back into typeOf() for parentheses and CASE
// results.
ValueType Emitter::primaryType(const Nodes& ns, int a, int end) const {
    const Node& n = ns[a];
    switch (n.kind) {
    case TokenKind::String:
        // Oracle treats the empty literal as NULL.
        return n.text == QLatin1String("''") ? ValueType::Null : ValueType::Text;
    case TokenKind::Number:
        return ValueType::Number;
    case TokenKind::Param:
        switch (paramType(n.text.toUpper())) {
        case ParamType::Text:
            return ValueType::Text;
        case ParamType::Date:
            return ValueType::Date;
        case ParamType::Float:
        case ParamType::Integer:
            return ValueType::Number;
        }
        return ValueType::Unknown;
    case TokenKind::Group:
        if (isSubquery(n))
            return ValueType::Unknown;
        return typeOf(n.children, 0, int(n.children.size()));
    case TokenKind::Word:
        if (n.isWord("NULL"))
            return ValueType::Null;
        if (n.isWord("CASE")) {
            // The first result's type, as Oracle decides it.
            int depth = 0, then = -1;
            // depth keeps a nested CASE's keywords from being taken for the outer one's. In `CASE
            // WHEN a THEN CASE WHEN b THEN 1 END ELSE 'x' END` the inner END only brings depth
            // back to 1, so the result runs from the outer THEN to ELSE and gives Number.
            for (int k = a; k < end; ++k) {
                if (ns[k].isWord("CASE")) {
                    ++depth;
                } else if (ns[k].isWord("END")) {
                    if (--depth == 0 && then >= 0)
                        return typeOf(ns, then + 1, k);
                } else if (depth == 1 && then >= 0 &&
                           (ns[k].isWord("WHEN") || ns[k].isWord("ELSE"))) {
                    return typeOf(ns, then + 1, k);
                } else if (depth == 1 && then < 0 && ns[k].isWord("THEN")) {
                    then = k;
                }
            }
            return ValueType::Unknown;
        }
        break;
    default:
        break;
    }
    const NameChain chain = nameChainAt(ns, a, end);
    // A qualified name such as `t.col` says nothing about its type; only a name of one part can be
    // SYSDATE, USER or a known function.
    if (chain.parts.size() != 1 || n.kind != TokenKind::Word)
        return ValueType::Unknown;
    const int k = nextSignificant(ns, chain.end, end);
    if (k < 0) {
        if (n.isWord("SYSDATE"))
            return ValueType::Date;
        if (n.isWord("USER"))
            return ValueType::Text;
        return ValueType::Unknown;
    }
    if (!ns[k].isGroup())
        return ValueType::Unknown;
    return functionType(n.text.toUpper(), *this, ns[k].children, splitArgs(ns[k].children));
}

} // namespace platform::sql
