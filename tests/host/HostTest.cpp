// velta-host as a user runs it: the demo database is created on either backend, and what
// cannot work ends with a clear message and a non-zero exit, never a crash.
#include "tests/support/TestDatabase.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

using testsupport::Backend;
using testsupport::TestDatabase;

namespace {

// Starts the host program as a child process and checks its exit code, its stderr text and the
// state of the database it leaves behind. Exit 2 stands for refused arguments, 1 for a database
// that cannot be used, 3 for a report module that cannot be loaded and 4 for a missing display.
// runHost does each run that goes to its end; the test that kills the host drives its own
// QProcess. Tests of a working database pass a module that does not exist, so exit 3 there means
// that the database was accepted. The HostDemoTest cases run once for each backend.
struct HostRun {
    int exitCode;
    QString stderrText;
    bool crashed;
};

QProcessEnvironment offscreen() {
    // Starts from the system environment so that the child keeps the library paths and settings it
    // needs, and changes just the platform.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

/// As on a machine without any display server.
QProcessEnvironment noDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    return env;
}

// The crash flag is kept apart because the exit code is not valid after a crash. The default
// environment is built anew at each call that gives none.
HostRun runHost(const QStringList& args, const QProcessEnvironment& env = offscreen()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VELTA_HOST_PATH), args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError()),
            p.exitStatus() == QProcess::CrashExit};
}

struct FailureCase {
    const char* name;
    QStringList args;
    int exitCode;
    const char* message;
};

TEST(HostTest, FailuresEndWithAMessageAndAnExitCode) {
    // Port 1 on the local machine stands for a server that does not answer. The scales 0 and 20000
    // lie on either side of the accepted range and must both be refused by an error naming the
    // option. Each message is only a part of the expected stderr, so the wording around it may
    // change.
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
        {"scale the generator refuses",
         {QStringLiteral("--init-demo"), QStringLiteral("--scale"), QStringLiteral("20000"),
          QStringLiteral("--database"), QStringLiteral("sqlite:/tmp/x")},
         2,
         "--scale"},
        {"unknown option", {QStringLiteral("--colour")}, 2, "colour"},
        {"language out of range",
         {QStringLiteral("--language"), QStringLiteral("9")},
         2,
         "--language"},
        {"company not a number",
         {QStringLiteral("--company"), QStringLiteral("x")},
         2,
         "--company"},
        {"empty user", {QStringLiteral("--user"), QString()}, 2, "--user"},
        {"stray argument", {QStringLiteral("report")}, 2, "report"},
        {"command after a host option",
         {QStringLiteral("--user"), QStringLiteral("x"), QStringLiteral("report"),
          QStringLiteral("--layout"), QStringLiteral("analitico")},
         2,
         "The command 'report' comes first"},
    };
    for (const FailureCase& c : cases) {
        const HostRun r = runHost(c.args);
        EXPECT_FALSE(r.crashed) << c.name;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.stderrText.toStdString();
        EXPECT_TRUE(r.stderrText.contains(QLatin1String(c.message)))
            << c.name << ": " << r.stderrText.toStdString();
    }
}

TEST(HostTest, HelpNeedsNoDisplay) {
    const HostRun r = runHost({QStringLiteral("--help")}, noDisplay());
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText.toStdString();
}

TEST(HostTest, NoDisplayIsSaidClearlyInsteadOfAnAbort) {
    QTemporaryDir dir;
    // The folder exists but holds no database, and still 4 is expected and not 1: the display has
    // to be checked before the database is.
    const HostRun r = runHost({QStringLiteral("--database"), QStringLiteral("sqlite:") + dir.path(),
                               QStringLiteral("--no-open")},
                              noDisplay());
    EXPECT_FALSE(r.crashed) << r.stderrText.toStdString();
    EXPECT_EQ(r.exitCode, 4) << r.stderrText.toStdString();
    EXPECT_TRUE(r.stderrText.contains(QStringLiteral("no display found")))
        << r.stderrText.toStdString();
}

// Puts the text after FROM into the statement unchanged, so a caller can add a WHERE clause to the
// table name, as the sqlite_master check does. A failed query marks the test as failed and gives
// -1, which no expected count equals.
qint64 countOf(QSqlDatabase db, const QString& table) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT count(*) FROM ") + table) || !q.next()) {
        ADD_FAILURE() << table.toStdString() << ": " << q.lastError().text().toStdString();
        return -1;
    }
    return q.value(0).toLongLong();
}

/// Runs as far as the module: a nonexistent module ends the run (exit 3) right after the
/// database was opened, checked and the session rows written.
const QStringList kNoModule{QStringLiteral("--module"), QStringLiteral("/nonexistent/libmodule.so"),
                            QStringLiteral("--no-open")};

TEST(HostTest, AnIncompleteDefaultDemoIsCreatedAgain) {
    QTemporaryDir data;
    QProcessEnvironment env = offscreen();
    // Moves the default demo folder into the temporary one, so that the run neither finds nor
    // touches a demo of the user who runs the tests.
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    hostdb::Location demo;
    demo.sqliteDir = data.path() + QStringLiteral("/velta/demo");
    {
        // What a demo creation killed after its schema leaves behind.
        QSqlDatabase db = hostdb::open(demo, QStringLiteral("half-made"), true);
        hostdb::createSchema(db);
        db.close();
    }
    // Qt wants no QSqlDatabase handle left when a connection is removed, so the block above ends
    // the life of db first.
    QSqlDatabase::removeDatabase(QStringLiteral("half-made"));
    // No location is given, so the host takes its default one, where the half-made demo lies. Exit
    // 3 then shows that it was replaced and opened.
    const HostRun r = runHost(kNoModule, env);
    EXPECT_EQ(r.exitCode, 3) << r.stderrText.toStdString();
    EXPECT_TRUE(r.stderrText.contains(QStringLiteral("creating the demo database")))
        << r.stderrText.toStdString();
    {
        QSqlDatabase db = hostdb::open(demo, QStringLiteral("after"));
        // An empty text means that demoDefect found nothing wrong.
        EXPECT_EQ(hostdb::demoDefect(db), QString());
        EXPECT_EQ(countOf(db, QStringLiteral("velta.v_boletim_ocorrencia_devolucao")), 1000);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("after"));
}

// Writes a location in the form that --database takes. User and host go in by one arg() call, so a
// percent sign in the user's name is not taken for the host's place marker.
QString locationText(const hostdb::Location& l) {
    return l.backend == Backend::SQLite ? QStringLiteral("sqlite:") + l.sqliteDir
                                        : QStringLiteral("postgresql://%1@%2:%3/%4")
                                              .arg(l.user, l.host)
                                              .arg(l.port)
                                              .arg(l.databaseName);
}

class HostDemoTest : public ::testing::TestWithParam<Backend> {};

// Creates a demo through the command line, then reads it in two ways: directly, for its rows, and
// by a second host run that must get past the database to the missing module. The last check
// differs by backend, since PostgreSQL has a session table to count while SQLite must have no such
// table in its file.
TEST_P(HostDemoTest, InitDemoCreatesTheDemoDatabaseThatTheHostThenOpens) {
    VELTA_SKIP_IF_NO_BACKEND(GetParam());
    TestDatabase target(GetParam(), false);
    const QString where = locationText(target.location());
    const HostRun init =
        runHost({QStringLiteral("--init-demo"), QStringLiteral("--database"), where});
    ASSERT_EQ(init.exitCode, 0) << init.stderrText.toStdString();
    EXPECT_TRUE(init.stderrText.contains(QStringLiteral("100%"))) << "progress on stderr";
    // A fresh connection: on SQLite the demo took the folder's place as a whole.
    QSqlDatabase fresh = target.openAnother();
    EXPECT_GT(countOf(fresh, QStringLiteral("velta.v_boletim_ocorrencia_devolucao")), 100);

    const HostRun badModule = runHost(QStringList{QStringLiteral("--database"), where} + kNoModule);
    EXPECT_EQ(badModule.exitCode, 3);
    EXPECT_TRUE(badModule.stderrText.contains(QStringLiteral("cannot load the report module")));
    // On SQLite the session rows live with the connection and no file holds them.
    if (GetParam() == Backend::PostgreSQL)
        EXPECT_EQ(countOf(fresh, QStringLiteral("velta.velta_session_rows")), 0)
            << "the session rows go with the failed run";
    else
        EXPECT_EQ(countOf(fresh, QStringLiteral("velta.sqlite_master WHERE name = "
                                                "'VELTA_SESSION_ROWS'")),
                  0);
}

TEST_P(HostDemoTest, ARefusedOrKilledDemoCreationLeavesTheOldDemo) {
    VELTA_SKIP_IF_NO_BACKEND(GetParam());
    TestDatabase target(GetParam(), false);
    const QString where = locationText(target.location());
    ASSERT_EQ(
        runHost({QStringLiteral("--init-demo"), QStringLiteral("--database"), where}).exitCode, 0);

    // Leaves a finished demo in place and asks for a scale out of range; the checks at the end
    // show that this refusal changed nothing either.
    const HostRun refused = runHost({QStringLiteral("--init-demo"), QStringLiteral("--scale"),
                                     QStringLiteral("20000"), QStringLiteral("--database"), where});
    EXPECT_EQ(refused.exitCode, 2) << refused.stderrText.toStdString();

    // Killed while it writes the new demo's rows.
    QProcess p;
    p.setProcessEnvironment(offscreen());
    // Progress goes to stderr, and waitForReadyRead watches just the current read channel; without
    // this line the loop below would not be woken by it.
    p.setReadChannel(QProcess::StandardError);
    p.start(QStringLiteral(VELTA_HOST_PATH),
            {QStringLiteral("--init-demo"), QStringLiteral("--scale"), QStringLiteral("40"),
             QStringLiteral("--database"), where});
    static const QRegularExpression percent(QStringLiteral("(\\d+)%"));
    QString progress;
    int reached = 0;
    // Searches all the text gathered so far, not the last piece, since a number may be split
    // between two reads: "2" followed by "5%" counts as 25. The loop also ends when nothing
    // arrives for a minute or the process exits, and the assertion after it tells these cases
    // apart.
    while (reached < 20 && p.waitForReadyRead(60000)) {
        progress += QString::fromUtf8(p.readAllStandardError());
        for (auto it = percent.globalMatch(progress); it.hasNext();)
            reached = qMax(reached, it.next().captured(1).toInt());
    }
    ASSERT_GE(reached, 20) << progress.toStdString();
    p.kill();
    // The killed process must be gone before the database is opened again.
    p.waitForFinished();

    QSqlDatabase fresh = target.openAnother();
    EXPECT_EQ(hostdb::demoDefect(fresh), QString());
    // A demo of scale 1 has 1000 rows here, so another count would show rows of the scale 40 run.
    EXPECT_EQ(countOf(fresh, QStringLiteral("velta.v_boletim_ocorrencia_devolucao")), 1000)
        << "the scale-1 demo is still there";
    const HostRun after = runHost(QStringList{QStringLiteral("--database"), where} + kNoModule);
    EXPECT_EQ(after.exitCode, 3) << after.stderrText.toStdString();
}

// Covers two kinds of incomplete database: one without the mark of a finished demo, and a finished
// one that lost a table. As the location is named on the command line, the host must stop with
// exit 1 and say what is missing, whereas an incomplete default demo is created again.
TEST_P(HostDemoTest, ANamedIncompleteDatabaseIsReportedWithTheCause) {
    VELTA_SKIP_IF_NO_BACKEND(GetParam());
    TestDatabase schemaOnly(GetParam(), true);
    HostRun r = runHost(
        QStringList{QStringLiteral("--database"), locationText(schemaOnly.location())} + kNoModule);
    EXPECT_EQ(r.exitCode, 1) << r.stderrText.toStdString();
    EXPECT_TRUE(r.stderrText.contains(QStringLiteral("incomplete"))) << r.stderrText.toStdString();
    EXPECT_TRUE(r.stderrText.contains(QStringLiteral("DEMO_CONCLUIDA")))
        << r.stderrText.toStdString();

    TestDatabase missingTable(GetParam(), true, 1);
    QSqlQuery drop(missingTable.db());
    ASSERT_TRUE(drop.exec(QStringLiteral("DROP TABLE velta_fin.cliente")));
    r = runHost(QStringList{QStringLiteral("--database"), locationText(missingTable.location())} +
                kNoModule);
    EXPECT_EQ(r.exitCode, 1) << r.stderrText.toStdString();
    // The case is ignored, so the message may write the table's name in capitals or not.
    EXPECT_TRUE(r.stderrText.contains(QStringLiteral("cliente"), Qt::CaseInsensitive))
        << "names the missing table: " << r.stderrText.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, HostDemoTest, testsupport::allBackends(),
                         testsupport::backendName);

} // namespace
