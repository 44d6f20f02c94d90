#pragma once

#include <QPointer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QVariant>
#include <QVector>
#include <deque>
#include <memory>

struct pg_conn;
struct pg_result;

namespace platform {

/// A forward-only read on a PostgreSQL connection, through the connection's libpq handle.
///
/// QPSQL runs a prepared statement as SQL EXECUTE, which builds the whole result before the
/// first row, and reads out every unread row when the query closes. Here rows come as the
/// server produces them, and closing an unfinished read abandons it:
/// - Plan::AllRows: the statement runs over the extended protocol in single-row mode, planned
///   for the whole result (parallel plans stay possible); closing early cancels it when the
///   connection holds no transaction, and reads it out inside one (a cancel would abort it).
/// - Plan::FirstRows: a server cursor, planned for a fast start, fetched in batches; the
///   connection stays free between batches and closing early closes the cursor. Outside a
///   transaction the read opens one of its own and ends it when it closes.
///
/// Parameters are the translated statement's "?" placeholders, bound in order as text;
/// a failed fetch throws DbError, never passes for the end.
class PgStream {
public:
    enum class Plan { AllRows, FirstRows };

    /// Starts the statement; throws DbError when the server refuses it.
    PgStream(const QSqlDatabase& db, const QString& sql, const QVariantList& values, Plan plan);
    ~PgStream();
    PgStream(const PgStream&) = delete;
    PgStream& operator=(const PgStream&) = delete;

    /// Column names and types (QPSQL's types: numbers as double, dates as QDate/QDateTime).
    const QSqlRecord& record() const { return m_record; }
    /// Moves to the next row; false at the end; throws DbError when the fetch fails.
    bool next();
    QVariant value(int column) const { return m_row.value(column); }
    /// Abandons what is left of the read (idempotent; never throws).
    void close();

    /// Frees the connection for another statement: a row-by-row read still in progress on it
    /// reads the rest of its rows ahead into memory (a failure there is raised where the
    /// reader reaches it). Cursor reads leave the connection free between batches anyway.
    static void releaseConnection(const QSqlDatabase& db);

    /// The statement with "?" placeholders numbered $1, $2... (outside literals and quoted
    /// names), as libpq wants them.
    static QString numberedPlaceholders(const QString& sql);

private:
    void fetchBatch();
    void readAhead();
    void takeRecord(const pg_result* result);
    void rowsOf(const pg_result* result);
    [[noreturn]] void fail(const pg_result* result);
    void command(const char* sql);
    /// Ends the statement on the server; early: rows remain that nobody will read.
    void finishOnServer(bool early);

    /// The connection while its driver still holds it open; nullptr once the host closed it.
    pg_conn* liveConnection() const;

    pg_conn* m_conn = nullptr;
    QPointer<QSqlDriver> m_driver;
    Plan m_plan;
    QSqlRecord m_record;
    std::deque<QVector<QVariant>> m_rows;
    QVector<QVariant> m_row;
    QByteArray m_cursor;
    bool m_ownTransaction = false;
    bool m_active = false; ///< rows may remain on the server
    bool m_haveRecord = false;
    QString m_pendingError; ///< a failure met while reading ahead
};

} // namespace platform
