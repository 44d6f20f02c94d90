// velta-host preview: a report archive that cannot be shown whole is refused with its reason
// before any window opens; bad arguments and a missing display have their own exit codes.
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Runs the host's preview command as a child process and checks how it refuses: exit 1 for an
// archive it cannot read, 2 for bad arguments, 4 without a display. runPreview folds the outcome
// of a run into one exit code and the stderr text, and the tests compare these. The archives are
// built in memory by emptyArchive and written to a temporary folder, so no sample files are
// needed.
struct PreviewRun {
    int exitCode;
    QString err;
};

// Negative codes come from this helper, so they cannot be mistaken for an expected 1, 2 or 4: -2
// for a run still going after two minutes, -1 for a crash. Both display variables are removed
// either way; the flag only decides whether Qt gets its offscreen platform instead.
PreviewRun runPreview(const QStringList& args, bool display = true) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (display)
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    else
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VELTA_HOST_PATH), QStringList{QStringLiteral("preview")} + args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        // Waits again so that the killed child has ended before its QProcess is destroyed.
        p.waitForFinished();
        return {-2, QStringLiteral("still running: a window was shown")};
    }
    return {p.exitStatus() == QProcess::CrashExit ? -1 : p.exitCode(),
            QString::fromUtf8(p.readAllStandardError())};
}

QByteArray be32(quint32 v) {
    QByteArray b(4, Qt::Uninitialized);
    qToBigEndian(v, b.data());
    return b;
}

/// An archive without pages, of the given version, its checksum right.
QByteArray emptyArchive(quint32 version) {
    QByteArray b = QByteArrayLiteral("VELTARAF") + be32(version) + be32(0);
    // The hash covers the 16 bytes before it (8 of signature, two numbers of 4), which makes 48
    // bytes in all. As it is computed for the version given, the version 2 case can only be
    // refused for its version, not for a wrong checksum.
    return b + QCryptographicHash::hash(b, QCryptographicHash::Sha256);
}

TEST(HostPreview, RefusesWhatIsNotAWholeArchiveOfThisVersion) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray content;
        const char* says;
    };
    const Case cases[] = {
        {"a PDF", QByteArrayLiteral("%PDF-1.4\n"), "não é um arquivo de relatório"},
        {"cut short", emptyArchive(1).chopped(1), "incompleto ou danificado"},
        {"version 2", emptyArchive(2), "versão 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("caso.raf"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        // Closing flushes the content to disk before the child opens the same path.
        f.close();
        const PreviewRun r = runPreview({QStringLiteral("--archive"), path});
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(path)) << r.err.toStdString();
    }
    const PreviewRun missing =
        runPreview({QStringLiteral("--archive"), dir.filePath(QStringLiteral("nenhum.raf"))});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("Não foi possível abrir")))
        << missing.err.toStdString();
}

TEST(HostPreview, BadArgumentsAndNoDisplay) {
    EXPECT_EQ(runPreview({QStringLiteral("--bogus")}).exitCode, 2);
    EXPECT_EQ(runPreview({QStringLiteral("extra")}).exitCode, 2);
    // No x.raf is created here, yet 4 is expected and not 1: the missing display has to be noticed
    // before the archive is.
    const PreviewRun r = runPreview({QStringLiteral("--archive"), QStringLiteral("x.raf")}, false);
    EXPECT_EQ(r.exitCode, 4) << r.err.toStdString();
}

} // namespace
