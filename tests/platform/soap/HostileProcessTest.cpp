// Hostile answers in a child process under a cap on its address space: a crash, an abort or a
// runaway allocation ends the child, and the test reads how it ended.
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct ChildRun {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QString output;
};

// Runs the child up to a bound that only a hung child reaches.
ChildRun runChild(const QStringList& args) {
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop loop;
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&child, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    child.start(QStringLiteral(VELTA_SOAP_HOSTILE_CHILD), args);
    bound.start(180000);
    if (child.state() != QProcess::NotRunning)
        loop.exec();
    ChildRun run;
    run.finished = child.state() == QProcess::NotRunning;
    if (!run.finished) {
        child.kill();
        child.waitForFinished();
    }
    run.status = child.exitStatus();
    run.code = child.exitCode();
    run.output = QString::fromUtf8(child.readAll());
    return run;
}

// Mutated answers of both styles: each ends in OK with the right values or in a SoapError,
// within its time-out, and the whole run stays under the cap.
TEST(HostileProcess, MutatedAnswersEndInRightValuesOrAnError) {
    for (const char* seed : {"1", "2", "3"}) {
        const ChildRun run = runChild({QStringLiteral("mutations"), QString::fromLatin1(seed),
                                       QStringLiteral("1000"), QStringLiteral("1024")});
        ASSERT_TRUE(run.finished) << "seed " << seed << " hung:\n" << qPrintable(run.output);
        EXPECT_EQ(run.status, QProcess::NormalExit) << "seed " << seed << " crashed:\n"
                                                    << qPrintable(run.output);
        EXPECT_EQ(run.code, 0) << "seed " << seed << ":\n" << qPrintable(run.output);
        EXPECT_TRUE(run.output.contains(QLatin1String("cases 1000 "))) << qPrintable(run.output);
    }
}

} // namespace
