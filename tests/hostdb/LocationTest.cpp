#include "hostdb/HostDb.h"
#include "platform/db/DbError.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using hostdb::Backend;
using hostdb::Location;

namespace {

struct GoodCase {
    const char* name;
    QString text;
    Backend backend;
    QString dirOrHost;
    int port;
    QString user;
    QString password;
    QString database;
    QString shown; ///< toString(): never the password
};

class LocationParseGood : public ::testing::TestWithParam<GoodCase> {};

TEST_P(LocationParseGood, ParsesEveryField) {
    const GoodCase& c = GetParam();
    const Location where = Location::parse(c.text);
    EXPECT_EQ(where.backend, c.backend);
    if (c.backend == Backend::SQLite) {
        EXPECT_EQ(where.sqliteDir, c.dirOrHost);
    } else {
        EXPECT_EQ(where.host, c.dirOrHost);
        EXPECT_EQ(where.port, c.port);
        EXPECT_EQ(where.user, c.user);
        EXPECT_EQ(where.password, c.password);
        EXPECT_EQ(where.databaseName, c.database);
    }
    EXPECT_EQ(where.toString(), c.shown);
    EXPECT_FALSE(!c.password.isEmpty() && where.toString().contains(c.password));
}

const QString kCwd = QDir::currentPath();

INSTANTIATE_TEST_SUITE_P(
    Table, LocationParseGood,
    ::testing::Values(
        // An absolute folder is kept as written (cleaned).
        GoodCase{"SqliteAbsolute",
                 u"sqlite:/var/lib/velta/"_s,
                 Backend::SQLite,
                 u"/var/lib/velta"_s,
                 0,
                 {},
                 {},
                 {},
                 u"sqlite:/var/lib/velta"_s},
        // A relative folder is made absolute against the working directory.
        GoodCase{"SqliteRelative",
                 u"sqlite:demo/db"_s,
                 Backend::SQLite,
                 kCwd + u"/demo/db"_s,
                 0,
                 {},
                 {},
                 {},
                 u"sqlite:"_s + kCwd + u"/demo/db"_s},
        // Without a port the PostgreSQL default 5432 applies.
        GoodCase{"PgDefaultPort",
                 u"postgresql://velta@dbserver/erp"_s,
                 Backend::PostgreSQL,
                 u"dbserver"_s,
                 5432,
                 u"velta"_s,
                 {},
                 u"erp"_s,
                 u"postgresql://velta@dbserver:5432/erp"_s},
        // The password is parsed (percent-decoded) but never shown.
        GoodCase{"PgPasswordHidden", u"postgresql://ana:s%40cret@10.0.0.5:6543/velta"_s,
                 Backend::PostgreSQL, u"10.0.0.5"_s, 6543, u"ana"_s, u"s@cret"_s, u"velta"_s,
                 u"postgresql://ana@10.0.0.5:6543/velta"_s}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    QString text;
};

class LocationParseBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(LocationParseBad, ThrowsDbErrorWithoutThePassword) {
    try {
        Location::parse(GetParam().text);
        FAIL() << "accepted " << GetParam().text.toStdString();
    } catch (const platform::DbError& e) {
        EXPECT_TRUE(e.message().contains(u"sqlite:DIR"_s)) << e.what();
        EXPECT_FALSE(e.message().contains(u"hunter2"_s)) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LocationParseBad,
    ::testing::Values(BadCase{"Empty", {}},                             // nothing at all
                      BadCase{"SqliteNoFolder", u"sqlite:"_s},          // no folder
                      BadCase{"OtherScheme", u"mysql://u@h/db"_s},      // unsupported backend
                      BadCase{"BareFolder", u"/tmp/velta"_s},           // kind missing
                      BadCase{"PgNoUser", u"postgresql://h:5432/db"_s}, // user required
                      BadCase{"PgNoHost", u"postgresql://u:hunter2@/db"_s},
                      BadCase{"PgBadPort", u"postgresql://u:hunter2@h:port/db"_s},
                      BadCase{"PgNoDatabase", u"postgresql://u@h:5432/"_s},
                      BadCase{"PgNestedPath", u"postgresql://u@h/db/extra"_s},
                      BadCase{"PgOptions", u"postgresql://u@h/db?sslmode=require"_s}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
