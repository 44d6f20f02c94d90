#pragma once
// A written PDF read back as text by poppler's pdftotext: what a reader of the file finds in it.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace testsupport {

/// The text of `path`; with `layout`, each page's words where they stand on it (-layout).
/// A file pdftotext cannot read fails the current test and gives what it printed.
inline QString pdfText(const QString& path, bool layout = true) {
    QStringList args;
    if (layout)
        args << QStringLiteral("-layout");
    args << path << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    EXPECT_TRUE(p.waitForFinished(60000)) << "pdftotext did not finish";
    EXPECT_EQ(p.exitCode(), 0) << "pdftotext could not read " << path.toStdString() << ": "
                               << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace testsupport
