/*
 * Turns the text of each session option into a value, or into a message that names the option.
 * language and company only add their ranges to number, while user has its own rules. Since out is
 * written only on success, a refused value leaves the caller's default in place.
 */
#include "SessionOptionCheck.h"

#include "platform/db/ArgumentText.h"

using namespace Qt::StringLiterals;

QString SessionOptionCheck::number(const QString& option, const QString& text, int low, int high,
                                   int& out) {
    bool ok = false;
    // toInt() clears ok for an empty text and for overflow, so 99999999999 is refused rather than
    // wrapped.
    const int value = text.trimmed().toInt(&ok);
    if (ok && value >= low && value <= high) {
        out = value;
        return {};
    }
    return u"--%1 must be a whole number from %2 to %3, not '%4'"_s.arg(option)
        .arg(low)
        .arg(high)
        .arg(platform::ArgumentText::escaped(text));
}

QString SessionOptionCheck::language(const QString& text, int& out) {
    return number(u"language"_s, text, 1, 3, out);
}

QString SessionOptionCheck::company(const QString& text, int& out) {
    // The host's company codes have at most six digits.
    return number(u"company"_s, text, 1, 999999, out);
}

QString SessionOptionCheck::user(const QString& text, QString& out) {
    const QString name = text.trimmed();
    if (name.isEmpty())
        return u"--user needs a user name"_s;
    // The database's own limit for a user name; a control character is a mistake of quoting.
    if (name.size() > kMaxUserChars)
        return u"--user: a user name has at most %1 characters, not %2"_s.arg(kMaxUserChars)
            .arg(name.size());
    // The format category also covers invisible characters such as a zero-width space, which would
    // make two names look alike.
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return u"--user: %1 holds a control character"_s.arg(
                platform::ArgumentText::quoted(name));
    out = name;
    return {};
}
