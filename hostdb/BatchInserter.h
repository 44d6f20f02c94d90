#pragma once

#include "SchemaModel.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>
#include <functional>

namespace hostdb::detail {

/// Inserts many rows into one table quickly: on SQLite one prepared statement run in
/// batches, on PostgreSQL one COPY per chunk through the connection's own libpq handle.
/// Rows are written in chunks; finish() writes the rest. Throws DbError on failure.
class BatchInserter {
public:
    /// afterChunk(rowsWritten) runs after every chunk that reached the database.
    BatchInserter(QSqlDatabase& db, const TableDef& table,
                  std::function<void(qint64)> afterChunk = {});
    ~BatchInserter() = default;
    BatchInserter(const BatchInserter&) = delete;
    BatchInserter& operator=(const BatchInserter&) = delete;

    /// One row, a value per column of the table in its declared order: null, a number, text
    /// (dates as ISO text) or bytes.
    void add(const QVariantList& row);
    void finish();
    qint64 written() const { return m_written; }

private:
    void flush();
    void flushSqlite();
    void flushPostgres();

    QSqlDatabase& m_db;
    const TableDef& m_table;
    std::function<void(qint64)> m_afterChunk;
    bool m_postgres;
    int m_chunkRows;
    QList<QVariantList> m_columns; // SQLite: values by column
    QByteArray m_copyData;         // PostgreSQL: the chunk in COPY's text format
    QByteArray m_copyCommand;
    int m_pending = 0;
    qint64 m_written = 0;
    QSqlQuery m_insert;
};

} // namespace hostdb::detail
