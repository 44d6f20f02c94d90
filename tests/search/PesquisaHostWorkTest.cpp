// The search dialog open over more rows than its first batch while the host works on its own
// connection (PostgreSQL): what another session sees after the host's commit, rollback,
// failed statement or abrupt end is what the host did, as if no dialog were open.
#include "SearchTestSupport.h"

#include "data/DataModule_Library.h"
#include "platform/db/Database.h"
#include "platform/ui/QueryTableModel.h"
#include "search/C_PesquisaGlobal5.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using platform::Application;
using platform::Prompts;

namespace {

const QString kNumbers = QStringLiteral("select n \"Número\" from velta_fin.tt_numeros");

bool run(QSqlDatabase db, const QString& sql) {
    return QSqlQuery(db).exec(sql);
}

qint64 scalar(QSqlDatabase db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return q.value(0).toLongLong();
}

bool inTransaction(QSqlDatabase db) {
    return scalar(db, QStringLiteral("SELECT CASE WHEN now() = statement_timestamp() THEN 0 "
                                     "ELSE 1 END")) == 1;
}

/// A connection of another session to the shared database, closed with this object (the
/// shared database is dropped at the end).
class AnotherSession {
public:
    AnotherSession() {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(
            searchtest::sharedConnection(hostdb::Backend::PostgreSQL), kName);
        db.open();
    }
    ~AnotherSession() {
        QSqlDatabase::database(kName, false).close();
        QSqlDatabase::removeDatabase(kName);
    }
    AnotherSession(const AnotherSession&) = delete;
    AnotherSession& operator=(const AnotherSession&) = delete;
    qint64 rows() const {
        return scalar(QSqlDatabase::database(kName, false),
                      QStringLiteral("SELECT count(*) FROM velta_fin.tt_trabalho"));
    }

private:
    static inline const QString kName = QStringLiteral("tt-another-session");
};

struct HostCase {
    const char* name;
    std::function<void(QSqlDatabase host)> whileOpen;
    std::function<void(QSqlDatabase host)> afterClose;
    qint64 seenWhileOpen; ///< rows another session sees while the dialog is open
    qint64 seenAtTheEnd;
};

const HostCase kCases[] = {
    {"RolledBackStaysRolledBack",
     [](QSqlDatabase h) {
         EXPECT_TRUE(h.transaction());
         EXPECT_TRUE(run(h, QStringLiteral("INSERT INTO velta_fin.tt_trabalho VALUES (1)")));
     },
     [](QSqlDatabase h) { EXPECT_TRUE(h.rollback()); }, 0, 0},
    {"AutocommitWriteSeenAtOnce",
     [](QSqlDatabase h) {
         EXPECT_TRUE(run(h, QStringLiteral("INSERT INTO velta_fin.tt_trabalho VALUES (1)")));
     },
     {},
     1,
     1},
    {"FailedStatementKeepsTheEarlierWrite",
     [](QSqlDatabase h) {
         EXPECT_TRUE(run(h, QStringLiteral("INSERT INTO velta_fin.tt_trabalho VALUES (1)")));
         EXPECT_FALSE(run(h, QStringLiteral("INSERT INTO velta_fin.tt_trabalho VALUES (1)")));
     },
     {},
     1,
     1},
    {"CommittedWhileTheDialogReads",
     [](QSqlDatabase h) {
         EXPECT_TRUE(h.transaction());
         EXPECT_TRUE(run(h, QStringLiteral("INSERT INTO velta_fin.tt_trabalho VALUES (1)")));
         EXPECT_TRUE(h.commit());
     },
     {},
     1,
     1},
};

class PesquisaHostWorkTest : public ::testing::TestWithParam<HostCase> {
protected:
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(hostdb::Backend::PostgreSQL);
        host = searchtest::sharedConnection(hostdb::Backend::PostgreSQL);
        ASSERT_TRUE(run(host, QStringLiteral("CREATE TABLE IF NOT EXISTS velta_fin.tt_trabalho "
                                             "(n INTEGER PRIMARY KEY)")));
        ASSERT_TRUE(run(host, QStringLiteral("DELETE FROM velta_fin.tt_trabalho")));
        other = std::make_unique<AnotherSession>();
    }
    void TearDown() override { other.reset(); }
    qint64 seenByOthers() { return other->rows(); }
    QSqlDatabase host;
    std::unique_ptr<AnotherSession> other;
};

// The host starts from an idle connection: the dialog reads on to its end, the host's work
// is the host's alone, and no transaction is left open on its connection.
TEST_P(PesquisaHostWorkTest, WhatOthersSeeIsWhatTheHostDid) {
    const HostCase& c = GetParam();
    frameworktest::ScopedUiState ui;
    searchtest::SearchData data(hostdb::Backend::PostgreSQL);
    TF_PesquisaGlobal5 form;
    QStringList errors;
    Application::instance().setExceptionHandler(
        [&errors](QObject*, const std::exception& e) { errors << QString::fromUtf8(e.what()); });
    bool rowsLeft = false;
    bool hostInTransaction = true;
    qint64 seenWhileOpen = -1;
    int rows = 0;
    Prompts::setModalHook([&](QDialog*) {
        rowsLeft = !form.model()->allFetched();
        hostInTransaction = inTransaction(host);
        c.whileOpen(host);
        seenWhileOpen = seenByOthers();
        while (!form.model()->allFetched())
            form.model()->fetchMore({});
        rows = form.model()->rowCount();
        form.B_Cancela->click();
    });
    form.Open(kNumbers, 1, 1, 1, pgWordSearch, QString());
    if (c.afterClose)
        c.afterClose(host);
    EXPECT_TRUE(rowsLeft);
    EXPECT_FALSE(hostInTransaction) << "the dialog began a transaction on the host's";
    EXPECT_EQ(seenWhileOpen, c.seenWhileOpen);
    EXPECT_EQ(rows, 600);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(seenByOthers(), c.seenAtTheEnd);
    EXPECT_FALSE(inTransaction(host));
}

INSTANTIATE_TEST_SUITE_P(Cases, PesquisaHostWorkTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A process that ends abruptly with the dialog open loses nothing the host was told was done.
TEST(PesquisaHostWork, AnAutocommitWriteOutlivesAProcessEndingWithTheDialogOpen) {
    VELTA_SKIP_IF_NO_BACKEND(hostdb::Backend::PostgreSQL);
    QSqlDatabase shared = searchtest::sharedConnection(hostdb::Backend::PostgreSQL);
    ASSERT_TRUE(run(shared, QStringLiteral("CREATE TABLE IF NOT EXISTS velta_fin.tt_trabalho "
                                           "(n INTEGER PRIMARY KEY)")));
    ASSERT_TRUE(run(shared, QStringLiteral("DELETE FROM velta_fin.tt_trabalho")));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A host connection of its own: the parent's sockets are never touched here.
        int code = 3;
        try {
            QSqlDatabase mine = QSqlDatabase::cloneDatabase(shared, QStringLiteral("tt-child"));
            if (!mine.open())
                _Exit(4);
            frameworktest::ScopedUiState ui;
            platform::Database db(TDataModule_Library::DatabaseName());
            db.attach(mine.driver());
            TF_PesquisaGlobal5 form;
            Prompts::setModalHook([&](QDialog*) {
                const bool reading = !form.model()->allFetched();
                const bool written =
                    run(mine, QStringLiteral("INSERT INTO velta_fin.tt_trabalho VALUES (1)"));
                _Exit(reading && written ? 0 : 1);
            });
            form.Open(kNumbers, 1, 1, 1, pgWordSearch, QString());
            code = 2;
        } catch (...) {
            code = 5;
        }
        _Exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(AnotherSession().rows(), 1) << "the row the host was told was written is gone";
}

// Opened inside the host's transaction, the dialog lists the host's uncommitted rows; the
// host ends that transaction while the dialog is open: the dialog's next batch says so in
// words (never a SAVEPOINT error), and the host's commit stands.
TEST(PesquisaHostWork, TheHostEndingItsTransactionUnderTheDialog) {
    VELTA_SKIP_IF_NO_BACKEND(hostdb::Backend::PostgreSQL);
    frameworktest::ScopedUiState ui;
    searchtest::SearchData data(hostdb::Backend::PostgreSQL);
    QSqlDatabase host = data.connection();
    ASSERT_TRUE(run(host, QStringLiteral("CREATE TABLE IF NOT EXISTS velta_fin.tt_trabalho "
                                         "(n INTEGER PRIMARY KEY)")));
    ASSERT_TRUE(run(host, QStringLiteral("DELETE FROM velta_fin.tt_trabalho")));
    TF_PesquisaGlobal5 form;
    QStringList errors;
    Application::instance().setExceptionHandler(
        [&errors](QObject*, const std::exception& e) { errors << QString::fromUtf8(e.what()); });
    ASSERT_TRUE(host.transaction());
    ASSERT_TRUE(run(host, QStringLiteral("INSERT INTO velta_fin.tt_trabalho VALUES (1)")));
    int firstRows = 0;
    Prompts::setModalHook([&](QDialog*) {
        firstRows = form.model()->rowCount();
        EXPECT_TRUE(host.commit());
        for (int i = 0; i < 4 && !form.model()->allFetched(); ++i)
            form.model()->fetchMore({});
        form.B_Cancela->click();
    });
    form.Open(QStringLiteral("select n \"Número\" from velta_fin.tt_trabalho union all "
                             "select n from velta_fin.tt_numeros"),
              1, 1, 1, pgWordSearch, QString());
    EXPECT_EQ(firstRows, platform::QueryTableModel::batchSize);
    ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(errors.constFirst().contains(QStringLiteral("has ended")))
        << errors[0].toStdString();
    EXPECT_FALSE(inTransaction(host));
    EXPECT_EQ(AnotherSession().rows(), 1);
}

} // namespace
