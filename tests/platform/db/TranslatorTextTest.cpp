// The Oracle-dialect translator at text level: for each construct, what each engine gets,
// and the constructs it refuses, with the message naming them. That the rewritten text
// returns Oracle's rows is shown by test_translator_rows.cpp.
#include "platform/db/DbError.h"
#include "platform/db/SqlTranslator.h"

#include <gtest/gtest.h>

using platform::Dialect;
using platform::ParamType;
using platform::SqlTranslator;
using platform::TranslatedStatement;
using platform::UnsupportedSql;

namespace {

// Short names for the enumerators, so the case tables below stay readable. Oracle is the
// pass-through dialect, where a statement keeps its text apart from its placeholders, while the
// other two receive rewritten text.
constexpr Dialect SQLite = Dialect::SQLite;
constexpr Dialect PG = Dialect::PostgreSQL;
constexpr Dialect Oracle = Dialect::Oracle;

// Declared parameter types shared by the tests that go through run(). The keys are upper case
// because parameter names are compared that way: ":n" and ":empresa" come back as "N" and
// "EMPRESA" in paramOrder. Names left out on purpose by some cases, such as "1" or "X#1", exercise
// the undeclared path, where PostgreSQL gets CAST(? AS TEXT).
const QHash<QString, ParamType>& testTypes() {
    // Built on the first call and kept until the program ends, so the reference returned below
    // stays valid for each caller. Changing a type here changes expected texts: N as Float gives
    // "CAST(? AS numeric)" on PostgreSQL, D as Date gives "CAST(? AS DATE)".
    static const QHash<QString, ParamType> types{
        {QStringLiteral("N"), ParamType::Float},
        {QStringLiteral("EMPRESA"), ParamType::Float},
        {QStringLiteral("D"), ParamType::Date},
        {QStringLiteral("DATA_INICIAL"), ParamType::Date},
        {QStringLiteral("DATA_FINAL"), ParamType::Date},
        {QStringLiteral("T"), ParamType::Text},
    };
    return types;
}

// Translates with the shared types and the default options. Tests that need a join order, a set of
// whole-number texts or other types call SqlTranslator::translate directly. An UnsupportedSql
// exception passes through to the caller, which the rejection test relies on.
QVector<TranslatedStatement> run(const char* sql, Dialect dialect) {
    // The statements hold non-ASCII aliases such as "Código", so they have to be decoded as UTF-8;
    // a Latin-1 decoding would alter the alias before translation.
    return SqlTranslator::translate(QString::fromUtf8(sql), dialect, testTypes());
}

// Turns the name of a case into the std::string that googletest wants from a name generator. The
// generators are lambdas with a deduced return type, so returning the bare const char* there would
// give them the wrong type.
std::string caseName(const char* name) {
    return name;
}

// ---------------------------------------------------------------------------------------
// Whole statements: Oracle text in, exact text and parameter order out.

struct ExactCase {
    // Becomes the last part of the test's name, so it must be unique within its table and hold no
    // spaces or punctuation.
    const char* name;
    // The engine the text is meant for. A construct that differs between engines has one row for
    // each, as SysdateSqlite and SysdatePg do.
    Dialect dialect;
    // The Oracle input. Its line breaks and doubled spaces matter, since the translator carries
    // over the spacing it does not rewrite.
    const char* oracle;
    // Compared character by character, spacing included. A removed comment leaves one space: ":1
    // -- :NOT_A_PARAM" followed by a line break becomes "?", two spaces and the break, one space
    // from the input and one for the comment. Spaces at the very end of the statement are gone.
    const char* expected;
    // One name for each "?" in the output, in output order, which can differ from the count in the
    // input. In ToCharTwelveHourAndQuotedText the date is written once but needed by two strftime
    // calls, so ":D" gives "D,D". Binding by the input's count would leave a placeholder without a
    // value.
    const char* params; // paramOrder joined by ","
};

// googletest finds this overload through the namespace of the argument, so it has to stay beside
// the struct. Without it a failing case would be shown as the raw bytes of the struct, that is, of
// its pointers.
void PrintTo(const ExactCase& c, std::ostream* os) {
    *os << c.name;
}

// Carries no state of its own; it ties the case type to the test body and gives the suite its
// name.
class TranslatorExact : public ::testing::TestWithParam<ExactCase> {};

// Checks the three parts of a translated statement together: a right text with a wrong parameter
// order would still bind values to the wrong placeholders.
TEST_P(TranslatorExact, GivesTheExpectedText) {
    const ExactCase& c = GetParam();
    const auto out = run(c.oracle, c.dialect);
    // A fatal check, because the lines below index element 0 and would read past the end of an
    // empty result.
    ASSERT_EQ(out.size(), 1);
    // Both sides become std::string, so contents are compared and not pointers, and a mismatch is
    // printed as readable UTF-8 text.
    EXPECT_EQ(out[0].sql.toStdString(), std::string(c.expected));
    // An empty list joins to "", so a case without parameters writes "" in its table row. A single
    // empty name would give the same text.
    EXPECT_EQ(out[0].paramOrder.join(u',').toStdString(), std::string(c.params));
    // literalValues holds values the translator itself moves out of the text, as it does for the
    // password of SET ROLE. Ordinary string literals must stay in the statement, so nothing may
    // appear here.
    EXPECT_TRUE(out[0].literalValues.isEmpty());
}

// Grouped by construct, mostly with a row for each engine where the texts differ. The twelve-hour
// clock shows a derived value: the SQLite text looks the hour up in a string of two-digit entries
// at position hour * 2 + 1. Hour 0 reads position 1, "12"; hour 13 reads position 27, "01"; hour
// 23 reads position 47, "11". For a two-digit year, substr(strftime('%Y', d), 3, 2) cuts "2024"
// down to "24".
const ExactCase kExact[] = {
    // Oracle keeps its text; only the parameters become positional, in order, repeats kept.
    {"OracleKeepsTextButPlaceholders", Oracle,
     "select decode(:N, 0, x, :n) from dual where a = :1 -- :NOT_A_PARAM\n and b = ':nor_this'",
     "select decode(?, 0, x, ?) from dual where a = ?  \n and b = ':nor_this'", "N,N,1"},
    {"OracleBlockUntouched", Oracle, "BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:empresa); END;",
     "BEGIN VELTA.PKG_VELTA.SET_EMPRESA(?); END;", "EMPRESA"},

    // DUAL: both engines accept SELECT without FROM, also in a UNION ALL branch.
    {"DualDropped", SQLite, "select 1 from dual", "select 1", ""},
    {"DualInUnionBranch", PG,
     "select codigo_empresa \"Código\" from velta_fis.empresa union all select 0 from dual",
     "select codigo_empresa \"Código\" from velta_fis.empresa union all select 0", ""},
    {"SysdateSqlite", SQLite, "SELECT SYSDATE \"Data\" FROM DUAL",
     "SELECT velta_sysdate() \"Data\"", ""},
    {"SysdatePg", PG, "SELECT SYSDATE \"Data\" FROM DUAL", "SELECT velta.sysdate() \"Data\"", ""},

    // USER the keyword, not the quoted alias "USER" nor a qualifier or column part.
    {"UserKeywordSqlite", SQLite, "select user \"USER\" from dual", "select velta_user() \"USER\"",
     ""},
    {"UserKeywordPg", PG, "SELECT * FROM VELTA_RH.FUNCIONARIO WHERE USERNAME = USER",
     "SELECT * FROM VELTA_RH.FUNCIONARIO WHERE USERNAME = velta.db_user()", ""},
    {"UserAsQualifierUntouched", PG, "select user.nome, u.user from t u",
     "select user.nome, u.user from t u", ""},

    // Literals and quoted identifiers are never rewritten; comments are dropped, since the
    // driver would take a ":word" or a time in them for a placeholder.
    {"LiteralsUntouchedCommentsDropped", SQLite,
     "select 'sysdate || nvl(:x)' \"NVL(SYSDATE)\" /* decode(:user) 10:30 */ from t -- to_char(:y)",
     "select 'sysdate || nvl(:x)' \"NVL(SYSDATE)\"   from t", ""},
    {"DoubledQuotesInLiteral", PG, "select 'it''s :p' from t where n = 'o''k'",
     "select 'it''s :p' from t where n = 'o''k'", ""},
    // Oracle has no empty string: '' is NULL (but stays '' inside a concatenation).
    {"EmptyStringIsNull", SQLite, "select nvl(a, '') from t", "select COALESCE(a, NULL) from t",
     ""},

    // Parameters: positional, casts on PostgreSQL by declared type (Text when undeclared).
    {"ParamsSqlite", SQLite, "select * from t where a = :N and b = :d and c = :X$1 and e = :1",
     "select * from t where a = ? and b = ? and c = velta_compared_text(c, ?) and "
     "e = velta_compared_text(e, ?)",
     "N,D,X$1,1"},
    {"ParamsPgCasts", PG, "select * from t where a = :N and b = :d and c = :X#1",
     "select * from t where a = CAST(? AS numeric) and b = CAST(? AS DATE) and "
     "c = velta.compared_text(c, CAST(? AS TEXT))",
     "N,D,X#1"},
    // A text compared with something other than a plain column stays bare: PostgreSQL gives it
    // the other side's type and converts the value, as Oracle does for "CODIGO = '12'".
    // Elsewhere it is cast to text. LIKE, UPPER and LOWER get text, as Oracle converts numbers
    // and dates for them; a LIKE pattern has no escape character, as in Oracle.
    {"TextParamsPg", PG,
     "select nvl(:T, 'a'), :T from t where upper(c) like :T and :T = 'D' and n not like 'x%' and "
     "lower(:T) = m",
     "select COALESCE(CAST(? AS TEXT), 'a'), CAST(? AS TEXT) from t where upper(CAST(c AS TEXT)) "
     "like ? ESCAPE '' and ? = 'D' and CAST(n AS TEXT) not like 'x%' ESCAPE '' and "
     "lower(CAST(CAST(? AS TEXT) AS TEXT)) = m",
     "T,T,T,T,T"},
    {"TextParamsInBetweenAndInListPg", PG,
     "select 1 from t where a between :T and :T and b in (:T, 2, nvl(:T, 'a')) and c = 1 and "
     ":T > 0",
     "select 1 from t where a between ? and ? and b in (?, 2, COALESCE(CAST(? AS TEXT), 'a')) and "
     "c = 1 and "
     "? > 0",
     "T,T,T,T,T"},

    // DECODE: searched CASE with Oracle's NULL = NULL match.
    {"DecodeSqlite", SQLite,
     "select decode(a, 1, 'um', 2, 'dois', 'outro'), decode(b, null, 'nulo'), "
     "decode(:N, 0, nvl(c, 0), :N) from t",
     "select CASE WHEN a IS 1 THEN 'um' WHEN a IS 2 THEN 'dois' ELSE 'outro' END, CASE WHEN b "
     "IS NULL THEN 'nulo' END, CASE WHEN ? IS 0 THEN COALESCE(c, 0) ELSE ? END from t",
     "N,N"},
    {"DecodePg", PG, "select decode(:N, 0, t.c, :N) from t",
     "select CASE WHEN CAST(? AS numeric) IS NOT DISTINCT FROM 0 THEN t.c ELSE CAST(? AS numeric) "
     "END from t",
     "N,N"},
    {"DecodeNestedAndComplexOperands", SQLite,
     "select decode(a + 1, decode(b, 1, 2, 3), 'x') from t",
     "select CASE WHEN (velta_add(a, 1)) IS CASE WHEN b IS 1 THEN 2 ELSE 3 END THEN 'x' END from "
     "t",
     ""},

    // ROUND: PostgreSQL rounds numeric only.
    {"RoundSqlite", SQLite, "select round(x), round(x, 2) from t",
     "select round(x), round(x, 2) from t", ""},
    // PostgreSQL rounds a double precision half to even: every ROUND rounds numeric.
    {"RoundPg", PG, "select round(x), round(sum(x),2), round(x, :N) from t",
     "select round(CAST(x AS numeric)), round(CAST(sum(x) AS numeric), 2), round(CAST(x AS "
     "numeric), CAST(CAST(? AS numeric) AS integer)) from t",
     "N"},

    // TO_CHAR and to_number.
    {"ToCharDateSqlite", SQLite, "select TO_CHAR(F.DATA_MOVIMENTO ,'DD/MM/YYYY') from t F",
     "select strftime('%d/%m/%Y', F.DATA_MOVIMENTO) from t F", ""},
    {"ToCharDateTimeSqlite", SQLite, "select to_char(d, 'DD/MM/YY HH24:MI:SS') from t",
     "select strftime('%d/%m/', d) || substr(strftime('%Y', d), 3, 2) || strftime(' %H:%M:%S', "
     "d) from t",
     ""},
    {"ToCharTwelveHourAndQuotedText", SQLite, "select to_char(:D, 'HH:MI \"h\"') from t",
     "select substr('120102030405060708091011120102030405060708091011', CAST(strftime('%H', ?) "
     "AS INTEGER) * 2 + 1, 2) || strftime(':%M h', ?) from t",
     "D,D"},
    {"ToCharDatePg", PG, "select to_char(d, 'DD/MM/YY HH24:MI:SS') from t",
     "select to_char(d, 'DD/MM/YY HH24:MI:SS') from t", ""},
    {"ToCharNumberAndToNumberSqlite", SQLite, "select to_char(n), to_number(s) from t",
     "select velta_to_text(n), velta_to_number(s) from t", ""},
    {"ToCharNumberAndToNumberPg", PG,
     "select * from(select p.codigo_produto from p ORDER BY to_number(p.codigo_produto))",
     "select * from(select p.codigo_produto from p ORDER BY CAST(p.codigo_produto AS numeric)) "
     "AS q1",
     ""},

    // ||: every operand but a string literal becomes text, NULL as ''.
    {"ConcatOperands", SQLite,
     "select a || 'x' || abs(c) || (d + 1) || CASE WHEN e = 1 THEN 'y' END || :T || 1 || t.c "
     "from t",
     "select COALESCE(velta_to_text(a), '') || 'x' || COALESCE(velta_to_text(abs(c)), '') || "
     "COALESCE(velta_to_text((velta_add(d, 1))), '') || COALESCE(CASE WHEN e = 1 THEN 'y' END, "
     "'') || COALESCE(?, '') || COALESCE(velta_to_text(1), '') || "
     "COALESCE(velta_to_text(t.c), '') from t",
     "T"},
    {"ConcatWithTranslatedOperandPg", PG,
     "select 'Data: '|| TO_CHAR(F.D ,'DD/MM/YYYY') || nvl(F.N, 0) X from t F",
     "select 'Data: '|| COALESCE(to_char(F.D, 'DD/MM/YYYY'), '') || "
     "COALESCE(velta.to_text(COALESCE(F.N, '0')), '') X from t F",
     ""},
    // '' stays '' inside a concatenation, and a concatenation that yields '' is NULL.
    {"ConcatEmptyLiteralStays", SQLite, "select '' || a from t",
     "select NULLIF('' || COALESCE(velta_to_text(a), ''), '') from t", ""},

    // "(+)": LEFT JOIN attached after the table it depends on, in place.
    {"OuterJoinInDerivedTable", SQLite,
     "select * from (select a.x, b.y from velta_fin.tt_a a, velta_fin.tt_b b where a.id = b.id "
     "(+) and b.tipo (+) = 'K' and b.z = 1) where x > 0",
     "select * from (select a.x, b.y from velta_fin.tt_a a\nLEFT JOIN velta_fin.tt_b b ON a.id "
     "= b.id AND b.tipo = 'K'\nwhere b.z = 1\n) AS q1  where x > 0",
     ""},
    {"OuterJoinChain", PG,
     "select a.x from ta a, tb b, tc c where a.id = b.id(+) and b.k = c.k(+) and c.v(+) = :T",
     "select a.x from ta a\nLEFT JOIN tb b ON a.id = b.id\nLEFT JOIN tc c ON b.k = c.k AND c.v "
     "= velta.compared_text(c.v, CAST(? AS TEXT))",
     "T"},
    {"OuterJoinKeepsOtherTablesInPlace", SQLite,
     "select 1 from ta a, tb b, tc c, td d where a.id = c.id (+) and b.id = d.id(+) and a.k = "
     "b.k and d.v between 1 and 2",
     "select 1 from ta a\nLEFT JOIN tc c ON a.id = c.id,\ntb b\nLEFT JOIN td d ON b.id = "
     "d.id\nwhere a.k = b.k\nAND d.v between 1 and 2",
     ""},
    {"OuterTableListedFirst", SQLite, "select a.x from tb b, ta a where a.id = b.id(+)",
     "select a.x from ta a\nLEFT JOIN tb b ON a.id = b.id", ""},
    {"OuterJoinConditionWithCommentKeepsLineBreak", SQLite,
     "select 1 from ta a, tb b where a.id = b.id(+) -- join\nand a.z = 1",
     "select 1 from ta a\nLEFT JOIN tb b ON a.id = b.id  \nwhere a.z = 1", ""},

    // Derived tables get an alias when they have none, also before comment lines.
    {"DerivedTableAliasBeforeComments", PG,
     "SELECT * FROM (\nselect 1 \"Código\" from dual\n)\n/* Clausula WHERE */\nWHERE "
     "UPPER(\"Código\") LIKE :T\n/* Clausula ORDER BY */",
     "SELECT * FROM (\nselect 1 \"Código\" \n) AS q1 \n \nWHERE "
     "UPPER(CAST(\"Código\" AS TEXT)) LIKE ? ESCAPE ''",
     "T"},
    {"DerivedTableAliasKept", PG, "SELECT T.*  FROM (\nselect 1 x from dual\n) T ",
     "SELECT T.*  FROM (\nselect 1 x \n) T", ""},

    // Package and schema routines: the host's names on each engine.
    {"PackageCallsSqlite", SQLite,
     "select VELTA.PKG_VELTA.Get_Empresa EMPRESA, velta.pkg_erro.mensagem_erro(:1) m, "
     "VELTA_FIN.F_X(2), t.col from dual",
     "select velta_pkg_velta_get_empresa() EMPRESA, velta_pkg_erro_mensagem_erro(?) m, "
     "velta_fin_f_x(2), t.col",
     "1"},
    {"PackageCallsPg", PG,
     "SELECT LOGOTIPO FROM VELTA_FIS.EMPRESA\n WHERE CODIGO_EMPRESA = VELTA.PKG_VELTA.GET_EMPRESA",
     "SELECT LOGOTIPO FROM VELTA_FIS.EMPRESA\n WHERE CODIGO_EMPRESA = "
     "velta.pkg_velta_get_empresa()",
     ""},
    {"TwoPartNameOfOtherSchemaUntouched", PG, "select pkg.f(1), a.b from t a",
     "select pkg.f(1), a.b from t a", ""},
    {"InsertIntoHostTableIsNotACall", PG, "INSERT INTO velta.t (a, b) VALUES (:T, sysdate)",
     "INSERT INTO velta.t (a, b) VALUES (CAST(? AS TEXT), velta.sysdate())", "T"},

    // DELETE without FROM.
    {"DeleteWithoutFrom", SQLite, "delete velta.velta_session where name like '*BDE*%'",
     "delete FROM velta.velta_session where name like '*BDE*%'", ""},
    {"DeleteWithFromUntouched", PG, "DELETE FROM t WHERE a = 1", "DELETE FROM t WHERE a = 1", ""},

    // t.rowid: SQLite has it; PostgreSQL reads ctid, as text in the select list.
    {"RowidSqlite", SQLite, "select t.codigo, t.rowid from velta_fin.tipo_cliente t",
     "select t.codigo, t.rowid from velta_fin.tipo_cliente t", ""},
    {"RowidPg", PG,
     "select t.codigo, t.rowid, t.rowid r from velta_fin.tipo_cliente t order by t.rowid",
     "select t.codigo, CAST(t.ctid AS TEXT) AS rowid, CAST(t.ctid AS TEXT) r from "
     "velta_fin.tipo_cliente t order by t.ctid",
     ""},

    // Functions in other clause positions are still functions.
    {"FromInsideFunctionIsNoTableList", PG, "select extract(year from sysdate) from dual",
     "select extract(year from velta.sysdate())", ""},
    {"MinusBecomesExcept", SQLite, "select a from t minus select a from u",
     "select a from t EXCEPT select a from u", ""},
    {"TrailingSemicolonDropped", SQLite, "select 1 from t;", "select 1 from t", ""},
    {"SlashLineDropped", SQLite, "select 1 from t\n/\n", "select 1 from t", ""},

    // Oracle sorts NULL last in ascending order and first in descending order.
    {"NullOrderingSqlite", SQLite, "select a from t order by a, b desc, c nulls first, 2 asc",
     "select a from t order by a NULLS LAST, b desc NULLS FIRST, c nulls first, 2 asc NULLS LAST",
     ""},
    {"NullOrderingPgIsOracles", PG, "select a from t order by a, b desc",
     "select a from t order by a, b desc", ""},
    // Oracle divides exactly; the engines truncate integer / integer.
    {"DivisionSqlite", SQLite, "select a / 2, (a + b) / c / 4, sum(x) / count(*) from t",
     "select CAST(a AS REAL) / 2, CAST((velta_add(a, b)) AS REAL) / velta_divisor(c) / 4, "
     "CAST(sum(x) AS REAL) / velta_divisor(count(*)) from t",
     ""},
    {"DivisionPg", PG, "select 7 / 2 from dual", "select CAST(7 AS numeric) / 2", ""},
    // SQLite divides by zero into NULL: every divisor but a literal other than zero is checked.
    {"DivisorCheckedSqlite", SQLite, "select a / -b, a / 0, a / 0.5, a / :N * 2 from t",
     "select CAST(a AS REAL) / velta_divisor(-b), CAST(a AS REAL) / velta_divisor(0), "
     "CAST(a AS REAL) / 0.5, CAST(a AS REAL) / velta_divisor(?) * 2 from t",
     "N"},
    {"LikeKeepsItsOwnEscapePg", PG, "select 1 from t where a like 'x!%' escape '!' and b like 'y'",
     "select 1 from t where CAST(a AS TEXT) like 'x!%' escape '!' and CAST(b AS TEXT) like 'y' "
     "ESCAPE ''",
     ""},
    {"LikeUntouchedSqlite", SQLite, "select 1 from t where a like '%\\%'",
     "select 1 from t where a like '%\\%'", ""},
    // Oracle reads a quoted upper-case name as the unquoted one, which PostgreSQL folds to
    // lower case.
    {"QuotedUpperCaseNamesPg", PG,
     "select \"UF\", \"Código\", \"uf\", \"COD_1\" from \"VELTA_FIN\".t",
     "select \"uf\", \"Código\", \"uf\", \"cod_1\" from \"velta_fin\".t", ""},
    {"QuotedUpperCaseNamesSqlite", SQLite, "select \"UF\" from t", "select \"UF\" from t", ""},
};

// Makes one test for each row, so a failing row is reported by name and can be run alone with a
// filter. A new row needs no other change.
INSTANTIATE_TEST_SUITE_P(Cases, TranslatorExact, ::testing::ValuesIn(kExact),
                         [](const auto& info) { return caseName(info.param.name); });

// ---------------------------------------------------------------------------------------
// SQLite sorts NULL first; NULLS LAST gives Oracle's order, but SQLite's planner takes at most
// one such key from an index. A key that the statement proves to hold a value in every row
// goes without it; every key it cannot prove keeps it.

struct NullOrderCase {
    // Ends in "Drops" when a key loses its NULLS clause and in "Keeps" when it holds on to it. A
    // "Drops" row may also contain a second key that keeps its clause, as "order by x, b NULLS
    // LAST" does for b.
    const char* name;
    // Always translated for SQLite, so the case has no dialect. The WHERE condition and the way
    // the key is named are what vary between the rows.
    const char* oracle;
    const char* orderBy; ///< SQLite's text from the last ORDER BY on
};

void PrintTo(const NullOrderCase& c, std::ostream* os) {
    *os << c.name;
}

// A suite of its own because it compares a tail of the statement, where TranslatorExact compares
// the whole.
class TranslatorNullOrder : public ::testing::TestWithParam<NullOrderCase> {};

// Looks at the sort clause alone, so these rows do not depend on how the joins or derived tables
// before it are written out.
TEST_P(TranslatorNullOrder, KeepsNullsLastUnlessTheKeyHoldsAValue) {
    const NullOrderCase& c = GetParam();
    const auto out = run(c.oracle, SQLite);
    ASSERT_EQ(out.size(), 1);
    const QString& sql = out[0].sql;
    // Searches backwards from the end, so for nested queries the outermost sort is the one found,
    // and ignores case because the keyword keeps the spelling of the input. The piece runs to the
    // end of the statement, which is why WindowKeeps also expects ") from t where a > 0" after its
    // key. The whole statement is printed on failure, as the tail alone may not explain it.
    EXPECT_EQ(
        sql.mid(sql.lastIndexOf(QLatin1String("order by"), -1, Qt::CaseInsensitive)).toStdString(),
        std::string(c.orderBy))
        << sql.toStdString();
}

// The proof rests on three-valued logic: for a NULL a, "a between 1 and 5" is unknown, the row is
// filtered out and no NULL reaches the sort. With "a > 0 or b > 0" a row with a NULL and b = 1
// passes, so the clause must stay. The two directions are not equal in cost: a clause kept without
// need can only slow the query, one dropped wrongly changes the order of the rows.
const NullOrderCase kNullOrder[] = {
    // Dropped: a condition of the block's WHERE is true only where the key holds a value.
    {"BetweenDrops", "select a from t where a between 1 and 5 order by a", "order by a"},
    {"NotBetweenDrops", "select a from t where a not between 1 and 5 order by a", "order by a"},
    {"ComparisonDrops", "select a, b from t where t.x = 1 and a > :N and 5 <> b order by a, b",
     "order by a, b"},
    {"IsNotNullDrops", "select a from t where a is not null order by a desc", "order by a desc"},
    {"EqualityJoinDrops", "select t.a from t, u where t.a = u.b order by t.a, u.b",
     "order by t.a, u.b"},
    {"ParenthesisedAndDrops", "select a from t where (b = 1 and (a < 3)) order by a", "order by a"},
    // Oracle's "col = DECODE(:P, 0, col, :P)" is false for a NULL col in each branch.
    {"DecodeFilterDrops", "select t.a from t where t.a = decode(:N, 0, t.a, :N) order by t.a",
     "order by t.a"},
    {"SelectAliasOfAColumnDrops", "select t.a x, t.b from t where t.a >= 0 order by x, b",
     "order by x, b NULLS LAST"},
    {"ThroughADerivedTableDrops",
     "select * from (select t.a k, t.b from t where t.a between :D and :D) order by k, b",
     "order by k, b NULLS LAST"},
    {"ThroughTwoDerivedTablesDrops",
     "select * from (select k from (select t.a k from t where t.a = 1) q) r order by r.k",
     "order by r.k"},
    {"ColumnOfTheDerivedTableDrops",
     "select count(*) n from (select t.a k from t where t.a = 1) group by k order by k",
     "order by k"},

    // Kept: nothing shows that the key holds a value.
    {"OtherColumnKeeps", "select a from t where b > 0 order by a", "order by a NULLS LAST"},
    {"UnderOrKeeps", "select a from t where a > 0 or b > 0 order by a", "order by a NULLS LAST"},
    {"NotKeeps", "select a from t where not a = 1 order by a", "order by a NULLS LAST"},
    {"FunctionOfTheColumnKeeps", "select a from t where nvl(a, 0) > 0 order by a",
     "order by a NULLS LAST"},
    {"ArithmeticKeeps", "select a from t where a + 1 > 0 order by a", "order by a NULLS LAST"},
    {"CaseOperandKeeps", "select a from t where case when :N = 0 then a end = 1 order by a",
     "order by a NULLS LAST"},
    {"IsNullKeeps", "select a from t where a is null order by a", "order by a NULLS LAST"},
    {"LikeKeeps", "select a from t where a like 'x%' order by a", "order by a NULLS LAST"},
    // "a <> ALL (no rows)" is true for a NULL a.
    {"AllKeeps", "select a from t where a <> all (select b from u) order by a",
     "order by a NULLS LAST"},
    // The outer-joined side is NULL where no row matches.
    {"OuterJoinedColumnKeeps", "select u.b from t, u where t.a = u.b (+) order by u.b",
     "order by u.b NULLS LAST"},
    {"AliasHidesTheColumnKeeps", "select b a from t where a > 0 order by a",
     "order by a NULLS LAST"},
    {"AliasOfAnExpressionKeeps", "select nvl(a, b) x from t where a > 0 order by x",
     "order by x NULLS LAST"},
    {"AmbiguousAliasKeeps", "select a x, b x from t where a > 0 order by x",
     "order by x NULLS LAST"},
    {"OtherQualifierKeeps", "select t.a from t, u where u.a > 0 order by t.a",
     "order by t.a NULLS LAST"},
    {"CompoundKeeps", "select a from t where a > 0 union select b from u order by a",
     "order by a NULLS LAST"},
    {"PositionKeeps", "select a from t where a > 0 order by 1", "order by 1 NULLS LAST"},
    {"WindowKeeps", "select count(*) over (order by a) from t where a > 0",
     "order by a NULLS LAST) from t where a > 0"},
    {"DerivedTableBesideAnotherKeeps",
     "select * from (select t.a k from t where t.a = 1) q, u order by k", "order by k NULLS LAST"},
};

// The prefix "Cases" is used again for the other tables; the suite's class name keeps the full
// test names apart.
INSTANTIATE_TEST_SUITE_P(Cases, TranslatorNullOrder, ::testing::ValuesIn(kNullOrder),
                         [](const auto& info) { return caseName(info.param.name); });

// The written join order: the commas of every FROM list become CROSS JOIN on SQLite, beside
// the LEFT JOINs of "(+)"; PostgreSQL's text is the same as without it.
TEST(TranslatorJoinOrder, WrittenOrderIsCrossJoinOnSqliteOnly) {
    // Holds three FROM lists in different places: a scalar subquery in the select list, the main
    // query and an EXISTS subquery. The main list also mixes a plain comma with an outer join, so
    // the test shows that c becomes a LEFT JOIN behind b while the comma between f and b becomes
    // CROSS JOIN.
    const QString oracle = QStringLiteral(
        "select f.a, (select max(x.v) from x, y where x.k = y.k) m from f, b, c "
        "where f.k = b.k and b.c = c.c (+) and exists (select 1 from d, e where d.k = e.k)");
    // JoinOrder is the last argument, so the set of whole-number texts before it has to be passed,
    // here empty. SQLite does not reorder the tables of a CROSS JOIN, which is what makes the
    // written order binding there.
    const auto written =
        SqlTranslator::translate(oracle, SQLite, testTypes(), {}, platform::JoinOrder::Written);
    ASSERT_EQ(written.size(), 1);
    // The inner join condition "f.k = b.k" stays in WHERE; CROSS JOIN carries no ON and the result
    // is the same as with a comma. The line breaks belong to the main list, which is rebuilt for
    // its "(+)"; the two subqueries have none and keep their single line.
    EXPECT_EQ(written[0].sql.toStdString(),
              "select f.a, (select max(x.v) from x CROSS JOIN y where x.k = y.k) m from f CROSS "
              "JOIN\nb\nLEFT JOIN c ON b.c = c.c\nwhere f.k = b.k\nAND exists (select 1 from d "
              "CROSS JOIN e where d.k = e.k)");
    // The same request for PostgreSQL, where the option must have no effect.
    const auto pgWritten =
        SqlTranslator::translate(oracle, PG, testTypes(), {}, platform::JoinOrder::Written);
    ASSERT_EQ(pgWritten.size(), 1);
    // Compared with the default translation and not with a fixed text, so a change in how
    // PostgreSQL joins are written cannot break this test. The temporary byte array lives until
    // the end of the full expression, long enough for run() to read from its pointer.
    EXPECT_EQ(pgWritten[0].sql, run(oracle.toUtf8().constData(), PG)[0].sql);
}

// A text whose value every engine reads as the same integer stays bare, so the column keeps
// its index; any other text goes through the conversion.
TEST(TranslatorComparedText, WholeNumberTextsStayBare) {
    // Puts one parameter on each side of its comparison: c stands left of :T, d stands right of
    // :U. The conversion has to find the column in both positions.
    const QString sql = QStringLiteral("select 1 from t where c = :T and :U < d");
    // Names the parameters whose present value is a plain whole number. The statement text
    // therefore depends on the bound values and not on the declared types alone: the same SQL with
    // another set gives another text.
    const QSet<QString> whole{QStringLiteral("T")};
    // A local map, because U is not among the shared types and both parameters should be declared
    // as Text. They then differ in nothing but membership of the set above.
    QHash<QString, ParamType> types{{QStringLiteral("T"), ParamType::Text},
                                    {QStringLiteral("U"), ParamType::Text}};
    // T is in the set, so it becomes a bare "?", without even the cast to TEXT. U is not, so it is
    // wrapped, with the column it is compared with as first argument: ":U < d" becomes
    // "velta.compared_text(d, CAST(? AS TEXT)) < d".
    EXPECT_EQ(SqlTranslator::translate(sql, PG, types, whole).at(0).sql.toStdString(),
              "select 1 from t where c = ? and velta.compared_text(d, CAST(? AS TEXT)) < d");
    // The same choice on SQLite, which differs in the function's name and has no cast around the
    // placeholder.
    EXPECT_EQ(SqlTranslator::translate(sql, SQLite, types, whole).at(0).sql.toStdString(),
              "select 1 from t where c = ? and velta_compared_text(d, ?) < d");
}

// Draws the line for values that may stay bare: an optional minus followed by digits, with nothing
// around them. Leading zeros are accepted, as "007" shows.
TEST(TranslatorComparedText, PlainWholeNumbers) {
    // "123456789" marks the upper end with nine digits. The largest nine-digit number, 999999999,
    // is still below 2147483647, so it fits a 32-bit integer.
    for (const char* yes : {"0", "7", "-12", "007", "123456789"})
        EXPECT_TRUE(SqlTranslator::isPlainWholeNumber(QString::fromLatin1(yes))) << yes;
    // Near misses that a lenient number parser could accept: a space before or after, a plus sign,
    // a decimal part, an exponent. "1234567890" is refused for its ten digits, although its value
    // is whole.
    for (const char* no : {"", "-", "1004.0", " 7", "1e3", "+5", "1234567890", "abc", "7 "})
        EXPECT_FALSE(SqlTranslator::isPlainWholeNumber(QString::fromLatin1(no))) << no;
    // A value that is already a number is refused as well: the question is about texts, and an
    // integer needs no conversion from text.
    EXPECT_FALSE(SqlTranslator::isPlainWholeNumber(QVariant(7)));
}

// ---------------------------------------------------------------------------------------
// PL/SQL blocks: one statement per call or DML.

struct BlockCase {
    // Used as the test's name, under the same restrictions as in the other tables.
    const char* name;
    Dialect dialect;
    // A complete block from BEGIN to END, with or without line breaks. One row has a trailing "/"
    // line, which must not turn into a statement.
    const char* oracle;
    // The expected statements in the order in which they are to be executed.
    std::vector<const char*> statements;
    // Runs parallel to statements: entry i belongs to statement i, and the test reads both with
    // one index. A statement without parameters therefore still needs its "" entry, or the index
    // would run past the end of this vector.
    std::vector<const char*> params; // per statement, joined by ","
};

void PrintTo(const BlockCase& c, std::ostream* os) {
    *os << c.name;
}

class TranslatorBlock : public ::testing::TestWithParam<BlockCase> {};

// Compares statement by statement, so a block whose calls come out in the wrong order fails even
// when each text is right.
TEST_P(TranslatorBlock, SplitsIntoStatements) {
    const BlockCase& c = GetParam();
    const auto out = run(c.oracle, c.dialect);
    // Fatal, since the loop takes its length from the expected list and would index past the end
    // of a shorter result. The cast avoids comparing Qt's signed size with an unsigned one.
    ASSERT_EQ(std::size_t(out.size()), c.statements.size());
    for (std::size_t i = 0; i < c.statements.size(); ++i) {
        EXPECT_EQ(out[int(i)].sql.toStdString(), std::string(c.statements[i]));
        // Each statement has its own parameter list, not a share of one list for the block. In
        // DmlAndNullInBlock the update expects "N" and the insert after it expects an empty list.
        EXPECT_EQ(out[int(i)].paramOrder.join(u',').toStdString(), std::string(c.params[i]));
    }
}

// A procedure call becomes a SELECT of a host function, with "()" added when the block leaves the
// parentheses out. The name is folded by engine: VELTA.PKG_VELTA.SET_EMPRESA becomes
// velta_pkg_velta_set_empresa on SQLite, while PostgreSQL keeps the schema,
// velta.pkg_velta_set_empresa. DML goes through the same rewriting as a single statement, so
// DELETE gains its FROM and sysdate its function. "null;" yields nothing: three statements go in
// and two come out.
const BlockCase kBlocks[] = {
    {"SetEmpresaSqlite",
     SQLite,
     "BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:empresa); END;",
     {"SELECT velta_pkg_velta_set_empresa(?)"},
     {"EMPRESA"}},
    {"SetEmpresaPg",
     PG,
     "BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:empresa); END;",
     {"SELECT velta.pkg_velta_set_empresa(CAST(? AS numeric))"},
     {"EMPRESA"}},
    {"SchemaProcedureWithoutParentheses",
     PG,
     "BEGIN VELTA.SET_NLS_PARAMETERS; END;",
     {"SELECT velta.set_nls_parameters()"},
     {""}},
    // Lines joined without separators, as the error window builds them.
    {"CallAndDeleteWithoutSeparators",
     SQLite,
     "BEGIN  VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE "
     "VELTA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;",
     {"SELECT velta_fis_pkg_inconsistencia_contabil_zera_inconsistencia()",
      "DELETE FROM VELTA_FIS.INCONSISTENCIA_CONTABILIZACAO"},
     {"", ""}},
    {"GravaWithoutSeparatorsPg",
     PG,
     "BEGIN  VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;",
     {"SELECT velta_fis.pkg_inconsistencia_contabil_grava_inconsistencia()"},
     {""}},
    {"DmlAndNullInBlock",
     PG,
     "begin\n  update t set a = :N where b = sysdate;\n  null;\n  insert into t (a) values "
     "(1);\nend;\n/",
     {"update t set a = CAST(? AS numeric) where b = velta.sysdate()",
      "insert into t (a) values (1)"},
     {"N", ""}},
};

INSTANTIATE_TEST_SUITE_P(Cases, TranslatorBlock, ::testing::ValuesIn(kBlocks),
                         [](const auto& info) { return caseName(info.param.name); });

// ---------------------------------------------------------------------------------------
// SET ROLE: the password becomes a bound value, never text.

TEST(TranslatorSetRole, PasswordIsBoundNotWritten) {
    // Kept in a variable so that the same text can be searched for in the output and compared with
    // the bound value.
    const QString password = QStringLiteral("S3CRETPASSWORD0123456789ABCDE");
    const QString sql = QStringLiteral("SET ROLE velta_user IDENTIFIED BY ") + password;
    // Both rewritten engines must keep the password out of the text. Oracle is left out here,
    // because its statement is passed on as written.
    for (Dialect d : {SQLite, PG}) {
        // No types are declared: the bound value is found by the translator and not named by the
        // caller.
        const auto out = SqlTranslator::translate(sql, d, {});
        ASSERT_EQ(out.size(), 1);
        // Checked apart from the exact text below, so a leak is reported as such, whatever shape
        // the statement has.
        EXPECT_FALSE(out[0].sql.contains(password));
        // Must hold before the entry is read below; the single "?" needs exactly one name.
        ASSERT_EQ(out[0].paramOrder.size(), 1);
        // The generated name begins with the control character U+0001. A parameter written in SQL
        // cannot begin with it, so the name cannot collide with one the caller binds.
        EXPECT_TRUE(out[0].paramOrder[0].startsWith(u'\x01'));
        // The generated name is also the key of the value: whoever binds the statement takes the
        // name from paramOrder and looks the password up here.
        EXPECT_EQ(out[0].literalValues.value(out[0].paramOrder[0]).toString(), password);
        // The role name, unlike the password, is written into the text, in upper case:
        // "velta_user" becomes 'VELTA_USER', as Oracle reads an unquoted name. PostgreSQL also
        // gets a cast to TEXT for the bound value.
        EXPECT_EQ(out[0].sql,
                  d == SQLite
                      ? QStringLiteral("SELECT velta_set_role('VELTA_USER', ?)")
                      : QStringLiteral("SELECT velta.set_role('VELTA_USER', CAST(? AS TEXT))"));
    }
}

// An error message can end up in a log or a window, so a refused statement must not carry its
// password there.
TEST(TranslatorSetRole, MalformedFormNeverQuotesThePassword) {
    // The quote opens a string literal that never closes. The refusal must still name SET ROLE,
    // and must not repeat the piece of text where reading stopped.
    const QString password = QStringLiteral("S3CRET'PASS");
    try {
        // Two words stand where one role name belongs, which makes the form malformed. The result
        // is not used, as the call is expected to throw.
        SqlTranslator::translate(QStringLiteral("SET ROLE a b IDENTIFIED BY ") + password, SQLite,
                                 {});
        // Reached when nothing was thrown. Without it the test would pass silently if the
        // statement were accepted.
        FAIL() << "accepted";
    } catch (const UnsupportedSql& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("SET ROLE")));
        EXPECT_FALSE(e.message().contains(password));
        // what() is a second way to the same error and is checked on its own, since a handler that
        // knows only std::exception reads this one and not message().
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains(password));
    }
}

// Oracle runs the statement natively, so it stays complete, password included. The binding of the
// password applies to the other two engines.
TEST(TranslatorSetRole, OracleKeepsItsStatement) {
    const QString sql = QStringLiteral("SET ROLE VELTA_USER IDENTIFIED BY X1");
    const auto out = SqlTranslator::translate(sql, Oracle, {});
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].sql, sql);
}

// ---------------------------------------------------------------------------------------
// The report statements carry every construct at once; spot the distinctive pieces.

struct ContainsCase {
    // Follows the naming rules of the other tables; the row's engine is part of the name because
    // both rows share one statement.
    const char* name;
    Dialect dialect;
    const char* oracle;
    // Fragments that must occur, matched with case and spacing. A fragment with a line break also
    // fixes where a join stands: "C\nLEFT JOIN" shows that the join follows directly after its
    // table.
    std::vector<const char*> present;
    // Fragments that must not occur. They catch an Oracle construct left behind in one place
    // although it was rewritten in another, which the list above cannot show.
    std::vector<const char*> absent;
};

void PrintTo(const ContainsCase& c, std::ostream* os) {
    *os << c.name;
}

class TranslatorContains : public ::testing::TestWithParam<ContainsCase> {};

// Checks pieces instead of the whole text, so a long statement does not have to be repeated for
// each engine and an unrelated change of spacing elsewhere does not break it.
TEST_P(TranslatorContains, HasTheDistinctivePieces) {
    const ContainsCase& c = GetParam();
    const auto out = run(c.oracle, c.dialect);
    ASSERT_EQ(out.size(), 1);
    // Each fragment is a non-fatal check of its own, so one run lists all the missing pieces
    // together with the full statement.
    for (const char* p : c.present)
        EXPECT_TRUE(out[0].sql.contains(QString::fromUtf8(p))) << p << "\n"
                                                               << out[0].sql.toStdString();
    for (const char* a : c.absent)
        EXPECT_FALSE(out[0].sql.contains(QString::fromUtf8(a))) << a << "\n"
                                                                << out[0].sql.toStdString();
}

// Combines constructs that affect each other. T directly follows its table C in the list, but A
// comes last and depends on B, so its join has to move up past C and T. The filter uses :N twice
// and names T without "(+)". The derived table has no alias and its closing parenthesis touches
// ORDER BY, so the alias needs spaces of its own.
const char* const kAnaliticoTail =
    "SELECT * FROM(\n"
    "SELECT F.CODIGO_EMPRESA || ' - ' || F.RAZAO_SOCIAL_EMPRESA EMPRESA,\n"
    "F.DATA_MOVIMENTO\n"
    "FROM VELTA_VEN.V_RELACAO_FATURAMENTO F,\n"
    "VELTA.V_BOLETIM_OCORRENCIA_DEVOLUCAO B,\n"
    "VELTA_FIN.CLIENTE C,\n"
    "VELTA_FIN.TIPO_CLIENTE T,\n"
    "VELTA_MAT.ALMOXARIFADO A\n"
    "WHERE F.ORIGEM = 'D'\n"
    "AND F.ID_BOLETIM_OCORRENCIA_DEV = B.ID_BOLETIM_OCORRENCIA_DEV\n"
    "AND C.SEQUENCIAL_TIPO_CLIENTE = T.SEQUENCIAL_TIPO_CLIENTE (+)\n"
    "AND B.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO (+)\n"
    "AND F.DATA_MOVIMENTO BETWEEN :DATA_INICIAL AND :DATA_FINAL\n"
    "AND NVL(T.CODIGO_TIPO_CLIENTE,0) = DECODE(:N, 0, NVL(T.CODIGO_TIPO_CLIENTE,0), :N)\n"
    ")ORDER BY EMPRESA";

// The filter on T shows why each branch is compared separately. For a client without a type
// COALESCE gives 0: with :N = 0 the condition is "0 IS NOT NULL" and the row stays, with :N = 5 it
// is "0 = 5" and the row goes. "VELTA_FIN.TIPO_CLIENTE T," must be absent, since the table would
// otherwise be listed a second time beside its LEFT JOIN. EMPRESA is an alias of an expression, so
// it keeps NULLS LAST.
const ContainsCase kContains[] = {
    {"ReportShapeSqlite",
     SQLite,
     kAnaliticoTail,
     {"VELTA.V_BOLETIM_OCORRENCIA_DEVOLUCAO B\nLEFT JOIN VELTA_MAT.ALMOXARIFADO A ON "
      "B.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO,",
      "VELTA_FIN.CLIENTE C\nLEFT JOIN VELTA_FIN.TIPO_CLIENTE T ON C.SEQUENCIAL_TIPO_CLIENTE = "
      "T.SEQUENCIAL_TIPO_CLIENTE\n",
      "AND F.DATA_MOVIMENTO BETWEEN ? AND ?",
      // The filter on T without (+) stays a WHERE condition, as in Oracle.
      // "X = DECODE(:N, 0, X, :N)" compares in each branch; X = X is X IS NOT NULL.
      "AND (CASE WHEN ? IS 0 THEN COALESCE(T.CODIGO_TIPO_CLIENTE, 0) IS NOT NULL ELSE "
      "COALESCE(T.CODIGO_TIPO_CLIENTE, 0) = ? END)",
      ") AS q1 ORDER BY EMPRESA NULLS LAST"},
     {"(+)", "NVL", "DECODE", "VELTA_FIN.TIPO_CLIENTE T,"}},
    {"ReportShapePg",
     PG,
     kAnaliticoTail,
     {"BETWEEN CAST(? AS DATE) AND CAST(? AS DATE)",
      "COALESCE(velta.to_text(F.CODIGO_EMPRESA), '') || ' - ' || "
      "COALESCE(velta.to_text(F.RAZAO_SOCIAL_EMPRESA), '') EMPRESA",
      "IS NOT DISTINCT FROM 0"},
     {"(+)"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, TranslatorContains, ::testing::ValuesIn(kContains),
                         [](const auto& info) { return caseName(info.param.name); });

// ---------------------------------------------------------------------------------------
// What the translator refuses, on both engines, with a message naming the construct.

struct RejectCase {
    // Names the refused construct. There is no dialect beside it, because each row is tried on
    // both engines and must be refused by both.
    const char* name;
    // Refused while translating, so no database is needed; the tables and columns are made up.
    const char* oracle;
    const char* message; // a part of the message
};

void PrintTo(const RejectCase& c, std::ostream* os) {
    *os << c.name;
}

// Separate from the other suites because the result here is an exception and not a statement.
class TranslatorRejects : public ::testing::TestWithParam<RejectCase> {};

// Requires a refusal that says what is wrong. A construct passed on unchanged could fail in the
// engine with an obscure error, or run and return other rows than Oracle.
TEST_P(TranslatorRejects, NamesTheConstruct) {
    const RejectCase& c = GetParam();
    for (Dialect d : {SQLite, PG}) {
        try {
            // The translated statements are discarded; coming back from this call at all is the
            // failure.
            run(c.oracle, d);
            // ADD_FAILURE does not leave the test, so the second engine is still tried when the
            // first accepts the statement. The engine is named because the loop runs inside a
            // single test.
            ADD_FAILURE() << "accepted on " << (d == SQLite ? "SQLite" : "PostgreSQL");
        } catch (const UnsupportedSql& e) {
            // A case-sensitive search for part of the message, which leaves the rest of its
            // wording free. Other exception types are not caught here, so they fail the test too.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message)))
                << e.message().toStdString();
        }
    }
}

// Many rows are close neighbours of accepted forms. "a + b || c" is refused because the precedence
// differs: with 1, 2 and 3 Oracle computes (1 + 2) || 3, "33", while SQLite binds || first and
// gets 1 + 23 = 24. In parentheses, "(d + 1)", it is accepted. Moving the outer table to the front
// is refused under SELECT *, since that would change the column order, but accepted in
// OuterTableListedFirst, which names its column.
const RejectCase kRejects[] = {
    {"OuterJoinOnSeveralTables",
     "select 1 from ta a, tb b, tc c where a.x = c.x(+) and b.y = c.y(+)", "several tables"},
    {"OuterJoinConditionOnSeveralTables", "select 1 from ta a, tb b, tc c where a.x + b.y = c.x(+)",
     "several tables"},
    {"OuterJoinUnderOr", "select 1 from ta a, tb b where a.x = b.x(+) or a.y = 1", "under OR"},
    {"OuterJoinUnderOrInParentheses", "select 1 from ta a, tb b where (a.x = b.x(+) or b.y(+) = 2)",
     "under OR"},
    {"OuterJoinBothSides", "select 1 from ta a, tb b where a.x(+) = b.x(+)", "both sides"},
    {"OuterJoinUnqualified", "select 1 from ta a, tb b where a.x = y(+)", "(+)"},
    {"OuterJoinWithoutJoinCondition", "select 1 from ta a, tb b where b.x(+) = 1",
     "without a join condition"},
    {"OuterJoinWithAnsiJoin", "select 1 from ta a join tc c on a.k = c.k, tb b where a.x = b.x(+)",
     "ANSI"},
    {"OuterJoinCircular", "select 1 from ta a, tb b where a.x(+) = b.x and b.y(+) = a.y",
     "Circular"},
    {"OuterJoinReorderUnderStar", "select * from tb b, ta a where a.id = b.id(+)", "SELECT *"},
    {"OuterJoinInSelectList", "select a.x(+) from ta a", "(+)"},
    {"ConnectBy", "select id from t start with parent is null connect by prior id = parent",
     "START WITH"},
    {"ConnectByOnly", "select id from t connect by prior id = parent", "CONNECT BY"},
    {"Rownum", "select * from t where rownum <= 10", "ROWNUM"},
    {"Merge", "MERGE INTO t USING u ON (t.a = u.a) WHEN MATCHED THEN UPDATE SET t.b = u.b",
     "MERGE"},
    {"PlsqlIf", "BEGIN IF :N > 0 THEN x; END IF; END;", "IF"},
    {"PlsqlAssignment", "BEGIN v := 1; END;", ":="},
    {"PlsqlDeclare", "DECLARE v NUMBER; BEGIN NULL; END;", "DECLARE"},
    {"PlsqlSelectInto", "BEGIN SELECT 1 INTO v FROM dual; END;", "SELECT"},
    {"PlsqlException", "BEGIN x; EXCEPTION WHEN OTHERS THEN NULL; END;", "EXCEPTION"},
    {"ArithmeticBeforeConcat", "select a + b || c from t", "Arithmetic operator"},
    {"ArithmeticAfterConcat", "select a || b * 2 from t", "Arithmetic operator"},
    {"ToCharUnknownFormat", "select to_char(d, 'DD Month YYYY') from t", "\"Month\""},
    {"ToCharNumberFormat", "select to_char(n, '999.99') from t", "TO_CHAR date format element"},
    {"ToCharFormatNotLiteral", "select to_char(d, :T) from t", "not a string literal"},
    {"DecodeTooShort", "select decode(a, 1) from t", "DECODE"},
    {"NvlArguments", "select nvl(a) from t", "NVL"},
    {"Systimestamp", "select systimestamp from dual", "SYSTIMESTAMP"},
    {"Sequence", "select s.nextval from dual", "NEXTVAL"},
    {"TruncDateFormat", "select trunc(sysdate, 'Q') from dual", "TRUNC of a date to 'Q'"},
    {"DatePlusDate", "select sysdate + to_date('01/01/2024', 'DD/MM/YYYY') from dual",
     "Date + date"},
    {"UnknownFunction", "select initcap(nome) from t", "Function INITCAP"},
    {"UnknownFunctionInWhere", "select 1 from t where months_between(a, b) > 1",
     "Function MONTHS_BETWEEN"},
    {"ToCharOfDateWithoutFormat", "select to_char(sysdate) from dual", "TO_CHAR with a format"},
    {"DateInConcatenation", "select 'x' || :D from dual", "use TO_CHAR with a format"},
    {"ToDateWithoutFormat", "select to_date('01/01/2024') from dual", "TO_DATE with 1"},
    {"ToDateTwelveHourClock", "select to_date('01/01/2024 10', 'DD/MM/YYYY HH') from dual", "HH12"},
    {"RoundOfDate", "select round(sysdate) from dual", "ROUND of a date"},
    {"TrimFrom", "select trim(leading '0' from a) from t", "TRIM with"},
    {"SubstrFromZero", "select substr(a, 0, 2) from t", "SUBSTR"},
    {"QQuote", "select q'[it's]' from dual", "q-quoted"},
    {"SeveralStatements", "select 1 from t; select 2 from t", "Several statements"},
    {"PositionalPlaceholder", "select * from t where a = ?", "Positional"},
    {"DatabaseLink", "select * from t@remote", "Database link"},
    {"UnterminatedString", "select 'abc from t", "Unterminated string"},
    {"UnbalancedParentheses", "select (1 from t", "Unbalanced parentheses"},
    {"DualWithOtherTables", "select 1 from dual, t", "DUAL"},
};

INSTANTIATE_TEST_SUITE_P(Cases, TranslatorRejects, ::testing::ValuesIn(kRejects),
                         [](const auto& info) { return caseName(info.param.name); });

} // namespace
