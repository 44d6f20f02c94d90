#include "PgStream.h"

#include "DbError.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlField>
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
        return QVariant(QByteArray(text).toDouble());
    case QMetaType::QDate:
        return QVariant(QDate::fromString(QString::fromLatin1(text), Qt::ISODate));
    case QMetaType::QDateTime: {
        // The session's DateStyle is ISO: "2024-03-05 14:07:09[.fraction][+zone]".
        const QString s = QString::fromLatin1(text).replace(u' ', u'T');
        QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
        if (!dt.isValid())
            dt = QDateTime::fromString(s, Qt::ISODate);
        return QVariant(dt);
    }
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

PGconn* connectionOf(const QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // QPSQL registers the type under the name of the struct behind libpq's typedef.
    const char* type = handle.typeName();
    if (!handle.isValid() || !type ||
        (qstrcmp(type, "PGconn*") != 0 && qstrcmp(type, "pg_conn*") != 0))
        throw DbError(QStringLiteral("The PostgreSQL driver gives no connection handle"));
    PGconn* conn = *static_cast<PGconn* const*>(handle.constData());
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
    QByteArray text = numberedPlaceholders(sql).toUtf8();
    const int count = int(bound.size());

    if (plan == Plan::FirstRows) {
        static int cursors = 0;
        m_cursor = "velta_read_" + QByteArray::number(++cursors);
        if (PQtransactionStatus(m_conn) == PQTRANS_IDLE) {
            command("BEGIN");
            m_ownTransaction = true;
        }
        text = "DECLARE " + m_cursor + " NO SCROLL CURSOR FOR " + text;
        Result declared(PQexecParams(m_conn, text.constData(), count, nullptr, data.data(),
                                     lengths.data(), formats.data(), 0),
                        &PQclear);
        m_active = true;
        if (PQresultStatus(declared.get()) != PGRES_COMMAND_OK)
            fail(declared.get());
        fetchBatch();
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

void PgStream::releaseConnection(const QSqlDatabase& db) {
    if (busyConnections().isEmpty())
        return;
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    const char* type = handle.typeName();
    if (!handle.isValid() || !type ||
        (qstrcmp(type, "PGconn*") != 0 && qstrcmp(type, "pg_conn*") != 0))
        return;
    if (PgStream* busy = busyConnections().value(*static_cast<PGconn* const*>(handle.constData())))
        busy->readAhead();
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
    const QVariant handle = m_driver->handle();
    const char* type = handle.typeName();
    if (!handle.isValid() || !type ||
        (qstrcmp(type, "PGconn*") != 0 && qstrcmp(type, "pg_conn*") != 0))
        return nullptr;
    PGconn* conn = *static_cast<PGconn* const*>(handle.constData());
    return conn == m_conn ? conn : nullptr;
}

PgStream::~PgStream() {
    close();
    if (busyConnections().value(m_conn) == this)
        busyConnections().remove(m_conn);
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
        const QByteArray fetch =
            "FETCH FORWARD " + QByteArray::number(kBatch) + " FROM " + m_cursor;
        Result r(PQexec(m_conn, fetch.constData()), &PQclear);
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
            fail(r.get());
        rowsOf(r.get());
        if (PQntuples(r.get()) < kBatch)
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
        if (PQtransactionStatus(m_conn) == PQTRANS_INTRANS)
            PQclear(PQexec(m_conn, QByteArray("CLOSE " + m_cursor).constData()));
        if (m_ownTransaction) {
            m_ownTransaction = false;
            const bool failed = PQtransactionStatus(m_conn) == PQTRANS_INERROR;
            PQclear(PQexec(m_conn, failed ? "ROLLBACK" : "COMMIT"));
        }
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
