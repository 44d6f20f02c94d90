// The functions the translator knows: a table of name, arity, result type and rewrite.
// Every other function name is refused, so that a statement never reaches the database
// with a function that means something else there, or fails there.

#include "DbError.h"
#include "SqlTranslatorDateFormat.h"
#include "SqlTranslatorPrivate.h"

namespace platform::sql {

namespace {

/// Text built left to right: the operands of "<<" are evaluated in order, so the
/// placeholders of the arguments are numbered in the order they appear.
class Sql {
public:
    Sql& operator<<(const QString& s) {
        m_text += s;
        return *this;
    }
    Sql& operator<<(const char* s) {
        m_text += QLatin1String(s);
        return *this;
    }
    operator QString() const { return m_text; }

private:
    QString m_text;
};

QString sqlLiteral(const QString& text) {
    QString t = text;
    t.replace(u'\'', QLatin1String("''"));
    return u'\'' + t + u'\'';
}

bool isWholeLiteral(const Node* n, bool allowZero) {
    if (!n || n->kind != TokenKind::Number || n->text.contains(u'.') ||
        n->text.contains(u'e', Qt::CaseInsensitive))
        return false;
    return n->text.toLongLong() >= (allowZero ? 0 : 1);
}

QString all(const FunctionCall& c) {
    return c.emitter.expr(c.args, 0, int(c.args.size()));
}

QString toNumber(const FunctionCall& c, std::size_t i) {
    Sql s;
    if (c.pg())
        s << "CAST(" << c.arg(i) << " AS numeric)";
    else
        s << c.emitter.routine(HostRoutine::ToNumber) << "(" << c.arg(i) << ")";
    return s;
}

/// Argument i as a value of the type that decides a DECODE's, NVL's or GREATEST's result:
/// Oracle converts the others to the type of the first.
QString as(const FunctionCall& c, std::size_t i, ValueType target) {
    const ValueType t = c.type(i);
    if (target == ValueType::Text && (t == ValueType::Number || t == ValueType::Date))
        return c.text(i);
    if (target == ValueType::Number && t == ValueType::Text)
        return toNumber(c, i);
    // The first value is a column of a type only the database knows: a whole number written
    // as an untyped literal takes that type on PostgreSQL (NVL(nome, 0) is '0' for a text
    // column, 0 for a number one), where a typed one would not match a text column.
    if (target == ValueType::Unknown && c.pg() && isWholeLiteral(c.sole(i), true))
        return sqlLiteral(c.sole(i)->text);
    return c.arg(i);
}

/// Oracle has no empty string: a text function that yields '' yields NULL.
QString nullIfEmpty(const QString& text) {
    return QStringLiteral("NULLIF(") + text + QStringLiteral(", '')");
}

QString passThrough(const FunctionCall& c) {
    Sql s;
    s << c.written << "(" << all(c) << ")";
    return s;
}

QString upperLower(const FunctionCall& c) {
    if (!c.pg())
        return passThrough(c);
    // Oracle converts a number or date to text by itself; PostgreSQL needs to be told.
    Sql s;
    s << c.written << "(CAST(" << c.arg(0) << " AS TEXT))";
    return s;
}

QString nvl(const FunctionCall& c) {
    const ValueType first = c.type(0);
    Sql s;
    s << "COALESCE(" << c.arg(0) << ", " << as(c, 1, first) << ")";
    return s;
}

QString nvl2(const FunctionCall& c) {
    const ValueType first = c.type(1);
    Sql s;
    s << "CASE WHEN (" << c.arg(0) << ") IS NOT NULL THEN " << c.arg(1) << " ELSE "
      << as(c, 2, first) << " END";
    return s;
}

QString decode(const FunctionCall& c) {
    const auto wrapped = [&](Span span) {
        const QString text = c.emitter.expr(c.args, span.first, span.second);
        return isPrimarySpan(c.args, span) ? text : u'(' + text + u')';
    };
    // Oracle gives every result the first result's type, and a NULL first result makes the
    // results text.
    ValueType result = c.type(2);
    if (result == ValueType::Null)
        result = ValueType::Text;
    // Oracle's DECODE matches NULL with NULL, hence IS / IS NOT DISTINCT FROM.
    Sql s;
    s << "CASE";
    const std::size_t pairs = (c.spans.size() - 1) / 2;
    for (std::size_t p = 0; p < pairs; ++p) {
        const Span search = c.spans[1 + 2 * p];
        s << " WHEN " << wrapped(c.spans[0]);
        const Node* only = soleNode(c.args, search);
        if (only && only->isWord("NULL"))
            s << " IS NULL";
        else
            s << (c.pg() ? " IS NOT DISTINCT FROM " : " IS ") << wrapped(search);
        s << " THEN " << as(c, 2 + 2 * p, result);
    }
    if (c.spans.size() % 2 == 0)
        s << " ELSE " << as(c, c.spans.size() - 1, result);
    s << " END";
    return s;
}

QString toChar(const FunctionCall& c) {
    if (c.spans.size() == 1)
        return c.text(0);
    const Node* format = c.sole(1);
    if (!format || format->kind != TokenKind::String)
        unsupported(QStringLiteral("TO_CHAR with a format that is not a string literal"));
    QString fmt = format->text.mid(1, format->text.size() - 2);
    fmt.replace(QLatin1String("''"), QLatin1String("'"));
    const std::vector<DateFormatPiece> pieces = parseDateFormat(fmt, QStringLiteral("TO_CHAR"));
    if (c.type(0) == ValueType::Number || c.type(0) == ValueType::Text)
        unsupported(QStringLiteral("TO_CHAR of a number or text with a date format"));
    Sql s;
    if (c.pg()) {
        s << "to_char(" << c.arg(0) << ", " << format->text << ")";
        return s;
    }
    if (pieces.empty())
        return QStringLiteral("NULL"); // TO_CHAR(x, '') is NULL in Oracle
    // strftime() formats, one per run of the fields it knows.
    QString run;
    bool first = true;
    const auto separator = [&] {
        if (!first)
            s << " || ";
        first = false;
    };
    const auto flush = [&] {
        if (run.isEmpty())
            return;
        separator();
        s << "strftime(" << sqlLiteral(run) << ", " << c.arg(0) << ")";
        run.clear();
    };
    for (const DateFormatPiece& p : pieces) {
        switch (p.kind) {
        case DateFormatPiece::Literal:
            run += QString(p.text).replace(u'%', QLatin1String("%%"));
            break;
        case DateFormatPiece::Year4:
            run += QLatin1String("%Y");
            break;
        case DateFormatPiece::Month:
            run += QLatin1String("%m");
            break;
        case DateFormatPiece::Day:
            run += QLatin1String("%d");
            break;
        case DateFormatPiece::Hour24:
            run += QLatin1String("%H");
            break;
        case DateFormatPiece::Minute:
            run += QLatin1String("%M");
            break;
        case DateFormatPiece::Second:
            run += QLatin1String("%S");
            break;
        case DateFormatPiece::Year2:
            flush();
            separator();
            s << "substr(strftime('%Y', " << c.arg(0) << "), 3, 2)";
            break;
        case DateFormatPiece::Hour12:
            flush();
            separator();
            // 12-hour clock by table look-up: NULL stays NULL.
            s << "substr('120102030405060708091011120102030405060708091011', "
                 "CAST(strftime('%H', "
              << c.arg(0) << ") AS INTEGER) * 2 + 1, 2)";
            break;
        }
    }
    flush();
    return s;
}

QString toNumberCall(const FunctionCall& c) {
    return toNumber(c, 0);
}

QString toDate(const FunctionCall& c) {
    const Node* format = c.sole(1);
    if (!format || format->kind != TokenKind::String)
        unsupported(QStringLiteral("TO_DATE with a format that is not a string literal"));
    QString fmt = format->text.mid(1, format->text.size() - 2);
    fmt.replace(QLatin1String("''"), QLatin1String("'"));
    const std::vector<DateFormatPiece> pieces = parseDateFormat(fmt, QStringLiteral("TO_DATE"));
    for (const DateFormatPiece& p : pieces)
        if (p.kind == DateFormatPiece::Hour12)
            unsupported(QStringLiteral("TO_DATE with HH or HH12 (without a meridian "
                                       "indicator); use HH24"));
    Sql s;
    if (!c.pg())
        s << c.emitter.routine(HostRoutine::ToDate) << "(" << c.text(0) << ", " << format->text
          << ")";
    else if (hasTimeOfDay(pieces))
        s << "CAST(to_timestamp(" << c.text(0) << ", " << format->text << ") AS timestamp(0))";
    else
        s << "to_date(" << c.text(0) << ", " << format->text << ")";
    return s;
}

QString substr(const FunctionCall& c) {
    // Oracle reads a start of 0 as 1 and a negative start from the end; the engines don't.
    if (!isWholeLiteral(c.sole(1), false))
        unsupported(QStringLiteral("SUBSTR with a start position that is not a positive "
                                   "whole number"));
    Sql s;
    s << "substr(" << c.text(0) << ", " << c.arg(1);
    if (c.spans.size() == 3) {
        // A length below 1 gives NULL in Oracle; SQLite counts a negative one leftwards and
        // PostgreSQL refuses it.
        if (isWholeLiteral(c.sole(2), true))
            s << ", " << c.arg(2);
        else if (c.pg())
            s << ", CAST(greatest(trunc(" << c.arg(2) << "), 0) AS integer)";
        else
            s << ", max(" << c.arg(2) << ", 0)";
    }
    s << ")";
    return nullIfEmpty(s);
}

QString trimFamily(const FunctionCall& c) {
    for (const Node& n : c.args)
        for (const char* w : {"FROM", "LEADING", "TRAILING", "BOTH"})
            if (n.isWord(w))
                unsupported(QStringLiteral("TRIM with %1").arg(QLatin1String(w)));
    if (c.name == QLatin1String("TRIM") && c.spans.size() != 1)
        unsupported(QStringLiteral("TRIM with 2 arguments"));
    Sql s;
    s << c.name.toLower() << "(" << c.text(0);
    if (c.spans.size() == 2)
        s << ", " << c.text(1);
    s << ")";
    return nullIfEmpty(s);
}

QString replace(const FunctionCall& c) {
    // Oracle: a NULL search string changes nothing, a NULL replacement removes; the engines
    // return NULL for either.
    Sql s;
    s << "CASE WHEN " << c.text(1) << " IS NULL THEN " << c.text(0) << " ELSE replace(" << c.text(0)
      << ", " << c.text(1) << ", ";
    if (c.spans.size() == 3)
        s << "COALESCE(" << c.text(2) << ", '')";
    else
        s << "''";
    s << ") END";
    return nullIfEmpty(s);
}

QString pad(const FunctionCall& c) {
    const bool left = c.name == QLatin1String("LPAD");
    Sql s;
    if (c.pg()) {
        s << (left ? "lpad(" : "rpad(") << c.text(0) << ", CAST(trunc(" << c.arg(1)
          << ") AS integer)";
        if (c.spans.size() == 3)
            s << ", " << c.text(2);
        s << ")";
        return nullIfEmpty(s);
    }
    s << c.emitter.routine(left ? HostRoutine::Lpad : HostRoutine::Rpad) << "(" << c.text(0) << ", "
      << c.arg(1);
    if (c.spans.size() == 3)
        s << ", " << c.text(2);
    s << ")";
    return s;
}

QString instr(const FunctionCall& c) {
    Sql s;
    if (c.pg() && c.spans.size() == 2) {
        s << "strpos(" << c.text(0) << ", " << c.text(1) << ")";
        return s;
    }
    s << c.emitter.routine(HostRoutine::Instr) << "(" << c.text(0) << ", " << c.text(1);
    for (std::size_t i = 2; i < c.spans.size(); ++i)
        s << ", " << c.arg(i);
    if (c.pg() && c.spans.size() == 3)
        s << ", 1";
    s << ")";
    return s;
}

QString length(const FunctionCall& c) {
    Sql s;
    s << "length(" << c.text(0) << ")";
    return s;
}

QString round(const FunctionCall& c) {
    if (c.type(0) == ValueType::Date)
        unsupported(QStringLiteral("ROUND of a date"));
    Sql s;
    if (!c.pg()) {
        if (c.spans.size() == 2 && !isWholeLiteral(c.sole(1), true))
            unsupported(QStringLiteral("ROUND with places that are not a whole number 0 or "
                                       "above (SQLite rounds other places differently)"));
        return passThrough(c);
    }
    // PostgreSQL rounds half to even in double precision, Oracle half away from zero.
    s << "round(CAST(" << c.arg(0) << " AS numeric)";
    if (c.spans.size() == 2) {
        if (isWholeLiteral(c.sole(1), true))
            s << ", " << c.arg(1);
        else
            s << ", CAST(" << c.arg(1) << " AS integer)";
    }
    s << ")";
    return s;
}

QString trunc(const FunctionCall& c) {
    Sql s;
    const ValueType t = c.type(0);
    if (c.spans.size() == 2) {
        const Node* second = c.sole(1);
        if (second && second->kind == TokenKind::String) {
            const QString f = second->text.mid(1, second->text.size() - 2).toUpper();
            QString unit;
            if (f == QLatin1String("DD") || f == QLatin1String("DDD") || f == QLatin1String("J"))
                unit = QStringLiteral("day");
            else if (f == QLatin1String("MM") || f == QLatin1String("MON") ||
                     f == QLatin1String("MONTH"))
                unit = QStringLiteral("month");
            else if (f == QLatin1String("YYYY") || f == QLatin1String("YY") ||
                     f == QLatin1String("YEAR") || f == QLatin1String("Y"))
                unit = QStringLiteral("year");
            else
                unsupported(QStringLiteral("TRUNC of a date to %1").arg(second->text));
            if (c.pg())
                s << "date_trunc('" << unit << "', CAST(" << c.arg(0) << " AS timestamp))";
            else
                s << c.emitter.routine(HostRoutine::Trunc) << "(" << c.arg(0) << ", '" << unit
                  << "')";
            return s;
        }
        if (t == ValueType::Date)
            unsupported(QStringLiteral("TRUNC of a date with a format that is not a literal"));
        if (c.pg())
            s << "trunc(CAST(" << c.arg(0) << " AS numeric), CAST(" << c.arg(1) << " AS integer))";
        else
            s << c.emitter.routine(HostRoutine::Trunc) << "(" << c.arg(0) << ", " << c.arg(1)
              << ")";
        return s;
    }
    // One argument: a date to its day, a number to its whole part. Only the value can tell
    // which a column holds, so the host routine decides (PostgreSQL by overloading).
    if (c.pg() && t == ValueType::Date)
        s << "date_trunc('day', CAST(" << c.arg(0) << " AS timestamp))";
    else if (c.pg() && t == ValueType::Number)
        s << "trunc(CAST(" << c.arg(0) << " AS numeric))";
    else
        s << c.emitter.routine(HostRoutine::Trunc) << "(" << c.arg(0) << ")";
    return s;
}

QString hostRoutineCall(const FunctionCall& c, HostRoutine id) {
    Sql s;
    s << c.emitter.routine(id) << "(" << all(c) << ")";
    return s;
}

QString addMonths(const FunctionCall& c) {
    return hostRoutineCall(c, HostRoutine::AddMonths);
}
QString lastDay(const FunctionCall& c) {
    return hostRoutineCall(c, HostRoutine::LastDay);
}
QString mod(const FunctionCall& c) {
    return hostRoutineCall(c, HostRoutine::Mod);
}

QString greatestLeast(const FunctionCall& c) {
    const bool greatest = c.name == QLatin1String("GREATEST");
    const ValueType first = c.type(0);
    Sql s;
    if (!c.pg()) {
        // SQLite's max() and min() of several values are NULL when any value is, as in Oracle.
        s << (greatest ? "max(" : "min(");
        for (std::size_t i = 0; i < c.spans.size(); ++i)
            s << (i ? ", " : "") << as(c, i, first);
        s << ")";
        return s;
    }
    // PostgreSQL's GREATEST and LEAST skip NULLs; Oracle's are NULL when any value is.
    s << "CASE WHEN ";
    for (std::size_t i = 0; i < c.spans.size(); ++i)
        s << (i ? " OR " : "") << "(" << c.arg(i) << ") IS NULL";
    s << " THEN NULL ELSE " << (greatest ? "greatest(" : "least(");
    for (std::size_t i = 0; i < c.spans.size(); ++i)
        s << (i ? ", " : "") << as(c, i, first);
    s << ") END";
    return s;
}

QString extract(const FunctionCall& c) {
    // EXTRACT(unit FROM value): one argument span holding the unit, FROM and the value.
    const Span span = c.spans[0];
    const int unit = nextSignificant(c.args, span.first, span.second);
    const int from = unit < 0 ? -1 : nextSignificant(c.args, unit + 1, span.second);
    if (from < 0 || !c.args[from].isWord("FROM") || c.args[unit].kind != TokenKind::Word)
        unsupported(QStringLiteral("EXTRACT in a form other than EXTRACT(unit FROM value)"));
    static const std::pair<const char*, const char*> units[] = {{"YEAR", "%Y"},   {"MONTH", "%m"},
                                                                {"DAY", "%d"},    {"HOUR", "%H"},
                                                                {"MINUTE", "%M"}, {"SECOND", "%S"}};
    const char* strftime = nullptr;
    for (const auto& [name, format] : units)
        if (c.args[unit].isWord(name))
            strftime = format;
    if (!strftime)
        unsupported(QStringLiteral("EXTRACT of %1").arg(c.args[unit].text.toUpper()));
    Sql s;
    if (c.pg())
        s << "extract(" << c.args[unit].text.toLower() << " from "
          << c.emitter.expr(c.args, from + 1, span.second).trimmed() << ")";
    else
        s << "CAST(strftime('" << strftime << "', "
          << c.emitter.expr(c.args, from + 1, span.second).trimmed() << ") AS INTEGER)";
    return s;
}

struct FunctionRule {
    const char* name;
    int minArgs;
    int maxArgs;      ///< -1: any number
    ValueType result; ///< Unknown: see typeFrom
    int typeFrom;     ///< the argument whose type the result has, -1 for none
    QString (*rewrite)(const FunctionCall&);
};

constexpr int kAny = -1;

const FunctionRule kFunctions[] = {
    // Aggregates and functions that mean the same on every engine.
    {"COUNT", 1, 1, ValueType::Number, -1, passThrough},
    {"SUM", 1, 1, ValueType::Number, -1, passThrough},
    {"AVG", 1, 1, ValueType::Number, -1, passThrough},
    {"MIN", 1, 1, ValueType::Unknown, 0, passThrough},
    {"MAX", 1, 1, ValueType::Unknown, 0, passThrough},
    {"ABS", 1, 1, ValueType::Number, -1, passThrough},
    {"COALESCE", 2, kAny, ValueType::Unknown, 0, passThrough},
    {"UPPER", 1, 1, ValueType::Text, -1, upperLower},
    {"LOWER", 1, 1, ValueType::Text, -1, upperLower},
    // Oracle's own, with Oracle's meaning.
    {"NVL", 2, 2, ValueType::Unknown, 0, nvl},
    {"NVL2", 3, 3, ValueType::Unknown, 1, nvl2},
    {"DECODE", 3, kAny, ValueType::Unknown, 2, decode},
    {"TO_CHAR", 1, 2, ValueType::Text, -1, toChar},
    {"TO_NUMBER", 1, 1, ValueType::Number, -1, toNumberCall},
    {"TO_DATE", 2, 2, ValueType::Date, -1, toDate},
    {"SUBSTR", 2, 3, ValueType::Text, -1, substr},
    {"TRIM", 1, 1, ValueType::Text, -1, trimFamily},
    {"LTRIM", 1, 2, ValueType::Text, -1, trimFamily},
    {"RTRIM", 1, 2, ValueType::Text, -1, trimFamily},
    {"REPLACE", 2, 3, ValueType::Text, -1, replace},
    {"LPAD", 2, 3, ValueType::Text, -1, pad},
    {"RPAD", 2, 3, ValueType::Text, -1, pad},
    {"INSTR", 2, 4, ValueType::Number, -1, instr},
    {"LENGTH", 1, 1, ValueType::Number, -1, length},
    {"ROUND", 1, 2, ValueType::Number, -1, round},
    {"TRUNC", 1, 2, ValueType::Unknown, 0, trunc},
    {"MOD", 2, 2, ValueType::Number, -1, mod},
    {"ADD_MONTHS", 2, 2, ValueType::Date, -1, addMonths},
    {"LAST_DAY", 1, 1, ValueType::Date, -1, lastDay},
    {"EXTRACT", 1, 1, ValueType::Number, -1, extract},
    {"GREATEST", 2, kAny, ValueType::Unknown, 0, greatestLeast},
    {"LEAST", 2, kAny, ValueType::Unknown, 0, greatestLeast},
};

const FunctionRule* ruleFor(const QString& upperName) {
    for (const FunctionRule& r : kFunctions)
        if (upperName == QLatin1String(r.name))
            return &r;
    return nullptr;
}

} // namespace

QString rewriteFunction(const FunctionCall& call) {
    const FunctionRule* rule = ruleFor(call.name);
    if (!rule)
        unsupported(
            QStringLiteral("Function %1 is not known to the SQL translator").arg(call.name));
    const int count = int(call.spans.size());
    if (count < rule->minArgs || (rule->maxArgs != kAny && count > rule->maxArgs))
        unsupported(QStringLiteral("%1 with %2 arguments").arg(call.name).arg(count));
    return rule->rewrite(call);
}

ValueType functionType(const QString& upperName, const Emitter& emitter, const Nodes& args,
                       const Spans& spans) {
    const FunctionRule* rule = ruleFor(upperName);
    if (!rule)
        return ValueType::Unknown;
    if (rule->typeFrom >= 0 && std::size_t(rule->typeFrom) < spans.size()) {
        const Span span = spans[std::size_t(rule->typeFrom)];
        const ValueType t = emitter.typeOf(args, span.first, span.second);
        if (upperName == QLatin1String("DECODE") && t == ValueType::Null)
            return ValueType::Text;
        return t;
    }
    return rule->result;
}

} // namespace platform::sql
