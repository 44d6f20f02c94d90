/*
 * Collects rows and writes them a chunk at a time, by a different route for each backend. add
 * checks a row and buffers it, as COPY text for PostgreSQL or as one list per column for SQLite,
 * and calls flush when the chunk is full. finish has to be called at the end, since the destructor
 * writes nothing. The database and table are held by reference and must outlive the inserter. No
 * transaction is opened here; that is left to the caller.
 */
#include "BatchInserter.h"

#include "SqlUtil.h"

#include "platform/db/DbError.h"

#include <QSqlDriver>
#include <libpq-fe.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace hostdb::detail {

namespace {

// Borrows the driver's own connection, which stays the driver's to close. The type name is checked
// because the cast below is unchecked.
PGconn* libpqHandle(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    // The driver registers the type under the name of the struct behind libpq's typedef.
    const char* type = handle.typeName();
    if (!handle.isValid() || (qstrcmp(type, "PGconn*") != 0 && qstrcmp(type, "pg_conn*") != 0))
        throw platform::DbError(u"The PostgreSQL driver gives no connection handle"_s);
    // The variant stores the pointer itself, so constData() is the address of a PGconn* and is
    // read through once.
    PGconn* conn = *static_cast<PGconn* const*>(handle.constData());
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        throw platform::DbError(u"The PostgreSQL connection is not open"_s);
    return conn;
}

// Falls back to the connection's message when there is no result or the result has no text.
QString libpqText(PGconn* conn, const PGresult* result) {
    QString text = QString::fromUtf8(result ? PQresultErrorMessage(result) : "").trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    return text;
}

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

/// Takes every result still pending, ending a COPY left open, so that the driver finds the
/// connection idle (or plainly broken) after a failure.
void drain(PGconn* conn) {
    // While a COPY is open, PQgetResult keeps answering PGRES_COPY_IN, so the copy must be ended
    // for the loop to finish. Ending it with a message makes the server reject the copied data. A
    // broken connection leaves the loop at once.
    while (PGresult* rest = PQgetResult(conn)) {
        const bool copying = PQresultStatus(rest) == PGRES_COPY_IN;
        PQclear(rest);
        if (PQstatus(conn) != CONNECTION_OK ||
            (copying && PQputCopyEnd(conn, "load abandoned") != 1))
            break;
    }
}

/// Appends text in COPY's text format: the four characters that the format gives a meaning
/// are escaped, everything else goes as it is.
void appendCopyText(QByteArray& out, const QByteArray& utf8) {
    // Going byte by byte is enough: in UTF-8 the bytes of a multi-byte character are all 0x80 or
    // above and cannot match these four.
    for (const char c : utf8) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

void appendCopyValue(QByteArray& out, const QVariant& v) {
    // Text that happens to read \N stays distinct from null, because appendCopyText doubles its
    // backslash.
    if (v.isNull()) {
        out += "\\N";
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        // The shortest text that reads back as the same number, as the INSERT literals had.
        out += v.toString().toLatin1();
        return;
    case QMetaType::Bool:
        out += v.toBool() ? "t" : "f";
        return;
    case QMetaType::QByteArray:
        // bytea's hex input; its backslash is itself escaped for COPY.
        out += "\\\\x";
        // The bytes 01 AB go out as \\x01ab, which COPY reads as \x01ab.
        out += v.toByteArray().toHex();
        return;
    case QMetaType::QString:
        appendCopyText(out, v.toString().toUtf8());
        return;
    // A QDate, for example, ends here: dates have to arrive as ISO text.
    default:
        throw platform::DbError(
            u"A value of type %1 cannot be loaded"_s.arg(QString::fromLatin1(v.typeName())));
    }
}

} // namespace

// m_chunkRows is derived from m_postgres, so m_postgres must stay declared before it in the class.
BatchInserter::BatchInserter(QSqlDatabase& db, const TableDef& table,
                             std::function<void(qint64)> afterChunk)
    : m_db(db), m_table(table), m_afterChunk(std::move(afterChunk)),
      m_postgres(backendOf(db) == Backend::PostgreSQL), m_chunkRows(m_postgres ? 20000 : 5000),
      m_insert(db) {
    const QStringList names = table.columnNames();
    if (m_postgres) {
        m_copyCommand =
            (u"COPY "_s + table.qualifiedName() + u" ("_s + names.join(u", "_s) + u") FROM STDIN"_s)
                .toUtf8();
        // The prepared statement and the column lists belong to the SQLite route and stay unused
        // here.
        return;
    }
    QStringList marks(names.size(), u"?"_s);
    m_insert.setForwardOnly(true);
    if (!m_insert.prepare(u"INSERT INTO "_s + table.qualifiedName() + u" ("_s +
                          names.join(u", "_s) + u") VALUES ("_s + marks.join(u", "_s) + u')'))
        throw platform::DbError(errorText(m_insert));
    m_columns.resize(names.size());
    for (QVariantList& c : m_columns)
        c.reserve(m_chunkRows);
}

void BatchInserter::add(const QVariantList& row) {
    // Checked before anything is buffered; on SQLite a short row would leave the column lists with
    // unequal lengths.
    if (row.size() != m_table.columns.size())
        throw platform::DbError(u"%1: %2 values for %3 columns"_s.arg(
            m_table.qualifiedName(), QString::number(row.size()),
            QString::number(m_table.columns.size())));
    if (m_postgres) {
        // Built apart, so that a refused value leaves no half row in the chunk.
        QByteArray line;
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i)
                line += '\t';
            appendCopyValue(line, row[i]);
        }
        line += '\n';
        m_copyData += line;
    } else {
        for (qsizetype i = 0; i < row.size(); ++i)
            m_columns[i] << row[i];
    }
    // The write happens inside add, so an error thrown here may concern an earlier row of the
    // chunk. On SQLite, 12,000 rows are written at the 5,000th and 10,000th, and finish writes the
    // last 2,000.
    if (++m_pending >= m_chunkRows)
        flush();
}

void BatchInserter::finish() {
    if (m_pending)
        flush();
}

void BatchInserter::flush() {
    if (m_postgres)
        flushPostgres();
    else
        flushSqlite();
    // Counted only after the write, which throws on failure, so written() never includes a failed
    // chunk.
    m_written += m_pending;
    m_pending = 0;
    if (m_afterChunk)
        m_afterChunk(m_written);
}

void BatchInserter::flushSqlite() {
    // Each placeholder gets a whole column, and execBatch() runs the insert once per position in
    // the lists.
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        m_insert.bindValue(int(i), m_columns[i]);
    if (!m_insert.execBatch())
        throw platform::DbError(m_table.qualifiedName() + u": "_s + errorText(m_insert));
    for (QVariantList& c : m_columns)
        c.clear();
}

void BatchInserter::flushPostgres() {
    PGconn* conn = libpqHandle(m_db);
    // Always throws. The message is read before drain, whose further libpq calls can replace the
    // connection's error text.
    const auto fail = [&](const PGresult* result) {
        const QString text = libpqText(conn, result);
        drain(conn);
        m_copyData.clear();
        throw platform::DbError(m_table.qualifiedName() + u": "_s + text);
    };
    {
        Result start(PQexec(conn, m_copyCommand.constData()), &PQclear);
        if (PQresultStatus(start.get()) != PGRES_COPY_IN)
            fail(start.get());
    }
    // The null message ends the COPY normally; a text there would make it fail.
    if (PQputCopyData(conn, m_copyData.constData(), int(m_copyData.size())) != 1 ||
        PQputCopyEnd(conn, nullptr) != 1)
        fail(nullptr);
    Result end(PQgetResult(conn), &PQclear);
    if (PQresultStatus(end.get()) != PGRES_COMMAND_OK)
        fail(end.get());
    end.reset();
    // Reads on until libpq returns null. Until then the connection counts as busy, and the
    // driver's next query on it would be refused.
    drain(conn);
    m_copyData.clear();
}

} // namespace hostdb::detail
