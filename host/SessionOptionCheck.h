#pragma once

#include <QString>

/// The checks of the session's options, the same for the window program and the batch command:
/// each returns the message for a value that cannot be used (empty when it can) and, when it
/// can, stores the value in out.
class SessionOptionCheck {
public:
    /// A whole number from low to high (surrounding blanks allowed); "--NAME must be a whole
    /// number from LOW to HIGH, not 'TEXT'" otherwise. Text beyond int's range never wraps.
    static QString number(const QString& option, const QString& text, int low, int high, int& out);
    static QString language(const QString& text, int& out);
    static QString company(const QString& text, int& out);
    /// The longest user name (PostgreSQL's 63 bytes, Oracle's 128 characters).
    static constexpr qsizetype kMaxUserChars = 128;
    /// The user name without surrounding blanks; refuses an empty one, one longer than
    /// kMaxUserChars and one holding a control character.
    static QString user(const QString& text, QString& out);
};
