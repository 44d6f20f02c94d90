// A fetch that fails is an error, never the end of the rows: a report or export that streams
// rows must not deliver a shortened result as if it were complete.
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "tests/support/TestDatabase.h"

#include <QSqlQuery>
#include <QThread>

using platform::Database;
using platform::DbError;
using platform::Query;
using testsupport::Backend;
using testsupport::TestDatabase;

namespace {

/// The alias under which these tests register their database.
const QString kAlias = QStringLiteral("Data_Base");

// Enough rows that PostgreSQL streams the first ones before the failing one is produced.
constexpr int kRows = 20000;
constexpr int kFailFrom = 10001;

class FetchErrorTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        host = std::make_unique<TestDatabase>(GetParam());
        QSqlQuery q(host->db());
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE velta.tt_row (codigo INTEGER)")));
        ASSERT_TRUE(q.exec(
            GetParam() == Backend::SQLite
                ? QStringLiteral("INSERT INTO velta.tt_row WITH RECURSIVE s(n) AS (SELECT 1 UNION "
                                 "ALL SELECT n + 1 FROM s WHERE n < %1) SELECT n FROM s")
                      .arg(kRows)
                : QStringLiteral("INSERT INTO velta.tt_row SELECT generate_series(1, %1)")
                      .arg(kRows)));
        db = std::make_unique<Database>(kAlias);
        db->attach(host->db().driver());
    }
    void TearDown() override {
        db.reset();
        host.reset();
    }

    /// The first rows come back; producing row kFailFrom raises the online accounting's error.
    void failMidway(Query& q) {
        QSqlDatabase conn = host->db();
        hostdb::addPendingInconsistency(conn, 1, QDate(2026, 1, 1), 1, QStringLiteral("NF"),
                                        QStringLiteral("1"), QStringLiteral("x"));
        q.setSql({QStringLiteral("SELECT codigo,"),
                  QStringLiteral("       CASE WHEN codigo < %1 THEN NULL").arg(kFailFrom),
                  QStringLiteral("            ELSE VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.VALIDA"),
                  QStringLiteral("       END CHECK_COL"), QStringLiteral("  FROM velta.tt_row")});
    }

    std::unique_ptr<TestDatabase> host;
    std::unique_ptr<Database> db;
};

struct ReadMode {
    const char* name;
    bool forwardOnly;
    bool firstRowsSoon;
};

TEST_P(FetchErrorTest, AnErrorWhileRowsAreProducedIsRaisedNotTakenForTheEnd) {
    const ReadMode modes[] = {{"forward-only (streamed)", true, false},
                              {"forward-only, first rows soon (batches)", true, true},
                              {"scrollable", false, false}};
    for (const ReadMode& mode : modes) {
        Query q(*db);
        failMidway(q);
        q.setForwardOnly(mode.forwardOnly);
        q.setFirstRowsSoon(mode.firstRowsSoon);
        int read = 0;
        QString error;
        try {
            q.open();
            while (!q.eof()) {
                ++read;
                q.next();
            }
        } catch (const DbError& e) {
            error = e.message();
        }
        EXPECT_TRUE(error.contains(QStringLiteral("ORA-20900")))
            << mode.name << ": read " << read << " rows, error '" << error.toStdString() << "'";
        EXPECT_LT(read, kRows) << mode.name;
        EXPECT_FALSE(q.active()) << mode.name << ": a failed query is closed";
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, FetchErrorTest, testsupport::allBackends(),
                         testsupport::backendName);

/// The server ends the session while the rows stream: the reader gets an error, and the
/// statements after it carry a message.
TEST(DroppedConnectionTest, TerminatedBackendIsAnErrorForTheReaderAndLaterStatements) {
    VELTA_SKIP_IF_NO_BACKEND(Backend::PostgreSQL);
    TestDatabase host(Backend::PostgreSQL);
    QSqlDatabase other = host.openAnother();
    QSqlQuery setup(host.db());
    // PostgreSQL builds the whole result of a prepared statement before it sends the first
    // row. It notices the kill while it waits on a full socket, so the result must outgrow
    // whatever the two sockets buffer (some machines tune them to tens of megabytes):
    // 250 MB of wide rows.
    constexpr int kTotal = 25000;
    ASSERT_TRUE(setup.exec(QStringLiteral("CREATE VIEW velta.tt_n AS SELECT n, repeat('x', 10000) "
                                          "AS pad FROM generate_series(1, %1) n")
                               .arg(kTotal)));
    ASSERT_TRUE(setup.exec(QStringLiteral("SELECT pg_backend_pid()")) && setup.next());
    const int backend = setup.value(0).toInt();
    setup.finish();

    Database db(kAlias);
    db.attach(host.db().driver());
    Query q(db);
    q.setForwardOnly(true);
    q.setSql({QStringLiteral("SELECT N, PAD FROM velta.tt_n")});
    q.open();
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(q.next());

    QSqlQuery kill(other);
    ASSERT_TRUE(kill.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(backend)));
    // Reading on at once would let the server go on sending; wait until the session is gone.
    bool gone = false;
    for (int i = 0; i < 1000 && !gone; ++i) {
        QSqlQuery alive(other);
        ASSERT_TRUE(alive.exec(
            QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = %1").arg(backend)));
        gone = !alive.next();
        if (!gone)
            QThread::msleep(10);
    }
    ASSERT_TRUE(gone) << "the server did not end the session within 10 s";

    qint64 read = 100;
    QString error;
    try {
        while (q.next())
            ++read;
    } catch (const DbError& e) {
        error = e.message();
    }
    EXPECT_FALSE(error.isEmpty()) << "read " << read << " rows and took that for the end";
    EXPECT_LT(read, kTotal);

    Query later(db);
    later.setSql({QStringLiteral("SELECT 1 X FROM DUAL")});
    try {
        later.open();
        ADD_FAILURE() << "a statement on a dropped connection succeeded";
    } catch (const DbError& e) {
        EXPECT_FALSE(e.message().trimmed().isEmpty()) << "an empty message makes a blank window";
    }
}

} // namespace
