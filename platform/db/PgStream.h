#pragma once

#include <QPointer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QVariant>
#include <QVector>
#include <deque>
#include <memory>
#include <vector>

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
///   transaction the read opens one of its own and commits it when it closes.
///
/// A cursor lives in a transaction, and a grid keeps its cursor open while its window runs
/// other statements (the readable text of an error, a lookup). So every statement of a
/// cursor read runs under a savepoint, and so does every other statement run through Query
/// while a read holds a transaction of its own: a failure on either side is rolled back to
/// its savepoint at once and never leaves the connection in an aborted transaction, and work
/// done by others inside the read's transaction is committed with it, never rolled back by
/// the read's failure. A transaction the caller had open before the read is never ended by
/// the read. Statements that need the whole result's plan (AllRows) become cursor reads
/// inside a read's transaction, as single-row mode cannot run under a savepoint.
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

    /// Before a statement other than a read's own runs on db: when a cursor read holds a
    /// transaction of its own there, sets a savepoint and returns true. The caller then calls
    /// endOtherStatement() with the outcome, before anything else runs on the connection.
    static bool beginOtherStatement(const QSqlDatabase& db);
    /// Releases the savepoint of beginOtherStatement(), or rolls back to it when the statement
    /// failed (never throws).
    static void endOtherStatement(const QSqlDatabase& db, bool succeeded);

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
    void startCursor(const QByteArray& declare, const std::vector<const char*>& data,
                     const std::vector<int>& lengths, const std::vector<int>& formats);
    /// Closes the cursor and ends the read's own transaction (if it began one).
    void finishCursor();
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
    bool m_declared = false;    ///< the cursor exists on the server
    bool m_inSavepoint = false; ///< the read's savepoint is set and not yet released
    bool m_active = false; ///< rows may remain on the server
    bool m_haveRecord = false;
    QString m_pendingError; ///< a failure met while reading ahead
};

} // namespace platform
