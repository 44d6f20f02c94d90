#include "PgStream.h"

#include "DateTimeUtil.h"

#include "DbError.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlField>
#include <QtNumeric>
#include <libpq-fe.h>
#include <utility>

namespace platform {

namespace {

constexpr int kBatch = 256;

// The type OIDs of PostgreSQL's catalogue that the module's statements return.
enum : Oid {
    kBool = 16,
    kBytea = 17,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kDate = 1082,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kNumeric = 1700,
};

QMetaType metaTypeOf(Oid type) {
    switch (type) {
    case kBool:
        return QMetaType::fromType<bool>();
    case kBytea:
        return QMetaType::fromType<QByteArray>();
    case kInt8:
        return QMetaType::fromType<qlonglong>();
    case kInt2:
    case kInt4:
        return QMetaType::fromType<int>();
    case kOid:
        return QMetaType::fromType<uint>();
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return QMetaType::fromType<double>();
    case kDate:
        return QMetaType::fromType<QDate>();
    case kTimestamp:
    case kTimestampTz:
        return QMetaType::fromType<QDateTime>();
    default:
        return QMetaType::fromType<QString>();
    }
}

/// A double precision value: PostgreSQL writes its non-numbers as words.
double floatOf(const char* text) {
    bool ok = false;
    const double d = QByteArray(text).toDouble(&ok);
    if (ok)
        return d;
    if (qstricmp(text, "NaN") == 0)
        return qQNaN();
    if (qstricmp(text, "Infinity") == 0)
        return qInf();
    if (qstricmp(text, "-Infinity") == 0)
        return -qInf();
    return d;
}

QVariant valueOf(const PGresult* r, int row, int column, QMetaType type) {
    if (PQgetisnull(r, row, column))
        return QVariant(type);
    const char* text = PQgetvalue(r, row, column);
    switch (type.id()) {
    case QMetaType::Bool:
        return QVariant(text[0] == 't');
    case QMetaType::QByteArray: {
        size_t length = 0;
        unsigned char* bytes =
            PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &length);
        QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(length));
        PQfreemem(bytes);
        return out;
    }
    case QMetaType::LongLong:
        return QVariant(QByteArray(text).toLongLong());
    case QMetaType::Int:
        return QVariant(QByteArray(text).toInt());
    case QMetaType::UInt:
        return QVariant(QByteArray(text).toUInt());
    case QMetaType::Double:
        // A numeric keeps the server's text, every digit of it; the query reads it exactly.
        if (PQftype(r, column) == kNumeric)
            return QVariant(QString::fromLatin1(text));
        return QVariant(floatOf(text));
    case QMetaType::QDate:
        return QVariant(QDate::fromString(QString::fromLatin1(text), Qt::ISODate));
    case QMetaType::QDateTime:
        // The session's DateStyle is ISO: "2024-03-05 14:07:09[.fraction][+zone]", read as
        // every backend's date text is (a time the local clocks skipped keeps its reading).
        return QVariant(toDateTime(QVariant(QString::fromLatin1(text))));
    default:
        return QVariant(QString::fromUtf8(text));
    }
}

/// A bound value as libpq's text (or, for bytes, binary) parameter.
struct Bound {
    QByteArray data;
    bool null = false;
    bool binary = false;
};

Bound boundOf(const QVariant& v) {
    Bound b;
    if (v.isNull()) {
        b.null = true;
        return b;
    }
    switch (v.typeId()) {
    case QMetaType::Double:
        b.data = QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        break;
    case QMetaType::QDate:
        b.data = v.toDate().toString(Qt::ISODate).toLatin1();
        break;
    case QMetaType::QDateTime:
        b.data = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
        break;
    case QMetaType::Bool:
        b.data = v.toBool() ? "t" : "f";
        break;
    case QMetaType::QByteArray:
        b.data = v.toByteArray();
        b.binary = true;
        break;
    default:
        b.data = v.toString().toUtf8();
    }
    return b;
}

/// The driver's libpq connection; nullptr when it gives none.
PGconn* handleOf(const QSqlDriver* driver) {
    const QVariant handle = driver ? driver->handle() : QVariant();
    // QPSQL registers the type under the name of the struct behind libpq's typedef.
    const char* type = handle.typeName();
    if (!handle.isValid() || !type ||
        (qstrcmp(type, "PGconn*") != 0 && qstrcmp(type, "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

PGconn* connectionOf(const QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid())
        throw DbError(QStringLiteral("The PostgreSQL driver gives no connection handle"));
    PGconn* conn = handleOf(db.driver());
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        throw DbError(QStringLiteral("The connection to the database was lost"));
    return conn;
}

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

/// The row-by-row read that occupies each connection.
QHash<PGconn*, PgStream*>& busyConnections() {
    static QHash<PGconn*, PgStream*> busy;
    return busy;
}

/// The cursor read that holds a transaction of its own on each connection.
QHash<PGconn*, PgStream*>& transactionHolders() {
    static QHash<PGconn*, PgStream*> holders;
    return holders;
}

/// The savepoints around a cursor read's own statements and around the others that run in
/// its transaction; each is released (or rolled back to) before the next statement.
constexpr const char* kRollBackToRead =
    "ROLLBACK TO SAVEPOINT velta_read; RELEASE SAVEPOINT velta_read";

/// Reads what remains of the statement in progress, ignoring it.
void drain(PGconn* conn) {
    while (PGresult* rest = PQgetResult(conn))
        PQclear(rest);
}

} // namespace

QString PgStream::numberedPlaceholders(const QString& sql) {
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            out += u'$' + QString::number(++n);
            continue;
        }
        out += c;
    }
    return out;
}

PgStream::PgStream(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                   Plan plan)
    : m_conn(connectionOf(db)), m_driver(db.driver()), m_plan(plan) {
    std::vector<Bound> bound;
    bound.reserve(values.size());
    for (const QVariant& v : values)
        bound.push_back(boundOf(v));
    std::vector<const char*> data;
    std::vector<int> lengths, formats;
    for (const Bound& b : bound) {
        data.push_back(b.null ? nullptr : b.data.constData());
        lengths.push_back(int(b.data.size()));
        formats.push_back(b.binary ? 1 : 0);
    }
    const QByteArray text = numberedPlaceholders(sql).toUtf8();
    const int count = int(bound.size());

    // Inside a cursor read's transaction every statement must run under a savepoint, which
    // a row-by-row read cannot.
    if (m_plan == Plan::AllRows && transactionHolders().contains(m_conn))
        m_plan = Plan::FirstRows;
    if (m_plan == Plan::FirstRows) {
        static int cursors = 0;
        m_cursor = "velta_read_" + QByteArray::number(++cursors);
        startCursor("DECLARE " + m_cursor + " NO SCROLL CURSOR FOR " + text, data, lengths,
                    formats);
        return;
    }

    // Cancelling inside the host's transaction would abort it: there a read closed early is
    // read out instead.
    m_ownTransaction = PQtransactionStatus(m_conn) == PQTRANS_IDLE;
    if (!PQsendQueryParams(m_conn, text.constData(), count, nullptr, data.data(), lengths.data(),
                           formats.data(), 0))
        fail(nullptr);
    m_active = true;
    busyConnections().insert(m_conn, this);
    if (!PQsetSingleRowMode(m_conn))
        fail(nullptr);
    fetchBatch();
}

void PgStream::startCursor(const QByteArray& declare, const std::vector<const char*>& data,
                           const std::vector<int>& lengths, const std::vector<int>& formats) {
    const bool idle = PQtransactionStatus(m_conn) == PQTRANS_IDLE;
    // In a transaction that is already aborted the savepoint fails with the server's
    // "current transaction is aborted": the read says so rather than run.
    command(idle ? "BEGIN; SAVEPOINT velta_read" : "SAVEPOINT velta_read");
    m_ownTransaction = idle;
    if (idle)
        transactionHolders().insert(m_conn, this);
    m_inSavepoint = true;
    m_active = true;
    Result declared(PQexecParams(m_conn, declare.constData(), int(data.size()), nullptr,
                                 data.data(), lengths.data(), formats.data(), 0),
                    &PQclear);
    if (PQresultStatus(declared.get()) != PGRES_COMMAND_OK)
        fail(declared.get());
    m_declared = true;
    fetchBatch();
}

void PgStream::releaseConnection(const QSqlDatabase& db) {
    if (busyConnections().isEmpty())
        return;
    if (PgStream* busy = busyConnections().value(handleOf(db.driver())))
        busy->readAhead();
}

bool PgStream::beginOtherStatement(const QSqlDatabase& db) {
    PGconn* conn = handleOf(db.driver());
    if (!conn || !transactionHolders().contains(conn) ||
        PQtransactionStatus(conn) != PQTRANS_INTRANS)
        return false;
    Result r(PQexec(conn, "SAVEPOINT velta_statement"), &PQclear);
    return PQresultStatus(r.get()) == PGRES_COMMAND_OK;
}

void PgStream::endOtherStatement(const QSqlDatabase& db, bool succeeded) {
    PGconn* conn = handleOf(db.driver());
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return;
    PQclear(PQexec(conn, succeeded ? "RELEASE SAVEPOINT velta_statement"
                                   : "ROLLBACK TO SAVEPOINT velta_statement; "
                                     "RELEASE SAVEPOINT velta_statement"));
}

void PgStream::readAhead() {
    if (!liveConnection()) {
        finishOnServer(false);
        m_pendingError = QStringLiteral("The connection to the database was lost");
        return;
    }
    try {
        while (m_active)
            fetchBatch();
    } catch (const DbError& e) {
        m_pendingError = e.message();
    }
}

PGconn* PgStream::liveConnection() const {
    if (!m_driver || !m_driver->isOpen())
        return nullptr;
    PGconn* conn = handleOf(m_driver);
    return conn == m_conn ? conn : nullptr;
}

PgStream::~PgStream() {
    close();
    if (busyConnections().value(m_conn) == this)
        busyConnections().remove(m_conn);
    if (transactionHolders().value(m_conn) == this)
        transactionHolders().remove(m_conn);
}

void PgStream::command(const char* sql) {
    Result r(PQexec(m_conn, sql), &PQclear);
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
        fail(r.get());
}

void PgStream::takeRecord(const PGresult* r) {
    if (m_haveRecord)
        return;
    m_haveRecord = true;
    const int columns = PQnfields(r);
    for (int c = 0; c < columns; ++c)
        m_record.append(QSqlField(QString::fromUtf8(PQfname(r, c)), metaTypeOf(PQftype(r, c))));
}

void PgStream::rowsOf(const PGresult* r) {
    takeRecord(r);
    const int columns = m_record.count();
    QVector<QMetaType> types(columns);
    for (int c = 0; c < columns; ++c)
        types[c] = m_record.field(c).metaType();
    for (int row = 0; row < PQntuples(r); ++row) {
        QVector<QVariant> values(columns);
        for (int c = 0; c < columns; ++c)
            values[c] = valueOf(r, row, c, types[c]);
        m_rows.push_back(std::move(values));
    }
}

void PgStream::fetchBatch() {
    if (m_plan == Plan::FirstRows) {
        // One round trip: the savepoint (unless the start left it set), the batch, the release.
        const bool setSavepoint = !m_inSavepoint;
        const QByteArray fetch = QByteArray(setSavepoint ? "SAVEPOINT velta_read; " : "") +
                                 "FETCH FORWARD " + QByteArray::number(kBatch) + " FROM " +
                                 m_cursor + "; RELEASE SAVEPOINT velta_read";
        if (!PQsendQuery(m_conn, fetch.constData()))
            fail(nullptr);
        Result rows(nullptr, &PQclear);
        Result error(nullptr, &PQclear);
        int failedAt = -1;
        for (int index = 0; PGresult* next = PQgetResult(m_conn); ++index) {
            Result r(next, &PQclear);
            const ExecStatusType status = PQresultStatus(next);
            if (status == PGRES_TUPLES_OK) {
                rows = std::move(r);
            } else if (status != PGRES_COMMAND_OK && !error) {
                error = std::move(r);
                failedAt = index;
            }
        }
        // The savepoint stands unless that is what failed; the failure rolls back to it, and
        // the first batch's savepoint is the one the cursor was declared in.
        m_inSavepoint = error && !(setSavepoint && failedAt == 0);
        if (error && !setSavepoint)
            m_declared = false;
        if (error || !rows)
            fail(error.get());
        rowsOf(rows.get());
        if (PQntuples(rows.get()) < kBatch)
            finishOnServer(false);
        return;
    }
    Result r(PQgetResult(m_conn), &PQclear);
    switch (PQresultStatus(r.get())) {
    case PGRES_SINGLE_TUPLE:
        rowsOf(r.get());
        return;
    case PGRES_TUPLES_OK:
        rowsOf(r.get());
        r.reset();
        drain(m_conn);
        m_active = false;
        if (busyConnections().value(m_conn) == this)
            busyConnections().remove(m_conn);
        return;
    default:
        fail(r.get());
    }
}

bool PgStream::next() {
    if (m_rows.empty() && m_active && !liveConnection()) {
        finishOnServer(false);
        throw DbError(QStringLiteral("The connection to the database was lost"));
    }
    if (m_rows.empty() && m_active)
        fetchBatch();
    if (m_rows.empty() && !m_pendingError.isEmpty())
        throw DbError(std::exchange(m_pendingError, QString()));
    if (m_rows.empty())
        return false;
    m_row = std::move(m_rows.front());
    m_rows.pop_front();
    return true;
}

void PgStream::fail(const PGresult* r) {
    QString text = QString::fromUtf8(r ? PQresultErrorMessage(r) : "").trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    if (text.isEmpty())
        text = QStringLiteral("The connection to the database was lost");
    // Rows read ahead stay readable: the reader meets the failure where it happened.
    finishOnServer(false);
    throw DbError(text);
}

void PgStream::close() {
    m_rows.clear();
    finishOnServer(true);
}

void PgStream::finishCursor() {
    bool own = std::exchange(m_ownTransaction, false);
    if (transactionHolders().value(m_conn) == this)
        transactionHolders().remove(m_conn);
    // A failure of the read's own statement: back to before it, so that the transaction
    // (the caller's, or one that others worked in) goes on.
    if (std::exchange(m_inSavepoint, false))
        PQclear(PQexec(m_conn, kRollBackToRead));
    if (std::exchange(m_declared, false) && PQtransactionStatus(m_conn) == PQTRANS_INTRANS) {
        const QByteArray closing =
            "SAVEPOINT velta_read; CLOSE " + m_cursor + "; RELEASE SAVEPOINT velta_read";
        Result closed(PQexec(m_conn, closing.constData()), &PQclear);
        if (PQresultStatus(closed.get()) != PGRES_COMMAND_OK) {
            PQclear(PQexec(m_conn, kRollBackToRead));
            // No such cursor: the transaction it lived in was ended under the read (by a
            // commit of the host's), and the one open now is someone else's.
            own = false;
        }
    }
    if (!own)
        return;
    switch (PQtransactionStatus(m_conn)) {
    case PQTRANS_INTRANS:
        PQclear(PQexec(m_conn, "COMMIT"));
        break;
    case PQTRANS_INERROR:
        // A statement outside Query failed inside the read's transaction: nothing of it can
        // be kept.
        PQclear(PQexec(m_conn, "ROLLBACK"));
        break;
    default:
        break;
    }
}

void PgStream::finishOnServer(bool early) {
    if (!m_active || !m_conn)
        return;
    m_active = false;
    if (busyConnections().value(m_conn) == this)
        busyConnections().remove(m_conn);
    // The host may have closed its connection under an open read.
    if (!liveConnection() || PQstatus(m_conn) != CONNECTION_OK)
        return;
    if (m_plan == Plan::FirstRows) {
        finishCursor();
        return;
    }
    if (early && m_ownTransaction && PQtransactionStatus(m_conn) == PQTRANS_ACTIVE) {
        if (PGcancel* cancel = PQgetCancel(m_conn)) {
            char error[256];
            PQcancel(cancel, error, int(sizeof error));
            PQfreeCancel(cancel);
        }
    }
    drain(m_conn);
}

} // namespace platform
