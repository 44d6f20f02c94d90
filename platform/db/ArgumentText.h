#pragma once

#include <QString>

namespace platform {

/// Values from outside (command-line arguments, a batch request) as messages show them: a value may
/// hold line breaks or be thousands of characters long, and a message that echoes it whole can no
/// longer be read or trusted.
class ArgumentText {
public:
    /// The longest part of a value a message shows.
    static constexpr qsizetype kShownChars = 80;

    /// The value as quoted() shows it, without the quotes and the length.
    static QString escaped(const QString& value, qsizetype maxChars = kShownChars);
    /// The value in double quotes, each control character written as an escape (\n, \t, \r,
    /// \u001B) and anything beyond kShownChars characters cut, with "…" and the whole length
    /// said: "\"1\\n\"", "\"aaaa…\" (100000 characters)".
    static QString quoted(const QString& value);
};

} // namespace platform
