#pragma once

#include <QString>
#include <vector>

namespace platform::sql {

/// Lexical class of one piece of Oracle SQL text.
enum class TokenKind {
    Space,        ///< blanks, tabs, line breaks
    LineComment,  ///< "-- ..." up to, not including, the line break
    BlockComment, ///< "/* ... */"
    Word,         ///< unquoted identifier or keyword
    Quoted,       ///< "quoted identifier", quotes included
    String,       ///< 'string literal', quotes included
    Number,       ///< numeric literal
    Param,        ///< ":NAME" bind parameter; text holds the name without the colon
    Op,           ///< operator or punctuation: , . ; || <= := ...
    Group,        ///< a parenthesised section; its contents are in children
};

/// One token, or a parenthesised group of them. Parentheses always pair up, so a statement
/// is a tree: analysis at one nesting level never trips over commas or keywords of another.
struct Node {
    TokenKind kind = TokenKind::Space;
    QString text;
    std::vector<Node> children;

    bool significant() const {
        return kind != TokenKind::Space && kind != TokenKind::LineComment &&
               kind != TokenKind::BlockComment;
    }
    /// Unquoted word equal to w, ignoring case.
    bool isWord(const char* w) const;
    bool isOp(const char* op) const { return kind == TokenKind::Op && text == QLatin1String(op); }
    bool isGroup() const { return kind == TokenKind::Group; }
    /// "(+)", Oracle's outer-join marker.
    bool isOuterJoinMarker() const;
};

using Nodes = std::vector<Node>;

/// Splits text into tokens and folds parentheses into groups. Throws UnsupportedSql for an
/// unterminated literal or comment, unbalanced parentheses and Oracle's q'...'/N'...'
/// literals. Messages never quote the text (it may carry a password).
Nodes parseSql(const QString& text);

/// The text of nodes as written (groups with their parentheses).
QString rawText(const Nodes& nodes, std::size_t from = 0, std::size_t to = std::size_t(-1));

/// Index of the next/previous significant node, or -1.
int nextSignificant(const Nodes& nodes, int from, int to);
int prevSignificant(const Nodes& nodes, int from, int before);

/// Word text normalised for comparing names: unquoted upper-cased, quoted without quotes.
QString identifierKey(const Node& node);

} // namespace platform::sql
