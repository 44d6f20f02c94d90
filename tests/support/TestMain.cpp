// Every test executable runs under a QApplication (offscreen unless told otherwise), so SQL
// drivers, widgets and the clipboard are available to any test. Deployment settings go to a
// private folder so tests never touch the user's configuration.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    if (!qEnvironmentVariableIsSet("VELTA_ROLE_PASSWORD"))
        qputenv("VELTA_ROLE_PASSWORD", "TESTROLE0123456789ABCDEFGHIJK");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
