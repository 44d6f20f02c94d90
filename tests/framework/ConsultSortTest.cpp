// Column-title sorting of the consultation form: the marker-line editing, and the re-sorted
// query on both backends.
#include "tests/support/UiTestSupport.h"

#include "data/DataModule_Library.h"
#include "framework/C_Consult_Form5.h"
#include "platform/db/Query.h"
#include "platform/ui/QueryTableModel.h"

#include <QHeaderView>
#include <QSqlQuery>
#include <QTableView>
#include <gtest/gtest.h>

using frameworktest::ScopedUiState;
using platform::Application;

namespace {

// One edit of a statement: its lines before, the title clicked, the lines expected, and the reason
// printed when they differ.
struct SortCase {
    const char* name;
    QStringList sql;
    const char* field;
    QStringList expected;
    const char* why;
};

// These marker lines are compared as text, so they must match the ones the form writes character
// for character.
const QString W = QStringLiteral("/* Clausula WHERE */");
const QString O = QStringLiteral("/* Clausula ORDER BY */");
const QString S = QStringLiteral("select a \"Código\" from t");

// The last line equal to the ORDER BY marker is cut together with all below it, then the marker
// and the new sort are added. If no such line exists, nothing is cut and the WHERE marker is added
// too, even when one is already there: {S, W} becomes {S, W, W, O, sort}. A quote in a name is
// doubled, so a"b is written as "a""b".
const SortCase kSort[] = {
    {"FirstClickAddsBothMarkers",
     {S},
     "Código",
     {S, W, O, QStringLiteral("ORDER BY \"Código\"")},
     "no ORDER BY marker yet: the WHERE marker goes first"},
    {"SecondClickReplacesTheSort",
     {S, W, O, QStringLiteral("ORDER BY \"Código\"")},
     "Nome",
     {S, W, O, QStringLiteral("ORDER BY \"Nome\"")},
     "the old marker and everything after it go"},
    {"LastMarkerCounts",
     {S, QStringLiteral("/* Clausula ORDER BY */ primeiro"), QStringLiteral("x"), O,
      QStringLiteral("ORDER BY 1")},
     "Nome",
     {S, QStringLiteral("/* Clausula ORDER BY */ primeiro"), QStringLiteral("x"), O,
      QStringLiteral("ORDER BY \"Nome\"")},
     "only the last marker line starts the cut"},
    {"QuoteInsideTheNameIsDoubled",
     {S, W},
     "a\"b",
     {S, W, W, O, QStringLiteral("ORDER BY \"a\"\"b\"")},
     "a WHERE marker alone is no ORDER BY marker"},
};

class SortSqlTest : public ::testing::TestWithParam<SortCase> {};

} // namespace

TEST_P(SortSqlTest, MarkerLinesAreEdited) {
    const SortCase& c = GetParam();
    // The field names are UTF-8 literals; the conversion keeps "Código" intact.
    EXPECT_EQ(TF_Consult_Form5::sqlOrdenadoPor(c.sql, QString::fromUtf8(c.field)), c.expected)
        << c.why;
}

INSTANTIATE_TEST_SUITE_P(Table, SortSqlTest, ::testing::ValuesIn(kSort),
                         [](const auto& info) { return std::string(info.param.name); });

// Feeds the first result back in, as a second click does: S, W, O, "A" becomes S, W, O, "B". The
// filter text includes the quote, so that the marker line is not counted as a sort.
TEST(SortSqlTest, TwoClicksInARowLeaveASingleOrderBy) {
    QStringList sql{S};
    sql = TF_Consult_Form5::sqlOrdenadoPor(sql, QStringLiteral("A"));
    sql = TF_Consult_Form5::sqlOrdenadoPor(sql, QStringLiteral("B"));
    EXPECT_EQ(sql.filter(QStringLiteral("ORDER BY \"")).size(), 1);
    EXPECT_EQ(sql.constLast(), QStringLiteral("ORDER BY \"B\""));
}

class ConsultSortDbTest : public ::testing::TestWithParam<hostdb::Backend> {};

// Sorts by name and then by code. The names run against the codes (1 Zeta, 2 Alfa, 3 Mega), so
// neither order can pass for the other.
TEST_P(ConsultSortDbTest, TitleClickReSortsTheQueryOnTheServer) {
    VELTA_SKIP_IF_NO_BACKEND(GetParam());
    ScopedUiState ui;
    frameworktest::DataBaseOnTestConnection data(GetParam());
    {
        // The inner block ends this statement before the form's query is opened on the same
        // database.
        QSqlQuery ins(data.connection());
        ASSERT_TRUE(ins.exec(QStringLiteral(
            "INSERT INTO velta_fis.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Zeta')")));
        ASSERT_TRUE(ins.exec(QStringLiteral(
            "INSERT INTO velta_fis.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (2, 'Alfa')")));
        ASSERT_TRUE(ins.exec(QStringLiteral(
            "INSERT INTO velta_fis.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (3, 'Mega')")));
    }
    // Declared before the form and so destroyed after it: the grid and its model, which read from
    // this query, go with the form.
    platform::Query query{TDataModule_Library::DatabaseName()};
    query.setSql({QStringLiteral("select CODIGO_EMPRESA \"Código\", RAZAO_SOCIAL \"Razão Social\""),
                  QStringLiteral("  from VELTA_FIS.EMPRESA")});
    query.open();

    std::unique_ptr<TF_Consult_Form5> form(Application::instance().createForm<TF_Consult_Form5>());
    auto* grid = new QTableView(form.get());
    auto* model = new platform::QueryTableModel(&query, grid);
    grid->setModel(model);
    form->bindTitleClick(grid);

    // The model loads rows in portions and rowCount() knows only the loaded ones, so everything is
    // fetched before the column is read.
    const auto column = [&](int c) {
        while (model->canFetchMore({}))
            model->fetchMore({});
        QStringList v;
        for (int r = 0; r < model->rowCount(); ++r)
            v << model->index(r, c).data().toString();
        return v;
    };

    // Sends the header's signal directly, which tests the connection made by bindTitleClick
    // without needing mouse positions.
    emit grid->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(column(1), (QStringList{QStringLiteral("Alfa"), QStringLiteral("Mega"),
                                      QStringLiteral("Zeta")}));
    // The sort uses the column's title in quotes, not the name of the table column, and therefore
    // depends on the alias in the SELECT.
    EXPECT_EQ(query.sql().constLast(), QStringLiteral("ORDER BY \"Razão Social\""));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "hourglass restored";

    // Calls the handler itself for the first column, on a statement that already carries a sort.
    form->CliqueTitulo(grid, 0);
    EXPECT_EQ(column(0),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    // The second sort replaced the first, and the WHERE marker was not added again.
    EXPECT_EQ(query.sql().filter(QStringLiteral("ORDER BY \"")).size(), 1);
    EXPECT_EQ(query.sql().filter(QStringLiteral("/* Clausula WHERE */")).size(), 1);
}

TEST_P(ConsultSortDbTest, AFailingReSortReachesTheHandlerAndRestoresTheCursor) {
    VELTA_SKIP_IF_NO_BACKEND(GetParam());
    ScopedUiState ui;
    frameworktest::DataBaseOnTestConnection data(GetParam());
    platform::Query query{TDataModule_Library::DatabaseName()};
    query.setSql({QStringLiteral("select CODIGO_EMPRESA from VELTA_FIS.EMPRESA")});
    query.open();
    std::unique_ptr<TF_Consult_Form5> form(Application::instance().createForm<TF_Consult_Form5>());
    auto* grid = new QTableView(form.get());
    auto* model = new platform::QueryTableModel(&query, grid);
    grid->setModel(model);
    form->bindTitleClick(grid);
    int failures = 0;
    // Takes the place of the error window and only counts.
    Application::instance().setExceptionHandler(
        [&](QObject*, const std::exception&) { ++failures; });
    // The table went away since the grid was filled: the re-opened statement fails.
    query.sql()[0] = QStringLiteral("select CODIGO_EMPRESA from VELTA_FIS.NAO_EXISTE");
    // The failure arises inside a slot, so it must not escape through emit; it has to end up in
    // the exception handler, once.
    emit grid->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(failures, 1);
    // The wait cursor must go on the failing path as well, or it would stay for the whole
    // application.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Both tests run on every backend of the list; one that is not available is skipped inside the
// test.
INSTANTIATE_TEST_SUITE_P(Backends, ConsultSortDbTest, testsupport::allBackends(),
                         testsupport::backendName);
