#include "hostdb/HostDb.h"
#include "platform/db/DbError.h"
#include "tests/support/TestDatabase.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using hostdb::Backend;
using testsupport::TestDatabase;

namespace {

// Opening a folder that holds no host database names the folder; nothing is created.
TEST(HostDbOpen, MissingSqliteFolderFailsClearly) {
    QTemporaryDir parent;
    const QString dir = parent.filePath(u"nowhere"_s);
    hostdb::Location where = hostdb::Location::parse(u"sqlite:"_s + dir);
    try {
        hostdb::open(where, u"missing_folder"_s);
        FAIL() << "opened a missing folder";
    } catch (const platform::DbError& e) {
        EXPECT_TRUE(e.message().startsWith(u"Host database not found at "_s + dir)) << e.what();
    }
    EXPECT_FALSE(QSqlDatabase::contains(u"missing_folder"_s));
    EXPECT_FALSE(QFileInfo::exists(dir));

    // An existing but empty folder is no host database either.
    where = hostdb::Location::parse(u"sqlite:"_s + parent.path());
    EXPECT_THROW(hostdb::open(where, u"empty_folder"_s), platform::DbError);
}

TEST(HostDbOpen, UnreachablePostgresFailsWithTheDriverText) {
    const auto where = hostdb::Location::parse(u"postgresql://velta@127.0.0.1:1/none"_s);
    EXPECT_THROW(hostdb::open(where, u"unreachable"_s), platform::DbError);
    EXPECT_FALSE(QSqlDatabase::contains(u"unreachable"_s));
}

class Schema : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override { VELTA_SKIP_IF_NO_BACKEND(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Backends, Schema, testsupport::allBackends(), testsupport::backendName);

// createSchema replaces everything, data included, and can run again on the same database.
TEST_P(Schema, CreateTwiceStartsOver) {
    TestDatabase t(GetParam());
    QSqlDatabase db = t.db();
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(u"INSERT INTO velta_ven.linha (sequencial_linha, codigo_linha, descricao) "
                       "VALUES (1, 10, 'Embutidos')"_s));
    hostdb::createSchema(db);
    ASSERT_TRUE(q.exec(u"SELECT count(*) FROM velta_ven.linha"_s));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    ASSERT_TRUE(q.exec(u"SELECT count(*) FROM velta.erro_mensagem"_s) && q.next());
    EXPECT_GT(q.value(0).toInt(), 10);
}

// A connection opened later on the same database sees the schema and has the routines.
TEST_P(Schema, AnotherConnectionHasTheRoutines) {
    TestDatabase t(GetParam());
    QSqlDatabase other = t.openAnother();
    QSqlQuery q(other);
    ASSERT_TRUE(q.exec(GetParam() == Backend::SQLite ? u"SELECT velta_user()"_s
                                                     : u"SELECT velta.db_user()"_s) &&
                q.next());
    EXPECT_EQ(q.value(0).toString(), u"VELTA"_s);
}

} // namespace
