#pragma once

class QSqlDriver;

namespace platform {

/// The SQL dialect a connection speaks. Statements are written for Oracle and translated for
/// the others just before they run.
enum class Dialect { Oracle, SQLite, PostgreSQL };

/// Backend of an open driver; throws DbError for a backend we do not support.
Dialect dialectOf(const QSqlDriver* driver);

} // namespace platform
