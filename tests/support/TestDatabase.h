#pragma once

#include "hostdb/HostDb.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace testsupport {

using hostdb::Backend;

/// Both backends, for INSTANTIATE_TEST_SUITE_P.
inline auto allBackends() {
    return ::testing::Values(Backend::SQLite, Backend::PostgreSQL);
}
std::string backendName(const ::testing::TestParamInfo<Backend>& info);

/// A fresh host database of its own for one test: a temporary SQLite folder, or a new
/// PostgreSQL database in the cluster named by VELTA_TEST_PG (dropped afterwards).
/// With schema=true the host schema is created; with demoScale > 0 demo data is added.
class TestDatabase {
public:
    explicit TestDatabase(Backend backend, bool schema = true, int demoScale = 0);
    ~TestDatabase();

    /// The connection this object opened (the "host's" connection in module tests).
    QSqlDatabase db() const;
    /// Opens one more connection to the same database (closed by the destructor).
    QSqlDatabase openAnother();
    const hostdb::Location& location() const { return m_location; }
    /// The name=value lines with which a database component opens a connection of its own
    /// to this database (no password: the test clusters trust loopback).
    QStringList ownConnectionParams() const;
    /// Lets components open SQLite connections of their own, as the module does at start-up.
    static void installOwnConnectionInitializer();
    static void removeOwnConnectionInitializer();
    Backend backend() const { return m_location.backend; }

    /// True when PostgreSQL cannot be reached and the test should be skipped
    /// (never the case when VELTA_REQUIRE_PG or CI is set: then the constructor fails).
    static bool postgresMissing();

private:
    hostdb::Location m_location;
    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_connections;
};

} // namespace testsupport

/// Skips the current test when its backend is PostgreSQL and no server is configured
/// outside CI. Use at the start of a parameterised test body or SetUp().
#define VELTA_SKIP_IF_NO_BACKEND(backend)                                                          \
    do {                                                                                           \
        if ((backend) == ::hostdb::Backend::PostgreSQL &&                                          \
            ::testsupport::TestDatabase::postgresMissing())                                        \
            GTEST_SKIP() << "PostgreSQL not configured (set VELTA_TEST_PG)";                       \
    } while (0)
