// The Oracle-dialect translator judged by the rows each engine returns: every statement runs
// on SQLite and on PostgreSQL and must give the rows Oracle gives for the same data. The
// expected rows are worked out by hand from Oracle's rules, next to each case.
#include "platform/db/DbError.h"
#include "platform/db/SqlTranslator.h"
#include "reports/RDevolucaoSql.h"
#include "tests/support/TestDatabase.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using platform::Dialect;
using platform::ParamType;
using platform::SqlTranslator;
using testsupport::Backend;
using testsupport::TestDatabase;

namespace {

// One named value for a placeholder of an Oracle statement. runOracle finds it by name, so a
// placeholder that stands several times in a statement, such as :N in decode(:N, 0, a.id, :N),
// needs a single entry.
struct Param {
    // Written without the colon and matched without regard to case, so "empresa" serves :empresa
    // and "1" serves :1. It is a bare pointer that nothing here frees; the entries point at string
    // literals, which live as long as the program.
    const char* name;
    // The declared type. The type that reaches the translator is what bindingType makes of this
    // together with the value, so a Float of 2.0 and a Float of 3.25 may be treated differently.
    ParamType type;
    QVariant value;
};

// Two-way choice: a backend other than SQLite is translated as PostgreSQL, so adding a third one
// to Backend requires a change here too.
Dialect dialectOf(Backend b) {
    return b == Backend::SQLite ? Dialect::SQLite : Dialect::PostgreSQL;
}

/// What the Query class does when it binds: dates as ISO text on SQLite, QDate on PostgreSQL;
/// whole numbers as integers, empty text as NULL.
QVariant bindable(const Param& p, Backend backend) {
    // SQLite has no date type and the fixtures store dates as ISO text, where text order is also
    // date order. A QDate must therefore become '2024-03-05' before it can be compared with a
    // column. A null date skips this branch and is bound through bindingValue like the other
    // types.
    if (p.type == ParamType::Date && !p.value.isNull() && backend == Backend::SQLite)
        return p.value.toDate().toString(Qt::ISODate);
    // Uses the same bindingType(type, value) pair that runOracle hands to translate, so the type
    // the SQL was written for and the value that is bound agree. Changing one of the two calls
    // alone would break that match.
    return SqlTranslator::bindingValue(SqlTranslator::bindingType(p.type, p.value), p.value);
}

/// One value as comparable text: numbers without trailing zeros, dates in ISO form.
QString canonical(const QVariant& v) {
    // Must come before the switch, because a null QVariant can still carry a type: a null QDate
    // would take the date branch and give an empty text. The word NULL makes a missing value
    // visible in the expected rows and distinct from an empty text.
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    // Twelve significant digits hide binary noise that differs between engines and drop trailing
    // zeros: 10.0 gives 10 and 3.3333 times 3 gives 9.9999. From 1e12 upwards this format switches
    // to an exponent, so whole numbers that large should be compared in another way.
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 12);
    // Dates that arrive as QDate are written in the same ISO form that the other engine holds as
    // text, so one expected row serves both backends.
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    // The format stops at whole seconds, so fractions of a second are dropped from the comparison.
    // A time of 12:00 on 3 March 2024 gives 2024-03-03 12:00:00, while midnight gives the bare
    // date.
    case QMetaType::QDateTime:
        // SQLite writes a date at midnight without its time, as the host's tables hold it.
        return v.toDateTime().time() == QTime(0, 0)
                   ? v.toDateTime().date().toString(Qt::ISODate)
                   : v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Integers and texts end here, and so do SQLite's dates, which arrive as text. Such a text is
    // passed on unchanged, so the translated SQL itself has to produce the ISO form.
    default:
        return v.toString();
    }
}

// The outcome of one statement in two shapes that are filled side by side: joined rows for
// comparing a whole result at once, and separate cells for picking out columns by name.
struct Result {
    // Names exactly as the engine reports them, in select order; PostgreSQL gives unquoted aliases
    // in lower case, so lookups should go through column().
    QStringList columns;
    std::vector<std::string> rows; ///< values joined by "|"
    // The same cells kept apart, because a joined row cannot be split again reliably: the
    // NumbersInConcatenation case returns a single cell whose own text contains "|".
    std::vector<QStringList> values;

    /// The values of one column (name compared case-insensitively: PostgreSQL folds case).
    QStringList column(const char* name) const {
        // Stays -1 when no name matches. The loop runs on after a match, so if two columns share a
        // name the last one is used.
        int c = -1;
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                c = i;
        QStringList out;
        // An unknown column yields one "<no column>" per row, which makes a comparison fail with a
        // readable text instead of reading a wrong cell. With no rows the list is empty whether or
        // not the column exists.
        for (const QStringList& row : values)
            out << (c < 0 ? QStringLiteral("<no column>") : row.value(c));
        return out;
    }
    // Adds up the canonical texts of a column. Texts that are not numbers, including "NULL" and
    // "<no column>", convert to 0 and so add nothing, much as SQL's SUM passes over NULLs.
    double sum(const char* name) const {
        double total = 0;
        for (const QString& v : column(name))
            total += v.toDouble();
        return total;
    }
};

/// Translates and runs every statement with plain QSqlQuery, binding positionally from
/// paramOrder; the rows are those of the last statement.
Result runOracle(QSqlDatabase db, Backend backend, const QString& oracle,
                 const std::vector<Param>& params) {
    // Keys are in upper case, so the spelling in a test's Param does not matter here. A name
    // listed twice would keep its last type while the search below takes the first value, so names
    // in params have to be unique apart from case.
    QHash<QString, ParamType> types;
    for (const Param& p : params)
        types.insert(QString::fromLatin1(p.name).toUpper(),
                     SqlTranslator::bindingType(p.type, p.value));
    // One Oracle text can become several statements, as a BEGIN ... END block with a call and a
    // DELETE does. They run in order on the same connection, so a later one sees the effects of an
    // earlier one.
    const auto statements = SqlTranslator::translate(oracle, dialectOf(backend), types);
    Result result;
    for (const auto& st : statements) {
        QSqlQuery q(db);
        // The rows are read once from first to last, so the driver need not keep them for going
        // back. The setting has to be made before the query is executed.
        q.setForwardOnly(true);
        // Asks the driver for fractional numbers as double, so that they take canonical's Double
        // branch. As text, a numeric such as 3.3300 would keep its trailing zeros and differ from
        // the expected 3.33.
        q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        // The exception carries the translated SQL after the engine's message, so a failed case
        // shows what was really sent and not just the Oracle text of the table.
        if (!q.prepare(st.sql))
            throw platform::DbError(q.lastError().text() + QStringLiteral("\n") + st.sql);
        // Position i in the prepared statement takes the value of the i-th name. A name that
        // paramOrder lists twice is looked up twice and gets the same value at both positions.
        for (int i = 0; i < st.paramOrder.size(); ++i) {
            const QString& name = st.paramOrder[i];
            // Values that the translator itself supplies come first. They are not in the test's
            // params, so without this check the search below would end in "no value for".
            if (st.literalValues.contains(name)) {
                q.bindValue(i, st.literalValues.value(name));
                continue;
            }
            const auto it = std::find_if(params.begin(), params.end(), [&](const Param& p) {
                return name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0;
            });
            // A placeholder without a value is an error, not a NULL: a misspelt parameter in a
            // case stops the run here instead of quietly changing its rows.
            if (it == params.end())
                throw platform::DbError(QStringLiteral("no value for ") + name);
            q.bindValue(i, bindable(*it, backend));
        }
        if (!q.exec())
            throw platform::DbError(q.lastError().text() + QStringLiteral("\n") + st.sql);
        // Starts afresh for each statement, so nothing of an earlier one is left in the result. If
        // the translator returned no statement at all, the caller would get the empty Result from
        // above the loop.
        result = Result();
        // Read after exec, when the columns are known. A DELETE or another statement without rows
        // has an empty record and next() returns false, so it leaves a Result with no columns and
        // no rows.
        const QSqlRecord rec = q.record();
        for (int c = 0; c < rec.count(); ++c)
            result.columns << rec.fieldName(c);
        while (q.next()) {
            QStringList values;
            for (int c = 0; c < rec.count(); ++c)
                values << canonical(q.value(c));
            // Both lists grow in step, so rows[i] and values[i] describe the same row.
            result.rows.push_back(values.join(u'|').toStdString());
            result.values.push_back(values);
        }
    }
    return result;
}

// Sends SQL to the engine as it stands, without the translator. The fixtures go through here, so
// their text has to be valid on both SQLite and PostgreSQL. A failure throws and so ends the test
// before it can judge rows from incomplete data.
void exec(QSqlDatabase db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw platform::DbError(q.lastError().text() + QStringLiteral("\n") + sql);
}

// ---------------------------------------------------------------------------------------
// Small tables of our own in a host schema. The data, as Oracle would hold it:
//
//   tt_a  id nome   valor dia         momento               tt_b  id a_id tipo qtd
//          1 'um'    10   2024-03-05  2024-03-05 14:07:09          10  1    'K'  5
//          2 'dois'  NULL 2024-12-31  2024-12-31 00:30:00          11  1    'X'  6
//          3 NULL    0    NULL        NULL                         12  3    'K'  NULL
//   tt_c  id b_id nome
//        100  10  'c-dez'
//
// a=1 has two b rows, a=2 none, a=3 one; only b=10 has a c row.

void createSmallTables(QSqlDatabase db) {
    // Runs from top to bottom, so each table exists before its rows are inserted. Dates are ISO
    // literals because PostgreSQL converts them to DATE or TIMESTAMP while SQLite keeps the text.
    // The schema velta_fin has to exist already, and the tables must not, since CREATE TABLE fails
    // on a second run in the same database.
    for (const char* sql : {
             "CREATE TABLE velta_fin.tt_a (id INTEGER, nome VARCHAR(20), valor INTEGER, dia DATE, "
             "momento TIMESTAMP)",
             "CREATE TABLE velta_fin.tt_b (id INTEGER, a_id INTEGER, tipo VARCHAR(5), qtd INTEGER)",
             "CREATE TABLE velta_fin.tt_c (id INTEGER, b_id INTEGER, nome VARCHAR(20))",
             "INSERT INTO velta_fin.tt_a VALUES (1, 'um', 10, '2024-03-05', '2024-03-05 14:07:09')",
             "INSERT INTO velta_fin.tt_a VALUES (2, 'dois', NULL, '2024-12-31', "
             "'2024-12-31 00:30:00')",
             "INSERT INTO velta_fin.tt_a VALUES (3, NULL, 0, NULL, NULL)",
             "INSERT INTO velta_fin.tt_b VALUES (10, 1, 'K', 5)",
             "INSERT INTO velta_fin.tt_b VALUES (11, 1, 'X', 6)",
             "INSERT INTO velta_fin.tt_b VALUES (12, 3, 'K', NULL)",
             "INSERT INTO velta_fin.tt_c VALUES (100, 10, 'c-dez')",
         })
        exec(db, QString::fromLatin1(sql));
}

// One Oracle statement with its bindings and the rows it must give on both backends.
struct RowCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and has
    // to be unique within its table.
    const char* name;
    // UTF-8 text, since aliases such as "Código" are not ASCII. It may span several lines, and the
    // line breaks matter where a "--" comment ends at one.
    const char* oracle;
    std::vector<Param> params;
    // Compared in order and in full, so a case that expects more than one row needs an ORDER BY
    // that settles their sequence. Cells are in canonical form, joined by "|".
    std::vector<std::string> rows;
};

// GoogleTest finds this overload by argument type and prints the case's name in its messages.
// Without it, it would fall back to printing the bytes of the struct.
void PrintTo(const RowCase& c, std::ostream* os) {
    *os << c.name;
}

// The value 0 that switches a DECODE(:N, 0, col, :N) filter off, since col is then compared with
// itself. A row whose col is NULL would still drop out, because NULL = NULL is not true.
const Param kZero{"N", ParamType::Float, 0.0};

const RowCase kRowCases[] = {
    // Every a, with its b rows or one row of NULLs.
    {"OuterJoinKeepsUnmatchedRows",
     "select a.id, b.id from velta_fin.tt_a a, velta_fin.tt_b b where a.id = b.a_id(+) "
     "order by a.id, b.id",
     {},
     {"1|10", "1|11", "2|NULL", "3|12"}},
    // Four rows, three of them with a b: the unmatched a counts once, with a NULL b.id.
    {"OuterJoinCountsRowsAndNulls",
     "select count(*), count(b.id) from velta_fin.tt_a a, velta_fin.tt_b b "
     "where a.id = b.a_id (+)",
     {},
     {"4|3"}},
    // b.tipo(+) = 'K' filters b before the join: a=1 keeps only b=10, and no a is lost.
    {"ConstantWithMarkerFiltersBeforeTheJoin",
     "select a.id, b.id from velta_fin.tt_a a, velta_fin.tt_b b "
     "where a.id = b.a_id(+) and b.tipo(+) = 'K' order by a.id",
     {},
     {"1|10", "2|NULL", "3|12"}},
    {"ParameterWithMarkerFiltersBeforeTheJoin",
     "select a.id, b.id from velta_fin.tt_a a, velta_fin.tt_b b "
     "where b.tipo(+) = :TIPO and b.a_id(+) = a.id order by a.id",
     {{"TIPO", ParamType::Text, QStringLiteral("X")}},
     {"1|11", "2|NULL", "3|NULL"}},
    // Without the marker the condition applies after the join: only the unmatched a=2 has
    // b.tipo NULL.
    {"ConditionWithoutMarkerFiltersAfterTheJoin",
     "select a.id from velta_fin.tt_a a, velta_fin.tt_b b "
     "where a.id = b.a_id(+) and nvl(b.tipo, 'N') = 'N' order by a.id",
     {},
     {"2"}},
    // a -> b -> c: c hangs on b, which may itself be missing.
    {"OuterJoinChain",
     "select a.id, b.id, c.nome from velta_fin.tt_c c, velta_fin.tt_a a, velta_fin.tt_b b "
     "where a.id = b.a_id(+) and b.id = c.b_id(+) order by a.id, b.id",
     {},
     {"1|10|c-dez", "1|11|NULL", "2|NULL|NULL", "3|12|NULL"}},
    // Inside a derived table without alias, as the report writes it; ORDER BY outside sorts
    // NULL last, as Oracle does.
    {"OuterJoinInsideDerivedTable",
     "SELECT * FROM(\nselect a.id x, b.qtd y from velta_fin.tt_a a, velta_fin.tt_b b\n"
     "where b.a_id(+) = a.id\n)ORDER BY x, y",
     {},
     {"1|5", "1|6", "2|NULL", "3|NULL"}},
    {"NullSortsLastAscending",
     "select valor from velta_fin.tt_a order by valor",
     {},
     {"0", "10", "NULL"}},
    {"NullSortsFirstDescending",
     "select valor from velta_fin.tt_a order by valor desc",
     {},
     {"NULL", "10", "0"}},
    // DECODE(:N, 0, col, :N): 0 lets every row pass, any other value must match.
    {"DecodeWithZeroLetsEveryRowPass",
     "select a.id from velta_fin.tt_a a where a.id = decode(:N, 0, a.id, :N) order by a.id",
     {kZero},
     {"1", "2", "3"}},
    {"DecodeWithNonZeroMatches",
     "select a.id from velta_fin.tt_a a where a.id = decode(:N, 0, a.id, :N) order by a.id",
     {{"N", ParamType::Float, 2.0}},
     {"2"}},
    // DECODE matches NULL with NULL, which "=" never does.
    {"DecodeMatchesNullWithNull",
     "select a.id, decode(a.nome, null, 'sem nome', 'um', 'primeiro', 'outro') "
     "from velta_fin.tt_a a order by a.id",
     {},
     {"1|primeiro", "2|outro", "3|sem nome"}},
    {"NvlReplacesNull",
     "select a.id, nvl(a.valor, -1) from velta_fin.tt_a a order by a.id",
     {},
     {"1|10", "2|-1", "3|0"}},
    // 14:07 is 02 on the 12-hour clock, 00:30 is 12; NULL dates give NULL.
    {"ToCharOfDates",
     "select to_char(a.dia, 'DD/MM/YYYY'), to_char(a.momento, 'DD/MM/YY HH24:MI:SS'), "
     "to_char(a.momento, 'HH:MI') from velta_fin.tt_a a order by a.id",
     {},
     {"05/03/2024|05/03/24 14:07:09|02:07", "31/12/2024|31/12/24 00:30:00|12:30",
      "NULL|NULL|NULL"}},
    // Oracle reads NULL as '' and numbers as their digits inside ||.
    {"ConcatWithNumbersAndNulls",
     "select a.id || '-' || a.nome || '-' || a.valor from velta_fin.tt_a a order by a.id",
     {},
     {"1-um-10", "2-dois-", "3--0"}},
    {"ConcatOfTwoNumbers",
     "select a.id || a.valor from velta_fin.tt_a a order by a.id",
     {},
     {"110", "2", "30"}},
    {"ConcatWithParameterAndFunction",
     "select :P || to_char(a.dia, 'YYYY') || nvl(a.nome, '?') from velta_fin.tt_a a "
     "order by a.id",
     {{"P", ParamType::Text, QStringLiteral(">")}},
     {">2024um", ">2024dois", ">?"}},
    // '' is NULL in Oracle, so NVL(nome, '') stays NULL for a=3.
    {"EmptyStringIsNull",
     "select count(*) from velta_fin.tt_a a where nvl(a.nome, '') is null",
     {},
     {"1"}},
    // 10 / 3 is 3.333..., not 3; 2.675 rounds half up in decimal; to_number reads '12.50'.
    {"DivisionRoundAndToNumber",
     "select round(a.valor / 3, 2), round(2.675, 2), to_number('12.50'), round(7 / 2) "
     "from velta_fin.tt_a a where a.id = 1",
     {},
     {"3.33|2.68|12.5|4"}},
    // The search dialog's wrapping: derived table without alias, comment lines, a UNION ALL
    // branch FROM DUAL, a filter and an ordering on the quoted aliases.
    {"SearchDialogStatement",
     "SELECT * FROM (\nselect id \"Código\", nome \"Nome\" from velta_fin.tt_a\n"
     "union all select 0, '< Todos >' from dual\n)\n/* Clausula WHERE */\n"
     "WHERE UPPER(\"Nome\") LIKE :PALAVRA\n/* Clausula ORDER BY */\nORDER BY \"Código\"",
     {{"PALAVRA", ParamType::Text, QStringLiteral("%O%")}},
     {"0|< Todos >", "2|dois"}},
    // BuscaValor binds its key as text; Oracle converts it for a number column.
    {"TextParameterComparedWithNumber",
     "SELECT nome FROM velta_fin.tt_a WHERE id = :1",
     {{"1", ParamType::Text, QStringLiteral("2")}},
     {"dois"}},
    // The search dialog's three ways of searching a number column with a typed word.
    {"SearchUpperLikeOnNumberColumn",
     "SELECT * FROM (\nselect id \"Código\", nome \"Nome\" from velta_fin.tt_a\n)\n"
     "/* Clausula WHERE */\nWHERE UPPER(\"Código\") LIKE :P\n/* Clausula ORDER BY */",
     {{"P", ParamType::Text, QStringLiteral("1%")}},
     {"1|um"}},
    {"SearchIdenticalLikeOnNumberColumn",
     "SELECT * FROM (\nselect id \"Código\", nome \"Nome\" from velta_fin.tt_a\n)\n"
     "/* Clausula WHERE */\nWHERE \"Código\" LIKE :P\n/* Clausula ORDER BY */",
     {{"P", ParamType::Text, QStringLiteral("%3")}},
     {"3|NULL"}},
    {"SearchEqualsOnNumberColumn",
     "SELECT * FROM (\nselect id \"Código\", nome \"Nome\" from velta_fin.tt_a\n)\n"
     "/* Clausula WHERE */\nWHERE \"Código\" >= :P\n/* Clausula ORDER BY */\n"
     "ORDER BY \"Código\"",
     {{"P", ParamType::Text, QStringLiteral("2")}},
     {"2|dois", "3|NULL"}},
    {"TextParametersInBetweenAndInList",
     "select a.id from velta_fin.tt_a a where a.id between :LO and :HI and a.id in (:X, 3) "
     "order by a.id",
     {{"LO", ParamType::Text, QStringLiteral("2")},
      {"HI", ParamType::Text, QStringLiteral("3")},
      {"X", ParamType::Text, QStringLiteral("1")}},
     {"3"}},
    {"DateParameters",
     "select a.id from velta_fin.tt_a a where a.dia between :DATA_INICIAL and :DATA_FINAL",
     {{"DATA_INICIAL", ParamType::Date, QDate(2024, 3, 1)},
      {"DATA_FINAL", ParamType::Date, QDate(2024, 3, 5)}},
     {"1"}},
};

// Each class of statement that once returned other rows than Oracle's, or failed only on
// the database: one table per class, the expected rows worked out from Oracle's rules.

const RowCase kGroupCases[] = {
    // The filter on the preserved table a sits in the same parentheses as the (+) condition:
    // it must keep filtering after the join (a=1 only), not move into ON (which keeps all a).
    {"OuterJoinGroupKeepsFilterOnPreservedTable",
     "select a.id, b.id from velta_fin.tt_a a, velta_fin.tt_b b "
     "where (a.id = b.a_id(+) and a.valor > 5) order by a.id, b.id",
     {},
     {"1|10", "1|11"}},
    // Groups within groups: only the conditions with (+) go into ON.
    {"OuterJoinNestedGroups",
     "select a.id, b.id from velta_fin.tt_a a, velta_fin.tt_b b "
     "where ((a.id = b.a_id(+)) and (b.tipo(+) = 'K' and (a.id <> 2))) order by a.id",
     {},
     {"1|10", "3|12"}},
    {"OuterJoinGroupBesideOtherConditions",
     "select a.id, b.id from velta_fin.tt_a a, velta_fin.tt_b b "
     "where a.id <> 3 and (b.a_id(+) = a.id and (b.qtd(+) > 5 and nvl(a.valor, 0) = 0)) "
     "order by a.id",
     {},
     {"2|NULL"}},
};

// A word after a colon inside a comment must not count as a parameter: if it reached paramOrder,
// runOracle would throw because the case gives no value for it. The "--" comments also have to end
// at the line break, since the WHERE or AND that decides the rows stands on the next line.
const RowCase kCommentCases[] = {
    // The driver took ":nada", ":x" and ":30" in the comments for placeholders.
    {"CommentsWithColonWordsAndTimes",
     "select a.id /* :nada às 10:30 */ from velta_fin.tt_a a -- filtro :x\nwhere a.id = :N",
     {{"N", ParamType::Float, 1.0}},
     {"1"}},
    {"CommentInsideOuterJoinCondition",
     "select a.id, b.id from velta_fin.tt_a a, velta_fin.tt_b b\n"
     "where a.id = b.a_id(+) -- junção 08:00\nand b.tipo(+) = 'X' order by a.id",
     {},
     {"1|11", "2|NULL", "3|NULL"}},
};

// Oracle counts in days. 5 March less 1.5 days is 3 March at 12:00; 14:07:09 is 50829 seconds, and
// 50829 / 86400 = 0.588298611111; 6 March 18:00 less 5 March is 1.75. With D = 6 March the range
// runs from 5 March 00:00 to 6 March 12:00, so a=1 lies exactly on the lower bound. SYSDATE has to
// stay the same within one statement for the difference of 0.
const RowCase kDateArithmeticCases[] = {
    // Days with fractions; a NULL date stays NULL.
    {"DatePlusAndMinusDays",
     "select a.dia + 1, a.dia - 1.5, 1 + a.dia from velta_fin.tt_a a where a.id in (1, 3) "
     "order by a.id",
     {},
     {"2024-03-06|2024-03-03 12:00:00|2024-03-06", "NULL|NULL|NULL"}},
    {"DateMinusDateInDays",
     "select a.momento - a.dia, to_date('06/03/2024 18:00', 'DD/MM/YYYY HH24:MI') - a.dia "
     "from velta_fin.tt_a a where a.id = 1",
     {},
     {"0.588298611111|1.75"}},
    {"SysdateArithmetic",
     "select count(*) from dual where sysdate - 1 < sysdate and "
     "sysdate + 1/24 > sysdate and sysdate - sysdate = 0",
     {},
     {"1"}},
    {"DateParameterPlusDays",
     "select a.id from velta_fin.tt_a a where a.dia between :D - 1 and :D + 0.5",
     {{"D", ParamType::Date, QDate(2024, 3, 6)}},
     {"1"}},
    {"NumberArithmeticStaysNumeric",
     "select a.valor + 1, a.valor - 2.5, a.id - a.valor from velta_fin.tt_a a where a.id = 1",
     {},
     {"11|7.5|-9"}},
};

// NVL serves as the probe: an engine's empty string would pass through it unchanged, while NULL
// brings out the marker. For example ltrim('xx', 'x') strips both letters, so the result must be
// 'l', and replace(nome, 'um') without a third argument removes the whole name of a=1 and must
// give '-'.
const RowCase kEmptyTextCases[] = {
    // a || a of a NULL name is '' on the engines, NULL in Oracle: NVL must see NULL.
    {"ConcatenationOfNullsIsNull",
     "select a.id, nvl(a.nome || a.nome, 'x') from velta_fin.tt_a a order by a.id",
     {},
     {"1|umum", "2|doisdois", "3|x"}},
    {"SubstrPastTheEndIsNull",
     "select a.id from velta_fin.tt_a a where substr(a.nome, 10) is null order by a.id",
     {},
     {"1", "2", "3"}},
    {"TrimOfBlanksIsNull",
     "select nvl(trim('   '), 'n'), nvl(ltrim('xx', 'x'), 'l'), nvl(rtrim(' '), 'r') from dual",
     {},
     {"n|l|r"}},
    {"ReplaceToNothingIsNull",
     "select nvl(replace(a.nome, 'um'), '-') from velta_fin.tt_a a where a.id = 1",
     {},
     {"-"}},
    {"EmptyTextParameterIsNull",
     "select count(*) from velta_fin.tt_a a where :P is null",
     {{"P", ParamType::Text, QString(QLatin1String(""))}},
     {"3"}},
};

const RowCase kNumberTextCases[] = {
    // Oracle writes numbers without trailing zeros or exponent, and without the zero before
    // the point.
    {"ToCharOfNumbers",
     "select to_char(a.valor / 4), to_char(3.5), to_char(0.5), to_char(-0.25), "
     "to_char(1e20), to_char(12.50) from velta_fin.tt_a a where a.id = 1",
     {},
     {"2.5|3.5|.5|-.25|100000000000000000000|12.5"}},
    {"NumbersInConcatenation",
     "select 'x' || 12.50 || '|' || (a.valor / 4) || '|' || to_number('5.00') || '|' || "
     ":N from velta_fin.tt_a a where a.id = 1",
     {{"N", ParamType::Float, 2.0}},
     {"x12.5|2.5|5|2"}},
    {"FractionalParameterInConcatenation",
     "select 'v=' || :N from dual",
     {{"N", ParamType::Float, 3.25}},
     {"v=3.25"}},
};

// In 'CORPORATE FLOOR' the text 'OR' starts at 2, 5 and 14. From position 3 the second match is
// 14; from the third character from the end, searching backwards, it is 2. ADD_MONTHS falls back
// to the last day of a shorter month, so 31 January gives 29 February 2024. MOD keeps the sign of
// the dividend and returns it unchanged for divisor 0. TRUNC cuts towards zero, ROUND takes halves
// away from zero, and length(12.50) is 4 because the text is 12.5.
const RowCase kFunctionCases[] = {
    {"Instr",
     "select instr('CORPORATE FLOOR', 'OR', 3, 2), instr('CORPORATE FLOOR', 'OR', -3, 2), "
     "instr(a.nome, 'o'), instr(a.nome, 'z'), instr('abc', 'b', 1) from velta_fin.tt_a a "
     "where a.id = 2",
     {},
     {"14|2|2|0|2"}},
    {"ToDateAndAddMonths",
     "select add_months(to_date('31/01/2024', 'DD/MM/YYYY'), 1), "
     "add_months(to_date('29/02/2024', 'DD/MM/YYYY'), 12), add_months(a.dia, -1), "
     "to_date('05/03/2024 10:20:30', 'DD/MM/YYYY HH24:MI:SS') from velta_fin.tt_a a "
     "where a.id = 1",
     {},
     {"2024-02-29|2025-02-28|2024-02-05|2024-03-05 10:20:30"}},
    {"ToDateComparedWithColumn",
     "select a.id from velta_fin.tt_a a where a.dia = to_date('5/3/2024', 'DD/MM/YYYY')",
     {},
     {"1"}},
    {"TruncOfDatesAndNumbers",
     "select trunc(a.momento), trunc(a.dia, 'MM'), trunc(-2.7), trunc(2.789, 2), "
     "trunc(a.valor / 4), last_day(a.dia) from velta_fin.tt_a a where a.id = 1",
     {},
     {"2024-03-05|2024-03-01|-2|2.78|2|2024-03-31"}},
    {"GreatestLeastWithNull",
     "select a.id, greatest(1, a.valor), least(a.valor, 5), greatest(3, 7, 5) "
     "from velta_fin.tt_a a order by a.id",
     {},
     {"1|10|5|7", "2|NULL|NULL|7", "3|1|0|7"}},
    {"PadModAbsRound",
     "select lpad(a.nome, 5, '*'), rpad('ab', 1), nvl(lpad('x', 0), 'z'), rpad(a.nome, 4), "
     "mod(7, 0), mod(-7, 3), mod(5.5, 2), abs(-3), round(2.5), round(-2.5), "
     "round(a.valor / 4) from velta_fin.tt_a a where a.id = 1",
     {},
     {"***um|a|z|um  |7|-1|1.5|3|3|-3|3"}},
    {"ReplaceNvl2Length",
     "select replace('abc', 'b'), replace('abc', null), replace('abc', 'b', null), "
     "nvl2(a.nome, 1, 0), length(a.nome), length(12.50) from velta_fin.tt_a a "
     "order by a.id",
     {},
     {"ac|abc|ac|1|2|4", "ac|abc|ac|1|4|4", "ac|abc|ac|0|NULL|4"}},
    // The first result's type decides: text, so the number 2 becomes '2'; a NULL first
    // result makes the results text too.
    {"MixedDecodeAndNvl",
     "select decode(a.id, 1, 'um', 2, 2), nvl(a.nome, 0), decode(a.id, 1, null, 2), "
     "nvl(a.valor, '7') from velta_fin.tt_a a order by a.id",
     {},
     {"um|um|NULL|10", "2|dois|2|7", "NULL|0|2|0"}},
};

// How a Float parameter is bound. Against valor = 10, the limit 9.5 must give one row, whereas
// rounding it to 10 would give none. The value 1e12 does not fit a 32-bit integer; 10 and 0 lie
// below it and the NULL is not counted, hence 2.
const RowCase kPlanCases[] = {
    // A fractional number is bound as it is, never rounded to a whole one.
    {"FractionalParameterNotRounded",
     "select count(*) from velta_fin.tt_a a where a.valor > :N",
     {{"N", ParamType::Float, 9.5}},
     {"1"}},
    {"WholeParameterAsInteger",
     "select a.id from velta_fin.tt_a a where a.valor = decode(:N, 0, a.valor, :N)",
     {{"N", ParamType::Float, 10.0}},
     {"1"}},
    {"WholeParameterBeyondIntegerRange",
     "select count(*) from velta_fin.tt_a a where a.valor < :N",
     {{"N", ParamType::Float, 1e12}},
     {"2"}},
};

// Takes one case and one backend per test. The tables above share this class and its single test
// body, and differ only in the instantiation that feeds them.
class TranslatorRows : public ::testing::TestWithParam<std::tuple<RowCase, Backend>> {};

// Builds the small tables, translates and runs the case, and compares the rows. A DbError thrown
// on the way is not caught here, so GoogleTest reports it as a failure of this case.
TEST_P(TranslatorRows, ReturnsOraclesRows) {
    const auto& [c, backend] = GetParam();
    // Has to stand before TestDatabase, which needs the backend that this line checks for.
    VELTA_SKIP_IF_NO_BACKEND(backend);
    // Local to the test, so each combination of case and backend gets its own database object and
    // no case depends on what another one did.
    TestDatabase host(backend);
    createSmallTables(host.db());
    // The Oracle text must be read as UTF-8; as Latin-1 the quoted alias "Código" would turn into
    // a different name.
    const Result r = runOracle(host.db(), backend, QString::fromUtf8(c.oracle), c.params);
    EXPECT_EQ(r.rows, c.rows);
}

// Combine pairs each case of the table with each backend that allBackends() gives, so one new line
// in the table adds a test per backend.
INSTANTIATE_TEST_SUITE_P(Cases, TranslatorRows,
                         ::testing::Combine(::testing::ValuesIn(kRowCases),
                                            testsupport::allBackends()),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in this
                             // suffix and requires it to be unique. The result reads like
                             // Cases/TranslatorRows.ReturnsOraclesRows/NvlReplacesNull_SQLite,
                             // which can be used to run a single case on a single engine.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Backend::SQLite ? "_SQLite"
                                                                                : "_PostgreSQL");
                         });
INSTANTIATE_TEST_SUITE_P(Groups, TranslatorRows,
                         ::testing::Combine(::testing::ValuesIn(kGroupCases),
                                            testsupport::allBackends()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Backend::SQLite ? "_SQLite"
                                                                                : "_PostgreSQL");
                         });
INSTANTIATE_TEST_SUITE_P(Comments, TranslatorRows,
                         ::testing::Combine(::testing::ValuesIn(kCommentCases),
                                            testsupport::allBackends()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Backend::SQLite ? "_SQLite"
                                                                                : "_PostgreSQL");
                         });
INSTANTIATE_TEST_SUITE_P(DateArithmetic, TranslatorRows,
                         ::testing::Combine(::testing::ValuesIn(kDateArithmeticCases),
                                            testsupport::allBackends()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Backend::SQLite ? "_SQLite"
                                                                                : "_PostgreSQL");
                         });
INSTANTIATE_TEST_SUITE_P(EmptyText, TranslatorRows,
                         ::testing::Combine(::testing::ValuesIn(kEmptyTextCases),
                                            testsupport::allBackends()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Backend::SQLite ? "_SQLite"
                                                                                : "_PostgreSQL");
                         });
INSTANTIATE_TEST_SUITE_P(NumberText, TranslatorRows,
                         ::testing::Combine(::testing::ValuesIn(kNumberTextCases),
                                            testsupport::allBackends()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Backend::SQLite ? "_SQLite"
                                                                                : "_PostgreSQL");
                         });
INSTANTIATE_TEST_SUITE_P(Functions, TranslatorRows,
                         ::testing::Combine(::testing::ValuesIn(kFunctionCases),
                                            testsupport::allBackends()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Backend::SQLite ? "_SQLite"
                                                                                : "_PostgreSQL");
                         });
// A new table of RowCase needs an instantiation like this one. Without it the table compiles but
// none of its cases run.
INSTANTIATE_TEST_SUITE_P(Plans, TranslatorRows,
                         ::testing::Combine(::testing::ValuesIn(kPlanCases),
                                            testsupport::allBackends()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Backend::SQLite ? "_SQLite"
                                                                                : "_PostgreSQL");
                         });

// ---------------------------------------------------------------------------------------
// Statements that act rather than select: blocks, package calls, DELETE, SET ROLE, ROWID.

class TranslatorEffects : public ::testing::TestWithParam<Backend> {
protected:
    // Runs before each test, so every test starts from the untouched small tables. That matters
    // here because the tests delete rows and change the session.
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        // Built here and not in a constructor, because the backend has to be checked first. If
        // that check skips the test, host stays empty and GoogleTest does not enter the test body
        // that would use it.
        host = std::make_unique<TestDatabase>(GetParam());
        createSmallTables(host->db());
    }
    // Translates and runs one text on this test's database and returns the rows of its last
    // statement. Repeated calls use the same host, so what one call sets or deletes is seen by the
    // next.
    Result run(const char* oracle, const std::vector<Param>& params = {}) {
        return runOracle(host->db(), GetParam(), QString::fromUtf8(oracle), params);
    }
    // Owns the database for the length of one test; the fixture's destruction closes it.
    std::unique_ptr<TestDatabase> host;
};

// State set by one translated call must be readable by a later, separate statement: the block
// stores company 3, and Get_Empresa then returns it.
TEST_P(TranslatorEffects, BlockCallsThePackageAndTheHelpersReadIt) {
    run("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:empresa); END;",
        {{"empresa", platform::ParamType::Float, 3.0}});
    // The parameter went in as the Float 3.0 and must come back as a whole number, "3", not "3.0".
    EXPECT_EQ(run("select VELTA.PKG_VELTA.Get_Empresa EMPRESA from dual").rows,
              std::vector<std::string>{"3"});
    // Checks just that the block is accepted, since run would throw a DbError otherwise.
    run("BEGIN VELTA.SET_NLS_PARAMETERS; END;");
}

TEST_P(TranslatorEffects, BlockWithoutSeparatorsRunsCallAndDelete) {
    // The block holds a package call without parentheses and a DELETE without FROM, and END
    // follows the last semicolon with no space. The translator has to part them into statements
    // that run one after the other.
    run("BEGIN  VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  "
        "DELETE velta_fin.tt_c;END;");
    // tt_c starts with one row, so a count of 0 shows that the DELETE, the second action in the
    // block, really ran.
    EXPECT_EQ(run("select count(*) from velta_fin.tt_c").rows, std::vector<std::string>{"0"});
}

TEST_P(TranslatorEffects, DeleteWithoutFrom) {
    // Oracle allows DELETE without FROM, which the target engines do not accept. Rows 10 and 12
    // have tipo 'K' and go; row 11 has 'X' and stays.
    run("delete velta_fin.tt_b where tipo = 'K'");
    EXPECT_EQ(run("select id from velta_fin.tt_b").rows, std::vector<std::string>{"11"});
}

TEST_P(TranslatorEffects, UserAndSysdate) {
    QSqlDatabase db = host->db();
    // Gives USER a known value. The setting is made on the connection that run uses afterwards, so
    // both lines must come before the SELECT.
    hostdb::setSessionUser(db, QStringLiteral("MARIA"));
    // Sets a known moment for SYSDATE, which lets the test expect an exact text down to the
    // second.
    hostdb::setClock(db, 0, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    EXPECT_EQ(run("select user \"USER\", to_char(SYSDATE, 'DD/MM/YYYY HH24:MI:SS') from dual").rows,
              std::vector<std::string>{"MARIA|06/05/2024 07:08:09"});
}

// Oracle's ROWID pseudocolumn is selected inside a derived table and has to come out through the
// outer "*" as an ordinary column of that name, as the search dialog's wrapping needs.
TEST_P(TranslatorEffects, RowidIsAColumnNamedRowid) {
    const Result r = run("SELECT * FROM (\nselect t.id \"Código\", t.rowid from velta_fin.tt_a t\n)"
                         "\n/* Clausula WHERE */\n/* Clausula ORDER BY */\nORDER BY \"Código\"");
    // ASSERT and not EXPECT, because the next line reads columns[1] and must not run when that
    // column is missing.
    ASSERT_EQ(r.columns.size(), 2);
    // Compared in upper case, since PostgreSQL returns an unquoted name in lower case.
    EXPECT_EQ(r.columns[1].toUpper(), QStringLiteral("ROWID"));
    // Stops the test before rows[0] and rows[1] are read if the three rows of tt_a did not come
    // back.
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_NE(r.rows[0], r.rows[1]);
}

TEST_P(TranslatorEffects, SetRoleChecksTheBoundPassword) {
    // The role's password comes from the environment, so it is not written in the test source and
    // has to match the one the test database was set up with.
    const QString password = qEnvironmentVariable("VELTA_ROLE_PASSWORD");
    // A missing variable fails the test and does not skip it, so the environment has to define it
    // wherever these tests run.
    ASSERT_FALSE(password.isEmpty());
    // The password is placed in the statement text unquoted, as the host writes it. The temporary
    // string behind c_str() lives until the end of this whole expression, which is long enough
    // because run copies the text into a QString.
    EXPECT_NO_THROW(run(("SET ROLE VELTA_USER IDENTIFIED BY " + password.toStdString()).c_str()));
    // A wrong password has to surface as a DbError from runOracle, the same error type that a
    // failed statement gives.
    EXPECT_THROW(run("SET ROLE VELTA_USER IDENTIFIED BY WRONG0PASSWORD"), platform::DbError);
}

INSTANTIATE_TEST_SUITE_P(Backends, TranslatorEffects, testsupport::allBackends(),
                         testsupport::backendName);

// ---------------------------------------------------------------------------------------
// The report's two statements, written exactly as the report window holds them, on a tiny
// hand-made fixture in the real host tables.
//
// Billing records F (origin, date, occurrence/product, entry invoice):
//   1  'D' 2024-03-05  bo 1/1  NE 500   qty 10   weight 12  unit 2.0000
//   2  'D' 2024-03-06  bo 1/2  NE 501   qty 3    weight 4   unit 1.2500
//   3  'D' 2024-03-06  bo 2/1  NE 500   qty 2.5  weight 1   unit 3.3333
//   4  'V' 2024-03-06  bo 2/1  NE 500                                     -> not a return
//   5  'D' 2024-04-20  bo 1/1  NE 500                                     -> outside the period
//   6  'D' 2024-03-07  bo 1/1  NE 999 (no such entry invoice)             -> no row
//   7  'D' 2024-03-06  bo 3/1  NE 500   qty 5    weight 1   unit 3.3333
// Return items B:
//   1/1 customer 100 (type 5), warehouse 1 'Central', destination 4, 'KG', no received
//       weight (item weight 12.5), no received quantity
//   1/2 customer 200 (no type), warehouse 9 (not registered), no destination, 'UN', nothing
//       received
//   2/1 and 3/1 customer 100, no warehouse, destination 4, 'UN', received 1.004 (weights
//       0.25 and 0.5)
// So Oracle returns, for the whole of March with every filter at 0:
//   F1: value 12.5 * 2 = 25.00 (KG: the item's weight), quantity 10, weight 12 (F's)
//   F2: value 3 * 1.25 = 3.75 (returned quantity), quantity 3, weight 4; the customer
//       without type passes the type filter 0 and the unregistered warehouse gives an empty
//       name; no destination passes the destination filter 0
//   F3, F7: value 1.004 * 3.3333 = 3.3466 -> 3.35, quantity 1.00, weights 0.25 and 0.5
// Total value 35.45, quantity 15, weight 16.75.

const QStringList kAnalitico{
    QStringLiteral("SELECT * FROM("),
    QStringLiteral("SELECT F.CODIGO_EMPRESA || ' - ' || F.RAZAO_SOCIAL_EMPRESA EMPRESA,"),
    QStringLiteral("F.DATA_MOVIMENTO,"),
    QStringLiteral(
        "CASE WHEN (:QUEBRA = 'D') THEN 'Data: '|| TO_CHAR(F.DATA_MOVIMENTO ,'DD/MM/YYYY')"),
    QStringLiteral("WHEN (:QUEBRA = 'M') THEN 'Motivo Devolução: '|| "
                   "B.CODIGO_MOTIVO_DEVOLUCAO_VENDA || ' - ' || M.DESCRICAO"),
    QStringLiteral("WHEN (:QUEBRA = 'C') THEN 'Cliente: '|| F.CODIGO_CLIENTE || ' - ' || "
                   "F.RAZAO_SOCIAL_CLIENTE"),
    QStringLiteral(
        "ELSE 'Produto: '|| F.CODIGO_PRODUTO || ' - ' || F.DESCRICAO_PRODUTO END QUEBRA,"),
    QStringLiteral("'Destino: '|| B.CODIGO_DESTINO || ' - '|| B.DESC_DESTINO ||'         "
                   "Almoxarifado: '|| B.CODIGO_ALMOXARIFADO || ' - '|| A.NOME DESTINO,"),
    QStringLiteral("F.NUMERO_NOTA_FISCAL,"),
    QStringLiteral("B.NUMERO_NOTA_VENDA,"),
    QStringLiteral("B.ID_BOLETIM_OCORRENCIA_DEV NUMERO_BO,"),
    QStringLiteral("B.CODIGO_CLIENTE CODIGO_CLIENTE_ITEM,"),
    QStringLiteral("C.RAZAO_SOCIAL RAZAO_CLIENTE_ITEM,"),
    QStringLiteral("R.CODIGO_REPRESENTANTE,"),
    QStringLiteral("R.RAZAO_SOCIAL RAZAO_REPRESENTANTE_ITEM,"),
    QStringLiteral("B.CODIGO_PRODUTO_ITEM,"),
    QStringLiteral("B.DESC_PRODUTO_ITEM,"),
    QStringLiteral("B.PRECO_VENDA,"),
    QStringLiteral("B.NUMERO_CAIXA_RECEPCAO NUMERO_CAIXA,"),
    QStringLiteral("B.CODIGO_SIF_RECEPCAO CODIGO_SIF,"),
    QStringLiteral(
        "round(NVL(B.QUANTIDADE_RECEPCAO, F.QUANTIDADE_DEVOLVIDA),2) QUANTIDADE_RECEPCAO,"),
    QStringLiteral("NVL(B.PESO_RECEPCAO, F.PESO_DEVOLVIDO) PESO_RECEPCAO,"),
    QStringLiteral("F.VALOR_UNITARIO_ITEM,"),
    QStringLiteral("B.CODIGO_MOTIVO_DEVOLUCAO_ITEM,"),
    QStringLiteral("MI.DESCRICAO DESC_MOTIVO_DEVOLUCAO_ITEM ,"),
    QStringLiteral("ROUND(CASE B.CODIGO_UNIDADE_MEDIDA"),
    QStringLiteral("WHEN 'KG' THEN (NVL(B.PESO_RECEPCAO, B.PESO) * F.VALOR_UNITARIO_ITEM)"),
    QStringLiteral(
        "ELSE (NVL(B.QUANTIDADE_RECEPCAO, F.QUANTIDADE_DEVOLVIDA) * F.VALOR_UNITARIO_ITEM)"),
    QStringLiteral("END"),
    QStringLiteral(",2) VALOR_TOTAL_ITEM_BO"),
    QStringLiteral("FROM VELTA_VEN.V_RELACAO_FATURAMENTO F,"),
    QStringLiteral("VELTA.V_BOLETIM_OCORRENCIA_DEVOLUCAO B,"),
    QStringLiteral("VELTA_VEN.MOTIVO_DEVOLUCAO_VENDA M,"),
    QStringLiteral("VELTA_FIN.CLIENTE C,"),
    QStringLiteral("VELTA_FIN.REPRESENTANTE R,"),
    QStringLiteral("VELTA_VEN.MOTIVO_DEVOLUCAO_VENDA MI,"),
    QStringLiteral("VELTA_FIN.TIPO_CLIENTE T,"),
    QStringLiteral("VELTA_VEN.LINHA L,"),
    QStringLiteral("VELTA_MAT.ALMOXARIFADO A,"),
    QStringLiteral("VELTA_MAT.NOTA_ENTRADA NE"),
    QStringLiteral("WHERE F.ORIGEM = 'D'"),
    QStringLiteral("AND F.ID_BOLETIM_OCORRENCIA_DEV = B.ID_BOLETIM_OCORRENCIA_DEV"),
    QStringLiteral("AND F.SEQUENCIAL_PRODUTO = B.SEQUENCIAL_PRODUTO"),
    QStringLiteral("AND B.CODIGO_MOTIVO_DEVOLUCAO_VENDA = M.CODIGO_MOTIVO_DEVOLUCAO_VENDA"),
    QStringLiteral("AND B.CODIGO_CLIENTE_VENDA = C.CODIGO_CLIENTE"),
    QStringLiteral("AND B.CODIGO_REPRESENTANTE = R.CODIGO_REPRESENTANTE"),
    QStringLiteral("AND B.CODIGO_MOTIVO_DEVOLUCAO_ITEM = MI.CODIGO_MOTIVO_DEVOLUCAO_VENDA"),
    QStringLiteral("AND C.SEQUENCIAL_TIPO_CLIENTE = T.SEQUENCIAL_TIPO_CLIENTE (+)"),
    QStringLiteral("AND B.SEQUENCIAL_LINHA = L.SEQUENCIAL_LINHA"),
    QStringLiteral("AND B.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO (+)"),
    QStringLiteral("AND F.SEQUENCIAL_NOTA_SAIDA = NE.SEQUENCIAL_NOTA_ENTRADA"),
    QStringLiteral(
        "AND B.CODIGO_EMPRESA = DECODE(:CODIGO_EMPRESA, 0, B.CODIGO_EMPRESA, :CODIGO_EMPRESA)"),
    QStringLiteral("AND F.DATA_MOVIMENTO BETWEEN :DATA_INICIAL AND :DATA_FINAL"),
    QStringLiteral("AND B.SEQUENCIAL_REGIAO_VENDA = DECODE(:SEQUENCIAL_REGIAO_VENDA, 0, "
                   "B.SEQUENCIAL_REGIAO_VENDA, :SEQUENCIAL_REGIAO_VENDA)"),
    QStringLiteral("AND B.CODIGO_REPRESENTANTE = DECODE(:CODIGO_REPRESENTANTE, 0, "
                   "B.CODIGO_REPRESENTANTE, :CODIGO_REPRESENTANTE)"),
    QStringLiteral("AND NVL(T.CODIGO_TIPO_CLIENTE,0) = DECODE(:CODIGO_TIPO_CLIENTE, 0, "
                   "NVL(T.CODIGO_TIPO_CLIENTE,0), :CODIGO_TIPO_CLIENTE)"),
    QStringLiteral(
        "AND B.CODIGO_CLIENTE = DECODE(:CODIGO_CLIENTE, 0, B.CODIGO_CLIENTE, :CODIGO_CLIENTE)"),
    QStringLiteral("AND L.CODIGO_LINHA = DECODE(:CODIGO_LINHA, 0, L.CODIGO_LINHA, :CODIGO_LINHA)"),
    QStringLiteral(
        "AND F.CODIGO_PRODUTO = DECODE(:CODIGO_PRODUTO, 0, F.CODIGO_PRODUTO, :CODIGO_PRODUTO)"),
    QStringLiteral("AND B.CODIGO_MOTIVO_DEVOLUCAO_VENDA = DECODE(:CODIGO_MOTIVO_DEVOLUCAO_VENDA, "
                   "0, B.CODIGO_MOTIVO_DEVOLUCAO_VENDA, :CODIGO_MOTIVO_DEVOLUCAO_VENDA)"),
    QStringLiteral("AND nvl(B.CODIGO_DESTINO,0) = DECODE(:CODIGO_DESTINO, 0, "
                   "nvl(B.CODIGO_DESTINO,0), :CODIGO_DESTINO)"),
    QStringLiteral(")ORDER BY EMPRESA, QUEBRA, DATA_MOVIMENTO, NUMERO_NOTA_FISCAL, NUMERO_BO, "
                   "CODIGO_PRODUTO_ITEM, NUMERO_CAIXA"),
};

// The summarised form wraps nearly the same inner select as kAnalitico in a GROUP BY. Two
// differences matter: the received quantity is left unrounded inside and rounded after SUM, while
// the value is already rounded per item before it is summed; and the DESTINO text has five blanks
// before "Almoxarifado", not nine. Odd spacing such as " ," belongs to the reference, because
// ReportStatements compares line by line.
const QStringList kSintetico{
    QStringLiteral("SELECT EMPRESA,"),
    QStringLiteral("DATA_MOVIMENTO,"),
    QStringLiteral("QUEBRA,"),
    QStringLiteral("DESTINO,"),
    QStringLiteral("CODIGO_CLIENTE_ITEM,"),
    QStringLiteral("RAZAO_CLIENTE_ITEM,"),
    QStringLiteral("CODIGO_REPRESENTANTE,"),
    QStringLiteral("RAZAO_REPRESENTANTE_ITEM,"),
    QStringLiteral("CODIGO_PRODUTO_ITEM,"),
    QStringLiteral("DESC_PRODUTO_ITEM,"),
    QStringLiteral("round(SUM(QUANTIDADE_RECEPCAO),2) QUANTIDADE_RECEPCAO,"),
    QStringLiteral("SUM(PESO_RECEPCAO) PESO_RECEPCAO,"),
    QStringLiteral("VALOR_UNITARIO_ITEM,"),
    QStringLiteral("CODIGO_MOTIVO_DEVOLUCAO_ITEM,"),
    QStringLiteral("DESC_MOTIVO_DEVOLUCAO_ITEM ,"),
    QStringLiteral("SUM(VALOR_TOTAL_ITEM_BO) VALOR_TOTAL_ITEM_BO"),
    QStringLiteral("FROM("),
    QStringLiteral("SELECT F.CODIGO_EMPRESA || ' - ' || F.RAZAO_SOCIAL_EMPRESA EMPRESA,"),
    QStringLiteral("F.DATA_MOVIMENTO,"),
    QStringLiteral(
        "CASE WHEN (:QUEBRA = 'D') THEN 'Data: '|| TO_CHAR(F.DATA_MOVIMENTO ,'DD/MM/YYYY')"),
    QStringLiteral("WHEN (:QUEBRA = 'M') THEN 'Motivo Devolução: '|| "
                   "B.CODIGO_MOTIVO_DEVOLUCAO_VENDA || ' - ' || M.DESCRICAO"),
    QStringLiteral("WHEN (:QUEBRA = 'C') THEN 'Cliente: '|| F.CODIGO_CLIENTE || ' - ' || "
                   "F.RAZAO_SOCIAL_CLIENTE"),
    QStringLiteral(
        "ELSE 'Produto: '|| F.CODIGO_PRODUTO || ' - ' || F.DESCRICAO_PRODUTO END QUEBRA,"),
    QStringLiteral("'Destino: ' || B.CODIGO_DESTINO || ' - ' || B.DESC_DESTINO || '     "
                   "Almoxarifado: ' || B.CODIGO_ALMOXARIFADO || ' - ' || A.NOME DESTINO,"),
    QStringLiteral("B.CODIGO_CLIENTE CODIGO_CLIENTE_ITEM,"),
    QStringLiteral("C.RAZAO_SOCIAL RAZAO_CLIENTE_ITEM,"),
    QStringLiteral("R.CODIGO_REPRESENTANTE,"),
    QStringLiteral("R.RAZAO_SOCIAL RAZAO_REPRESENTANTE_ITEM,"),
    QStringLiteral("B.CODIGO_PRODUTO_ITEM,"),
    QStringLiteral("B.DESC_PRODUTO_ITEM,"),
    QStringLiteral("NVL(B.QUANTIDADE_RECEPCAO, F.QUANTIDADE_DEVOLVIDA) QUANTIDADE_RECEPCAO,"),
    QStringLiteral("NVL(B.PESO_RECEPCAO, F.PESO_DEVOLVIDO) PESO_RECEPCAO,"),
    QStringLiteral("F.VALOR_UNITARIO_ITEM,"),
    QStringLiteral("B.CODIGO_MOTIVO_DEVOLUCAO_ITEM,"),
    QStringLiteral("MI.DESCRICAO DESC_MOTIVO_DEVOLUCAO_ITEM ,"),
    QStringLiteral("ROUND(CASE B.CODIGO_UNIDADE_MEDIDA"),
    QStringLiteral("WHEN 'KG' THEN (NVL(B.PESO_RECEPCAO, B.PESO) * F.VALOR_UNITARIO_ITEM)"),
    QStringLiteral(
        "ELSE (NVL(B.QUANTIDADE_RECEPCAO, F.QUANTIDADE_DEVOLVIDA) * F.VALOR_UNITARIO_ITEM)"),
    QStringLiteral("END"),
    QStringLiteral(",2) VALOR_TOTAL_ITEM_BO"),
    QStringLiteral("FROM VELTA_VEN.V_RELACAO_FATURAMENTO F,"),
    QStringLiteral("VELTA.V_BOLETIM_OCORRENCIA_DEVOLUCAO B,"),
    QStringLiteral("VELTA_VEN.MOTIVO_DEVOLUCAO_VENDA M,"),
    QStringLiteral("VELTA_FIN.CLIENTE C,"),
    QStringLiteral("VELTA_FIN.REPRESENTANTE R,"),
    QStringLiteral("VELTA_VEN.MOTIVO_DEVOLUCAO_VENDA MI,"),
    QStringLiteral("VELTA_FIN.TIPO_CLIENTE T,"),
    QStringLiteral("VELTA_VEN.LINHA L,"),
    QStringLiteral("VELTA_MAT.ALMOXARIFADO A,"),
    QStringLiteral("VELTA_MAT.NOTA_ENTRADA NE"),
    QStringLiteral("WHERE F.ORIGEM = 'D'"),
    QStringLiteral("AND F.ID_BOLETIM_OCORRENCIA_DEV = B.ID_BOLETIM_OCORRENCIA_DEV"),
    QStringLiteral("AND F.SEQUENCIAL_PRODUTO = B.SEQUENCIAL_PRODUTO"),
    QStringLiteral("AND B.CODIGO_MOTIVO_DEVOLUCAO_VENDA = M.CODIGO_MOTIVO_DEVOLUCAO_VENDA"),
    QStringLiteral("AND B.CODIGO_CLIENTE_VENDA = C.CODIGO_CLIENTE"),
    QStringLiteral("AND B.CODIGO_REPRESENTANTE = R.CODIGO_REPRESENTANTE"),
    QStringLiteral("AND B.CODIGO_MOTIVO_DEVOLUCAO_ITEM = MI.CODIGO_MOTIVO_DEVOLUCAO_VENDA"),
    QStringLiteral("AND C.SEQUENCIAL_TIPO_CLIENTE = T.SEQUENCIAL_TIPO_CLIENTE (+)"),
    QStringLiteral("AND B.SEQUENCIAL_LINHA = L.SEQUENCIAL_LINHA"),
    QStringLiteral("AND B.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO (+)"),
    QStringLiteral("AND F.SEQUENCIAL_NOTA_SAIDA = NE.SEQUENCIAL_NOTA_ENTRADA"),
    QStringLiteral(
        "AND B.CODIGO_EMPRESA = DECODE(:CODIGO_EMPRESA, 0, B.CODIGO_EMPRESA, :CODIGO_EMPRESA)"),
    QStringLiteral("AND F.DATA_MOVIMENTO BETWEEN :DATA_INICIAL AND :DATA_FINAL"),
    QStringLiteral("AND B.SEQUENCIAL_REGIAO_VENDA = DECODE(:SEQUENCIAL_REGIAO_VENDA, 0, "
                   "B.SEQUENCIAL_REGIAO_VENDA, :SEQUENCIAL_REGIAO_VENDA)"),
    QStringLiteral("AND B.CODIGO_REPRESENTANTE = DECODE(:CODIGO_REPRESENTANTE, 0, "
                   "B.CODIGO_REPRESENTANTE, :CODIGO_REPRESENTANTE)"),
    QStringLiteral("AND NVL(T.CODIGO_TIPO_CLIENTE,0) = DECODE(:CODIGO_TIPO_CLIENTE, 0, "
                   "NVL(T.CODIGO_TIPO_CLIENTE,0), :CODIGO_TIPO_CLIENTE)"),
    QStringLiteral(
        "AND B.CODIGO_CLIENTE = DECODE(:CODIGO_CLIENTE, 0, B.CODIGO_CLIENTE, :CODIGO_CLIENTE)"),
    QStringLiteral("AND L.CODIGO_LINHA = DECODE(:CODIGO_LINHA, 0, L.CODIGO_LINHA, :CODIGO_LINHA)"),
    QStringLiteral(
        "AND F.CODIGO_PRODUTO = DECODE(:CODIGO_PRODUTO, 0, F.CODIGO_PRODUTO, :CODIGO_PRODUTO)"),
    QStringLiteral("AND B.CODIGO_MOTIVO_DEVOLUCAO_VENDA = DECODE(:CODIGO_MOTIVO_DEVOLUCAO_VENDA, "
                   "0, B.CODIGO_MOTIVO_DEVOLUCAO_VENDA, :CODIGO_MOTIVO_DEVOLUCAO_VENDA)"),
    QStringLiteral("AND nvl(B.CODIGO_DESTINO,0) = DECODE(:CODIGO_DESTINO, 0, "
                   "nvl(B.CODIGO_DESTINO,0), :CODIGO_DESTINO)"),
    QStringLiteral(")GROUP BY EMPRESA,"),
    QStringLiteral("DATA_MOVIMENTO,"),
    QStringLiteral("QUEBRA,"),
    QStringLiteral("DESTINO,"),
    QStringLiteral("CODIGO_CLIENTE_ITEM,"),
    QStringLiteral("RAZAO_CLIENTE_ITEM,"),
    QStringLiteral("CODIGO_REPRESENTANTE,"),
    QStringLiteral("RAZAO_REPRESENTANTE_ITEM,"),
    QStringLiteral("CODIGO_PRODUTO_ITEM,"),
    QStringLiteral("DESC_PRODUTO_ITEM,"),
    QStringLiteral("VALOR_UNITARIO_ITEM,"),
    QStringLiteral("CODIGO_MOTIVO_DEVOLUCAO_ITEM,"),
    QStringLiteral("DESC_MOTIVO_DEVOLUCAO_ITEM"),
    QStringLiteral("ORDER BY EMPRESA, QUEBRA, DESTINO, DATA_MOVIMENTO, CODIGO_PRODUTO_ITEM"),
};

// Inserts one row per text. Each text is a ready list of SQL values, spliced in without quoting or
// escaping, so its quotes, its NULLs and the order of its values have to match the column list.
void insertRows(QSqlDatabase db, const char* table, const char* columns,
                std::initializer_list<const char*> rows) {
    // The three texts are filled in by one arg call with several arguments, so a "%1" that
    // happened to stand inside a value would not be replaced in turn. Values are read as UTF-8,
    // while table and column names are plain ASCII.
    for (const char* values : rows)
        exec(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(QLatin1String(table), QLatin1String(columns), QString::fromUtf8(values)));
}

void createReportFixture(QSqlDatabase db) {
    // The statements join this table twice, as M for the reason of the return and as MI for the
    // reason of the item. The fixture gives both the same code, 1/1 or 2/2.
    insertRows(db, "velta_ven.MOTIVO_DEVOLUCAO_VENDA", "CODIGO_MOTIVO_DEVOLUCAO_VENDA, DESCRICAO",
               {"1, 'Avaria'", "2, 'Vencido'"});
    // The key 10 and the code 5 differ on purpose of the join: customers refer to 10, while the
    // filter CODIGO_TIPO_CLIENTE compares with 5. Mixing up the two columns would change the rows.
    insertRows(db, "velta_fin.TIPO_CLIENTE",
               "SEQUENCIAL_TIPO_CLIENTE, CODIGO_TIPO_CLIENTE, DESCRICAO", {"10, 5, 'Varejo'"});
    // Customer 200 has a NULL type, so the join to TIPO_CLIENTE finds nothing. The (+) marker is
    // what keeps that customer's item in the report.
    insertRows(
        db, "velta_fin.CLIENTE",
        "CODIGO_CLIENTE, RAZAO_SOCIAL, NOME_FANTAZIA, SEQUENCIAL_TIPO_CLIENTE, "
        "SEQUENCIAL_REGIAO_VENDA",
        {"100, 'Cliente Cem', 'Cem', 10, 1", "200, 'Cliente Duzentos', 'Duzentos', NULL, 1"});
    // Joined without (+), so an item whose agent were not in this table would vanish from the
    // report. The items of the fixture all belong to agent 7.
    insertRows(db, "velta_fin.REPRESENTANTE", "CODIGO_REPRESENTANTE, RAZAO_SOCIAL, UF",
               {"7, 'Agente Sete', 'SP'"});
    // Items refer to the key 3 and the line filter compares with the code 30, so the filter test
    // has to pass 30.
    insertRows(db, "velta_ven.LINHA", "SEQUENCIAL_LINHA, CODIGO_LINHA, DESCRICAO",
               {"3, 30, 'Linha A'"});
    // Item 1/2 names warehouse 9, which is absent here, and items 2/1 and 3/1 name none. Both
    // situations depend on the outer join to this table.
    insertRows(db, "velta_mat.ALMOXARIFADO", "CODIGO_ALMOXARIFADO, NOME", {"1, 'Central'"});
    // The join to the entry invoice is an inner one although no column of it is selected, so it
    // acts as a filter: billing record 6 points to 999, which is not inserted here, and drops out.
    insertRows(
        db, "velta_mat.NOTA_ENTRADA",
        "SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NUMERO_NOTA, SERIE, DATA_ENTRADA, "
        "CODIGO_CLIENTE, VALOR_TOTAL",
        {"500, 1, 5000, '1', '2024-03-05', 100, 0", "501, 1, 5001, '1', '2024-03-06', 200, 0"});
    // A billing record finds its item by the pair ID_BOLETIM_OCORRENCIA_DEV and
    // SEQUENCIAL_PRODUTO, so that pair has to stay unique or the report would repeat rows. NULL in
    // the received quantity or weight makes NVL fall back to other columns, and the unit 'KG' or
    // 'UN' selects the branch that calculates the value.
    insertRows(
        db, "velta.V_BOLETIM_OCORRENCIA_DEVOLUCAO",
        "ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_PRODUTO, CODIGO_EMPRESA, DATA_OCORRENCIA, "
        "CODIGO_MOTIVO_DEVOLUCAO_VENDA, CODIGO_MOTIVO_DEVOLUCAO_ITEM, CODIGO_CLIENTE_VENDA, "
        "CODIGO_CLIENTE, CODIGO_REPRESENTANTE, SEQUENCIAL_REGIAO_VENDA, SEQUENCIAL_LINHA, "
        "CODIGO_ALMOXARIFADO, CODIGO_DESTINO, DESC_DESTINO, NUMERO_NOTA_VENDA, "
        "CODIGO_PRODUTO_ITEM, DESC_PRODUTO_ITEM, PRECO_VENDA, NUMERO_CAIXA_RECEPCAO, "
        "CODIGO_SIF_RECEPCAO, QUANTIDADE_RECEPCAO, PESO_RECEPCAO, PESO, CODIGO_UNIDADE_MEDIDA",
        {"1, 1, 1, '2024-03-01', 1, 1, 100, 100, 7, 1, 3, 1, 4, 'Destino Quatro', 9001, 11, "
         "'Produto Onze', 2.5, 'CX1', 77, NULL, NULL, 12.5, 'KG'",
         "1, 2, 1, '2024-03-01', 2, 2, 200, 200, 7, 1, 3, 9, NULL, NULL, 9002, 12, "
         "'Produto Doze', 1.5, 'CX2', NULL, NULL, NULL, 4, 'UN'",
         "2, 1, 1, '2024-03-02', 1, 1, 100, 100, 7, 1, 3, NULL, 4, 'Destino Quatro', 9003, "
         "11, 'Produto Onze', 3.5, NULL, 77, 1.004, 0.25, 1, 'UN'",
         "3, 1, 1, '2024-03-02', 1, 1, 100, 100, 7, 1, 3, NULL, 4, 'Destino Quatro', 9004, "
         "11, 'Produto Onze', 3.5, 'CX4', 77, 1.004, 0.5, 1, 'UN'"});
    // Records 4, 5 and 6 would each pass but for one condition: the origin 'V', the date in April,
    // or the missing entry invoice. The stored VALOR_TOTAL_ITEM is not read by the statements:
    // record 1 holds 20 there, while the report calculates 12.5 * 2.0 = 25.
    insertRows(
        db, "velta_ven.V_RELACAO_FATURAMENTO",
        "SEQUENCIAL_FATURAMENTO, CODIGO_EMPRESA, RAZAO_SOCIAL_EMPRESA, DATA_MOVIMENTO, ORIGEM, "
        "ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_PRODUTO, CODIGO_CLIENTE, RAZAO_SOCIAL_CLIENTE, "
        "CODIGO_PRODUTO, DESCRICAO_PRODUTO, NUMERO_NOTA_FISCAL, SEQUENCIAL_NOTA_SAIDA, "
        "QUANTIDADE_FATURADA, QUANTIDADE_DEVOLVIDA, PESO_DEVOLVIDO, VALOR_UNITARIO_ITEM, "
        "VALOR_TOTAL_ITEM",
        {"1, 1, 'ACME', '2024-03-05', 'D', 1, 1, 100, 'Cliente Cem', 11, 'Produto Onze', "
         "7001, 500, 10, 10, 12, 2.0, 20",
         "2, 1, 'ACME', '2024-03-06', 'D', 1, 2, 200, 'Cliente Duzentos', 12, 'Produto Doze', "
         "7002, 501, 3, 3, 4, 1.25, 3.75",
         "3, 1, 'ACME', '2024-03-06', 'D', 2, 1, 100, 'Cliente Cem', 11, 'Produto Onze', "
         "7003, 500, 2.5, 2.5, 1, 3.3333, 8.33",
         "4, 1, 'ACME', '2024-03-06', 'V', 2, 1, 100, 'Cliente Cem', 11, 'Produto Onze', "
         "7008, 500, 2.5, 2.5, 1, 3.3333, 8.33",
         "5, 1, 'ACME', '2024-04-20', 'D', 1, 1, 100, 'Cliente Cem', 11, 'Produto Onze', "
         "7005, 500, 1, 1, 1, 2.0, 2",
         "6, 1, 'ACME', '2024-03-07', 'D', 1, 1, 100, 'Cliente Cem', 11, 'Produto Onze', "
         "7006, 999, 1, 1, 1, 2.0, 2",
         "7, 1, 'ACME', '2024-03-06', 'D', 3, 1, 100, 'Cliente Cem', 11, 'Produto Onze', "
         "7004, 500, 5, 5, 1, 3.3333, 16.67"});
}

/// The twelve parameters as the report binds them; codes default to 0 (no filter).
std::vector<Param> reportParams(const char* quebra,
                                std::initializer_list<std::pair<const char*, double>> codes = {}) {
    // The positions matter: the demo test at the end overwrites entries 1 and 2 with other dates,
    // so these three have to stay first and in this order. The period covers March 2024, which
    // leaves out billing record 5.
    std::vector<Param> params{{"QUEBRA", ParamType::Text, QString::fromLatin1(quebra)},
                              {"DATA_INICIAL", ParamType::Date, QDate(2024, 3, 1)},
                              {"DATA_FINAL", ParamType::Date, QDate(2024, 3, 31)}};
    // The nine code filters of both statements. With the three entries above they make up the full
    // set of placeholders, and runOracle throws if one is missing.
    for (const char* code : {"CODIGO_EMPRESA", "SEQUENCIAL_REGIAO_VENDA", "CODIGO_REPRESENTANTE",
                             "CODIGO_TIPO_CLIENTE", "CODIGO_CLIENTE", "CODIGO_LINHA",
                             "CODIGO_PRODUTO", "CODIGO_MOTIVO_DEVOLUCAO_VENDA", "CODIGO_DESTINO"}) {
        double value = 0;
        // Overrides the 0 when the caller named this code. A name in codes that is not among the
        // nine is ignored, so a misspelt filter in a test would act as no filter.
        for (const auto& [name, v] : codes)
            if (qstrcmp(name, code) == 0)
                value = v;
        // The name is kept as a pointer to a string literal, which stays valid after this function
        // returns.
        params.push_back({code, ParamType::Float, value});
    }
    return params;
}

// Turns expected texts into the type that Result::column returns. They are read as UTF-8, so
// accented letters can be written directly in the tests.
QStringList texts(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* i : items)
        out << QString::fromUtf8(i);
    return out;
}

// The statements the report window runs are built line by line in reports/; the literal copies
// above are the reference they must match byte for byte.
TEST(ReportStatements, TheReportsStatementsAreExactlyTheReferenceLines) {
    // Compares lists, so the split into lines has to agree as well as the text. The row tests
    // below run the reference copies, and this equality is what makes their results hold for the
    // report window's own statements.
    EXPECT_EQ(RDevolucaoSql::analitico(), kAnalitico);
    EXPECT_EQ(RDevolucaoSql::sintetico(), kSintetico);
}

// Runs the two report statements on a fresh database with the hand-made billing fixture, once per
// backend.
class TranslatorReport : public ::testing::TestWithParam<Backend> {
protected:
    // Checks the backend first and then builds the database, so a skipped test leaves host empty.
    // The fixture is inserted anew for every test.
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        host = std::make_unique<TestDatabase>(GetParam());
        createReportFixture(host->db());
    }
    // The line break between the parts is needed: the lines carry no blanks at their ends, so
    // joined directly "'D'" and "AND" would run into each other.
    Result run(const QStringList& lines, const std::vector<Param>& params) {
        return runOracle(host->db(), GetParam(), lines.join(u'\n'), params);
    }
    // Owned by the fixture and released after each test.
    std::unique_ptr<TestDatabase> host;
};

// The invoice numbers tell which billing records came through: 7001 to 7003 are records 1 to 3,
// but 7004 is record 7. Record 4 has invoice 7008, so its absence shows that sales were left out.
TEST_P(TranslatorReport, AnaliticoListsEveryReturnedItem) {
    const Result r = run(kAnalitico, reportParams("D"));
    // Ordered by company, break text, date, invoice.
    EXPECT_EQ(r.column("NUMERO_NOTA_FISCAL"), texts({"7001", "7002", "7003", "7004"}));
    // The company code is a number joined to text, so it has to appear as "1", without a decimal
    // part.
    EXPECT_EQ(r.column("EMPRESA"), texts({"1 - ACME", "1 - ACME", "1 - ACME", "1 - ACME"}));
    // With QUEBRA = 'D' the first CASE branch writes the date. This text is also a sort key that
    // comes before the date itself, and it sorts as text: the day leads.
    EXPECT_EQ(r.column("QUEBRA"), texts({"Data: 05/03/2024", "Data: 06/03/2024", "Data: 06/03/2024",
                                         "Data: 06/03/2024"}));
    // F2's item: customer without type, warehouse not registered, no destination.
    EXPECT_EQ(r.column("RAZAO_CLIENTE_ITEM"),
              texts({"Cliente Cem", "Cliente Duzentos", "Cliente Cem", "Cliente Cem"}));
    // NULL parts vanish from the concatenation while the fixed text stays. For record 2 that
    // leaves "Destino: ", " - " and nine blanks, hence ten blanks in a row before "Almoxarifado";
    // the code 9 comes from the item, and just the name of the unregistered warehouse is missing.
    EXPECT_EQ(r.column("DESTINO"),
              texts({"Destino: 4 - Destino Quatro         Almoxarifado: 1 - Central",
                     "Destino:  -          Almoxarifado: 9 - ",
                     "Destino: 4 - Destino Quatro         Almoxarifado:  - ",
                     "Destino: 4 - Destino Quatro         Almoxarifado:  - "}));
    // Records 1 and 2 have no received quantity and fall back to the returned 10 and 3. The other
    // two have 1.004, which this statement rounds per row to 1.
    EXPECT_EQ(r.column("QUANTIDADE_RECEPCAO"), texts({"10", "3", "1", "1"}));
    EXPECT_EQ(r.column("PESO_RECEPCAO"), texts({"12", "4", "0.25", "0.5"}));
    // Rounded per item to two decimals: 12.5 * 2 = 25 for the 'KG' item, 3 * 1.25 = 3.75, and
    // twice 1.004 * 3.3333 = 3.3466, which gives 3.35.
    EXPECT_EQ(r.column("VALOR_TOTAL_ITEM_BO"), texts({"25", "3.75", "3.35", "3.35"}));
    EXPECT_EQ(r.column("DESC_MOTIVO_DEVOLUCAO_ITEM"),
              texts({"Avaria", "Vencido", "Avaria", "Avaria"}));
    // The third item has no box number, and canonical writes that as the word NULL.
    EXPECT_EQ(r.column("NUMERO_CAIXA"), texts({"CX1", "CX2", "NULL", "CX4"}));
    // 25 + 3.75 + 3.35 + 3.35 = 35.45. The tolerance allows for decimal fractions that a double
    // cannot hold exactly.
    EXPECT_NEAR(r.sum("VALOR_TOTAL_ITEM_BO"), 35.45, 1e-9);
    // 10 + 3 + 1 + 1 = 15, a sum of the rounded quantities; unrounded it would be 15.008.
    EXPECT_NEAR(r.sum("QUANTIDADE_RECEPCAO"), 15.0, 1e-9);
    EXPECT_NEAR(r.sum("PESO_RECEPCAO"), 16.75, 1e-9);
}

// Covers the remaining branches of the CASE that builds QUEBRA. The rows are sorted by that text
// within the company, so the first row holds the smallest one: reason 1 before 2, customer 100
// before 200, product 11 before 12. first() needs at least one row.
TEST_P(TranslatorReport, AnaliticoBreakTexts) {
    EXPECT_EQ(run(kAnalitico, reportParams("M")).column("QUEBRA").first(),
              QStringLiteral("Motivo Devolução: 1 - Avaria"));
    EXPECT_EQ(run(kAnalitico, reportParams("C")).column("QUEBRA").first(),
              QStringLiteral("Cliente: 100 - Cliente Cem"));
    // The statement does not test for 'P': the product text is the ELSE branch, so a letter other
    // than D, M or C would give the same.
    EXPECT_EQ(run(kAnalitico, reportParams("P")).column("QUEBRA").first(),
              QStringLiteral("Produto: 11 - Produto Onze"));
}

// One combination of filter codes with the invoices that must remain.
struct FilterCase {
    // Shown in the failure message to tell which case of the loop went wrong; it may therefore
    // contain blanks and commas, unlike the names of RowCase.
    const char* name;
    // An initializer_list refers to an array and does not own it. That array lives as long as the
    // local case table in the test, so a FilterCase must not be copied out of that function and
    // used later.
    std::initializer_list<std::pair<const char*, double>> codes;
    // In the order of the report's rows, since the comparison is by sequence. Empty means that the
    // filter has to remove everything.
    std::vector<const char*> invoices;
};

// The cases share one database, which works because the report statements just read. For type 5,
// customer 200 counts as NVL(NULL, 0) = 0, which is not 5, so invoice 7002 is missing; with
// product 12 it is the sole one left. The case with four codes shows that filters which match do
// not hinder one another.
TEST_P(TranslatorReport, AnaliticoFilters) {
    // A customer without type counts as type 0: listed with the filter at 0, hidden for
    // type 5; an item without destination likewise for the destination filter.
    const FilterCase cases[] = {
        {"customer type 5", {{"CODIGO_TIPO_CLIENTE", 5}}, {"7001", "7003", "7004"}},
        {"customer type 6", {{"CODIGO_TIPO_CLIENTE", 6}}, {}},
        {"destination 4", {{"CODIGO_DESTINO", 4}}, {"7001", "7003", "7004"}},
        {"customer 200", {{"CODIGO_CLIENTE", 200}}, {"7002"}},
        {"return reason 2", {{"CODIGO_MOTIVO_DEVOLUCAO_VENDA", 2}}, {"7002"}},
        {"company 1, line 30, agent 7, region 1",
         {{"CODIGO_EMPRESA", 1},
          {"CODIGO_LINHA", 30},
          {"CODIGO_REPRESENTANTE", 7},
          {"SEQUENCIAL_REGIAO_VENDA", 1}},
         {"7001", "7002", "7003", "7004"}},
        {"product 12", {{"CODIGO_PRODUTO", 12}}, {"7002"}},
        {"company 2", {{"CODIGO_EMPRESA", 2}}, {}},
    };
    // EXPECT and not ASSERT inside, so a wrong case does not keep the later ones from being
    // checked.
    for (const FilterCase& c : cases) {
        QStringList expected;
        for (const char* i : c.invoices)
            expected << QString::fromLatin1(i);
        // When no row is left, column() returns an empty list, which equals the empty expectation
        // of the cases for type 6 and company 2.
        EXPECT_EQ(run(kAnalitico, reportParams("D", c.codes)).column("NUMERO_NOTA_FISCAL"),
                  expected)
            << c.name;
    }
}

// Expects three lines from the four items. The grouped columns leave out the invoice and box
// number, which differ between records 3 and 7, so the two can fall together.
TEST_P(TranslatorReport, SinteticoSumsItemsThatAgree) {
    const Result r = run(kSintetico, reportParams("D"));
    // F3 and F7 agree in every grouped column: one line, quantity 1.004 + 1.004 = 2.008
    // rounded after summing to 2.01 (rounding each first would give 2.00).
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_EQ(r.column("QUEBRA"),
              texts({"Data: 05/03/2024", "Data: 06/03/2024", "Data: 06/03/2024"}));
    // Within 06/03 the empty destination sorts first (' ' before '4').
    EXPECT_EQ(r.column("DESTINO"),
              texts({"Destino: 4 - Destino Quatro     Almoxarifado: 1 - Central",
                     "Destino:  -      Almoxarifado: 9 - ",
                     "Destino: 4 - Destino Quatro     Almoxarifado:  - "}));
    // The middle line is record 2, that of customer 200; the last one is the merged line of
    // customer 100.
    EXPECT_EQ(r.column("CODIGO_CLIENTE_ITEM"), texts({"100", "200", "100"}));
    EXPECT_EQ(r.column("QUANTIDADE_RECEPCAO"), texts({"10", "3", "2.01"}));
    // The merged line adds 0.25 and 0.5 to 0.75. The others keep the billing weights 12 and 4, as
    // no weight was received for them.
    EXPECT_EQ(r.column("PESO_RECEPCAO"), texts({"12", "4", "0.75"}));
    // The merged line is 3.35 + 3.35 = 6.70, written as 6.7. Values are rounded per item before
    // the sum; rounding afterwards would give 2 * 3.3466 = 6.69.
    EXPECT_EQ(r.column("VALOR_TOTAL_ITEM_BO"), texts({"25", "3.75", "6.7"}));
    // The same total as in the detailed statement, since both add up the same rounded item values.
    EXPECT_NEAR(r.sum("VALOR_TOTAL_ITEM_BO"), 35.45, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Backends, TranslatorReport, testsupport::allBackends(),
                         testsupport::backendName);

// ---------------------------------------------------------------------------------------
// The module's other fixed statements, and its search statements as the search dialog
// wraps them, run on both engines.

const char* const kDialogHead = "SELECT * FROM (\n";
// Closes the parenthesis that kDialogHead opens, then filters and sorts by "Código". A statement
// marked searchDialog therefore has to offer a column with exactly that quoted alias. UPPER and
// LIKE are applied even where the code is a number, so the translation has to convert it to text.
const char* const kDialogTail =
    "\n)\n/* Clausula WHERE */\nWHERE UPPER(\"Código\") LIKE :WORD\n/* Clausula ORDER BY */\n"
    "ORDER BY \"Código\"";

// A fixed statement of the module that has to run on both engines; its rows are not judged.
struct ModuleStatement {
    const char* name;
    const char* oracle;
    // True puts the text between kDialogHead and kDialogTail before it is translated; false runs
    // it as it stands.
    bool searchDialog;
};

// The texts may use only the placeholders for which Run has values: :empresa and :1, besides the
// :WORD that the dialog's tail adds. Where a search depends on an earlier choice, a constant
// stands in the DECODE: decode(0, 0, col, 0) compares col with itself and restricts nothing, while
// decode(5, 0, col, 5) asks for 5.
const ModuleStatement kModuleStatements[] = {
    {"NomeEmpresa", "select RAZAO_SOCIAL NOME from VELTA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa",
     false},
    {"LogotipoEmpresa",
     "SELECT LOGOTIPO FROM VELTA_FIS.EMPRESA\n WHERE CODIGO_EMPRESA = VELTA.PKG_VELTA.GET_EMPRESA",
     false},
    {"UsuarioBanco", "select user \"USER\" from dual", false},
    {"BuscaValor",
     "SELECT RAZAO_SOCIAL FROM VELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1\nAND (1 = 1)", false},
    {"EmpresaAtual", "select VELTA.PKG_VELTA.Get_Empresa EMPRESA from dual", false},
    {"DataHoraServidor", "SELECT SYSDATE \"Data\" FROM DUAL", false},
    {"LerParametrosSessao",
     "select * from velta.velta_session where name like '*BDE*%' order by n_value", false},
    {"LerParametrosSessaoDelete", "delete velta.velta_session where name like '*BDE*%'", false},
    {"MensagemErro", "select velta.pkg_erro.mensagem_erro(:1) mensagem from dual", false},
    {"Inconsistencias",
     "select i.*,\n       substr(i.descricao_erro, 1, 250) descricao\n"
     "  from velta_fis.inconsistencia_contabilizacao i\norder by i.data,\n         i.especie\n ",
     false},
    {"Permissao", "SELECT *\n  FROM VELTA_RH.FUNCIONARIO\n WHERE USERNAME = USER", false},
    {"SearchEmpresa",
     "select codigo_empresa \"Código\", razao_social \"Razão Social\" from velta_fis.empresa "
     "union all select 0, '< Todas >' from dual",
     true},
    {"SearchRegiaoTodas",
     "select sequencial_regiao_venda \"Código\", NOME \"Nome\" from VELTA_FIN.REGIAO_VENDA", true},
    {"SearchRegiaoUsuario",
     "select rv.sequencial_regiao_venda \"Código\", rv.nome \"Nome\" from velta_fin.regiao_venda "
     "rv, velta_fin.regiao_usuario ru where rv.sequencial_regiao_venda = "
     "ru.sequencial_regiao_venda and ru.usuario = user",
     true},
    {"SearchAgente",
     "select * from(select distinct r.codigo_representante \"Código\", r.razao_social "
     "\"Agente\", r.uf UF from velta_fin.representante r where exists (select 1 from "
     "velta_fin.regiao_representante rr, velta_fin.regiao_usuario ru where "
     "rr.codigo_representante = r.codigo_representante and rr.sequencial_regiao_venda = "
     "decode(0,0,rr.sequencial_regiao_venda,0) and rr.sequencial_regiao_venda = "
     "ru.sequencial_regiao_venda and ru.usuario = user) order by r.razao_social)",
     true},
    {"SearchTipoCliente",
     "select t.codigo_tipo_cliente \"Código\", t.descricao \"Descrição\", t.rowid from "
     "velta_fin.tipo_cliente t",
     true},
    {"SearchCliente",
     "select * from(select c.codigo_cliente \"Código\", c.razao_social \"Nome\", "
     "c.nome_fantazia \"Fantasia\" from velta_fin.cliente c, velta_fin.regiao_usuario ru "
     "where c.sequencial_regiao_venda = decode(5,0,c.sequencial_regiao_venda,5) and "
     "c.sequencial_regiao_venda = ru.sequencial_regiao_venda and ru.usuario = user order by "
     "c.razao_social) union all select 0, '<Todos>', ' ' from dual",
     true},
    {"SearchLinha",
     "select * from(select codigo_linha \"Código\", descricao \"Descrição\" from velta_ven.linha)",
     true},
    {"SearchProduto",
     "select * from(select p.codigo_produto \"Código\", p.descricao \"Descrição\" from "
     "velta_ven.produto p, velta_ven.linha l where l.sequencial_linha = p.sequencial_linha and "
     "l.codigo_linha = decode(0,0,l.codigo_linha,0) ORDER BY to_number(p.codigo_produto))",
     true},
    {"SearchMotivo",
     "select codigo_motivo_devolucao_venda \"Código\", descricao \"Descrição\" from "
     "velta_ven.motivo_devolucao_venda",
     true},
    {"SearchDestino",
     "select t.codigo_destino \"Código\", t.descricao \"Descrição\" from "
     "velta_ven.destino_recepcao_produto t",
     true},
};

// Gives GoogleTest the statement's name for its messages, in the same way as the overload for
// RowCase.
void PrintTo(const ModuleStatement& c, std::ostream* os) {
    *os << c.name;
}

// A class of its own, because its parameter is a ModuleStatement and TranslatorRows takes a
// RowCase.
class TranslatorModuleStatements
    : public ::testing::TestWithParam<std::tuple<ModuleStatement, Backend>> {};

// Passes when the statement is translated, prepared and executed without a DbError. A statement
// that runs but returns unexpected rows, or none, passes as well.
TEST_P(TranslatorModuleStatements, Run) {
    const auto& [c, backend] = GetParam();
    VELTA_SKIP_IF_NO_BACKEND(backend);
    TestDatabase host(backend);
    // The wrapping happens on the Oracle text, before translation, so the translator sees the same
    // nested statement with its comment lines that the search dialog would hand over.
    const QString sql = c.searchDialog
                            ? QString::fromUtf8(kDialogHead) + QString::fromUtf8(c.oracle) +
                                  QString::fromUtf8(kDialogTail)
                            : QString::fromUtf8(c.oracle);
    // The same three values go to each statement. runOracle binds just the names that the
    // translated statement asks for, so the others do no harm. The "%" matches any code that is
    // not NULL.
    const std::vector<Param> params{{"empresa", platform::ParamType::Float, 1.0},
                                    {"1", platform::ParamType::Text, QStringLiteral("1")},
                                    {"WORD", platform::ParamType::Text, QStringLiteral("%")}};
    // Caught here so that the failure shows the message with the engine's error and the translated
    // SQL. Other exceptions pass on to GoogleTest.
    try {
        runOracle(host.db(), backend, sql, params);
    } catch (const platform::DbError& e) {
        FAIL() << e.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TranslatorModuleStatements,
                         ::testing::Combine(::testing::ValuesIn(kModuleStatements),
                                            testsupport::allBackends()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Backend::SQLite ? "_SQLite"
                                                                                : "_PostgreSQL");
                         });

// Both engines hold the same deterministic demo data; the report statements must return
// the same rows on both (values compared as numbers and text).
TEST(TranslatorReportDemo, BothEnginesReturnTheSameRows) {
    // Only PostgreSQL is checked; the SQLite side is taken to be present.
    VELTA_SKIP_IF_NO_BACKEND(Backend::PostgreSQL);
    // Both databases are built with the same arguments, which has to stay so: the comparison makes
    // sense only on the same data.
    TestDatabase lite(Backend::SQLite, true, 1);
    TestDatabase pg(Backend::PostgreSQL, true, 1);
    std::vector<Param> params = reportParams("C");
    // Entries 1 and 2 of reportParams are DATA_INICIAL and DATA_FINAL. The period is widened far
    // beyond March 2024 so that the dates do not cut the demo data down.
    params[1].value = QDate(2000, 1, 1);
    params[2].value = QDate(2100, 12, 31);
    // Rows that tie on every ORDER BY column may come in either order: compare the rows as
    // sets and the ordering columns in sequence.
    const std::pair<const QStringList*, std::vector<const char*>> statements[] = {
        {&kAnalitico,
         {"EMPRESA", "QUEBRA", "DATA_MOVIMENTO", "NUMERO_NOTA_FISCAL", "NUMERO_BO",
          "CODIGO_PRODUTO_ITEM", "NUMERO_CAIXA"}},
        {&kSintetico, {"EMPRESA", "QUEBRA", "DESTINO", "DATA_MOVIMENTO", "CODIGO_PRODUTO_ITEM"}},
    };
    // Each statement comes with the columns of its own ORDER BY, listed under their output names.
    // If the ORDER BY of a reference statement changes, its list here has to follow.
    for (const auto& [statement, orderColumns] : statements) {
        const QString sql = statement->join(u'\n');
        const Result a = runOracle(lite.db(), Backend::SQLite, sql, params);
        const Result b = runOracle(pg.db(), Backend::PostgreSQL, sql, params);
        // Two empty results would agree in everything below, so this makes sure that there is
        // enough data for the comparison to mean something.
        EXPECT_GT(a.rows.size(), 10u);
        // Compares each ordering column row by row. This checks that both engines sort alike,
        // including NULLs and text, without fixing the order of rows that tie.
        for (const char* column : orderColumns)
            EXPECT_EQ(a.column(column), b.column(column)) << column;
        // Sorts copies, so the results keep the order in which the engines returned them.
        auto sortedA = a.rows, sortedB = b.rows;
        std::sort(sortedA.begin(), sortedA.end());
        std::sort(sortedB.begin(), sortedB.end());
        // Repeated rows count too: after sorting, a row that occurs twice on one engine and once
        // on the other makes the lists differ.
        EXPECT_EQ(sortedA, sortedB);
    }
}

} // namespace
