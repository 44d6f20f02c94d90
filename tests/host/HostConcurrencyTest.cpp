// Several velta-host programs on one database at once: a report that is reading does not hold
// up other starts, and a demo replaced under a running report never leaves it with SQLite's
// words for vanished files. The reading report is paused (SIGSTOP) in the middle of its rows,
// so the overlap does not depend on timing.
#include "tests/support/TestDatabase.h"

#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

using namespace Qt::StringLiterals;
using testsupport::Backend;
using testsupport::TestDatabase;

namespace {

struct Finished {
    int exitCode = -1;
    QString err;
    bool crashed = false;
};

QProcessEnvironment offscreen() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    return env;
}

Finished wait(QProcess& p, QString err = {}) {
    EXPECT_TRUE(p.waitForFinished(300000));
    err += QString::fromUtf8(p.readAllStandardError());
    return {p.exitCode(), err, p.exitStatus() == QProcess::CrashExit};
}

Finished run(const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(offscreen());
    p.start(QStringLiteral(VELTA_HOST_PATH), args);
    return wait(p);
}

QStringList reportOn(const hostdb::Location& where, const QString& pdf) {
    return {u"report"_s,     u"--database"_s, where.toString(), u"--layout"_s,   u"analitico"_s,
            u"--quebra"_s,   u"D"_s,          u"--de"_s,        u"01/01/2026"_s, u"--ate"_s,
            u"31/12/2026"_s, u"--empresa"_s,  u"0"_s,           u"--pdf"_s,      pdf};
}

/// A report that has read part of its rows and is stopped there, its statement still open.
class PausedReport {
public:
    PausedReport(const hostdb::Location& where, const QString& pdf) {
        m_p.setProcessEnvironment(offscreen());
        m_p.setReadChannel(QProcess::StandardError);
        m_p.start(QStringLiteral(VELTA_HOST_PATH), reportOn(where, pdf));
        // The module reports every 50 pages; the first such line means rows are being read.
        while (!m_err.contains(u"page 50"_s) && m_p.waitForReadyRead(120000))
            m_err += QString::fromUtf8(m_p.readAllStandardError());
        m_paused = m_err.contains(u"page 50"_s) && ::kill(pid_t(m_p.processId()), SIGSTOP) == 0;
    }
    ~PausedReport() {
        if (m_p.state() != QProcess::NotRunning) {
            resume();
            m_p.kill();
            m_p.waitForFinished();
        }
    }
    bool paused() const { return m_paused; }
    QString progress() const { return m_err; }
    void resume() {
        if (m_paused)
            ::kill(pid_t(m_p.processId()), SIGCONT);
        m_paused = false;
    }
    Finished finish() {
        resume();
        return wait(m_p, m_err);
    }

private:
    QProcess m_p;
    QString m_err;
    bool m_paused = false;
};

class HostConcurrencyTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        ASSERT_TRUE(dir.isValid());
        // The scale-1 demo's report has about 90 pages: page 50 is in the middle of its rows.
        demo = std::make_unique<TestDatabase>(GetParam(), true, 1);
    }
    void TearDown() override { demo.reset(); }
    QTemporaryDir dir;
    std::unique_ptr<TestDatabase> demo;
};

TEST_P(HostConcurrencyTest, AReadingReportHoldsUpNeitherASecondReportNorAWindowStart) {
    PausedReport reading(demo->location(), dir.filePath(u"long.pdf"_s));
    ASSERT_TRUE(reading.paused()) << reading.progress().toStdString();

    const Finished second = run(reportOn(demo->location(), dir.filePath(u"second.pdf"_s)));
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    // A window start goes as far as the module: database opened, session rows written; the
    // module given is not one, so it ends there (exit 3) instead of showing a window.
    const Finished window = run({u"--database"_s, demo->location().toString(), u"--module"_s,
                                 dir.filePath(u"none.so"_s), u"--no-open"_s});
    EXPECT_EQ(window.exitCode, 3) << window.err.toStdString();
    EXPECT_TRUE(window.err.contains(u"cannot load the report module"_s))
        << window.err.toStdString();
    for (const Finished* f : {&second, &window})
        EXPECT_FALSE(f->err.contains(u"locked"_s)) << f->err.toStdString();

    const Finished first = reading.finish();
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
}

TEST_P(HostConcurrencyTest, ADemoReplacedUnderARunningReportNeverGivesADiskError) {
    PausedReport reading(demo->location(), dir.filePath(u"old.pdf"_s));
    ASSERT_TRUE(reading.paused()) << reading.progress().toStdString();

    QProcess init;
    init.setProcessEnvironment(offscreen());
    init.start(QStringLiteral(VELTA_HOST_PATH),
               {u"--init-demo"_s, u"--database"_s, demo->location().toString()});
    if (GetParam() == Backend::SQLite) {
        // The new demo takes the folder's place while the report is stopped on the old one.
        const Finished replaced = wait(init);
        EXPECT_EQ(replaced.exitCode, 0) << replaced.err.toStdString();
    }
    // PostgreSQL: the new demo's transaction waits for the report's reads to end.
    const Finished first = reading.finish();
    if (GetParam() == Backend::PostgreSQL) {
        const Finished replaced = wait(init);
        EXPECT_EQ(replaced.exitCode, 0) << replaced.err.toStdString();
    }
    EXPECT_FALSE(first.crashed);
    for (const char* never : {"disk I/O error", "readonly database", "malformed"})
        EXPECT_FALSE(first.err.contains(QLatin1String(never))) << first.err.toStdString();
    EXPECT_TRUE(first.exitCode == 0 || (first.exitCode == 1 && first.err.contains(u"replaced"_s)))
        << "finished on the old demo, or stopped naming the replaced one: "
        << first.err.toStdString();

    const Finished after = run(reportOn(demo->location(), dir.filePath(u"new.pdf"_s)));
    EXPECT_EQ(after.exitCode, 0) << after.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, HostConcurrencyTest, testsupport::allBackends(),
                         testsupport::backendName);

} // namespace
