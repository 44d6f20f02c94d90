// createSchema stores a generated role password in the user's settings file when none is
// configured; these tests must neither read nor write the real one.
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SettingsIsolation : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
        qunsetenv("VELTA_ROLE_PASSWORD");
    }

private:
    QTemporaryDir m_dir;
};

const auto* const kIsolation = ::testing::AddGlobalTestEnvironment(new SettingsIsolation);

} // namespace
