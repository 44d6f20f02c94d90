// Every test executable runs under a QApplication (offscreen unless told otherwise), so SQL
// drivers, widgets and the clipboard are available to any test. Deployment settings go to a
// private folder so tests never touch the user's configuration. The faces are the build's own
// test set (tests/CMakeLists.txt), so what falls back to which face is the same on any machine;
// child processes (velta-host) inherit it.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString fonts = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget())
                              .dir()
                              .filePath(QStringLiteral("../test-fonts/fonts.conf"));
    if (!qEnvironmentVariableIsSet("FONTCONFIG_FILE") && QFileInfo::exists(fonts))
        qputenv("FONTCONFIG_FILE", QDir::cleanPath(fonts).toUtf8());
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    if (!qEnvironmentVariableIsSet("VELTA_ROLE_PASSWORD"))
        qputenv("VELTA_ROLE_PASSWORD", "TESTROLE0123456789ABCDEFGHIJK");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
