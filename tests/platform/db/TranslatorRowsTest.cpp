// The Oracle-dialect translator judged by the rows each engine returns: every statement runs
// on SQLite and on PostgreSQL and must give the rows Oracle gives for the same data. The
// expected rows are worked out by hand from Oracle's rules, next to each case.
#include "OracleRunner.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlTranslator.h"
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
using namespace oraclerunner;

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
    // Runs each statement on its own, without parameters, in text that both engines accept
    // unchanged: dates are ISO literals and the velta_fin schema must already exist. Neighbouring
    // literals with no comma between them join into one statement, so a stray comma after "dia
    // DATE, " would cut the first CREATE TABLE in two. The CREATE statements have to come before
    // the INSERTs that fill them. The data is plain ASCII, which is why fromLatin1 is enough here.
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

// One Oracle statement with its parameters and the rows expected of it. The same expectation
// serves SQLite and PostgreSQL, so a case cannot say that one engine may differ; a difference
// between them always shows up as a failure.
struct RowCase {
    // Becomes part of the GoogleTest name, so it may hold letters, digits and underscores and must
    // be unique within its table.
    const char* name;
    // Read as UTF-8 by the tests, because aliases such as "Código" and some SQL comments hold
    // accented letters.
    const char* oracle;
    // Matched by name, without the colon: a statement that uses :N twice has one entry "N" here,
    // and the placeholder :1 is simply named "1".
    std::vector<Param> params;
    // One string per row, the columns joined by '|' and a null written as NULL. The list is
    // compared as a whole, order included, so a statement that returns several rows needs an ORDER
    // BY that settles their order. A DATE at midnight is expected without its time, as in
    // 2024-03-06, while half a day shows as 2024-03-03 12:00:00.
    std::vector<std::string> rows;
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay beside
// RowCase. It makes a failure show the case's name; without it the printer would fall back to
// dumping the bytes of the struct.
void PrintTo(const RowCase& c, std::ostream* os) {
    *os << c.name;
}

// With N at 0, decode(:N, 0, a.id, :N) yields a.id, so the filter becomes a.id = a.id and passes
// every row whose id is not null. It is defined ahead of kRowCases because that table copies it
// while being initialised, and objects in one source file are initialised in the order they are
// written.
const Param kZero{"N", ParamType::Float, 0.0};

// These cases run twice, once in TranslatorRows and once in TranslatorRowsWrittenOrder, so an
// added case must hold for both join orders. Some traps are in the data: in
// OrderByAnAliasThatHidesAFilledColumn the WHERE proves a.id not null, but "order by id" means the
// alias of valor, whose values 10, NULL, 0 must come back as 0, 10, NULL. In
// TextParametersInBetweenAndInList the range '2' to '3' leaves ids 2 and 3, and the list ('1', 3)
// then leaves 3.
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
    // NULL sorts last ascending and first descending, also where SQLite is given the key
    // without NULLS LAST because the WHERE leaves no NULL in it.
    {"OrderKeyThatTheWhereFillsSortsAsOracle",
     "select * from (select a.valor k, a.id from velta_fin.tt_a a "
     "where a.valor between 0 and 100) order by k desc, id",
     {},
     {"10|1", "0|3"}},
    {"OrderKeyUnderOrSortsNullLast",
     "select a.id, a.valor from velta_fin.tt_a a where a.valor >= 0 or a.id = 2 "
     "order by a.valor",
     {},
     {"3|0", "1|10", "2|NULL"}},
    {"OrderByAnAliasThatHidesAFilledColumn",
     "select a.valor id from velta_fin.tt_a a where a.id > 0 order by id",
     {},
     {"0", "10", "NULL"}},
    {"OrderKeyThroughDerivedTableDescendingNullFirst",
     "select * from (select a.nome k from velta_fin.tt_a a where a.id > 0) order by k desc",
     {},
     {"NULL", "um", "dois"}},
    {"OuterJoinedOrderKeySortsNullLast",
     "select a.id, b.id from velta_fin.tt_a a, velta_fin.tt_b b "
     "where a.id = b.a_id (+) and a.id > 0 order by b.id, a.id",
     {},
     {"1|10", "1|11", "3|12", "2|NULL"}},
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

// The comments sit in the middle of the statement, so what follows them shows whether they were
// handled properly. If the newline that ends "-- filtro :x" were lost, the WHERE would become part
// of the comment and ids 1, 2 and 3 would come back instead of 1. In the second case the same loss
// would drop the 'X' filter, and a=1 and a=3 would show their 'K' rows 10 and 12.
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

// NVL and IS NULL serve as probes here: an engine that leaves an empty text would return that
// text, whereas Oracle's NULL brings out the fallback. Replacing 'um' by nothing in the name 'um'
// leaves no characters, so the answer is '-'. Starting at character 10 is past the end of both
// 'um' and 'dois', and the third name is NULL already, so the SUBSTR case returns 1, 2 and 3.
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

// The numbers are chosen to show differences in how engines write them: 10 / 4 must read 2.5,
// 12.50 loses its last zero, and 1e20 is beyond a 64-bit integer, so it cannot be written out by
// way of one. The same rules hold inside ||, where to_number('5.00') gives 5 and a Float parameter
// of 2.0 gives 2.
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

// Worked by hand: 'OR' starts at 2, 5 and 14 in 'CORPORATE FLOOR', so the second match from 3 is
// 14; from -3 the search starts at 13 and runs backwards over 5 to 2. ADD_MONTHS keeps the last
// day of a month: 31 January gives 29 February, and 29 February 2024 plus 12 months gives 28
// February 2025. ROUND takes halves away from zero (-2.5 to -3), TRUNC goes towards zero (-2.7 to
// -2), MOD by 0 returns the dividend, and length(12.50) counts '12.5'.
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

// Each value would change the answer if its type were handled badly. With 9.5, the valor 10
// counts; rounded to 10 it would not, and the count would be 0. A Float of 10.0 still has to equal
// the integer 10. 1e12 does not fit a 32-bit integer, yet must compare normally: 10 and 0 are
// below it and the NULL is not counted, which gives 2.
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

// ---------------------------------------------------------------------------------------
// One answer on both engines, where SQLite and PostgreSQL would each answer differently.
//
//   tt_n  codigo nome          valor
//         1000   'CASA\TERRA'  12.50
//         1004   'PLATO'       0
//         1010   'ALFA\'       NULL
//         1020   'MEIO%'       3
//         7      '007'         1

void createSearchTable(QSqlDatabase db) {
    // A doubled backslash in the C++ text is a single one in the stored name, and a standard SQL
    // literal takes it as it is, even just before the closing quote of 'ALFA\'. The rows are
    // picked for the cases that read them: 1004 has the zero divisor, 1010 the NULL one, 'PLATO'
    // contains AT without a backslash, and '007' is a text that differs from the number 7 in its
    // own codigo.
    for (const char* sql : {
             "CREATE TABLE velta_fin.tt_n (codigo INTEGER, nome VARCHAR(20), valor NUMERIC(10,2))",
             "INSERT INTO velta_fin.tt_n VALUES (1000, 'CASA\\TERRA', 12.50)",
             "INSERT INTO velta_fin.tt_n VALUES (1004, 'PLATO', 0)",
             "INSERT INTO velta_fin.tt_n VALUES (1010, 'ALFA\\', NULL)",
             "INSERT INTO velta_fin.tt_n VALUES (1020, 'MEIO%', 3)",
             "INSERT INTO velta_fin.tt_n VALUES (7, '007', 1)",
         })
        exec(db, QString::fromLatin1(sql));
}

// Shortens the tables that follow. The value is read as Latin-1, so it has to be ASCII: an
// accented letter in a UTF-8 source would arrive as two wrong characters.
Param text(const char* name, const char* value) {
    return {name, ParamType::Text, QString::fromLatin1(value)};
}

// Read against tt_n. If the backslash in %A\T% acted as an escape, the pattern would mean %AT% and
// find PLATO (1004) instead of CASA\TERRA (1000); at the end of a pattern PostgreSQL would refuse
// it outright. For numbers, "1e3" has to equal 1000 and "1004.5" has to stay above 1004, so the
// text is turned into a number and the column is not turned into text. For text columns it is the
// reverse: '7' finds nothing, although '007' has the same numeric value.
const RowCase kSameAnswerCases[] = {
    // Oracle has no default escape character: the backslash is a character like any other.
    {"LikeBackslashIsACharacter",
     "select codigo from velta_fin.tt_n where nome like :P order by codigo",
     {text("P", "%A\\T%")},
     {"1000"}},
    {"LikePatternEndingInBackslash",
     "select codigo from velta_fin.tt_n where nome like :P order by codigo",
     {text("P", "%A\\")},
     {"1010"}},
    {"LikeLiteralWithBackslash",
     "select codigo from velta_fin.tt_n where nome like '%A\\T%' order by codigo",
     {},
     {"1000"}},
    {"LikeConcatenatedPattern",
     "select codigo from velta_fin.tt_n where nome like '%' || :P || '%' and codigo > 0 "
     "order by codigo",
     {text("P", "A\\T")},
     {"1000"}},
    {"NotLikeWithBackslash",
     "select codigo from velta_fin.tt_n where nome not like '%A\\%' order by codigo",
     {},
     {"7", "1004", "1020"}},
    {"LikeInsideCase",
     "select codigo, case when nome like '%\\' then 1 else 0 end from velta_fin.tt_n "
     "where codigo in (1000, 1010) order by codigo",
     {},
     {"1000|0", "1010|1"}},
    {"LikeWithItsOwnEscape",
     "select codigo from velta_fin.tt_n where nome like '%!%' escape '!' order by codigo",
     {},
     {"1020"}},
    // A text compared with a number column is read as TO_NUMBER reads it.
    {"TextWithFractionEqualsWholeNumber",
     "select codigo from velta_fin.tt_n where codigo = :P",
     {text("P", "1004.0")},
     {"1004"}},
    {"TextWholeNumberEqualsNumber",
     "select codigo from velta_fin.tt_n where codigo = :P",
     {text("P", "1004")},
     {"1004"}},
    {"TextWithBlanksIsANumber",
     "select codigo from velta_fin.tt_n where codigo = :P",
     {text("P", " 1004 ")},
     {"1004"}},
    {"TextBeforeTheColumn",
     "select codigo from velta_fin.tt_n where :P = codigo",
     {text("P", "1e3")},
     {"1000"}},
    {"TextComparedByOrder",
     "select codigo from velta_fin.tt_n where codigo < :P and codigo >= :Q order by codigo",
     {text("P", "1004.5"), text("Q", "+1000")},
     {"1000", "1004"}},
    {"TextWithDecimalColumn",
     "select codigo from velta_fin.tt_n where valor = :P",
     {text("P", "12.5000")},
     {"1000"}},
    // A text column compares texts: '7' is not '007'.
    {"TextColumnComparesTexts",
     "select codigo from velta_fin.tt_n where nome = :P or nome = :Q order by codigo",
     {text("P", "7"), text("Q", "007")},
     {"7"}},
    {"TextColumnComparesTextsThatLookLikeNumbers",
     "select count(*) from velta_fin.tt_n where nome = :P",
     {text("P", "7.0")},
     {"0"}},
    // The search dialogs' shape: the caller's statement as a derived table, its aliases
    // quoted in the filter.
    {"SearchDialogNumberColumn",
     "SELECT * FROM (\nselect t.codigo \"Código\", t.nome \"Nome\" from velta_fin.tt_n t\n)\n"
     "/* Clausula WHERE */\nWHERE \"Código\" = :VALOR_PESQUISA\n/* Clausula ORDER BY */",
     {text("VALOR_PESQUISA", "1004.0")},
     {"1004|PLATO"}},
    {"SearchDialogUpperCaseQuotedAlias",
     "SELECT * FROM (\nselect t.codigo, t.nome uf from velta_fin.tt_n t\n)\n"
     "/* Clausula WHERE */\nWHERE UPPER(\"UF\") LIKE :VALOR_PESQUISA\n"
     "/* Clausula ORDER BY */\nORDER BY \"UF\"",
     {text("VALOR_PESQUISA", "%A\\%")},
     {"1010|ALFA\\", "1000|CASA\\TERRA"}},
    // Division: exact, and a NULL divisor gives NULL.
    {"DivisionIsExact",
     "select 7 / 2, codigo / :N, 1 / valor from velta_fin.tt_n where codigo = 1020",
     {{"N", ParamType::Float, 8.0}},
     {"3.5|127.5|0.333333333333"}},
    {"DivisionByNullIsNull",
     "select 1 / valor, valor / - codigo from velta_fin.tt_n where codigo = 1010",
     {},
     {"NULL|NULL"}},
};

// The counterpart of RowCase for statements that must fail. It carries no expected rows, because
// the right outcome is a DbError on each engine.
struct ErrorCase {
    // Part of the test name, and also read by the test: a name that starts with "Text" demands the
    // invalid-number error, so renaming a case can loosen or tighten its check.
    const char* name;
    const char* oracle;
    std::vector<Param> params;
};

// ErrorCase is a separate type, so it needs its own overload for readable failure messages.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

// Oracle refuses these; so must both engines, never answering with rows.
const ErrorCase kErrorCases[] = {
    {"DivisionByZeroLiteral", "select 1/0 from dual", {}},
    {"DivisionByZeroColumn", "select codigo / valor from velta_fin.tt_n order by codigo", {}},
    {"DivisionByZeroParameter",
     "select count(*) from velta_fin.tt_n where codigo / :N > 0",
     {{"N", ParamType::Float, 0.0}}},
    {"DivisionByZeroInsideAnExpression",
     "select sum(valor) / (count(*) - 5) from velta_fin.tt_n",
     {}},
    {"DivisionByNegatedZero", "select codigo / - valor from velta_fin.tt_n", {}},
    {"TextThatIsNoNumberAgainstANumberColumn",
     "select codigo from velta_fin.tt_n where codigo = :P",
     {text("P", "abc")}},
    {"TextThatIsNoNumberInTheSearchDialog",
     "SELECT * FROM (\nselect t.codigo \"Código\" from velta_fin.tt_n t\n)\n"
     "WHERE \"Código\" >= :VALOR_PESQUISA",
     {text("VALOR_PESQUISA", "12a")}},
};

// Kept apart from TranslatorRows because its cases read tt_n, not the tt_a, tt_b and tt_c tables.
// Its parameter pairs a case with an engine, so each pairing is a test of its own and can fail or
// be skipped separately.
class TranslatorSameAnswer : public ::testing::TestWithParam<std::tuple<RowCase, Backend>> {};

// Builds a database, fills tt_n, runs the Oracle text through runOracle and compares the rows. The
// expected rows come from the table and not from the other engine, so two engines that agree on a
// wrong answer still fail.
TEST_P(TranslatorSameAnswer, ReturnsOraclesRows) {
    const auto& [c, backend] = GetParam();
    // Stands ahead of the TestDatabase, so that the availability of the engine is settled before
    // anything is opened on it.
    VELTA_SKIP_IF_NO_BACKEND(backend);
    // Each test has its own host object. The setup uses plain CREATE TABLE without IF NOT EXISTS,
    // so it would fail on a database that still held tt_n from another test.
    TestDatabase host(backend);
    createSearchTable(host.db());
    const Result r = runOracle(host.db(), backend, QString::fromUtf8(c.oracle), c.params);
    // Compares the number of rows, their order and the exact text of each column, so 3.5 and 3.50
    // count as different answers.
    EXPECT_EQ(r.rows, c.rows);
}

// Combine crosses each case with each engine from allBackends, so a new table entry is tested on
// them without further code.
INSTANTIATE_TEST_SUITE_P(Cases, TranslatorSameAnswer,
                         ::testing::Combine(::testing::ValuesIn(kSameAnswerCases),
                                            testsupport::allBackends()),
                         [](const auto& info) {
                             // Gives names such as LikeInsideCase_SQLite, which can be picked with
                             // a test filter. The engine suffix is needed for uniqueness, since
                             // each case name occurs once per engine and GoogleTest rejects
                             // duplicate names.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Backend::SQLite ? "_SQLite"
                                                                                : "_PostgreSQL");
                         });

// Uses the same tt_n data as the answer cases, but its parameter type is ErrorCase, which calls
// for a separate fixture.
class TranslatorSameError : public ::testing::TestWithParam<std::tuple<ErrorCase, Backend>> {};

// The refusal has to reach the caller as a DbError. In DivisionByZeroInsideAnExpression the
// divisor is count(*) - 5, which becomes zero just because tt_n has five rows; adding a row to
// that table would quietly turn this case into a valid division. In DivisionByZeroColumn it is the
// row 1004 alone that has a zero divisor, so an engine that gave NULL there would return rows and
// fail the test.
TEST_P(TranslatorSameError, IsRefusedByBothEngines) {
    const auto& [c, backend] = GetParam();
    VELTA_SKIP_IF_NO_BACKEND(backend);
    TestDatabase host(backend);
    createSearchTable(host.db());
    try {
        // Translating and running both happen inside the try, so an error from either step counts.
        // The result is kept just for the row count in the failure message.
        const Result r = runOracle(host.db(), backend, QString::fromUtf8(c.oracle), c.params);
        // Reached when no exception was thrown. Without this line a statement that wrongly
        // returned rows would pass, because the remaining checks are all in the catch block.
        ADD_FAILURE() << "rows instead of an error: " << r.rows.size();
    } catch (const platform::DbError& e) {
        const QString message = QString::fromUtf8(e.what());
        // The wording may differ by engine, so three texts are accepted: PostgreSQL's own
        // "division by zero", Oracle's code for a zero divisor and Oracle's code for an invalid
        // number. Some other failure, such as a syntax error or a missing table, matches none of
        // them and fails the test.
        EXPECT_TRUE(message.contains(QLatin1String("division by zero")) ||
                    message.contains(QLatin1String("ORA-01476")) ||
                    message.contains(QLatin1String("ORA-01722")))
            << e.what();
        // For texts that are no numbers the check is narrower: both engines must give Oracle's own
        // message in full, so an engine's native conversion error is not accepted. The cases are
        // recognised by the start of their name.
        if (QString::fromUtf8(c.name).startsWith(QLatin1String("Text"))) {
            EXPECT_TRUE(message.contains(QLatin1String("ORA-01722: invalid number"))) << e.what();
        }
    }
}

// The prefix "Cases" can be used again because it has to be unique within one fixture and not
// across the file.
INSTANTIATE_TEST_SUITE_P(Cases, TranslatorSameError,
                         ::testing::Combine(::testing::ValuesIn(kErrorCases),
                                            testsupport::allBackends()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Backend::SQLite ? "_SQLite"
                                                                                : "_PostgreSQL");
                         });

// Oracle returns unquoted names and aliases in upper case, quoted ones as written.
class TranslatorColumnNames : public ::testing::TestWithParam<Backend> {};

// Covers the names of the result columns, which the row comparisons elsewhere do not look at. The
// engines differ here by nature: PostgreSQL folds unquoted names to lower case, while Oracle folds
// them to upper case.
TEST_P(TranslatorColumnNames, AreOracles) {
    VELTA_SKIP_IF_NO_BACKEND(GetParam());
    TestDatabase host(GetParam());
    createSearchTable(host.db());
    // Picks one nome column under several aliases, so the differences between the returned names
    // come from the aliases and not from the column: no quotes, mixed case without quotes, quoted
    // with a space and an accent, and quoted in lower case. The window count adds an alias on an
    // expression, and the filter on codigo 7 leaves a single row.
    const Result r = runOracle(
        host.db(), GetParam(),
        QStringLiteral("select t.codigo, t.nome apelido, t.nome Misto, t.nome \"Nome Próprio\", "
                       "t.nome \"uf\", t.valor \"VALOR\", count(*) over () n "
                       "from velta_fin.tt_n t where t.codigo = 7"),
        {});
    // Misto becomes MISTO because it is unquoted, while "uf" keeps its lower case because it is
    // quoted. The list is compared in select order.
    EXPECT_EQ(r.columns,
              (QStringList{QStringLiteral("CODIGO"), QStringLiteral("APELIDO"),
                           QStringLiteral("MISTO"), QStringLiteral("Nome Próprio"),
                           QStringLiteral("uf"), QStringLiteral("VALOR"), QStringLiteral("N")}));
    // The search dialogs quote the names the rows came back under.
    const Result wrapped =
        runOracle(host.db(), GetParam(),
                  QStringLiteral("SELECT * FROM (select t.codigo, t.nome uf from velta_fin.tt_n t) "
                                 "WHERE \"UF\" = '007' ORDER BY \"CODIGO\""),
                  {});
    // The inner alias uf is unquoted, so Oracle knows it as UF and the outer "UF" finds it. Left
    // to PostgreSQL's own folding, the inner name would be uf and the quoted "UF" would not match.
    // SELECT * must pass the upper-case names on unchanged.
    EXPECT_EQ(wrapped.columns, (QStringList{QStringLiteral("CODIGO"), QStringLiteral("UF")}));
    // Shows that the quoted name refers to the column in the filter too: '007' is the nome of row
    // 7 and of no other row.
    EXPECT_EQ(wrapped.rows, std::vector<std::string>{"7|007"});
}

// The parameter here is the engine alone, so the shared backendName can name the tests and no
// lambda over a tuple is needed.
INSTANTIATE_TEST_SUITE_P(Backends, TranslatorColumnNames, testsupport::allBackends(),
                         testsupport::backendName);

// Shared by several case tables, each instantiated under its own prefix further down.
// TranslatorRowsWrittenOrder derives from it, so a change to this fixture reaches those tests as
// well.
class TranslatorRows : public ::testing::TestWithParam<std::tuple<RowCase, Backend>> {};

// Gives each case fresh copies of tt_a, tt_b and tt_c, so the expected rows can be worked out from
// the data listed at the top of the file alone.
TEST_P(TranslatorRows, ReturnsOraclesRows) {
    const auto& [c, backend] = GetParam();
    VELTA_SKIP_IF_NO_BACKEND(backend);
    TestDatabase host(backend);
    createSmallTables(host.db());
    // Passes no join order, so this run takes whatever runOracle uses by default; the written
    // order has its own test.
    const Result r = runOracle(host.db(), backend, QString::fromUtf8(c.oracle), c.params);
    EXPECT_EQ(r.rows, c.rows);
}

// The same rows read in the written join order (a first-rows read on SQLite; PostgreSQL
// takes no hint from it).
class TranslatorRowsWrittenOrder : public TranslatorRows {};

// The order in which tables are joined may change speed but never the rows, so the expectations of
// kRowCases are used again unchanged.
TEST_P(TranslatorRowsWrittenOrder, ReturnsOraclesRows) {
    const auto& [c, backend] = GetParam();
    VELTA_SKIP_IF_NO_BACKEND(backend);
    TestDatabase host(backend);
    createSmallTables(host.db());
    // OuterJoinChain is the telling case for this argument: its FROM list names c first, although
    // c hangs on b and b hangs on a. Reading in written order must still keep a=2, which has
    // neither, as 2|NULL|NULL.
    const Result r = runOracle(host.db(), backend, QString::fromUtf8(c.oracle), c.params,
                               platform::JoinOrder::Written);
    EXPECT_EQ(r.rows, c.rows);
}

// Takes kRowCases and none of the more specialised tables; those run in TranslatorRows with the
// default join order.
INSTANTIATE_TEST_SUITE_P(Cases, TranslatorRowsWrittenOrder,
                         ::testing::Combine(::testing::ValuesIn(kRowCases),
                                            testsupport::allBackends()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Backend::SQLite ? "_SQLite"
                                                                                : "_PostgreSQL");
                         });

// The same table as in the written-order run. Both may use the prefix "Cases" because they belong
// to different fixtures.
INSTANTIATE_TEST_SUITE_P(Cases, TranslatorRows,
                         ::testing::Combine(::testing::ValuesIn(kRowCases),
                                            testsupport::allBackends()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Backend::SQLite ? "_SQLite"
                                                                                : "_PostgreSQL");
                         });
// From here on the fixture is the same, so each table needs a prefix of its own. In
// OuterJoinGroupBesideOtherConditions, a.id <> 3 leaves a=1 and a=2, and nvl(a.valor, 0) = 0 then
// removes a=1 with its valor of 10. What remains is a=2, which has no b row, hence 2|NULL. Had the
// test on valor moved into the join condition, a=1 would have come back too, with a NULL b.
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
// MixedDecodeAndNvl is the case to read with care. decode(a.id, 1, null, 2) gives NULL for a=1 and
// the text '2' for the others, while nvl(a.valor, '7') starts with a number, so the '7' becomes a
// number for a=2. A comparison of printed rows shows the values, and an engine that demands one
// type per expression would refuse these without a conversion.
INSTANTIATE_TEST_SUITE_P(Functions, TranslatorRows,
                         ::testing::Combine(::testing::ValuesIn(kFunctionCases),
                                            testsupport::allBackends()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Backend::SQLite ? "_SQLite"
                                                                                : "_PostgreSQL");
                         });
// Like the other tables, these cases are judged by their rows; no query plan is inspected here.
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
    // When the skip is taken, GoogleTest does not run the test body, so the bodies can use host
    // without checking it for null.
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        // Created after the skip check, so no database is opened for an engine that is passed
        // over.
        host = std::make_unique<TestDatabase>(GetParam());
        createSmallTables(host->db());
    }
    // Runs on the fixture's one database, so a test can act with one call and read the effect with
    // the next. An exception that leaves it unhandled fails the test, which is why statements
    // without a result need no assertion of their own.
    Result run(const char* oracle, const std::vector<Param>& params = {}) {
        return runOracle(host->db(), GetParam(), QString::fromUtf8(oracle), params);
    }
    // A pointer because the database can be created only in SetUp, once the engine is known to be
    // usable. GoogleTest builds a new fixture object for each test, so rows deleted in one test
    // are present again in the next.
    std::unique_ptr<TestDatabase> host;
};

// Checks that state set by a package call inside a block is still there for a later, separate
// statement.
TEST_P(TranslatorEffects, BlockCallsThePackageAndTheHelpersReadIt) {
    run("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:empresa); END;",
        {{"empresa", platform::ParamType::Float, 3.0}});
    // The company number was bound as the Float 3.0 and must come back as 3, without a decimal
    // part.
    EXPECT_EQ(run("select VELTA.PKG_VELTA.Get_Empresa EMPRESA from dual").rows,
              std::vector<std::string>{"3"});
    // Nothing is read back; the call has to be accepted without an error.
    run("BEGIN VELTA.SET_NLS_PARAMETERS; END;");
}

// The block has doubled blanks, no space between the last semicolon and END, and a DELETE without
// FROM or WHERE, so splitting it cannot rely on tidy spacing.
TEST_P(TranslatorEffects, BlockWithoutSeparatorsRunsCallAndDelete) {
    run("BEGIN  VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  "
        "DELETE velta_fin.tt_c;END;");
    // tt_c starts with one row, so a count of 0 proves that the DELETE ran and that the block did
    // not stop after the package call.
    EXPECT_EQ(run("select count(*) from velta_fin.tt_c").rows, std::vector<std::string>{"0"});
}

// Oracle lets FROM be left out of a DELETE, which SQLite and PostgreSQL do not accept.
TEST_P(TranslatorEffects, DeleteWithoutFrom) {
    run("delete velta_fin.tt_b where tipo = 'K'");
    // Rows 10 and 12 have tipo 'K' and go; 11 has 'X' and stays. This shows that the WHERE
    // survived the translation, since losing it would empty the table.
    EXPECT_EQ(run("select id from velta_fin.tt_b").rows, std::vector<std::string>{"11"});
}

TEST_P(TranslatorEffects, UserAndSysdate) {
    // QSqlDatabase is a handle, and copies share one connection, so what is set through this copy
    // also applies to the statements that run() sends.
    QSqlDatabase db = host->db();
    hostdb::setSessionUser(db, QStringLiteral("MARIA"));
    // A fixed clock makes SYSDATE predictable. Day, month, hour, minute and second all differ, so
    // a swapped part of the format would show in the text.
    hostdb::setClock(db, 0, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    // The alias is quoted because USER is a reserved word in PostgreSQL.
    EXPECT_EQ(run("select user \"USER\", to_char(SYSDATE, 'DD/MM/YYYY HH24:MI:SS') from dual").rows,
              std::vector<std::string>{"MARIA|06/05/2024 07:08:09"});
}

TEST_P(TranslatorEffects, RowidIsAColumnNamedRowid) {
    const Result r = run("SELECT * FROM (\nselect t.id \"Código\", t.rowid from velta_fin.tt_a t\n)"
                         "\n/* Clausula WHERE */\n/* Clausula ORDER BY */\nORDER BY \"Código\"");
    // Fatal on purpose: the next check indexes column 1, which would be out of range if ROWID had
    // been dropped.
    ASSERT_EQ(r.columns.size(), 2);
    // Compared in upper case, so the test settles the name but not its letter case.
    EXPECT_EQ(r.columns[1].toUpper(), QStringLiteral("ROWID"));
    // Stops here if rows are missing, because the comparison after it reads rows 0 and 1.
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_NE(r.rows[0], r.rows[1]);
}

// Tries the right password and a wrong one, since either check alone would also pass if the role
// statement always succeeded or always failed.
TEST_P(TranslatorEffects, SetRoleChecksTheBoundPassword) {
    // The password comes from the environment and is not kept in the source, so the variable has
    // to be set wherever these tests run.
    const QString password = qEnvironmentVariable("VELTA_ROLE_PASSWORD");
    // An unset variable fails the test and does not skip it. Going on would build a statement with
    // nothing after IDENTIFIED BY, whose error would hide the real cause.
    ASSERT_FALSE(password.isEmpty());
    // The joined string is a temporary that lives until the end of the full expression, and run()
    // converts it to a QString before that, so the pointer stays valid long enough.
    EXPECT_NO_THROW(run(("SET ROLE VELTA_USER IDENTIFIED BY " + password.toStdString()).c_str()));
    EXPECT_THROW(run("SET ROLE VELTA_USER IDENTIFIED BY WRONG0PASSWORD"), platform::DbError);
}

INSTANTIATE_TEST_SUITE_P(Backends, TranslatorEffects, testsupport::allBackends(),
                         testsupport::backendName);

// ---------------------------------------------------------------------------------------
// The module's other fixed statements, and its search statements as the search dialog
// wraps them, run on both engines.

const char* const kDialogHead = "SELECT * FROM (\n";
// Closes the derived table that kDialogHead opens. Both the filter and the ordering name "Código",
// so a statement placed between the two must give one of its columns exactly that alias. The
// newline in front of the parenthesis keeps a line comment at the end of the inner statement from
// swallowing it.
const char* const kDialogTail =
    "\n)\n/* Clausula WHERE */\nWHERE UPPER(\"Código\") LIKE :WORD\n/* Clausula ORDER BY */\n"
    "ORDER BY \"Código\"";

// A statement without expected rows: the test asks whether both engines accept it, not what it
// returns.
struct ModuleStatement {
    const char* name;
    const char* oracle;
    // True for statements that go between kDialogHead and kDialogTail; they need a "Código"
    // column. False for those that are run exactly as written.
    bool searchDialog;
};

// These read tables such as velta_fis.empresa that no setup in this file creates, so a
// TestDatabase must already provide them. The constants in DECODE stand where a chosen code goes:
// decode(0,0,x,0) gives x and lets rows through, while decode(5,0,x,5) gives 5 and limits them to
// region 5. Nested cases such as SearchLinha put a derived table without alias inside another one
// once the dialog text is added.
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

// Prints the name of the statement in place of the struct's bytes, as for the other case types.
void PrintTo(const ModuleStatement& c, std::ostream* os) {
    *os << c.name;
}

class TranslatorModuleStatements
    : public ::testing::TestWithParam<std::tuple<ModuleStatement, Backend>> {};

// Passes when the statement is translated and run without a DbError. Each statement gets its own
// database, so the DELETE on velta_session cannot affect the others.
TEST_P(TranslatorModuleStatements, Run) {
    const auto& [c, backend] = GetParam();
    VELTA_SKIP_IF_NO_BACKEND(backend);
    TestDatabase host(backend);
    // The three parts are decoded as UTF-8 because both the tail and the inner statements contain
    // "Código"; the accented names have to match after decoding.
    const QString sql = c.searchDialog
                            ? QString::fromUtf8(kDialogHead) + QString::fromUtf8(c.oracle) +
                                  QString::fromUtf8(kDialogTail)
                            : QString::fromUtf8(c.oracle);
    // One list serves the whole table, so most statements receive names they do not use; the
    // UsuarioBanco statement uses none. runOracle therefore has to accept parameters that do not
    // occur in the text. WORD is "%", which matches any code that is not null, and "1" is bound as
    // text even where it meets a numeric company code.
    const std::vector<Param> params{{"empresa", platform::ParamType::Float, 1.0},
                                    {"1", platform::ParamType::Text, QStringLiteral("1")},
                                    {"WORD", platform::ParamType::Text, QStringLiteral("%")}};
    try {
        // The result is dropped on purpose, since the content of these tables is not what is being
        // tested.
        runOracle(host.db(), backend, sql, params);
    } catch (const platform::DbError& e) {
        // Caught here so that the failure shows the database's message, which tells more than a
        // report of an unexpected exception.
        FAIL() << e.message().toStdString();
    }
}

// Statement names must stay unique in kModuleStatements, since the engine suffix added below
// separates the engines and not two entries of the same name.
INSTANTIATE_TEST_SUITE_P(Cases, TranslatorModuleStatements,
                         ::testing::Combine(::testing::ValuesIn(kModuleStatements),
                                            testsupport::allBackends()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Backend::SQLite ? "_SQLite"
                                                                                : "_PostgreSQL");
                         });

} // namespace
