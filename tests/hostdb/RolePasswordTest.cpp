// The role password is a deployment setting: environment first, then the owner-only file;
// createSchema generates and stores one when the deployment has none.
#include "hostdb/HostDb.h"
#include "platform/db/DeploymentSettings.h"
#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using platform::DeploymentSettings;

namespace {

/// A settings folder of its own for one test; the previous one comes back afterwards.
class RolePassword : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
        qunsetenv("VELTA_ROLE_PASSWORD");
    }
    void TearDown() override {
        qputenv("XDG_CONFIG_HOME", m_savedConfig);
        qunsetenv("VELTA_ROLE_PASSWORD");
    }

    QTemporaryDir m_dir;
    QByteArray m_savedConfig;
};

TEST_F(RolePassword, EnvironmentComesBeforeTheFile) {
    EXPECT_EQ(DeploymentSettings::filePath(), m_dir.path() + u"/velta/velta.conf"_s);
    EXPECT_TRUE(DeploymentSettings::rolePassword().isEmpty()) << "nothing configured";

    DeploymentSettings::storeRolePassword(u"FROMFILE"_s);
    EXPECT_EQ(DeploymentSettings::rolePassword(), u"FROMFILE"_s);
    EXPECT_EQ(QFile::permissions(DeploymentSettings::filePath()),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                  QFileDevice::WriteUser)
        << "readable by the owner only";

    qputenv("VELTA_ROLE_PASSWORD", "FROMENV");
    EXPECT_EQ(DeploymentSettings::rolePassword(), u"FROMENV"_s);
}

TEST_F(RolePassword, CreateSchemaGeneratesOneWhenNoneIsSet) {
    testsupport::TestDatabase t(hostdb::Backend::SQLite);
    const QString generated = DeploymentSettings::rolePassword();
    EXPECT_TRUE(QRegularExpression(u"^[A-Z0-9]{29}$"_s).match(generated).hasMatch());

    // A second schema keeps the deployment's password.
    QSqlDatabase db = t.db();
    hostdb::createSchema(db);
    EXPECT_EQ(DeploymentSettings::rolePassword(), generated);
}

} // namespace
