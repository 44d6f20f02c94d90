// Forward-only reads on PostgreSQL stream from the server: closing one before its end leaves
// the rest unproduced, and a read planned for its first rows leaves the connection free
// between batches. The same reads on SQLite give the same rows.
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/PgStream.h"
#include "platform/db/Query.h"
#include "tests/support/TestDatabase.h"

#include <QSqlQuery>
#include <cmath>
#include <limits>

using platform::Database;
using platform::DbError;
using platform::PgStream;
using platform::Query;
using testsupport::Backend;
using testsupport::TestDatabase;

namespace {

const QString kAlias = QStringLiteral("Data_Base");

struct Plan {
    const char* name;
    bool firstRowsSoon;
};

const Plan kPlans[] = {{"AllRows", false}, {"FirstRows", true}};

qint64 scalar(QSqlDatabase db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        throw DbError(sql);
    return q.value(0).toLongLong();
}

void exec(QSqlDatabase db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw DbError(sql);
}

// Every thousandth row produced takes a session lock that outlives its transaction, which
// other sessions see: the highest tells how far the server went, on whichever connection
// (a read-only one too). The rows are wide, so the server cannot push them all into the
// sockets' buffers at once.
constexpr int kRows = 300000;

class PgStreamingTest : public ::testing::TestWithParam<Plan> {
protected:
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(Backend::PostgreSQL);
        host = std::make_unique<TestDatabase>(Backend::PostgreSQL);
        exec(host->db(),
             QStringLiteral("CREATE VIEW velta.tt_many AS SELECT n, CASE WHEN n % 1000 = 0 THEN "
                            "pg_advisory_lock_shared(4242, n / 1000)::text END AS s, "
                            "repeat('x', 2000) AS pad FROM generate_series(1, %1) n")
                 .arg(kRows));
        exec(host->db(), QStringLiteral("CREATE TABLE velta.tt_log (n INTEGER)"));
        db = std::make_unique<Database>(kAlias);
        db->attach(host->db().driver());
    }
    void TearDown() override {
        db.reset();
        host.reset();
    }
    qint64 produced() {
        return scalar(host->openAnother(),
                      QStringLiteral("SELECT coalesce(max(objid::bigint), 0) * 1000 FROM pg_locks "
                                     "WHERE locktype = 'advisory' AND classid = 4242"));
    }
    std::unique_ptr<TestDatabase> host;
    std::unique_ptr<Database> db;
};

TEST_P(PgStreamingTest, ClosingEarlyLeavesTheRestUnproduced) {
    Query q(*db);
    q.setForwardOnly(true);
    q.setFirstRowsSoon(GetParam().firstRowsSoon);
    q.setSql({QStringLiteral("select n, s from velta.tt_many")});
    q.open();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(q.next());
    EXPECT_EQ(q.field(0).asInteger(), 4);
    q.close();
    EXPECT_LT(produced(), kRows / 2) << "the rows were produced (and read out) after all";
    // The connection is free and in no transaction of ours.
    Query after(*db);
    after.setSql({QStringLiteral("select count(*) from velta.tt_log")});
    after.open();
    EXPECT_EQ(after.field(0).asInteger(), 0);
    // A write after it is committed at once: no transaction of the read is left open.
    exec(host->db(), QStringLiteral("INSERT INTO velta.tt_log VALUES (1)"));
    EXPECT_EQ(scalar(host->openAnother(), QStringLiteral("SELECT count(*) FROM velta.tt_log")), 1);
}

TEST_P(PgStreamingTest, ClosingEarlyKeepsTheHostsTransaction) {
    ASSERT_TRUE(host->db().transaction());
    exec(host->db(), QStringLiteral("INSERT INTO velta.tt_log VALUES (1)"));
    {
        Query q(*db);
        q.setForwardOnly(true);
        q.setFirstRowsSoon(GetParam().firstRowsSoon);
        q.setSql({QStringLiteral("select n from velta.tt_many where n <= 2000")});
        q.open();
        ASSERT_TRUE(q.next());
        q.close();
    }
    exec(host->db(), QStringLiteral("INSERT INTO velta.tt_log VALUES (2)"));
    ASSERT_TRUE(host->db().rollback()) << "the host's transaction was ended under it";
    EXPECT_EQ(scalar(host->db(), QStringLiteral("SELECT count(*) FROM velta.tt_log")), 0);
}

// A read planned for its first rows plans without JIT and may order all its joins; the host's
// own settings, even those it set for its transaction, are what they were once it is declared.
TEST_P(PgStreamingTest, LeavesTheHostsPlannerSettingsAsTheyWere) {
    ASSERT_TRUE(host->db().transaction());
    exec(host->db(), QStringLiteral("SET LOCAL join_collapse_limit = 3"));
    const QString settings = QStringLiteral(
        "SELECT current_setting('jit') || ' ' || current_setting('join_collapse_limit') || ' ' "
        "|| current_setting('from_collapse_limit')");
    QSqlQuery before(host->db());
    ASSERT_TRUE(before.exec(settings) && before.next());
    const QString expected = before.value(0).toString();
    before.finish();
    Query q(*db);
    q.setForwardOnly(true);
    q.setFirstRowsSoon(GetParam().firstRowsSoon);
    q.setSql({QStringLiteral("select n from velta.tt_many where n <= 2000")});
    q.open();
    ASSERT_TRUE(q.next());
    QSqlQuery during(host->db());
    ASSERT_TRUE(during.exec(settings) && during.next());
    EXPECT_EQ(during.value(0).toString(), expected);
    during.finish();
    q.close();
    ASSERT_TRUE(host->db().rollback());
}

TEST_P(PgStreamingTest, ReadsEveryRowWithItsTypesAndParameters) {
    Query q(*db);
    q.setForwardOnly(true);
    q.setFirstRowsSoon(GetParam().firstRowsSoon);
    q.setSql({QStringLiteral("select n, n / 4 quarter, to_date('05/03/2024', 'DD/MM/YYYY') dia, "
                             "'a''?' || :T texto from velta.tt_many where n <= :N and n >= :M")});
    q.setFloat(QStringLiteral("N"), 1000);
    q.setFloat(QStringLiteral("M"), 0.5);
    q.setText(QStringLiteral("T"), QStringLiteral("é?"));
    q.open();
    EXPECT_EQ(q.field(0).fieldName(), QStringLiteral("N"));
    EXPECT_EQ(q.field(1).fieldName(), QStringLiteral("QUARTER"));
    int rows = 0;
    double sum = 0;
    while (!q.eof()) {
        ++rows;
        sum += q.field(1).asFloat();
        EXPECT_EQ(q.field(2).value().toDate(), QDate(2024, 3, 5));
        EXPECT_EQ(q.field(3).asString(), QStringLiteral("a'?é?"));
        q.next();
    }
    EXPECT_EQ(rows, 1000);
    EXPECT_DOUBLE_EQ(sum, 1000.0 * 1001 / 2 / 4);
}

TEST_P(PgStreamingTest, NotANumberAndTheInfinitiesReadAsThemselves) {
    // PostgreSQL spells them out; read as a plain number they would each be a silent 0.
    exec(host->db(), QStringLiteral("CREATE TABLE velta.tt_vals (n INTEGER, f FLOAT8)"));
    exec(host->db(), QStringLiteral("INSERT INTO velta.tt_vals VALUES (1, 'NaN'), "
                                    "(2, 'Infinity'), (3, '-Infinity')"));
    Query q(*db);
    q.setForwardOnly(true);
    q.setFirstRowsSoon(GetParam().firstRowsSoon);
    q.setSql({QStringLiteral("select f from velta.tt_vals order by n")});
    q.open();
    EXPECT_TRUE(std::isnan(q.field(0).value().toDouble()));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.field(0).value().toDouble(), std::numeric_limits<double>::infinity());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.field(0).value().toDouble(), -std::numeric_limits<double>::infinity());
}

// A grid keeps its read open while the dialog runs other statements on the connection.
TEST(PgStreamingFirstRows, OtherStatementsRunBetweenBatches) {
    VELTA_SKIP_IF_NO_BACKEND(Backend::PostgreSQL);
    TestDatabase host(Backend::PostgreSQL);
    exec(host.db(), QStringLiteral("CREATE TABLE velta.tt_rows AS SELECT generate_series(1, "
                                   "1000) AS n"));
    Database db(kAlias);
    db.attach(host.db().driver());
    Query grid(db);
    grid.setForwardOnly(true);
    grid.setFirstRowsSoon(true);
    grid.setSql({QStringLiteral("select n from velta.tt_rows order by n")});
    grid.open();
    int rows = 1;
    for (; rows < 10; ++rows)
        ASSERT_TRUE(grid.next());
    Query lookup(db);
    lookup.setSql({QStringLiteral("select count(*) from velta.tt_rows")});
    lookup.open();
    EXPECT_EQ(lookup.field(0).asInteger(), 1000);
    lookup.close();
    while (grid.next())
        ++rows;
    EXPECT_EQ(rows, 1000);
    EXPECT_EQ(grid.field(0).asInteger(), 1000);
}

// A report behind its preview keeps reading while other statements run on the connection.
TEST_P(PgStreamingTest, AnotherStatementWhileReadingRowByRow) {
    Query report(*db);
    report.setForwardOnly(true);
    report.setFirstRowsSoon(GetParam().firstRowsSoon);
    report.setSql({QStringLiteral("select n from velta.tt_many where n <= 5000")});
    report.open();
    ASSERT_TRUE(report.next());
    Query lookup(*db);
    lookup.setSql({QStringLiteral("select count(*) from velta.tt_log")});
    lookup.open();
    EXPECT_EQ(lookup.field(0).asInteger(), 0);
    int rows = 2;
    while (report.next())
        ++rows;
    EXPECT_EQ(rows, 5000);
    EXPECT_EQ(report.field(0).asInteger(), 5000);
}

/// Whether the connection is inside a transaction block: outside one, a statement's own
/// transaction starts with it.
bool inTransaction(QSqlDatabase db) {
    return scalar(db, QStringLiteral("SELECT CASE WHEN now() = statement_timestamp() THEN 0 "
                                     "ELSE 1 END")) == 1;
}

// Other statements of a grid's window run while its cursor read is open: what they wrote
// stands, even when the read then fails.
TEST_F(PgStreamingTest, WorkOfOthersWhileTheGridReadsOutlivesTheReadsFailure) {
    Query grid(*db);
    grid.setForwardOnly(true);
    grid.setFirstRowsSoon(true);
    grid.setSql({QStringLiteral("select n, case when n > 600 then to_number('x' || n) end v "
                                "from velta.tt_many where n <= 1000")});
    grid.open();
    Query write(*db);
    write.setSql({QStringLiteral("insert into velta.tt_log values (1)")});
    write.execSql();
    Query failing(*db);
    failing.setSql({QStringLiteral("insert into velta.tt_log values ('not a number')")});
    EXPECT_THROW(failing.execSql(), DbError);
    int rows = 1;
    QString error;
    try {
        while (grid.next())
            ++rows;
    } catch (const DbError& e) {
        error = e.message();
    }
    EXPECT_TRUE(error.contains(QStringLiteral("x601"))) << error.toStdString();
    // Two whole batches; the third holds the failing row.
    EXPECT_EQ(rows, 512) << "the other statement's failure cut the read short";
    EXPECT_FALSE(inTransaction(host->db()));
    EXPECT_EQ(scalar(host->openAnother(), QStringLiteral("SELECT count(*) FROM velta.tt_log")), 1);
}

// A statement timeout inside the caller's transaction: the read reports it, and the caller's
// transaction goes on with its work in it.
TEST_F(PgStreamingTest, ATimeoutInsideTheCallersTransactionLeavesItUsable) {
    exec(host->db(), QStringLiteral("CREATE VIEW velta.tt_slow AS SELECT n, CASE WHEN n = 300 "
                                    "THEN length(pg_sleep(30)::text) END s FROM "
                                    "generate_series(1, 1000) n"));
    ASSERT_TRUE(host->db().transaction());
    exec(host->db(), QStringLiteral("INSERT INTO velta.tt_log VALUES (1)"));
    exec(host->db(), QStringLiteral("SET LOCAL statement_timeout = 200"));
    QString error;
    {
        Query q(*db);
        q.setForwardOnly(true);
        q.setFirstRowsSoon(true);
        q.setSql({QStringLiteral("select n, s from velta.tt_slow")});
        try {
            q.open();
            while (q.next()) {
            }
        } catch (const DbError& e) {
            error = e.message();
        }
    }
    EXPECT_TRUE(error.contains(QStringLiteral("statement timeout"))) << error.toStdString();
    exec(host->db(), QStringLiteral("INSERT INTO velta.tt_log VALUES (2)"));
    EXPECT_TRUE(inTransaction(host->db()));
    EXPECT_EQ(scalar(host->db(), QStringLiteral("SELECT count(*) FROM velta.tt_log")), 2);
    ASSERT_TRUE(host->db().rollback());
    EXPECT_EQ(scalar(host->db(), QStringLiteral("SELECT count(*) FROM velta.tt_log")), 0);
}

INSTANTIATE_TEST_SUITE_P(Plans, PgStreamingTest, ::testing::ValuesIn(kPlans),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PgStreamPlaceholders, AreNumberedOutsideLiteralsAndQuotedNames) {
    EXPECT_EQ(PgStream::numberedPlaceholders(
                  QStringLiteral("select '?', \"a?\", ? from t where x = ? and y = 'it''s ?'"))
                  .toStdString(),
              "select '?', \"a?\", $1 from t where x = $2 and y = 'it''s ?'");
}

} // namespace
