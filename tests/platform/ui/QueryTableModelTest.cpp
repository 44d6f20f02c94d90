// The grid model fetches inside Qt's view calls: a failed fetch reaches the error handler and
// the grid never passes a shortened result off as the whole one.
#include "tests/support/UiTestSupport.h"

#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/ui/QueryTableModel.h"

#include <QSqlQuery>
#include <QTableView>

using frameworktest::ScopedUiState;
using platform::Application;

namespace {

// Reads a table of 3000 rows through the grid model with a query that fails partway. The query's
// check column is NULL for low numbers and calls a failing function from kFailFrom on. The model
// fetches in portions, so the error arises inside a fetch, has to reach the application's
// exception handler once, and must end the fetching. The same test runs on each backend, and a
// backend that fails the statement on opening ends it early.
constexpr int kRows = 3000;
// The first codigo whose check column calls the function: 1 to 1000 give NULL, 1001 to 3000 call
// it.
constexpr int kFailFrom = 1001;

class QueryTableModelDbTest : public ::testing::TestWithParam<hostdb::Backend> {};

TEST_P(QueryTableModelDbTest, AFailedFetchReachesTheHandlerAndEndsTheGrid) {
    VELTA_SKIP_IF_NO_BACKEND(GetParam());
    ScopedUiState ui;
    frameworktest::DataBaseOnTestConnection data(GetParam());
    QSqlDatabase conn = data.connection();
    {
        QSqlQuery ins(conn);
        ASSERT_TRUE(ins.exec(QStringLiteral("CREATE TABLE velta.tt_row (codigo INTEGER)")));
        // Both statements insert the numbers 1 to kRows; SQLite builds them with a recursive query
        // in place of generate_series.
        ASSERT_TRUE(ins.exec(
            GetParam() == hostdb::Backend::SQLite
                ? QStringLiteral("INSERT INTO velta.tt_row WITH RECURSIVE s(n) AS (SELECT 1 UNION "
                                 "ALL SELECT n + 1 FROM s WHERE n < %1) SELECT n FROM s")
                      .arg(kRows)
                : QStringLiteral("INSERT INTO velta.tt_row SELECT generate_series(1, %1)")
                      .arg(kRows)));
    }
    hostdb::addPendingInconsistency(conn, 1, QDate(2026, 1, 1), 1, QStringLiteral("NF"),
                                    QStringLiteral("1"), QStringLiteral("x"));
    platform::Query query(data.database());
    query.setForwardOnly(true);
    query.setSql({QStringLiteral("SELECT codigo,"),
                  QStringLiteral("       CASE WHEN codigo < %1 THEN NULL").arg(kFailFrom),
                  QStringLiteral("            ELSE VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.VALIDA"),
                  QStringLiteral("       END CHECK_COL"), QStringLiteral("  FROM velta.tt_row")});
    QStringList failures;
    // Installed before the query opens and the grid is attached, since setModel may already fetch.
    Application::instance().setExceptionHandler(
        [&](QObject*, const std::exception& e) { failures << QString::fromUtf8(e.what()); });
    try {
        query.open();
    } catch (const platform::DbError& e) {
        // PostgreSQL may fail the statement before the first row: then there is no grid.
        ASSERT_EQ(GetParam(), hostdb::Backend::PostgreSQL) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("ORA-20900")));
        return;
    }

    QTableView grid;
    platform::QueryTableModel model(&query);
    grid.setModel(&model);
    int calls = 0;
    // The counter bounds the loop should canFetchMore stay true. A fetch that adds at least one
    // row never needs more than kRows calls.
    while (model.canFetchMore({}) && ++calls < kRows)
        model.fetchMore({});
    // Exactly one: a second entry would mean that the model went on fetching after the error.
    ASSERT_EQ(failures.size(), 1) << "read " << model.rowCount() << " rows";
    EXPECT_TRUE(failures.first().contains(QStringLiteral("ORA-20900")))
        << failures.first().toStdString();
    // The rows read before the failure may stay, but the count must fall short of 3000.
    EXPECT_LT(model.rowCount(), kRows);
    EXPECT_FALSE(model.canFetchMore({}));
}

INSTANTIATE_TEST_SUITE_P(Backends, QueryTableModelDbTest, testsupport::allBackends(),
                         testsupport::backendName);

} // namespace
