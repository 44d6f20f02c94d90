/*
 * Turns the words after "report" into a checked request for the module plus the settings of the
 * host session. parse() walks the words once, validating each value as it meets it, and checks
 * what must be present and how the dates relate only after the last word. The first problem found
 * ends the parse through refuse() as std::invalid_argument, with a message meant for the user.
 */
#include "ReportArguments.h"

#include "platform/db/ArgumentText.h"

#include "SessionOptionCheck.h"

#include <QDate>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void refuse(const QString& message) {
    throw std::invalid_argument(message.toStdString());
}

// Adapts checks that return a reason, empty when the value is good, to the throwing style used
// here.
void check(const QString& why) {
    if (!why.isEmpty())
        refuse(why);
}

// Whole-text patterns: "$" would also match before a final line break.
QDate parseDate(const QString& option, const QString& text) {
    // The pattern fixes the shape and QDate the calendar: 1/2/2024 fails the pattern, while
    // 31/02/2024 matches it but is no valid date.
    static const QRegularExpression shape(
        QRegularExpression::anchoredPattern(u"\\d{2}/\\d{2}/\\d{4}"_s));
    const QDate d = QDate::fromString(text, u"dd/MM/yyyy"_s);
    if (!shape.match(text).hasMatch() || !d.isValid())
        refuse(u"%1: %2 is not a date in DD/MM/YYYY"_s.arg(option,
                                                           platform::ArgumentText::quoted(text)));
    return d;
}

QString wholeNumber(const QString& option, const QString& text) {
    // At most 12 digits, so that toLongLong() below cannot overflow. Signs, spaces and an empty
    // text are refused.
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(u"\\d{1,12}"_s));
    if (!digits.match(text).hasMatch())
        refuse(u"%1: %2 is not a whole number"_s.arg(option, platform::ArgumentText::quoted(text)));
    // Writing the number back drops leading zeros: 0042 reaches the request as 42.
    return QString::number(text.toLongLong());
}

} // namespace

QString ReportArguments::usage() {
    return u"usage: velta-host report --layout analitico|sintetico --quebra D|C|M|P "
           u"--de DD/MM/YYYY --ate DD/MM/YYYY [--empresa N --regiao N --agente N "
           u"--tipo-cliente N --cliente N --linha N --produto N --motivo N --destino N] "
           u"(--pdf FILE | --xlsx FILE | --archive FILE.raf) [--database LOCATION --user NAME "
           u"--company N "
           u"--language 1|2|3 --module PATH]"_s;
}

ReportArguments ReportArguments::parse(const QStringList& words) {
    // Report codes: option -> name in the module's request.
    static const QList<QPair<QString, QString>> codes{
        {u"--empresa"_s, u"empresa"_s}, {u"--regiao"_s, u"regiao"_s},
        {u"--agente"_s, u"agente"_s},   {u"--tipo-cliente"_s, u"tipo_cliente"_s},
        {u"--cliente"_s, u"cliente"_s}, {u"--linha"_s, u"linha"_s},
        {u"--produto"_s, u"produto"_s}, {u"--motivo"_s, u"motivo"_s},
        {u"--destino"_s, u"destino"_s},
    };
    static const QStringList others{u"--layout"_s,   u"--quebra"_s, u"--de"_s,
                                    u"--ate"_s,      u"--pdf"_s,    u"--xlsx"_s,
                                    u"--database"_s, u"--user"_s,   u"--company"_s,
                                    u"--language"_s, u"--module"_s, u"--archive"_s};
    ReportArguments a;
    QSet<QString> seen;
    QDate from, to;
    QString layout, quebra;
    for (int i = 0; i < words.size(); ++i) {
        QString option = words[i];
        QString value;
        const qsizetype eq = option.indexOf(u'=');
        // Both "--de=01/02/2024" and "--de 01/02/2024" are accepted. The equals sign has to come
        // after at least one letter of the name: "--=x" has it at index 2, is not split, and is
        // refused as unknown.
        const bool inlineValue = option.startsWith(u"--"_s) && eq > 2;
        if (inlineValue) {
            // The value is cut out first, since the next statement shortens the text it is taken
            // from.
            value = option.mid(eq + 1);
            option = option.left(eq);
        }
        auto code = std::find_if(codes.begin(), codes.end(),
                                 [&](const auto& c) { return c.first == option; });
        if (code == codes.end() && !others.contains(option))
            refuse(u"unknown option %1"_s.arg(platform::ArgumentText::quoted(option)));
        // Tested after the split, so "--de=..." followed by "--de ..." counts as a repeat.
        if (seen.contains(option))
            refuse(u"%1 given twice"_s.arg(option));
        seen.insert(option);
        if (!inlineValue) {
            if (i + 1 >= words.size())
                refuse(u"%1 needs a value"_s.arg(option));
            // The next word is consumed whatever it looks like, and advancing i keeps the loop
            // from reading it as an option.
            value = words[++i];
        }
        if (code != codes.end()) {
            a.request.insert(code->second, wholeNumber(option, value));
        } else if (option == u"--layout"_s) {
            // Case does not matter, and the request gets only the letter: "Analitico" becomes A,
            // "sintetico" becomes S.
            const QString v = value.toLower();
            if (v != u"analitico"_s && v != u"sintetico"_s)
                refuse(u"unknown layout %1 (analitico or sintetico)"_s.arg(
                    platform::ArgumentText::quoted(value)));
            layout = v == u"analitico"_s ? u"A"_s : u"S"_s;
        } else if (option == u"--quebra"_s) {
            const QString v = value.toUpper();
            // The length test is needed beside contains(), which looks for a substring and would
            // also accept "DC" or an empty text.
            if (v.size() != 1 || !u"DCMP"_s.contains(v))
                refuse(u"unknown break %1 (D, C, M or P)"_s.arg(
                    platform::ArgumentText::quoted(value)));
            quebra = v;
        } else if (option == u"--de"_s) {
            from = parseDate(option, value);
            // The request carries the text as typed, already known to be DD/MM/YYYY; the QDate
            // serves only the period check after the loop.
            a.request.insert(u"de"_s, value);
        } else if (option == u"--ate"_s) {
            to = parseDate(option, value);
            a.request.insert(u"ate"_s, value);
        } else if (option == u"--pdf"_s || option == u"--xlsx"_s || option == u"--archive"_s) {
            // The repeat test above catches the same option twice; this one catches two different
            // outputs, such as --pdf with --xlsx. It relies on the refusal of empty names below,
            // which makes a filled outputFile mean that one was given.
            if (!a.outputFile.isEmpty())
                refuse(u"give one of --pdf, --xlsx or --archive"_s);
            if (value.isEmpty())
                refuse(u"%1 needs a file name"_s.arg(option));
            // The suffix decides what the report viewer and the print dialog take a file for.
            const bool rafName =
                QFileInfo(value).suffix().compare(u"raf"_s, Qt::CaseInsensitive) == 0;
            if (option == u"--archive"_s && !rafName)
                refuse(u"--archive: %1 does not end in .raf, the suffix of report archives"_s.arg(
                    platform::ArgumentText::quoted(value)));
            if (option != u"--archive"_s && rafName)
                refuse(u"%1: %2 ends in .raf, the suffix of report archives (use --archive to "
                       u"write one)"_s.arg(option, platform::ArgumentText::quoted(value)));
            a.outputFile = value;
            // The key is the option without its dashes, so "--pdf" is stored under "pdf" and tells
            // which kind of output is wanted.
            a.request.insert(option.mid(2), value);
        } else if (option == u"--database"_s) {
            a.database = value;
            // Kept beside the text, so that an option given with an empty value can be told from
            // one not given.
            a.databaseGiven = true;
        } else if (option == u"--user"_s) {
            check(SessionOptionCheck::user(value, a.user));
        } else if (option == u"--company"_s) {
            check(SessionOptionCheck::company(value, a.company));
        } else if (option == u"--language"_s) {
            check(SessionOptionCheck::language(value, a.language));
        } else if (option == u"--module"_s) {
            a.modulePath = value;
        }
    }
    // Checked after the loop, so the options may come in any order. With several missing, the
    // first in this sequence is the one reported.
    if (layout.isEmpty())
        refuse(u"--layout is missing"_s);
    if (quebra.isEmpty())
        refuse(u"--quebra is missing"_s);
    // parseDate() never returns an invalid date, so an invalid one here can only mean that the
    // option was not given.
    if (!from.isValid())
        refuse(u"--de is missing"_s);
    if (!to.isValid())
        refuse(u"--ate is missing"_s);
    // Equal dates pass: a period of one day is allowed.
    if (to < from)
        refuse(u"reversed period: --ate %1 is before --de %2"_s.arg(
            to.toString(u"dd/MM/yyyy"_s), from.toString(u"dd/MM/yyyy"_s)));
    if (a.outputFile.isEmpty())
        refuse(u"no output: give --pdf FILE, --xlsx FILE or --archive FILE.raf"_s);
    a.request.insert(u"layout"_s, layout);
    a.request.insert(u"quebra"_s, quebra);
    return a;
}
