// The SQLite schema files are one database to their users: a transaction that writes to
// several of them commits in all or in none, even when the process dies while committing.
#include "hostdb/HostDb.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const char* const kWriterDir = "VELTA_ATOMIC_WRITER_DIR";

hostdb::Location locationOf(const QString& dir) {
    hostdb::Location where;
    where.backend = hostdb::Backend::SQLite;
    where.sqliteDir = dir;
    return where;
}

bool run(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return false;
}

/// Not a test of its own: the child process the kill loop starts. It commits forever, each
/// transaction adding the same number to a table in every schema file.
TEST(AtomicCommitWriter, CommitsUntilKilled) {
    if (!qEnvironmentVariableIsSet(kWriterDir))
        GTEST_SKIP() << "run by AtomicCommit.KilledWhileCommittingLeavesAllFilesOrNone";
    QSqlDatabase db = hostdb::open(locationOf(qEnvironmentVariable(kWriterDir)), u"writer"_s);
    for (int n = 1;; ++n) {
        ASSERT_TRUE(db.transaction());
        for (const QString& schema : hostdb::schemaNames())
            ASSERT_TRUE(run(
                db, u"INSERT INTO %1.tt_commit VALUES (%2, zeroblob(20000))"_s.arg(schema).arg(n)));
        ASSERT_TRUE(db.commit()) << db.lastError().text().toStdString();
        std::printf("%d\n", n);
        std::fflush(stdout);
    }
}

TEST(AtomicCommit, KilledWhileCommittingLeavesAllFilesOrNone) {
    QTemporaryDir dir;
    {
        QSqlDatabase db = hostdb::open(locationOf(dir.path()), u"setup"_s, true);
        for (const QString& schema : hostdb::schemaNames())
            ASSERT_TRUE(run(db, u"CREATE TABLE %1.tt_commit (n INTEGER, pad BLOB)"_s.arg(schema)));
        db.close();
    }
    QSqlDatabase::removeDatabase(u"setup"_s);

    auto* rng = QRandomGenerator::global();
    const int rounds = 40;
    for (int round = 0; round < rounds; ++round) {
        QProcess writer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kWriterDir), dir.path());
        writer.setProcessEnvironment(env);
        writer.start(QCoreApplication::applicationFilePath(),
                     {u"--gtest_filter=AtomicCommitWriter.CommitsUntilKilled"_s});
        ASSERT_TRUE(writer.waitForStarted());
        // Kill after a random number of commits, at whatever point the next one has reached.
        const int commits = int(rng->bounded(1, 6));
        int seen = 0;
        while (seen < commits && writer.waitForReadyRead(30000))
            while (writer.canReadLine() && seen < commits)
                if (writer.readLine().trimmed().toInt() > 0)
                    ++seen;
        ASSERT_EQ(seen, commits) << writer.readAllStandardError().toStdString();
        writer.kill();
        writer.waitForFinished();

        const QString cn = u"check%1"_s.arg(round);
        {
            QSqlDatabase db = hostdb::open(locationOf(dir.path()), cn);
            QStringList counts;
            for (const QString& schema : hostdb::schemaNames()) {
                QSqlQuery q(db);
                ASSERT_TRUE(q.exec(u"SELECT count(*) || '/' || coalesce(max(n), 0) FROM "
                                   "%1.tt_commit"_s.arg(schema)) &&
                            q.next())
                    << q.lastError().text().toStdString();
                counts << q.value(0).toString();
            }
            counts.removeDuplicates();
            ASSERT_EQ(counts.size(), 1)
                << "round " << round
                << ": the files disagree: " << counts.join(u", "_s).toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase(cn);
    }
}

} // namespace
