#pragma once

#include <QString>
#include <stdexcept>

namespace platform {

/// A failure reported by the database or by the statement translator. what() and message()
/// carry the backend's raw text unchanged, so the error window can ask the database for the
/// readable version of exactly that text.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

/// Raised by the translator for a construct it cannot rewrite without changing its meaning.
class UnsupportedSql : public DbError {
public:
    using DbError::DbError;
};

} // namespace platform
