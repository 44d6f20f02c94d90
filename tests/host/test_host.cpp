// velta-host as a user runs it: the demo database is created on either backend, and what
// cannot work ends with a clear message and a non-zero exit, never a crash.
#include "tests/support/TestDatabase.h"

#include <QProcess>
#include <QSqlQuery>

using testsupport::Backend;
using testsupport::TestDatabase;

namespace {

// Runs the host program offscreen as a child process and checks its exit code and stderr text. One
// test goes through a table of arguments and locations that must be refused, with 2 for a bad
// argument and 1 for a database that cannot be opened. The other creates a demo on each backend,
// counts its rows through the test's own connection and starts the host on it again. That second
// start names a module that does not exist, so exit 3 shows that the database was accepted.
struct HostRun {
    int exitCode;
    QString stderrText;
    bool crashed;
};

// The exit code is not valid after a crash, so the crash is reported in a field of its own.
HostRun runHost(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VELTA_HOST_PATH), args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError()),
            p.exitStatus() == QProcess::CrashExit};
}

// The message is a part of the text expected on stderr, not the whole of it.
struct FailureCase {
    const char* name;
    QStringList args;
    int exitCode;
    const char* message;
};

TEST(HostTest, FailuresEndWithAMessageAndAnExitCode) {
    const FailureCase cases[] = {
        {"unknown kind of location",
         {QStringLiteral("--database"), QStringLiteral("mysql://x")},
         2,
         "Invalid database location"},
        {"missing SQLite folder",
         {QStringLiteral("--database"), QStringLiteral("sqlite:/nonexistent/velta")},
         1,
         "Host database not found"},
        {"unreachable server",
         {QStringLiteral("--database"), QStringLiteral("postgresql://nobody@127.0.0.1:1/x")},
         1,
         "cannot open the database"},
        {"bad scale",
         {QStringLiteral("--init-demo"), QStringLiteral("--scale"), QStringLiteral("0"),
          QStringLiteral("--database"), QStringLiteral("sqlite:/tmp/x")},
         2,
         "--scale"},
    };
    // Each check prints the case's name, because all cases share these lines and a failure would
    // not tell which one it was.
    for (const FailureCase& c : cases) {
        const HostRun r = runHost(c.args);
        EXPECT_FALSE(r.crashed) << c.name;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.stderrText.toStdString();
        EXPECT_TRUE(r.stderrText.contains(QLatin1String(c.message)))
            << c.name << ": " << r.stderrText.toStdString();
    }
}

class HostDemoTest : public ::testing::TestWithParam<Backend> {};

TEST_P(HostDemoTest, InitDemoCreatesTheDemoDatabaseThatTheHostThenOpens) {
    VELTA_SKIP_IF_NO_BACKEND(GetParam());
    TestDatabase target(GetParam(), false);
    // Builds the text that --database takes: a folder for SQLite, or user, host, port and database
    // name for PostgreSQL.
    const QString where = target.location().backend == Backend::SQLite
                              ? QStringLiteral("sqlite:") + target.location().sqliteDir
                              : QStringLiteral("postgresql://%1@%2:%3/%4")
                                    .arg(target.location().user, target.location().host)
                                    .arg(target.location().port)
                                    .arg(target.location().databaseName);
    const HostRun init =
        runHost({QStringLiteral("--init-demo"), QStringLiteral("--database"), where});
    ASSERT_EQ(init.exitCode, 0) << init.stderrText.toStdString();
    EXPECT_TRUE(init.stderrText.contains(QStringLiteral("100%"))) << "progress on stderr";
    QSqlQuery q(target.db());
    // The count comes as a single row, and next() has to step onto it before value(0) can be read.
    ASSERT_TRUE(
        q.exec(QStringLiteral("SELECT count(*) FROM velta.v_boletim_ocorrencia_devolucao")) &&
        q.next());
    EXPECT_GT(q.value(0).toInt(), 100);

    // --no-open and the missing module keep the run from going on to a window.
    const HostRun badModule =
        runHost({QStringLiteral("--database"), where, QStringLiteral("--module"),
                 QStringLiteral("/nonexistent/libmodule.so"), QStringLiteral("--no-open")});
    EXPECT_EQ(badModule.exitCode, 3);
    EXPECT_TRUE(badModule.stderrText.contains(QStringLiteral("cannot load the report module")));
}

// Runs the demo test once for each backend that allBackends() gives; a backend that is not
// available is skipped inside the test.
INSTANTIATE_TEST_SUITE_P(Backends, HostDemoTest, testsupport::allBackends(),
                         testsupport::backendName);

} // namespace
