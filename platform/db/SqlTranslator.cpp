/*
 * Turns one Oracle text into the statements an engine can prepare, or refuses it. SET ROLE is
 * recognised on the raw text, before any parsing. Other text becomes a token tree and its quoted
 * names are collected. For Oracle the tree is then written back with positional placeholders. For
 * the other engines a BEGIN block is cut at its semicolons, while a plain text loses its final
 * terminator and must be one statement. Outer joins are rewritten before the Emitter writes the
 * text, and paramOrder grows as each "?" is written, so the two stay in step.
 */
#include "SqlTranslator.h"
#include "DbError.h"
#include "SqlTranslatorPrivate.h"

#include <QRegularExpression>
#include <optional>

namespace platform {

using namespace sql;

namespace {

// Starts with \x01, which no parameter name of a statement can contain.
QString kRolePassword() {
    // The same key goes into paramOrder and literalValues, so both must come from here. The hex
    // escape ends at R, which is not a hex digit; a name starting with A to F would be swallowed
    // by it.
    return QStringLiteral("\x01ROLE_PASSWORD");
}

/// Oracle keeps its own text; only the named parameters become positional.
QString oracleText(const Nodes& nodes, QStringList& paramOrder) {
    // Groups recurse with the same paramOrder, so names are collected depth first, in reading
    // order: "f(:b, (:a))" gives "f(?, (?))" with B, A.
    QString out;
    for (const Node& n : nodes) {
        switch (n.kind) {
        case TokenKind::Group:
            out += u'(' + oracleText(n.children, paramOrder) + u')';
            break;
        case TokenKind::Param:
            paramOrder.append(n.text.toUpper());
            out += u'?';
            break;
        case TokenKind::Op:
            // A "?" already in the text would count as a placeholder without a name and shift the
            // values of those after it.
            if (n.isOp("?"))
                unsupported(QStringLiteral("Positional ? placeholder in Oracle text"));
            out += n.text;
            break;
        case TokenKind::LineComment:
        case TokenKind::BlockComment:
            // The driver scans the text for placeholders, also inside comments.
            out += u' ';
            break;
        default:
            out += n.text;
        }
    }
    return out;
}

/// "SET ROLE r IDENTIFIED BY p": the password leaves the text and becomes a bound value.
/// Nothing of the statement's text goes into an error message.
std::optional<TranslatedStatement> setRole(const QString& text, Dialect dialect) {
    // Only the opening words are tested here, so a SET ROLE in another form ends in the error
    // below and does not reach the general parser.
    static const QRegularExpression head(QStringLiteral("^\\s*SET\\s+ROLE\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (!head.match(text).hasMatch())
        return std::nullopt;
    TranslatedStatement st;
    if (dialect == Dialect::Oracle) {
        st.sql = text;
        return st;
    }
    // The pattern is anchored at both ends. The role is quoted or a plain identifier; the password
    // is quoted or a run without blanks, semicolons or double quotes; one final semicolon is
    // allowed.
    static const QRegularExpression form(
        QStringLiteral("^\\s*SET\\s+ROLE\\s+(\"(?:[^\"]|\"\")+\"|[A-Za-z][A-Za-z0-9_$#]*)\\s+"
                       "IDENTIFIED\\s+BY\\s+(\"(?:[^\"]|\"\")*\"|[^\\s;\"]+)\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        unsupported(QStringLiteral("SET ROLE in a form other than "
                                   "SET ROLE <role> IDENTIFIED BY <password>"));
    // A quoted part loses its outer quotes and each doubled quote becomes one. An unquoted role is
    // upper-cased, as Oracle folds names, while the password keeps its case.
    const auto unquote = [](QString s, bool upper) {
        if (s.startsWith(u'"'))
            return s.mid(1, s.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
        return upper ? s.toUpper() : s;
    };
    QString role = unquote(m.captured(1), true);
    // The role is placed inside a string literal, so an apostrophe, possible in a quoted role,
    // must be doubled.
    role.replace(u'\'', QLatin1String("''"));
    st.sql = dialect == Dialect::SQLite
                 ? QStringLiteral("SELECT velta_set_role('%1', ?)").arg(role)
                 : QStringLiteral("SELECT velta.set_role('%1', CAST(? AS TEXT))").arg(role);
    st.paramOrder << kRolePassword();
    st.literalValues.insert(kRolePassword(), unquote(m.captured(2), false));
    return st;
}

/// Drops a final ";" (or a "/" line) and refuses any other: one text is one statement.
void dropFinalSemicolon(Nodes& nodes) {
    int last = prevSignificant(nodes, 0, int(nodes.size()));
    if (last >= 0 && nodes[last].isOp("/")) {
        const int before = prevSignificant(nodes, 0, last);
        // A "/" may also be a division sign, so it is dropped only when a line break stands right
        // before it or a ";" precedes it. Erasing it leaves the index in before valid, since that
        // is smaller.
        const bool ownLine = last > 0 && nodes[last - 1].kind == TokenKind::Space &&
                             nodes[last - 1].text.contains(u'\n');
        if (ownLine || (before >= 0 && nodes[before].isOp(";"))) {
            nodes.erase(nodes.begin() + last);
            last = before;
        }
    }
    // One semicolon is removed, so "a;;" still fails in the loop below.
    if (last >= 0 && nodes[last].isOp(";"))
        nodes.erase(nodes.begin() + last);
    for (const Node& n : nodes)
        if (n.isOp(";"))
            unsupported(QStringLiteral("Several statements in one text (outside a BEGIN ... END "
                                       "block)"));
}

/// Collects the names written in quotes. On PostgreSQL a quoted name in upper case, which
/// Oracle takes for the unquoted name, becomes the lower-case name PostgreSQL folds to: the
/// search dialogs quote the names the rows came back under ("UF" for an unquoted uf).
void foldQuotedNames(Nodes& nodes, Dialect dialect, QSet<QString>& quotedNames) {
    for (Node& n : nodes) {
        if (n.isGroup()) {
            foldQuotedNames(n.children, dialect, quotedNames);
            continue;
        }
        if (n.kind != TokenKind::Quoted)
            continue;
        const QString name = identifierKey(n);
        // The name is stored before any folding, so the set keeps the Oracle spelling that
        // oracleColumnName() looks up.
        quotedNames.insert(name);
        static const QRegularExpression upperName(QStringLiteral("^[A-Z][A-Z0-9_$#]*$"));
        // "UF" becomes "uf", but "Uf" or a name with a blank stays as written, because the pattern
        // must match the whole name.
        if (dialect == Dialect::PostgreSQL && upperName.match(name).hasMatch())
            n.text = u'"' + name.toLower() + u'"';
    }
}

TranslatedStatement statement(Nodes nodes, Dialect dialect, const QHash<QString, ParamType>& types,
                              const QSet<QString>& wholeNumberTexts, JoinOrder joinOrder) {
    const int first = nextSignificant(nodes, 0, int(nodes.size()));
    if (first >= 0 && nodes[first].isWord("MERGE"))
        unsupported(QStringLiteral("MERGE statement"));
    if (first >= 0 && nodes[first].isWord("DELETE")) {
        // Oracle allows DELETE without FROM. The inserted word goes right after DELETE and the
        // original blank follows it, so "DELETE t" becomes "DELETE FROM t".
        const int next = nextSignificant(nodes, first + 1, int(nodes.size()));
        if (next >= 0 && !nodes[next].isWord("FROM")) {
            const Nodes from = fragment(" FROM");
            nodes.insert(nodes.begin() + first + 1, from.begin(), from.end());
        }
    }
    int aliasCounter = 0;
    // This must come before the Emitter, which refuses a "(+)" marker that is still in the tree.
    rewriteQueryBlocks(nodes, aliasCounter, dialect, joinOrder);
    TranslatedStatement st;
    Emitter emitter(dialect, types, st.paramOrder, wholeNumberTexts);
    st.sql = emitter.statement(nodes).trimmed();
    return st;
}

/// "BEGIN stmt; stmt; END;": one statement per procedure call or DML inside.
QVector<TranslatedStatement> block(const Nodes& nodes, int begin, Dialect dialect,
                                   const QHash<QString, ParamType>& types,
                                   const QSet<QString>& wholeNumberTexts, JoinOrder joinOrder) {
    const int size = int(nodes.size());
    // The tail is peeled from the right: an optional "/", an optional ";", an optional label, then
    // END. For "BEGIN p; END x; /" the steps stop at "/", ";", x and END in turn.
    int last = prevSignificant(nodes, 0, size);
    if (last >= 0 && nodes[last].isOp("/"))
        last = prevSignificant(nodes, 0, last);
    if (last >= 0 && nodes[last].isOp(";"))
        last = prevSignificant(nodes, 0, last);
    if (last >= 0 && nodes[last].kind == TokenKind::Word && !nodes[last].isWord("END"))
        last = prevSignificant(nodes, 0, last); // END label
    if (last <= begin || !nodes[last].isWord("END"))
        unsupported(QStringLiteral("PL/SQL block without a final END"));

    QVector<TranslatedStatement> out;
    int start = begin + 1;
    // The loop includes last, so END closes the final piece even when no ";" stands before it.
    // Each piece is the half-open range from start to k.
    for (int k = begin + 1; k <= last; ++k) {
        if (k < last && !nodes[k].isOp(";"))
            continue;
        const int s = nextSignificant(nodes, start, k);
        if (s >= 0) {
            const Node& head = nodes[s];
            if (head.isWord("DELETE") || head.isWord("INSERT") || head.isWord("UPDATE")) {
                // The copy starts at the verb, which leaves out blanks and comments before it, and
                // excludes the ";".
                out.append(statement(Nodes(nodes.begin() + s, nodes.begin() + k), dialect, types,
                                     wholeNumberTexts, joinOrder));
            } else if (head.isWord("NULL") && nextSignificant(nodes, s + 1, k) < 0) {
                // NULL; does nothing
            } else if (head.isWord("EXCEPTION")) {
                unsupported(QStringLiteral("PL/SQL exception handler (EXCEPTION)"));
            } else {
                // Each call gets its own statement and Emitter, so its paramOrder holds just its
                // own parameters. A procedure is run by selecting it as a function.
                TranslatedStatement st;
                Emitter emitter(dialect, types, st.paramOrder, wholeNumberTexts);
                st.sql = QStringLiteral("SELECT ") + emitter.procedureCall(nodes, s, k);
                out.append(st);
            }
        }
        start = k + 1;
    }
    return out;
}

} // namespace

// Translation and binding must both use this result, or the placeholder's cast and the bound value
// would differ in type. 3.0 gives Integer; 3.5 and 2147483648 stay Float.
ParamType SqlTranslator::bindingType(ParamType declared, const QVariant& value) {
    if (declared != ParamType::Float || value.isNull())
        return declared;
    bool ok = false;
    const double d = value.toDouble(&ok);
    // The range is tested before the cast, because casting a double too large for qint64 is
    // undefined. NaN fails the comparisons and stays Float.
    if (ok && d >= -2147483647.0 && d <= 2147483647.0 && d == double(qint64(d)))
        return ParamType::Integer;
    return ParamType::Float;
}

// Expects the type chosen by bindingType(), which does not turn a null Float into Integer; a null
// passed here as Integer would be bound as 0.
QVariant SqlTranslator::bindingValue(ParamType bound, const QVariant& value) {
    if (bound == ParamType::Integer)
        return QVariant(qint64(value.toDouble()));
    // The result is a null that still carries the string type.
    if (bound == ParamType::Text && !value.isNull() && value.typeId() == QMetaType::QString &&
        value.toString().isEmpty())
        return QVariant(QMetaType::fromType<QString>());
    return value;
}

bool SqlTranslator::isPlainWholeNumber(const QVariant& value) {
    if (value.isNull() || value.typeId() != QMetaType::QString)
        return false;
    const QString s = value.toString();
    const qsizetype digitsFrom = s.startsWith(u'-') ? 1 : 0;
    // Refuses "" and a lone "-". Nine digits reach at most 999999999, which fits in 32 bits.
    if (s.size() <= digitsFrom || s.size() - digitsFrom > 9)
        return false;
    // The explicit range admits ASCII digits alone; QChar::isDigit() would also accept those of
    // other scripts.
    for (qsizetype i = digitsFrom; i < s.size(); ++i)
        if (s.at(i) < u'0' || s.at(i) > u'9')
            return false;
    return true;
}

// On PostgreSQL a quoted "UF" was folded to "uf", comes back as "uf", is not in the set, and so is
// upper-cased to UF again. A quoted "Total" is found and kept.
QString TranslatedStatement::oracleColumnName(const QString& returned) const {
    return quotedNames.contains(returned) ? returned : returned.toUpper();
}

QVector<TranslatedStatement> SqlTranslator::translate(const QString& oracleSql, Dialect dialect,
                                                      const QHash<QString, ParamType>& paramTypes,
                                                      const QSet<QString>& wholeNumberTexts,
                                                      JoinOrder joinOrder) {
    if (auto role = setRole(oracleSql, dialect))
        return {*role};
    Nodes nodes = parseSql(oracleSql);
    QSet<QString> quotedNames;
    foldQuotedNames(nodes, dialect, quotedNames);
    if (dialect == Dialect::Oracle) {
        TranslatedStatement st;
        st.sql = oracleText(nodes, st.paramOrder);
        st.quotedNames = quotedNames;
        return {st};
    }
    const int first = nextSignificant(nodes, 0, int(nodes.size()));
    // A text of blanks and comments yields no statement for these engines.
    if (first < 0)
        return {};
    if (nodes[first].isWord("DECLARE"))
        unsupported(QStringLiteral("PL/SQL block with declarations (DECLARE)"));
    QVector<TranslatedStatement> out;
    if (nodes[first].isWord("BEGIN")) {
        // block() handles the final ";" and "/" itself; dropFinalSemicolon() would refuse the
        // semicolons inside the block.
        out = block(nodes, first, dialect, paramTypes, wholeNumberTexts, joinOrder);
    } else {
        dropFinalSemicolon(nodes);
        out = {statement(std::move(nodes), dialect, paramTypes, wholeNumberTexts, joinOrder)};
    }
    // Names are collected for the whole text, so each statement of a block carries those of its
    // neighbours too.
    for (TranslatedStatement& st : out)
        st.quotedNames = quotedNames;
    return out;
}

} // namespace platform
