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
///   connection stays free between batches and closing early closes the cursor.
///
/// A cursor lives in a transaction, and the connection is the host's: the read never begins,
/// commits or rolls one back there. When the host's connection is idle, the cursor runs on a
/// read-only connection of the read's own, opened with the host connection's parameters and
/// its session's settings, kept until the database detaches (closeReadConnection()); it sees
/// what others committed, never the host's work in progress, and whatever the host does
/// meanwhile stays as the host did it. When the host has a transaction open, the cursor runs
/// inside it and sees its uncommitted work: every statement of the read runs under a
/// savepoint, always released or rolled back to, and so does every other statement run
/// through Query while such a read is open, so that a failure on either side never aborts
/// the host's transaction. A read whose transaction the host ended says so when it is read
/// on. Statements that need the whole result's plan (AllRows) become cursor reads while a
/// cursor lives in the host's transaction, as single-row mode cannot run under a savepoint.
/// Should the read's own connection fail to open, a first-rows read runs as AllRows on the
/// host's connection.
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

    /// Before a statement other than a read's own runs on db: when a cursor read is open inside
    /// the host's transaction there, sets a savepoint and returns true. The caller then calls
    /// endOtherStatement() with the outcome, before anything else runs on the connection.
    static bool beginOtherStatement(const QSqlDatabase& db);
    /// Releases the savepoint of beginOtherStatement(), or rolls back to it when the statement
    /// failed (never throws).
    static void endOtherStatement(const QSqlDatabase& db, bool succeeded);

    /// Closes the read's own connection that serves db (after its reads were closed).
    static void closeReadConnection(const QSqlDatabase& db);

    /// The statement with "?" placeholders numbered $1, $2... (outside literals and quoted
    /// names), as libpq wants them.
    static QString numberedPlaceholders(const QString& sql);

private:
    void fetchBatch();
    void readAhead();
    void takeRecord(const pg_result* result);
    void rowsOf(const pg_result* result);
    /// Ends the read and throws the server's error (or text, when given).
    [[noreturn]] void fail(const pg_result* result, const QString& text = {});
    void command(const char* sql);
    void startCursor(const QByteArray& declare, const std::vector<const char*>& data,
                     const std::vector<int>& lengths, const std::vector<int>& formats);
    /// Closes the cursor; on the read's own connection, ends its transaction with the last
    /// cursor there.
    void finishCursor();
    /// Stops counting this read among the cursors open on its connection; returns how many
    /// remain open there (-1 when it was not counted or the connection is gone).
    int uncountCursor();
    /// Ends the statement on the server; early: rows remain that nobody will read.
    void finishOnServer(bool early);

    /// The connection while its driver still holds it open; nullptr once the host closed it.
    pg_conn* liveConnection() const;

    pg_conn* m_conn = nullptr; ///< where the read runs: the host's, or the read's own
    QPointer<QSqlDriver> m_driver;
    bool m_ownConnection = false; ///< m_conn is the read's own connection
    bool m_counted = false;       ///< counted among the cursors open on m_conn
    Plan m_plan;
    QSqlRecord m_record;
    std::deque<QVector<QVariant>> m_rows;
    QVector<QVariant> m_row;
    QByteArray m_cursor;
    bool m_cancelable = false;  ///< outside any transaction, a cancel ends only this read
    bool m_declared = false;    ///< the cursor exists on the server
    bool m_inSavepoint = false; ///< the read's savepoint is set and not yet released
    bool m_active = false;      ///< rows may remain on the server
    bool m_haveRecord = false;
    QString m_pendingError; ///< a failure met while reading ahead
};

} // namespace platform
