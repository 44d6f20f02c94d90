// `velta-host report` as a new user runs it: the same checks, session rows, demo repair and
// display handling as the window program, a request that no file name can extend, and the two
// output formats treating names, links and write failures alike. Runs under the suite's locale.
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>

using namespace Qt::StringLiterals;
using testsupport::Backend;
using testsupport::TestDatabase;

namespace {

// run() fills this by position, so the order of the fields must match its return statement. The
// exit code means something only when crashed is false.
struct HostRun {
    int exitCode = -1;
    QString out, err;
    bool crashed = false;
};

// A copy of the test's own environment, locale included, with Qt's offscreen platform chosen so
// that the host needs no display.
QProcessEnvironment offscreen() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    return env;
}

// Runs a program to its end and collects what it printed. The default is the host; the tests that
// limit file sizes pass /bin/sh, which sets the limit and then turns into the host.
HostRun run(const QStringList& args, const QProcessEnvironment& env = offscreen(),
            const QString& program = QStringLiteral(VELTA_HOST_PATH)) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    // Three minutes at most. A program that cannot be started fails here too, as waitForFinished
    // then returns false; the test still goes on with whatever was collected.
    EXPECT_TRUE(p.waitForFinished(180000)) << program.toStdString();
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError()), p.exitStatus() == QProcess::CrashExit};
}

/// The whole demo period, the analytic layout by date.
const QStringList kDemoReport{u"--layout"_s,  u"analitico"_s,  u"--quebra"_s, u"D"_s,
                              u"--de"_s,      u"01/01/2026"_s, u"--ate"_s,    u"31/12/2026"_s,
                              u"--empresa"_s, u"0"_s};

// The caller's arguments come after the demo's, so an option of kDemoReport given again here would
// appear twice on the command line.
QStringList report(const QStringList& args) {
    return QStringList{u"report"_s} + kDemoReport + args;
}

/// The row count the command reports ("…, N rows, total …").
qint64 rowsOf(const HostRun& r) {
    static const QRegularExpression rows(u"(\\d+) rows, total"_s);
    const QRegularExpressionMatch m = rows.match(r.err);
    // With no such line in the output the result is -1, which also fails a check for a minimum
    // number of rows.
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// Returns the first column of the first row. A failing statement is reported as a test failure and
// gives -1, which a caller expecting 0 cannot mistake for "no rows".
qint64 count(QSqlDatabase db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next()) {
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return -1;
    }
    return q.value(0).toLongLong();
}

/// Session rows that outlived their program. PostgreSQL keeps every session's rows in one
/// table; SQLite keeps them with the connection, and an older demo in a table of the schema.
qint64 leftSessionRows(QSqlDatabase db) {
    // The table is looked up first because counting the rows of one that does not exist would be a
    // failure. The name is in capitals since SQLite's = on text tells case apart, while the table
    // name in the later SELECT may be in either case.
    if (db.driverName() == u"QSQLITE"_s &&
        count(db,
              u"SELECT count(*) FROM velta.sqlite_master WHERE name = 'VELTA_SESSION_ROWS'"_s) == 0)
        return 0;
    return count(db, u"SELECT count(*) FROM velta.velta_session_rows"_s);
}

// The first n bytes, or fewer from a shorter file. A file that cannot be opened gives an empty
// array, so a comparison with a format's signature fails without a separate check.
QByteArray head(const QString& path, int n) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

// --- The session's options: the window program's checks and messages. ---

struct OptionCase {
    const char* name;
    QStringList args;
    // A part of the expected error text, not the whole of it: long values are cut in the message,
    // so those cases give only the beginning.
    const char* message;
};

// Runs the same bad options twice, once with the report command and once without it, which starts
// the window program. Both must exit with 2 and the same message; a window that opened instead
// would hold run() until its time limit.
TEST(HostBatchTest, SessionOptionsAreRefusedAsTheWindowProgramRefusesThem) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"x.pdf"_s);
    // 4294967297 is 2^32 + 1: cut to 32 bits it would become 1, a valid company, so the range has
    // to be checked on the full number. The values 0 and 9 lie just outside or beyond the ranges
    // named in the messages.
    const OptionCase cases[] = {
        {"company beyond 32 bits",
         {u"--company"_s, u"4294967297"_s},
         "--company must be a whole number from 1 to 999999, not '4294967297'"},
        {"company of twelve digits",
         {u"--company"_s, u"999999999999"_s},
         "--company must be a whole number from 1 to 999999, not '999999999999'"},
        {"company 0",
         {u"--company"_s, u"0"_s},
         "--company must be a whole number from 1 to 999999, not '0'"},
        {"language 9",
         {u"--language"_s, u"9"_s},
         "--language must be a whole number from 1 to 3, not '9'"},
        {"language 0",
         {u"--language"_s, u"0"_s},
         "--language must be a whole number from 1 to 3, not '0'"},
        {"empty user", {u"--user="_s}, "--user needs a user name"},
        {"empty database", {u"--database="_s}, "Invalid database location ''"},
        {"user with a line break",
         {u"--user"_s, u"VELTA\nX"_s},
         "--user: \"VELTA\\nX\" holds a control character"},
        {"user of 100,000 characters",
         {u"--user"_s, QString(100000, u'u')},
         "--user: a user name has at most 128 characters, not 100000"},
        {"company of 100,000 digits",
         {u"--company"_s, QString(100000, u'7')},
         "--company must be a whole number from 1 to 999999, not '7777"},
    };
    for (const OptionCase& c : cases) {
        // An output file is asked for in each batch run, so the bad option is what stands between
        // the command and a report.
        const HostRun batch = run(report(c.args + QStringList{u"--pdf"_s, pdf}));
        EXPECT_EQ(batch.exitCode, 2) << c.name << ": " << batch.err.toStdString();
        EXPECT_TRUE(batch.err.contains(QString::fromUtf8(c.message)))
            << c.name << ": " << batch.err.toStdString();
        const HostRun window = run(c.args);
        EXPECT_EQ(window.exitCode, 2) << c.name << ": " << window.err.toStdString();
        EXPECT_TRUE(window.err.contains(QString::fromUtf8(c.message)))
            << c.name << ": " << window.err.toStdString();
        EXPECT_FALSE(QFile::exists(pdf)) << c.name;
        // Whatever the argument, the message stays one short line.
        for (const HostRun* r : {&batch, &window})
            EXPECT_LT(r->err.section(u'\n', 0, 0).size(), 400) << c.name;
    }
}

// Holds option and value pairs for the argument test, and whole output requests for the archive
// suffix test.
struct ReportArgumentCase {
    const char* name;
    QStringList args;
    const char* message;
};

// The report's own arguments: a value is the whole value (no line break after it), and a
// message shows a value escaped and cut, never whole.
TEST(HostBatchTest, ReportArgumentsAreCheckedWholeAndEchoedShort) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"x.pdf"_s);
    const ReportArgumentCase cases[] = {
        {"code with a final line break",
         {u"--regiao"_s, u"1\n"_s},
         "--regiao: \"1\\n\" is not a whole number"},
        {"date with a final line break",
         {u"--de"_s, u"01/01/2026\n"_s},
         "--de: \"01/01/2026\\n\" is not a date"},
        {"code of 100,000 characters",
         {u"--regiao"_s, QString(100000, u'9')},
         "(100000 characters) is not a whole number"},
        {"layout with a line break",
         {u"--layout"_s, u"analitico\nX"_s},
         "unknown layout \"analitico\\nX\""},
    };
    for (const ReportArgumentCase& c : cases) {
        // Takes the demo's own value out before the bad one is added, so that an option is not
        // given twice. For "--de" the ten items lose "--de" and "01/01/2026" and the bad pair goes
        // at the end of the remaining eight; "--regiao" is not in the list, so nothing is removed.
        QStringList args = kDemoReport;
        for (qsizetype i = 0; i + 1 < c.args.size(); i += 2) {
            const qsizetype at = args.indexOf(c.args.at(i));
            if (at >= 0)
                args.remove(at, 2);
        }
        // Put together here instead of by report(), which would bring the removed values back.
        const HostRun r =
            run(QStringList{u"report"_s} + args + c.args + QStringList{u"--pdf"_s, pdf});
        EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err.toStdString();
        // Cutting the output at 500 characters keeps the failure readable should the 100,000
        // character value be echoed whole.
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message)))
            << c.name << ": " << r.err.left(500).toStdString();
        EXPECT_LT(r.err.section(u'\n', 0, 0).size(), 400) << c.name;
        EXPECT_FALSE(QFile::exists(pdf)) << c.name;
    }
}

// A ".raf" file is a report archive to the viewer and the print dialog: the batch writes one
// only when asked for an archive, and an archive only under that suffix.
TEST(HostBatchTest, OnlyAnArchiveIsWrittenUnderTheArchiveSuffix) {
    QTemporaryDir dir;
    // ".RAF" is refused like ".raf", so the suffix must be compared without regard to case. The
    // last case has two names that are fine by themselves and is refused for asking for two
    // outputs at once.
    const ReportArgumentCase cases[] = {
        {"PDF named .raf", {u"--pdf"_s, dir.filePath(u"x.raf"_s)}, "ends in .raf"},
        {"spreadsheet named .RAF", {u"--xlsx"_s, dir.filePath(u"x.RAF"_s)}, "ends in .raf"},
        {"archive named .pdf", {u"--archive"_s, dir.filePath(u"x.pdf"_s)}, "does not end in .raf"},
        {"archive and PDF",
         {u"--archive"_s, dir.filePath(u"x.raf"_s), u"--pdf"_s, dir.filePath(u"y.pdf"_s)},
         "give one of --pdf, --xlsx or --archive"},
    };
    for (const ReportArgumentCase& c : cases) {
        const HostRun r = run(report(c.args));
        EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message)))
            << c.name << ": " << r.err.toStdString();
        // Hidden files are listed as well, so a temporary file left behind by a refused request
        // would show up.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << c.name;
    }
}

// --- The default demo, created or repaired by the batch command as by the window. ---

enum class CutShort { SchemaOnly, EmptyFiles };

class HostBatchDefaultDemoTest : public ::testing::TestWithParam<CutShort> {};

// No database is named in the request, so the host falls back to its default demo, which
// XDG_DATA_HOME moves into a temporary folder. The test puts a half-made demo there first and
// expects the command to notice, rebuild it and still deliver the report.
TEST_P(HostBatchDefaultDemoTest, ACutShortDefaultDemoIsBuiltAgainBeforeTheReport) {
    QTemporaryDir data;
    QProcessEnvironment env = offscreen();
    env.insert(u"XDG_DATA_HOME"_s, data.path());
    hostdb::Location demo;
    // Must be the folder the host derives from XDG_DATA_HOME; otherwise the host would simply
    // create a new demo elsewhere and the repair would go untested.
    demo.sqliteDir = data.path() + u"/velta/demo"_s;
    {
        // What a creation killed at that moment leaves behind.
        QSqlDatabase db = hostdb::open(demo, u"cut-short"_s, true);
        // SchemaOnly leaves tables without their data. EmptyFiles adds nothing to what opening the
        // database made.
        if (GetParam() == CutShort::SchemaOnly)
            hostdb::createSchema(db);
        db.close();
    }
    // Qt wants no QSqlDatabase object using a connection when it is removed, which is why db lives
    // in a block of its own.
    QSqlDatabase::removeDatabase(u"cut-short"_s);

    const QString pdf = data.filePath(u"demo.pdf"_s);
    const HostRun r = run(report({u"--pdf"_s, pdf}), env);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"creating the demo database"_s)) << r.err.toStdString();
    EXPECT_GT(rowsOf(r), 100) << "a report of the rebuilt demo, not of nothing: "
                              << r.err.toStdString();
    {
        // Opens what the host left on disk under a new connection name and asks for its defect; an
        // empty answer means the rebuilt demo is complete.
        QSqlDatabase db = hostdb::open(demo, u"after"_s);
        EXPECT_EQ(hostdb::demoDefect(db), QString());
        db.close();
    }
    QSqlDatabase::removeDatabase(u"after"_s);
}

INSTANTIATE_TEST_SUITE_P(Moments, HostBatchDefaultDemoTest,
                         ::testing::Values(CutShort::SchemaOnly, CutShort::EmptyFiles),
                         [](const ::testing::TestParamInfo<CutShort>& i) {
                             return std::string(i.param == CutShort::SchemaOnly ? "SchemaOnly"
                                                                                : "EmptyFiles");
                         });

// --- On a named database of either backend. ---

class HostBatchTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        ASSERT_TRUE(dir.isValid());
    }
    // Names the test's own database, so these runs do not touch the default demo.
    QStringList on(const TestDatabase& db, const QStringList& args) const {
        return report(QStringList{u"--database"_s, db.location().toString()} + args);
    }
    // GoogleTest makes a new fixture object for each test, so the folder starts empty, and the
    // tests that compare its whole listing rely on that.
    QTemporaryDir dir;
};

// The default demo is rebuilt when incomplete, but a database the user named is refused with exit
// code 1 and left for the user to deal with. The message must say what is lacking.
TEST_P(HostBatchTest, ANamedDatabaseThatIsNotCompleteIsRefused) {
    TestDatabase schemaOnly(GetParam(), true);
    const QString pdf = dir.filePath(u"x.pdf"_s);
    const HostRun r = run(on(schemaOnly, {u"--pdf"_s, pdf}));
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"is incomplete"_s)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"DEMO_CONCLUIDA"_s)) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_P(HostBatchTest, SessionRowsGoWhenTheModuleIsNotALibrary) {
    TestDatabase demo(GetParam(), true, 1);
    // The file exists and can be read, so the run gets as far as loading it and fails there. That
    // failure has its own exit code, 3.
    const QString notALibrary = dir.filePath(u"libnot.so"_s);
    {
        QFile f(notALibrary);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a shared library\n");
    }
    const HostRun r =
        run(on(demo, {u"--module"_s, notALibrary, u"--pdf"_s, dir.filePath(u"x.pdf"_s)}));
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"cannot load the report module"_s)) << r.err.toStdString();
    // Counted through the test's own connection after the host has ended, so rows that the host
    // did not clear would be seen on PostgreSQL.
    EXPECT_EQ(leftSessionRows(demo.db()), 0) << "no session rows left behind";
}

TEST_P(HostBatchTest, AControlCharacterInTheFileNameIsRefusedNotReadAsARequestItem) {
    TestDatabase demo(GetParam(), true, 1);
    // If a line break ended an item of the request, the first name would write "inj.pdf" with a
    // region filter of 3. The other two put a line break inside the name and a tab before the
    // extension.
    for (const QString& name : {u"inj.pdf\nregiao=3"_s, u"line\nbreak.pdf"_s, u"tab\t.xlsx"_s}) {
        const QString option = name.endsWith(u".xlsx"_s) ? u"--xlsx"_s : u"--pdf"_s;
        const HostRun r = run(on(demo, {option, dir.filePath(name)}));
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(u"holds a control character"_s)) << r.err.toStdString();
        // The path of a written report goes to standard output, as the archive test shows, so a
        // refused run must leave it empty.
        EXPECT_TRUE(r.out.isEmpty()) << "no path printed: " << r.out.toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList())
            << "no file written (inj.pdf filtered to a region, or any other)";
    }
}

TEST_P(HostBatchTest, BatchOutputRunsOffscreenWhateverThePlatformNamed) {
    TestDatabase demo(GetParam(), true, 1);
    // Starts from the system's environment and not from offscreen(), because the host has to pick
    // the offscreen platform by itself.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    // Qt aborts a program that asks for xcb when there is no display to connect to. Without the
    // host's own choice this run would count as crashed.
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    const QString pdf = dir.filePath(u"no-display.pdf"_s);
    const HostRun r = run(on(demo, {u"--pdf"_s, pdf}), env);
    EXPECT_FALSE(r.crashed) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(head(pdf, 5), QByteArray("%PDF-"));
}

TEST_P(HostBatchTest, ALongFileNameIsWrittenInBothFormats) {
    TestDatabase demo(GetParam(), true, 1);
    for (const QString& ext : {u".pdf"_s, u".xlsx"_s}) {
        // The name has 250 characters in both cases: 246 + 4 for ".pdf" and 245 + 5 for ".xlsx".
        // File systems commonly allow 255 bytes, so a temporary name made by adding more than five
        // characters to this one would be too long.
        const QString name = QString(250 - ext.size(), u'r') + ext;
        const HostRun r =
            run(on(demo, {ext == u".pdf"_s ? u"--pdf"_s : u"--xlsx"_s, dir.filePath(name)}));
        EXPECT_EQ(r.exitCode, 0) << ext.toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(QFileInfo(dir.filePath(name)).size() > 0) << ext.toStdString();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2)
        << "no temporary file left: "
        << QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
}

// The output name is a link to a file in another folder. Both formats must fill the file behind
// the link and keep the link itself.
TEST_P(HostBatchTest, BothFormatsWriteThroughALinkAtTheOutputName) {
    TestDatabase demo(GetParam(), true, 1);
    QTemporaryDir elsewhere;
    for (const QString& ext : {u".pdf"_s, u".xlsx"_s}) {
        const QString real = elsewhere.filePath(u"real"_s + ext);
        const QString link = dir.filePath(u"link"_s + ext);
        {
            // The block closes the file, so the old contents are on disk before the host runs.
            QFile f(real);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old contents");
        }
        ASSERT_TRUE(QFile::link(real, link));
        const HostRun r = run(on(demo, {ext == u".pdf"_s ? u"--pdf"_s : u"--xlsx"_s, link}));
        ASSERT_EQ(r.exitCode, 0) << ext.toStdString() << ": " << r.err.toStdString();
        // Moving a finished file over the output name would replace the link with an ordinary
        // file; this check would catch that.
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << ext.toStdString() << ": the link stays";
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), real) << ext.toStdString();
        // "%P" begins a PDF, and "PK" begins the zip container that an .xlsx file is.
        EXPECT_EQ(head(real, 2), ext == u".pdf"_s ? QByteArray("%P") : QByteArray("PK"))
            << ext.toStdString() << ": the file it points to is the report";
    }
}

/// SIGXFSZ at its default action (which ends a process that writes past its file-size limit)
/// for the guard's lifetime, in this process and so in the programs it starts.
class DefaultFileSizeSignal {
public:
    // signal() returns the previous handler, which the destructor puts back. An ignored signal is
    // passed on to started programs, so if this process ignored SIGXFSZ the host would get plain
    // write errors and its own handling would go untested.
    DefaultFileSizeSignal() { m_old = std::signal(SIGXFSZ, SIG_DFL); }
    ~DefaultFileSizeSignal() { std::signal(SIGXFSZ, m_old); }
    // A copy would restore the old handler a second time, possibly while another guard is still in
    // force.
    DefaultFileSizeSignal(const DefaultFileSizeSignal&) = delete;
    DefaultFileSizeSignal& operator=(const DefaultFileSizeSignal&) = delete;

private:
    void (*m_old)(int) = nullptr;
};

// Limits the host to small files and asks for each format in turn. The run must end with exit code
// 1 and a message, not by the signal, and must leave no partial file under the output name.
TEST_P(HostBatchTest, AFailedWriteNamesItsCause) {
    TestDatabase demo(GetParam(), true, 1);
    // The signal is left at its default: the host itself must keep it from ending the run.
    const DefaultFileSizeSignal defaultAction;
    for (const QString& option : {u"--pdf"_s, u"--archive"_s, u"--xlsx"_s}) {
        SCOPED_TRACE(option.toStdString());
        // The file-size limit makes every write past 4 KiB fail part-way, as a full disk does.
        const QString file =
            dir.filePath(u"limited."_s + (option == u"--archive"_s ? u"raf"_s : option.mid(2)));
        // After the script text, sh takes the next argument as $0, here the host's path, and the
        // rest as "$@". The limit counts blocks of 512 bytes, so 8 gives 4096. exec replaces the
        // shell, so the exit code and any signal that run() sees are the host's own.
        QStringList args{u"-c"_s, u"ulimit -f 8; exec \"$0\" \"$@\""_s,
                         QStringLiteral(VELTA_HOST_PATH)};
        args += on(demo, {option, file});
        const HostRun r = run(args, offscreen(), u"/bin/sh"_s);
        EXPECT_FALSE(r.crashed) << "ended by a signal: " << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(u"Unknown error"_s)) << r.err.toStdString();
        // The cause: the system's words for EFBIG (in the program's locale) and the limit.
        if (option != u"--xlsx"_s) {
            // The spreadsheet's wording is left to AFailedXlsxWriteNamesItsCause.
            EXPECT_TRUE(r.err.contains(u"este processo grava arquivos de no máximo 4096 bytes"_s))
                << r.err.toStdString();
        }
        EXPECT_FALSE(QFile::exists(file));
    }
}

// Here the write that fails is not the report's but one SQLite makes for itself while grouping
// rows. The message must still name the folder and the limit, where SQLite alone would say just
// "disk I/O error".
TEST_P(HostBatchTest, SqlitesOwnTemporaryFileNamesItsCause) {
    if (GetParam() != Backend::SQLite)
        GTEST_SKIP() << "the server writes its own temporary files, out of this program's limits";
    // Enough rows that SQLite's grouping goes on in a temporary file before any page is
    // written: the synthetic layout (the analytic one streams in an index's order).
    TestDatabase demo(GetParam(), true, 10);
    const DefaultFileSizeSignal defaultAction;
    const QString temporary = dir.filePath(u"sqlite-tmp"_s);
    // The folder must exist, because SQLite passes over a temporary folder it cannot use and takes
    // another, and the message would then name the wrong place.
    ASSERT_TRUE(QDir().mkpath(temporary));
    QProcessEnvironment env = offscreen();
    // SQLite looks at this variable before its usual temporary folders, so the test knows which
    // path to expect in the message.
    env.insert(u"SQLITE_TMPDIR"_s, temporary);
    for (const QString& option : {u"--pdf"_s, u"--archive"_s, u"--xlsx"_s}) {
        SCOPED_TRACE(option.toStdString());
        const QString file =
            dir.filePath(u"limited."_s + (option == u"--archive"_s ? u"raf"_s : option.mid(2)));
        QStringList args{u"-c"_s, u"ulimit -f 8; exec \"$0\" \"$@\""_s,
                         QStringLiteral(VELTA_HOST_PATH)};
        QStringList request = on(demo, {option, file});
        // Swaps the layout in place. This relies on kDemoReport holding "analitico" as an item of
        // its own, since indexOf would otherwise return -1.
        request[request.indexOf(u"analitico"_s)] = u"sintetico"_s;
        args += request;
        // The expected text below takes strerror(EFBIG) from this process, so the host has to run
        // in the same locale; env, a copy of this environment, sees to that.
        const HostRun r = run(args, env, u"/bin/sh"_s);
        EXPECT_FALSE(r.crashed) << "ended by a signal: " << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        // SQLite's own words, then the folder and the system's words for EFBIG with the limit.
        EXPECT_TRUE(r.err.contains(u"disk I/O error (gravando um arquivo temporário em %1: %2 "
                                   "(este processo grava arquivos de no máximo 4096 bytes))"_s.arg(
                                       temporary, QString::fromLocal8Bit(std::strerror(EFBIG)))))
            << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(file));
    }
}

TEST_P(HostBatchTest, AnArchiveIsWrittenWithoutTheWindow) {
    TestDatabase demo(GetParam(), true, 1);
    const QString raf = dir.filePath(u"relatorio.raf"_s);
    const HostRun r = run(on(demo, {u"--archive"_s, raf}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // These eight bytes are the signature an archive starts with.
    EXPECT_EQ(head(raf, 8), QByteArray("VELTARAF"));
    EXPECT_TRUE(r.err.contains(u"pages written to"_s)) << r.err.toStdString();
    // The path goes to standard output and the remark about pages to standard error, so a script
    // can read the path alone.
    EXPECT_TRUE(r.out.contains(raf)) << r.out.toStdString();
}

// Points the output at a file the report is being read from, in four ways. The host must refuse
// with exit code 2 before it writes, or the report would overwrite its own source.
TEST_P(HostBatchTest, AFileOfTheDatabaseBeingReadIsNoOutput) {
    if (GetParam() != Backend::SQLite)
        GTEST_SKIP() << "a server's files are not this program's to name";
    TestDatabase demo(GetParam(), true, 1);
    const QDir folder(demo.location().sqliteDir);
    const QStringList files = folder.entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    const QString target = folder.filePath(files.first());
    // The first 1 MiB (1 << 20 bytes) is kept, to be compared again after each refused run.
    const QByteArray before = head(target, 1 << 20);
    const QString link = dir.filePath(u"link.pdf"_s);
    ASSERT_TRUE(QFile::link(target, link));
    // Comparing the text of the paths would catch the first case alone: the second goes up a
    // folder and back down, and the third has a different name in a different folder. The journal
    // need not exist to be refused, as SQLite looks for its rollback journal under exactly that
    // name.
    const struct {
        const char* name;
        QStringList args;
    } cases[] = {
        {"the file itself", {u"--pdf"_s, target}},
        {"another spelling",
         {u"--xlsx"_s, folder.filePath(u"../"_s + folder.dirName() + u"/"_s + files.first())}},
        {"a link to it", {u"--pdf"_s, link}},
        {"its journal", {u"--pdf"_s, target + u"-journal"_s}},
    };
    for (const auto& c : cases) {
        const HostRun r = run(on(demo, c.args));
        EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(u"is a file of the database being read"_s))
            << c.name << ": " << r.err.toStdString();
        EXPECT_EQ(head(target, 1 << 20), before) << c.name;
    }
}

// Gives a new role the right to read everything but one table. The host must name that table and
// must not suggest building the demo, because the data is there and only the permission is
// lacking.
TEST_P(HostBatchTest, AMissingGrantIsNamedNotTakenForAnIncompleteDemo) {
    if (GetParam() != Backend::PostgreSQL)
        GTEST_SKIP() << "SQLite has no grants";
    TestDatabase demo(GetParam(), true, 1);
    QSqlDatabase db = demo.db();
    // PostgreSQL roles belong to the whole server and not to one database, so the process id keeps
    // test programs running side by side from meeting on the same name.
    const QString role = u"velta_sem_grant_%1"_s.arg(QCoreApplication::applicationPid());
    // A failing statement is reported without ending the test, so the steps that drop the role are
    // still reached.
    auto exec = [&](const QString& sql) {
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    };
    exec(u"CREATE ROLE %1 LOGIN"_s.arg(role));
    QSqlQuery schemas(db);
    ASSERT_TRUE(schemas.exec(u"SELECT nspname FROM pg_namespace WHERE nspname LIKE 'velta%'"_s));
    while (schemas.next()) {
        // PostgreSQL asks for USAGE on the schema as well as SELECT on the table; with SELECT
        // alone the role could not reach any of them.
        exec(u"GRANT USAGE ON SCHEMA %1 TO %2"_s.arg(schemas.value(0).toString(), role));
        exec(u"GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO %2"_s.arg(schemas.value(0).toString(),
                                                                    role));
    }
    // Has to come after the grants in the loop, which would otherwise give the right back.
    exec(u"REVOKE SELECT ON velta_ven.MOTIVO_DEVOLUCAO_VENDA FROM %1"_s.arg(role));
    // A copy of the test database's location with just the user changed. The request is built with
    // report(), as on() would connect with the original user.
    hostdb::Location as = demo.location();
    as.user = role;
    const QString pdf = dir.filePath(u"x.pdf"_s);
    const HostRun r = run(report({u"--database"_s, as.toString(), u"--pdf"_s, pdf}));
    // DROP ROLE fails while the role still holds privileges in the database, so DROP OWNED takes
    // those away first. Both run before the results are checked.
    exec(u"DROP OWNED BY %1"_s.arg(role));
    exec(u"DROP ROLE %1"_s.arg(role));
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"may not read the table"_s)) << r.err.toStdString();
    // PostgreSQL folds unquoted names to lower case, so the table may be spelled either way in the
    // message.
    EXPECT_TRUE(r.err.contains(u"motivo_devolucao_venda"_s, Qt::CaseInsensitive))
        << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(u"--init-demo"_s)) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_P(HostBatchTest, AFailedXlsxWriteNamesItsCause) {
    TestDatabase demo(GetParam(), true, 1);
    const QString xlsx = dir.filePath(u"limited.xlsx"_s);
    // An ignored signal stays ignored across exec, so the host begins with SIGXFSZ already off and
    // a write past 4096 bytes fails with EFBIG. In AFailedWriteNamesItsCause the host has to
    // arrange this for itself.
    QStringList args{u"-c"_s, u"trap '' XFSZ; ulimit -f 8; exec \"$0\" \"$@\""_s,
                     QStringLiteral(VELTA_HOST_PATH)};
    args += on(demo, {u"--xlsx"_s, xlsx});
    const HostRun r = run(args, offscreen(), u"/bin/sh"_s);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    // As the PDF's: the file, then the system's words for EFBIG and the limit.
    EXPECT_TRUE(r.err.contains(u"Não foi possível gravar o arquivo \"%1\": "_s.arg(xlsx)))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"4096 bytes"_s)) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(xlsx));
}

// Runs the TEST_P cases once for each backend. The prefix makes the suite
// "Backends/HostBatchTest", which keeps it apart from the plain TEST cases that also use the name
// HostBatchTest and need no backend.
INSTANTIATE_TEST_SUITE_P(Backends, HostBatchTest, testsupport::allBackends(),
                         testsupport::backendName);

} // namespace
