// A grid's first-rows read while the host works on its own connection: whatever the host
// commits, rolls back or writes in autocommit is what another session sees, exactly as if no
// read were open; the read sees the host's uncommitted work only when it runs inside the
// host's transaction, and says so plainly when the host ends that transaction under it.
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "tests/support/TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using platform::Database;
using platform::DbError;
using platform::Query;
using testsupport::Backend;
using testsupport::TestDatabase;

namespace {

const QString kAlias = QStringLiteral("Data_Base");

qint64 scalar(QSqlDatabase db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        throw DbError(sql + QStringLiteral(": ") + q.lastError().text());
    return q.value(0).toLongLong();
}

bool run(QSqlDatabase db, const QString& sql) {
    return QSqlQuery(db).exec(sql);
}

/// Whether the connection is inside a transaction block: outside one, a statement's own
/// transaction starts with it.
bool inTransaction(QSqlDatabase db) {
    return scalar(db, QStringLiteral("SELECT CASE WHEN now() = statement_timestamp() THEN 0 "
                                     "ELSE 1 END")) == 1;
}

/// Opens a grid's read over velta.tt_rows (1,000 rows, more than one batch) and reads a row.
void openGrid(Query& grid) {
    grid.setForwardOnly(true);
    grid.setFirstRowsSoon(true);
    grid.setSql({QStringLiteral("select n from velta.tt_rows order by n")});
    grid.open();
    ASSERT_TRUE(grid.next());
}

/// Reads the grid to its end; the rows it read.
int readToTheEnd(Query& grid) {
    int rows = 2;
    while (grid.next())
        ++rows;
    return rows;
}

class HostWorkTest : public ::testing::Test {
protected:
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(Backend::PostgreSQL);
        host = std::make_unique<TestDatabase>(Backend::PostgreSQL);
        ASSERT_TRUE(run(host->db(), QStringLiteral("CREATE TABLE velta.tt_rows AS SELECT "
                                                   "generate_series(1, 1000) AS n")));
        ASSERT_TRUE(
            run(host->db(), QStringLiteral("CREATE TABLE velta.tt_log (n INTEGER PRIMARY KEY)")));
        ASSERT_TRUE(run(host->db(), QStringLiteral("INSERT INTO velta.tt_log VALUES (0)")));
        other = host->openAnother();
        db = std::make_unique<Database>(kAlias);
        db->attach(host->db().driver());
    }
    void TearDown() override {
        db.reset();
        other = QSqlDatabase();
        host.reset();
    }
    /// The rows of velta.tt_log that another session sees.
    qint64 seenByOthers() {
        return scalar(other, QStringLiteral("SELECT count(*) FROM velta.tt_log"));
    }
    std::unique_ptr<TestDatabase> host;
    std::unique_ptr<Database> db;
    QSqlDatabase other;
};

struct HostCase {
    const char* name;
    /// What the host does on its connection while the grid is open.
    std::function<void(QSqlDatabase host)> whileOpen;
    /// What the host does after the grid closed.
    std::function<void(QSqlDatabase host)> afterClose;
    qint64 seenWhileOpen; ///< rows of tt_log another session sees while the grid is open
    qint64 seenAtTheEnd;
};

const HostCase kHostCases[] = {
    {"RolledBackStaysRolledBack",
     [](QSqlDatabase h) {
         ASSERT_TRUE(h.transaction());
         ASSERT_TRUE(run(h, QStringLiteral("INSERT INTO velta.tt_log VALUES (1)")));
     },
     [](QSqlDatabase h) { ASSERT_TRUE(h.rollback()); }, 1, 1},
    {"RolledBackBeforeTheGridClosed",
     [](QSqlDatabase h) {
         ASSERT_TRUE(h.transaction());
         ASSERT_TRUE(run(h, QStringLiteral("INSERT INTO velta.tt_log VALUES (1)")));
         ASSERT_TRUE(h.rollback());
     },
     {},
     1,
     1},
    {"AutocommitWriteSeenAtOnce",
     [](QSqlDatabase h) {
         ASSERT_TRUE(run(h, QStringLiteral("INSERT INTO velta.tt_log VALUES (1)")));
     },
     {},
     2,
     2},
    {"FailedStatementKeepsTheEarlierWrite",
     [](QSqlDatabase h) {
         ASSERT_TRUE(run(h, QStringLiteral("INSERT INTO velta.tt_log VALUES (1)")));
         EXPECT_FALSE(run(h, QStringLiteral("INSERT INTO velta.tt_log VALUES (1)")));
     },
     {},
     2,
     2},
    {"CommittedWhileTheGridReads",
     [](QSqlDatabase h) {
         ASSERT_TRUE(h.transaction());
         ASSERT_TRUE(run(h, QStringLiteral("INSERT INTO velta.tt_log VALUES (1)")));
         ASSERT_TRUE(h.commit());
     },
     {},
     2,
     2},
    {"CommitWithoutTransaction",
     [](QSqlDatabase h) {
         ASSERT_TRUE(run(h, QStringLiteral("INSERT INTO velta.tt_log VALUES (1)")));
         h.commit(); // the server only warns
     },
     {},
     2,
     2},
};

class HostWorkCases : public HostWorkTest, public ::testing::WithParamInterface<HostCase> {};

// The host starts from an idle connection: the grid reads what is committed, on to its end,
// and the host's work is the host's alone.
TEST_P(HostWorkCases, WhatOthersSeeIsWhatTheHostDid) {
    const HostCase& c = GetParam();
    Query grid(*db);
    openGrid(grid);
    EXPECT_FALSE(inTransaction(host->db())) << "the read began a transaction on the host's";
    c.whileOpen(host->db());
    EXPECT_EQ(seenByOthers(), c.seenWhileOpen);
    EXPECT_EQ(readToTheEnd(grid), 1000);
    grid.close();
    if (c.afterClose)
        c.afterClose(host->db());
    EXPECT_EQ(seenByOthers(), c.seenAtTheEnd);
    EXPECT_FALSE(inTransaction(host->db()));
}

INSTANTIATE_TEST_SUITE_P(Cases, HostWorkCases, ::testing::ValuesIn(kHostCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A write of the host holds its row lock only as long as the host's statement: another
// session updates the row at once (a lock held for the read would time out).
TEST_F(HostWorkTest, AnAutocommitWriteHoldsNoLockWhileTheGridReads) {
    Query grid(*db);
    openGrid(grid);
    ASSERT_TRUE(run(host->db(), QStringLiteral("UPDATE velta.tt_log SET n = 5 WHERE n = 0")));
    ASSERT_TRUE(run(other, QStringLiteral("SET lock_timeout = '5s'")));
    QSqlQuery update(other);
    EXPECT_TRUE(update.exec(QStringLiteral("UPDATE velta.tt_log SET n = 6 WHERE n = 5")))
        << update.lastError().text().toStdString();
    EXPECT_EQ(update.numRowsAffected(), 1);
    EXPECT_EQ(readToTheEnd(grid), 1000);
}

// A process that ends abruptly with a grid open loses nothing the host was told was done.
TEST_F(HostWorkTest, AnAutocommitWriteOutlivesAProcessEndingWithTheGridOpen) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Connections of its own: the parent's sockets are never touched here.
        int code = 1;
        try {
            QSqlDatabase mine = host->openAnother();
            Database childDb(QStringLiteral("Child_Base"));
            childDb.attach(mine.driver());
            Query grid(childDb);
            grid.setForwardOnly(true);
            grid.setFirstRowsSoon(true);
            grid.setSql({QStringLiteral("select n from velta.tt_rows order by n")});
            grid.open();
            const bool written =
                grid.next() && run(mine, QStringLiteral("INSERT INTO velta.tt_log VALUES (1)"));
            // Ends here, with the grid's read open.
            _Exit(written ? 0 : 1);
        } catch (...) {
            code = 2;
        }
        _Exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(seenByOthers(), 2) << "the row the host was told was written is gone";
}

// Inside the host's transaction the grid reads the host's uncommitted work, and leaves the
// transaction open, whole and the host's to end.
TEST_F(HostWorkTest, InsideTheHostsTransactionTheGridSeesItsWorkAndLeavesItOpen) {
    ASSERT_TRUE(host->db().transaction());
    ASSERT_TRUE(run(host->db(), QStringLiteral("INSERT INTO velta.tt_rows VALUES (1001)")));
    {
        Query grid(*db);
        openGrid(grid);
        EXPECT_EQ(readToTheEnd(grid), 1001);
        EXPECT_EQ(grid.field(0).asInteger(), 1001);
    }
    EXPECT_TRUE(inTransaction(host->db()));
    ASSERT_TRUE(host->db().rollback());
    EXPECT_EQ(scalar(other, QStringLiteral("SELECT count(*) FROM velta.tt_rows")), 1000);
}

struct Ending {
    const char* name;
    bool commit;
    bool beginAgain; ///< the host opens its next transaction before the grid reads on
};

const Ending kEndings[] = {
    {"Commit", true, false},
    {"Rollback", false, false},
    {"CommitThenBegin", true, true},
    {"RollbackThenBegin", false, true},
};

class HostEndsItsTransaction : public HostWorkTest, public ::testing::WithParamInterface<Ending> {};

// The host ends the transaction a grid reads in: the grid says so in words, and the host's
// commit, rollback and next transaction are as the host made them.
TEST_P(HostEndsItsTransaction, TheGridSaysSoAndTheHostsWorkStands) {
    const Ending& e = GetParam();
    ASSERT_TRUE(host->db().transaction());
    ASSERT_TRUE(run(host->db(), QStringLiteral("INSERT INTO velta.tt_log VALUES (1)")));
    Query grid(*db);
    openGrid(grid);
    ASSERT_TRUE(e.commit ? host->db().commit() : host->db().rollback());
    if (e.beginAgain) {
        ASSERT_TRUE(host->db().transaction());
        ASSERT_TRUE(run(host->db(), QStringLiteral("INSERT INTO velta.tt_log VALUES (2)")));
    }
    QString error;
    try {
        readToTheEnd(grid);
    } catch (const DbError& ex) {
        error = ex.message();
    }
    EXPECT_TRUE(error.contains(QStringLiteral("has ended"))) << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("SAVEPOINT"))) << error.toStdString();
    grid.close();
    EXPECT_EQ(seenByOthers(), e.commit ? 2 : 1);
    if (e.beginAgain) {
        EXPECT_TRUE(inTransaction(host->db())) << "the host's next transaction was ended";
        EXPECT_EQ(scalar(host->db(), QStringLiteral("SELECT count(*) FROM velta.tt_log")),
                  e.commit ? 3 : 2);
        ASSERT_TRUE(host->db().commit());
        EXPECT_EQ(seenByOthers(), e.commit ? 3 : 2);
    } else {
        EXPECT_FALSE(inTransaction(host->db()));
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, HostEndsItsTransaction, ::testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

// The read's own connection runs in the host session's terms: its settings and the host's
// session state, as they are when the read opens.
TEST_F(HostWorkTest, TheGridReadsInTheHostSessionsTerms) {
    ASSERT_TRUE(run(host->db(), QStringLiteral("CREATE VIEW velta.tt_sessao AS SELECT "
                                               "current_setting('TimeZone') tz, "
                                               "current_setting('transaction_read_only') ro")));
    ASSERT_TRUE(run(host->db(), QStringLiteral("SET TimeZone = 'America/Sao_Paulo'")));
    ASSERT_TRUE(run(host->db(), QStringLiteral("SELECT set_config('velta.empresa', '7', false)")));
    const auto read = [this] {
        Query grid(*db);
        grid.setForwardOnly(true);
        grid.setFirstRowsSoon(true);
        grid.setSql({QStringLiteral("select tz, VELTA.PKG_VELTA.GET_EMPRESA empresa, ro "
                                    "from velta.tt_sessao")});
        grid.open();
        return QStringList{grid.field(0).asString(), grid.field(1).asString(),
                           grid.field(2).asString()};
    };
    EXPECT_EQ(read(), (QStringList{QStringLiteral("America/Sao_Paulo"), QStringLiteral("7"),
                                   QStringLiteral("on")}));
    ASSERT_TRUE(run(host->db(), QStringLiteral("RESET TimeZone")));
    ASSERT_TRUE(run(host->db(), QStringLiteral("SELECT set_config('velta.empresa', '', false)")));
    QSqlQuery zone(host->db());
    ASSERT_TRUE(zone.exec(QStringLiteral("SHOW TimeZone")) && zone.next());
    EXPECT_EQ(read(),
              (QStringList{zone.value(0).toString(), QStringLiteral("0"), QStringLiteral("on")}));
}

// Two grids at once (a search opened from a search) share the read's connection: closing one
// leaves the other reading, and the last one leaves nothing open there.
TEST_F(HostWorkTest, TwoGridsShareTheReadsConnection) {
    const auto openReads = [this] {
        return scalar(other, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE "
                                            "datname = current_database() AND state LIKE "
                                            "'idle in transaction%'"));
    };
    Query first(*db);
    openGrid(first);
    {
        Query second(*db);
        openGrid(second);
        EXPECT_EQ(openReads(), 1);
        first.close();
        EXPECT_EQ(readToTheEnd(second), 1000);
        EXPECT_EQ(openReads(), 0) << "read to its end, the last grid ends its transaction";
    }
    openGrid(first);
    EXPECT_EQ(openReads(), 1);
    first.close();
    EXPECT_EQ(openReads(), 0);
    EXPECT_FALSE(inTransaction(host->db()));
}

// The host's database goes away with the module: the read's connection closes with it.
TEST_F(HostWorkTest, TheReadsConnectionClosesWhenTheDatabaseDetaches) {
    const auto sessions = [this] {
        return scalar(other, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE "
                                            "datname = current_database()"));
    };
    const qint64 before = sessions();
    {
        Query grid(*db);
        openGrid(grid);
        EXPECT_EQ(sessions(), before + 1);
    }
    EXPECT_EQ(sessions(), before + 1) << "kept for the next read";
    db->detach();
    // The server notices the end of a session a moment after the client left.
    qint64 after = sessions();
    for (int i = 0; i < 200 && after != before; ++i) {
        usleep(10000);
        after = sessions();
    }
    EXPECT_EQ(after, before);
}

// The server refuses the read's own connection: the grid still reads every row, on the host's
// connection and outside any transaction.
TEST_F(HostWorkTest, ARefusedSecondConnectionLeavesTheHostsConnectionOutOfTransactions) {
    const QString name = QStringLiteral("\"%1\"").arg(host->location().databaseName);
    const QString adminName = QStringLiteral("tt-admin");
    int rows = 0;
    {
        // A database's connections are allowed or refused from another database.
        QSqlDatabase admin = QSqlDatabase::cloneDatabase(other, adminName);
        admin.setDatabaseName(QStringLiteral("postgres"));
        ASSERT_TRUE(admin.open()) << admin.lastError().text().toStdString();
        QSqlQuery refuse(admin);
        ASSERT_TRUE(
            refuse.exec(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS false").arg(name)))
            << refuse.lastError().text().toStdString();
        {
            Query grid(*db);
            openGrid(grid);
            rows = readToTheEnd(grid);
        }
        EXPECT_TRUE(
            run(admin, QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS true").arg(name)));
        admin.close();
    }
    QSqlDatabase::removeDatabase(adminName);
    EXPECT_EQ(rows, 1000);
    EXPECT_FALSE(inTransaction(host->db()));
}

} // namespace
