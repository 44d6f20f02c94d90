// The statement lines of the search dialogs and the predicates of the word search, without a
// database: what the SQL text is after each step a user can take.
#include "search/SearchStatement.h"
#include "SearchTestSupport.h"
#include "search/C_PesquisaGlobal.h"
#include "search/SearchPredicate.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Stands for the caller's statement and has no WHERE of its own. The quoted aliases matter,
// because the wrapped form selects from it as a subquery and the filters then name the columns as
// "Código" and "Nome".
const QString S = QStringLiteral("select c.codigo \"Código\", c.nome \"Nome\" from clientes c");
// A marker that is a whole line of the list. The filter line goes directly after it, and the line
// must stay there even without a filter, since later steps find their place by it.
const QString W = QStringLiteral("/* Clausula WHERE */");
// Closes the filter's slot and opens the ordering's. The ORDER BY line, if there is one, is the
// line after it, so the filter and the ordering can change without touching each other.
const QString O = QStringLiteral("/* Clausula ORDER BY */");
const QString Head = QStringLiteral("SELECT * FROM (");
const QString Close = QStringLiteral(")");

// Decodes the literal as UTF-8, so that accented column names such as Código reach the statement
// as the same characters as in the expected lines.
QString filter(const char* text) {
    return QString::fromUtf8(text);
}

// ---- one step at a time --------------------------------------------------------------------

struct StepCase {
    // Also the suffix of the test's name, so it must be unique in the table and made of characters
    // that GoogleTest accepts in a name, without blanks.
    const char* name;
    // A lambda without captures converts to this plain function pointer. It runs inside the test
    // body, so an exception it throws fails that one case and not the building of the table.
    QStringList (*run)();
    QStringList expected;
    const char* why;
};

// The expected lists copy S, W, O, Head and Close while this table is initialised. Those constants
// must stay above it in the same source file, because initialisation there follows the order of
// definition.
const StepCase kSteps[] = {
    {"OpenWithoutOrdering",
     [] { return SearchStatement::wrapped(S, QString()); },
     {Head, S, Close, W, O},
     "both markers, no ordering line: the database's order"},
    {"OpenWithOrdering",
     [] { return SearchStatement::wrapped(S, QStringLiteral("  Nome ")); },
     {Head, S, Close, W, O, QStringLiteral("ORDER BY \"Nome\"")},
     "the ordering column is trimmed and quoted"},
    {"TwoSearchesInARow",
     [] {
         // After the first filter the lines are Head, S, Close, W, the UPPER filter and O. The
         // second call has to take out that filter before adding its own, or the statement would
         // hold two WHERE lines.
         QStringList l = SearchStatement::wrapped(S, QString());
         l = SearchStatement::withFilter(l, filter("WHERE UPPER(\"Nome\") LIKE :V"));
         return SearchStatement::withFilter(l, filter("WHERE \"Código\" = :V"));
     },
     {Head, S, Close, W, QStringLiteral("WHERE \"Código\" = :V"), O},
     "the second filter replaces the first: exactly one filter line"},
    {"SearchThenTitleClick",
     [] {
         // The filter sits between W and O, and the click writes only after O. The result
         // therefore has seven lines, with the filter still at index 4.
         QStringList l = SearchStatement::wrapped(S, QString());
         l = SearchStatement::withFilter(l, filter("WHERE UPPER(\"Nome\") LIKE :V"));
         return SearchStatement::orderedBy(l, QStringLiteral("Código"));
     },
     {Head, S, Close, W, QStringLiteral("WHERE UPPER(\"Nome\") LIKE :V"), O,
      QStringLiteral("ORDER BY \"Código\"")},
     "the title click keeps the filter"},
    {"TitleClickThenSearch",
     [] {
         // The opening already wrote ORDER BY "Nome" after O. The click must replace that line, as
         // a second ORDER BY would make the statement invalid.
         QStringList l = SearchStatement::wrapped(S, QStringLiteral("Nome"));
         l = SearchStatement::orderedBy(l, QStringLiteral("Código"));
         return SearchStatement::withFilter(l, filter("WHERE LOWER(\"Nome\") LIKE :V"));
     },
     {Head, S, Close, W, QStringLiteral("WHERE LOWER(\"Nome\") LIKE :V"), O,
      QStringLiteral("ORDER BY \"Código\"")},
     "the search keeps the ordering; the click replaced the opening's ordering"},
    {"TitleClickTwice",
     [] {
         QStringList l = SearchStatement::wrapped(S, QString());
         l = SearchStatement::orderedBy(l, QStringLiteral("Nome"));
         return SearchStatement::orderedBy(l, QStringLiteral("Nome"));
     },
     {Head, S, Close, W, O, QStringLiteral("ORDER BY \"Nome\"")},
     "always ascending: the same title twice does not reverse"},
    {"QuoteInAColumnName",
     [] {
         // Starts from literal lines without an ordering. The name a"b becomes "a""b", since SQL
         // writes a double quote inside a quoted identifier as two.
         return SearchStatement::orderedBy({Head, S, Close, W, O}, QStringLiteral("a\"b"));
     },
     {Head, S, Close, W, O, QStringLiteral("ORDER BY \"a\"\"b\"")},
     "a double quote in a name cannot end the identifier"},
    {"MarkerInsideTheCallersStatement",
     [] {
         // The caller's text is one list element with a line break in it, so the marker's words
         // occur twice in the whole statement. Only the marker after the closing parenthesis takes
         // the filter; otherwise the WHERE would land inside the subquery.
         const QString own = S + QStringLiteral("\n/* Clausula WHERE */");
         return SearchStatement::withFilter(SearchStatement::wrapped(own, QString()),
                                            QStringLiteral("WHERE x"));
     },
     {Head, S + QStringLiteral("\n/* Clausula WHERE */"), Close, W, QStringLiteral("WHERE x"), O},
     "the last marker line counts, not one inside the caller's text"},
};

class StepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepTest, StatementLines) {
    EXPECT_EQ(GetParam().run(), GetParam().expected) << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(Search, StepTest, ::testing::ValuesIn(kSteps),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain TEST can share the name, because the parameterised cases are listed under the prefix
// Search/StepTest.
TEST(StepTest, MissingMarkersAreRefused) {
    // Without a marker there is no place for the filter, and a silent return would run the search
    // unfiltered.
    EXPECT_THROW(SearchStatement::withFilter({S}, QStringLiteral("WHERE x")), std::logic_error);
    // Both markers are present but in the wrong order, which is refused as well: the filter's slot
    // runs from the WHERE marker to the ORDER BY marker.
    EXPECT_THROW(SearchStatement::withFilter({O, W}, QStringLiteral("WHERE x")), std::logic_error);
    EXPECT_THROW(SearchStatement::orderedBy({S, W}, QStringLiteral("x")), std::logic_error);
}

// ---- column expression and case modes ------------------------------------------------------

struct CaseCase {
    const char* name;
    // One mode drives both the column's expression and the typed value. The two must be folded
    // alike, or UPPER("Nome") would be compared with lower-case text and match nothing.
    SearchStatement::CaseMode mode;
    const char* expression;
    const char* value;
};

// The column name has a blank and an accent, so it works only when quoted. The capital Á in the
// input shows that folding covers accented letters too: Lower turns MaringÁ into maringá.
const CaseCase kCases[] = {
    {"Upper", SearchStatement::CaseMode::Upper, "UPPER(\"Razão Social\")", "MARINGÁ"},
    {"Lower", SearchStatement::CaseMode::Lower, "LOWER(\"Razão Social\")", "maringá"},
    {"AsTyped", SearchStatement::CaseMode::AsTyped, "\"Razão Social\"", "MaringÁ"},
};

class CaseModeTest : public ::testing::TestWithParam<CaseCase> {};

TEST_P(CaseModeTest, ExpressionAndValue) {
    const CaseCase& c = GetParam();
    EXPECT_EQ(SearchStatement::columnExpression(QStringLiteral("Razão Social"), c.mode),
              QString::fromUtf8(c.expression));
    EXPECT_EQ(SearchStatement::caseValue(QStringLiteral("MaringÁ"), c.mode),
              QString::fromUtf8(c.value));
}

INSTANTIATE_TEST_SUITE_P(Search, CaseModeTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- predicates ----------------------------------------------------------------------------

struct PredicateCase {
    const char* name;
    const char* comparison;
    const char* value;
    // The part of the condition after the column's expression: the operator and the placeholder.
    // The typed word must not appear here, only in the bound value.
    const char* text;
    const char* bound; ///< nullptr: bound as Null
    const char* why;
};

// The escape \x01 stands in a literal of its own because a, b and c are hexadecimal digits:
// written together, "\x01abc" would be read as one long escape. Trimming comes before the percent
// signs are added, so that word gives abc% and not a pattern with blanks in it.
const PredicateCase kPredicates[] = {
    {"Contendo", "Contendo", "abc", "LIKE :VALOR_PESQUISA", "%abc%", "percent on both sides"},
    {"Iniciado", "Iniciado", "abc", "LIKE :VALOR_PESQUISA", "abc%", "percent after"},
    {"Finalizado", "Finalizado", "abc", "LIKE :VALOR_PESQUISA", "%abc", "percent before"},
    {"Equal", "=", "12", "= :VALOR_PESQUISA", "12", "the operator itself"},
    {"Less", "<", "12", "< :VALOR_PESQUISA", "12", "the operator itself"},
    {"LessOrEqual", "<=", "12", "<= :VALOR_PESQUISA", "12", "the operator itself"},
    {"Greater", ">", "12", "> :VALOR_PESQUISA", "12", "the operator itself"},
    {"GreaterOrEqual", ">=", "12", ">= :VALOR_PESQUISA", "12", "the operator itself"},
    {"Different", "<>", "12", "<> :VALOR_PESQUISA", "12", "the operator itself"},
    {"TrimsBlanksAndControls", "Iniciado",
     " \t\x01"
     "abc \r\n",
     "LIKE :VALOR_PESQUISA", "abc%", "blanks and control characters around the word go"},
    {"EmptyContendoMatchesAnyText", "Contendo", "", "LIKE :VALOR_PESQUISA", "%%",
     "an empty word lists every row whose column is not null"},
    {"EmptyEqualsIsNull", "=", "  ", "= :VALOR_PESQUISA", nullptr,
     "the host reads an empty text as Null, which equals nothing"},
    {"QuoteStaysInTheValue", "Contendo", "D'Ávila", "LIKE :VALOR_PESQUISA", "%D'Ávila%",
     "a quote is part of the bound value, never of the statement"},
    {"SqlInTheWordStaysInTheValue", "=", "1; DROP TABLE x --", "= :VALOR_PESQUISA",
     "1; DROP TABLE x --", "keywords and semicolons are just text to compare"},
    {"TypedWildcardsKeepTheirMeaning", "Iniciado", "a_b%", "LIKE :VALOR_PESQUISA", "a_b%%",
     "percent and underscore typed by the user stay LIKE wildcards"},
};

class PredicateTest : public ::testing::TestWithParam<PredicateCase> {};

TEST_P(PredicateTest, TextAndBoundValue) {
    const PredicateCase& c = GetParam();
    const SearchPredicate p =
        SearchPredicate::build(QString::fromUtf8(c.comparison), QString::fromUtf8(c.value));
    EXPECT_EQ(p.text, QString::fromUtf8(c.text)) << c.why;
    // Null needs its own check, because toString() gives an empty text for a Null value as well
    // and could not tell the two apart.
    if (c.bound)
        EXPECT_EQ(p.value.toString(), QString::fromUtf8(c.bound)) << c.why;
    else
        EXPECT_TRUE(p.value.isNull()) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Search, PredicateTest, ::testing::ValuesIn(kPredicates),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PredicateTest, AnUnknownComparisonIsRefused) {
    // The comparison becomes part of the SQL text, so it has to match a known one as a whole.
    // Beginning with a valid operator, as this one does, is not enough.
    EXPECT_THROW(SearchPredicate::build(QStringLiteral("= 1 OR 1"), QStringLiteral("x")),
                 std::invalid_argument);
    EXPECT_THROW(SearchPredicate::build(QString(), QStringLiteral("x")), std::invalid_argument);
}

// ---- the older dialog's title sort ---------------------------------------------------------

struct SortCase {
    const char* name;
    // The whole statement in one string, ended by a line break, unlike the list of lines that the
    // newer dialogs use.
    const char* text;
    const char* column;
    const char* expected;
    const char* why;
};

// The spacing is pinned exactly. A click puts one more blank before a filter, so one blank before
// where becomes two, and two become three. The direction depends on the ordering already in the
// text: "A" ASC clicked on A gives DESC, while a click on B gives ASC.
const SortCase kSorts[] = {
    {"PlainStatement", "select a, b from t\n", "B",
     "select a, b from t\n order by \"B\" ASC /* ORDER ASC */", "no filter, no ordering yet"},
    {"KeepsTheFilter", "select a, b from t where upper(b) like :WordSearch\n", "A",
     "select a, b from t  where upper(b) like :WordSearch order by \"A\" ASC /* ORDER ASC */",
     "the filter part comes back after the head"},
    {"SecondClickDescends", "select a from t  where x = 1 order by \"A\" ASC /* ORDER ASC */\n",
     "A", "select a from t   where x = 1 order by \"A\" DESC /* ORDER DESC */",
     "ascending by that column already"},
    {"ThirdClickAscends", "select a from t order by \"A\" DESC /* ORDER DESC */\n", "A",
     "select a from t  order by \"A\" ASC /* ORDER ASC */", "descending turns back to ascending"},
    {"OtherColumnAscends", "select a from t order by \"A\" ASC /* ORDER ASC */\n", "B",
     "select a from t  order by \"B\" ASC /* ORDER ASC */", "a new column starts ascending"},
    {"CallersOwnOrdering", "select a, b from t\nORDER BY b\n", "A",
     "select a, b from t\n order by \"A\" ASC /* ORDER ASC */",
     "the caller's ordering is replaced"},
};

class SortTextTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortTextTest, NewStatementText) {
    const SortCase& c = GetParam();
    EXPECT_EQ(
        TF_PesquisaGlobal::textoOrdenado(QString::fromUtf8(c.text), QString::fromUtf8(c.column)),
        QString::fromUtf8(c.expected))
        << c.why;
}

INSTANTIATE_TEST_SUITE_P(Search, SortTextTest, ::testing::ValuesIn(kSorts),
                         [](const auto& info) { return std::string(info.param.name); });

// Feeds each result into the next click, so it also shows that the text written by one click can
// be read by the following one.
TEST(SortTextTest, ThreeClicksToggleAscendingDescendingAscending) {
    QString text = QStringLiteral("select a, b from t where upper(b) like :WordSearch\n");
    QStringList directions;
    for (int i = 0; i < 3; ++i) {
        // The returned text has no line break at its end, so one is added to give the next click
        // the same form as the table's inputs.
        text = TF_PesquisaGlobal::textoOrdenado(text, QStringLiteral("A")) + QLatin1Char('\n');
        directions << (text.contains(QStringLiteral(" DESC ")) ? QStringLiteral("DESC")
                                                               : QStringLiteral("ASC"));
        // The blanks before the filter grow with each click, but the search text needs just one on
        // either side and still counts a single filter.
        EXPECT_EQ(text.count(QStringLiteral(" where ")), 1) << "the filter stays once";
        EXPECT_EQ(text.count(QStringLiteral(" order by ")), 1) << "one ordering";
    }
    // The list is in parentheses because the preprocessor would otherwise split it at its commas
    // into extra macro arguments.
    EXPECT_EQ(directions,
              (QStringList{QStringLiteral("ASC"), QStringLiteral("DESC"), QStringLiteral("ASC")}));
}

} // namespace
