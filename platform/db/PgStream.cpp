#include "PgStream.h"

#include "DateTimeUtil.h"

#include "DbError.h"
#include "HostNames.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlField>
#include <QtNumeric>
#include <cstring>
#include <libpq-fe.h>
#include <limits>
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

/// The cursor reads open inside the host's transaction on each connection.
QHash<PGconn*, int>& hostTransactionCursors() {
    static QHash<PGconn*, int> cursors;
    return cursors;
}

/// The read's own connection beside a host's: cursors over what others committed, in read-only
/// transactions of its own, while the host's connection stays as the host left it.
struct ReadConnection {
    QPointer<QSqlDriver> driver; ///< the database's driver; gone: the entry is stale
    PGconn* host = nullptr;      ///< the host's connection whose parameters it was opened with
    PGconn* conn = nullptr;
    int cursors = 0; ///< cursor reads open on it; its transaction ends with the last
    /// The host session's settings as last carried over, by name.
    QList<std::pair<QByteArray, QByteArray>> settings;
};

/// By the driver through which the database reaches the host's connection.
QHash<const QSqlDriver*, ReadConnection>& readConnections() {
    static QHash<const QSqlDriver*, ReadConnection> connections;
    return connections;
}

void forgetStaleReadConnections() {
    auto& all = readConnections();
    for (auto it = all.begin(); it != all.end();) {
        if (it->driver) {
            ++it;
            continue;
        }
        PQfinish(it->conn);
        it = all.erase(it);
    }
}

/// A connection to the same database as host, as the same user, read-only; nullptr when the
/// server refuses it. The parameters (the password among them) are never shown.
PGconn* openReadConnection(PGconn* host) {
    PQconninfoOption* options = PQconninfo(host);
    if (!options)
        return nullptr;
    std::vector<QByteArray> keys, values;
    for (const PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val || !*o->val || qstrcmp(o->keyword, "client_encoding") == 0)
            continue;
        keys.emplace_back(o->keyword);
        values.emplace_back(o->val);
    }
    PQconninfoFree(options);
    // Rows are read as UTF-8 text, as from the host's connection.
    keys.emplace_back("client_encoding");
    values.emplace_back("UTF8");
    std::vector<const char*> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    PGconn* conn = PQconnectdbParams(k.data(), v.data(), 0);
    for (QByteArray& value : values)
        value.fill('\0');
    if (PQstatus(conn) == CONNECTION_OK) {
        // Dates are read as ISO text; nothing a read runs there may write.
        Result set(PQexec(conn, "SET DateStyle = ISO; SET default_transaction_read_only = on"),
                   &PQclear);
        if (PQresultStatus(set.get()) == PGRES_COMMAND_OK)
            return conn;
    }
    PQfinish(conn);
    return nullptr;
}

/// The elements as a PostgreSQL text array literal.
QByteArray textArray(const QList<QByteArray>& items) {
    QByteArray out = "{";
    for (const QByteArray& item : items) {
        if (out.size() > 1)
            out += ',';
        out += '"';
        for (const char c : item) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + '}';
}

/// Gives the read's connection the settings of the host's session that decide what a
/// statement means and returns (how literals and dates are read and written, the time zone,
/// the search path, the role, the host's own session state) as they are now. Only what
/// changed is sent. False, with nothing sent, when the session keeps temporary tables, which
/// no other connection sees. Throws DbError when a setting is refused: the read would
/// otherwise run in another session's terms.
bool carrySessionSettings(PGconn* host, ReadConnection& reader) {
    // Read from the host's session one by one: the pg_settings view costs ten times more.
    static const QByteArray names = [] {
        QList<QByteArray> all{"DateStyle",
                              "IntervalStyle",
                              "TimeZone",
                              "search_path",
                              "role",
                              "extra_float_digits",
                              "bytea_output",
                              "standard_conforming_strings",
                              "lc_monetary",
                              "lc_numeric",
                              "lc_time",
                              "default_text_search_config",
                              "statement_timeout",
                              "lock_timeout"};
        for (const QString& name : hostSessionSettings())
            all << name.toLatin1();
        return textArray(all);
    }();
    const char* params[] = {names.constData()};
    Result read(PQexecParams(host,
                             "SELECT n, coalesce(pg_catalog.current_setting(n, true), '') "
                             "FROM unnest($1::text[]) AS n "
                             "UNION ALL SELECT '', 'temporary' WHERE EXISTS (SELECT 1 FROM "
                             "pg_catalog.pg_class WHERE relnamespace = "
                             "pg_catalog.pg_my_temp_schema())",
                             1, nullptr, params, nullptr, nullptr, 0),
                &PQclear);
    if (PQresultStatus(read.get()) != PGRES_TUPLES_OK)
        throw DbError(QString::fromUtf8(PQresultErrorMessage(read.get())).trimmed());
    QList<std::pair<QByteArray, QByteArray>> now;
    for (int row = 0; row < PQntuples(read.get()); ++row) {
        if (PQgetvalue(read.get(), row, 0)[0] == '\0')
            return false;
        now.append({QByteArray(PQgetvalue(read.get(), row, 0)),
                    QByteArray(PQgetvalue(read.get(), row, 1))});
    }
    QByteArray sql = "SELECT 1";
    std::vector<const char*> values;
    for (const auto& setting : std::as_const(now)) {
        if (reader.settings.contains(setting))
            continue;
        sql += ", pg_catalog.set_config($" + QByteArray::number(values.size() + 1) + ", $" +
               QByteArray::number(values.size() + 2) + ", false)";
        values.push_back(setting.first.constData());
        values.push_back(setting.second.constData());
    }
    if (values.empty())
        return true;
    // Between the cursors of other reads, under a savepoint: a refusal leaves them reading.
    const bool inside = PQtransactionStatus(reader.conn) == PQTRANS_INTRANS;
    if (inside)
        PQclear(PQexec(reader.conn, "SAVEPOINT velta_settings"));
    Result set(PQexecParams(reader.conn, sql.constData(), int(values.size()), nullptr,
                            values.data(), nullptr, nullptr, 0),
               &PQclear);
    const bool ok = PQresultStatus(set.get()) == PGRES_TUPLES_OK;
    if (inside)
        PQclear(PQexec(reader.conn, ok ? "RELEASE SAVEPOINT velta_settings"
                                       : "ROLLBACK TO SAVEPOINT velta_settings; "
                                         "RELEASE SAVEPOINT velta_settings"));
    if (!ok)
        throw DbError(QString::fromUtf8(PQresultErrorMessage(set.get())).trimmed());
    reader.settings = now;
    return true;
}

/// The read's own connection for db, opened on first use; nullptr when it cannot be opened.
ReadConnection* readConnectionFor(const QSqlDatabase& db, PGconn* host) {
    forgetStaleReadConnections();
    auto& all = readConnections();
    auto it = all.find(db.driver());
    // The host reconnected, or the server dropped the read's connection: a new one. Reads
    // still open on the old one learn that it is gone.
    if (it != all.end() && (it->host != host || PQstatus(it->conn) != CONNECTION_OK)) {
        PQfinish(it->conn);
        all.erase(it);
        it = all.end();
    }
    if (it == all.end()) {
        PGconn* conn = openReadConnection(host);
        if (!conn)
            return nullptr;
        ReadConnection reader;
        reader.driver = db.driver();
        reader.host = host;
        reader.conn = conn;
        it = all.insert(db.driver(), reader);
    }
    // No read of ours is open there: whatever a failed start left of a transaction goes (with
    // the settings given inside it).
    if (it->cursors == 0 && PQtransactionStatus(it->conn) != PQTRANS_IDLE) {
        PQclear(PQexec(it->conn, "ROLLBACK"));
        it->settings.clear();
    }
    return &*it;
}

/// What a read inside the host's transaction says once the host ended that transaction.
QString transactionEndedText() {
    return QStringLiteral("The transaction this read ran in has ended (committed or rolled "
                          "back by the program that opened it); run the read again for the "
                          "rest of its rows");
}

/// SQLSTATE of invalid_cursor_name: the cursor's transaction is over.
bool isNoSuchCursor(const PGresult* r) {
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return state && qstrcmp(state, "34000") == 0;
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

    // Inside the host's transaction, while a cursor read is open there, every statement must
    // run under a savepoint, which a row-by-row read cannot.
    if (m_plan == Plan::AllRows && hostTransactionCursors().value(m_conn) > 0 &&
        PQtransactionStatus(m_conn) == PQTRANS_INTRANS)
        m_plan = Plan::FirstRows;
    if (m_plan == Plan::FirstRows && PQtransactionStatus(m_conn) == PQTRANS_IDLE) {
        // A cursor needs a transaction, which the read never begins on the host's connection.
        // Without a connection of its own in the host session's terms, the read runs on the
        // host's as a whole-result read, outside any transaction.
        ReadConnection* reader = readConnectionFor(db, m_conn);
        if (reader && carrySessionSettings(m_conn, *reader)) {
            m_conn = reader->conn;
            m_ownConnection = true;
        } else {
            m_plan = Plan::AllRows;
        }
    }
    if (m_plan == Plan::FirstRows) {
        static int cursors = 0;
        m_cursor = "velta_read_" + QByteArray::number(++cursors);
        startCursor("DECLARE " + m_cursor + " NO SCROLL CURSOR FOR " + text, data, lengths,
                    formats);
        return;
    }

    // Cancelling inside the host's transaction would abort it: there a read closed early is
    // read out instead.
    m_cancelable = PQtransactionStatus(m_conn) == PQTRANS_IDLE;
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
    ReadConnection* reader = nullptr;
    if (m_ownConnection) {
        reader = &readConnections()[m_driver.data()];
    } else if (PQtransactionStatus(m_conn) == PQTRANS_IDLE) {
        throw DbError(QStringLiteral("A cursor read cannot run outside a transaction"));
    }
    // Only the read's own connection gets a transaction of ours; on the host's connection the
    // read lives in the host's transaction, under a savepoint. In a transaction that is
    // already aborted the savepoint fails with the server's "current transaction is aborted":
    // the read says so rather than run.
    const bool begin = m_ownConnection && PQtransactionStatus(m_conn) == PQTRANS_IDLE;
    command(begin ? "BEGIN; SAVEPOINT velta_read" : "SAVEPOINT velta_read");
    m_counted = true;
    if (reader)
        ++reader->cursors;
    else
        ++hostTransactionCursors()[m_conn];
    m_inSavepoint = true;
    m_active = true;
    // A read planned for its first rows: the planner may order every join of the statement
    // (the translator leaves Oracle's comma joins, which past eight tables it would otherwise
    // keep in the written order, and so start from the wrong table), and no JIT compilation,
    // which is chosen from the cost of the whole result and runs before the first row. The
    // settings hold for the declaration alone; a failure rolls them back with the savepoint.
    Result before(PQexec(m_conn, "SELECT current_setting('jit'), "
                                 "current_setting('join_collapse_limit'), "
                                 "current_setting('from_collapse_limit')"),
                  &PQclear);
    if (PQresultStatus(before.get()) != PGRES_TUPLES_OK || PQntuples(before.get()) != 1)
        fail(before.get());
    Result planned(PQexec(m_conn, "SELECT set_config('jit', 'off', true), "
                                  "set_config('join_collapse_limit', "
                                  "current_setting('geqo_threshold'), true), "
                                  "set_config('from_collapse_limit', "
                                  "current_setting('geqo_threshold'), true)"),
                   &PQclear);
    if (PQresultStatus(planned.get()) != PGRES_TUPLES_OK)
        fail(planned.get());
    Result declared(PQexecParams(m_conn, declare.constData(), int(data.size()), nullptr,
                                 data.data(), lengths.data(), formats.data(), 0),
                    &PQclear);
    if (PQresultStatus(declared.get()) != PGRES_COMMAND_OK)
        fail(declared.get());
    m_declared = true;
    const char* restore[] = {PQgetvalue(before.get(), 0, 0), PQgetvalue(before.get(), 0, 1),
                             PQgetvalue(before.get(), 0, 2)};
    Result restored(PQexecParams(m_conn,
                                 "SELECT set_config('jit', $1, true), "
                                 "set_config('join_collapse_limit', $2, true), "
                                 "set_config('from_collapse_limit', $3, true)",
                                 3, nullptr, restore, nullptr, nullptr, 0),
                    &PQclear);
    if (PQresultStatus(restored.get()) != PGRES_TUPLES_OK)
        fail(restored.get());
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
    if (!conn || hostTransactionCursors().value(conn) == 0 ||
        PQtransactionStatus(conn) != PQTRANS_INTRANS)
        return false;
    Result r(PQexec(conn, "SAVEPOINT velta_statement"), &PQclear);
    return PQresultStatus(r.get()) == PGRES_COMMAND_OK;
}

void PgStream::closeReadConnection(const QSqlDatabase& db) {
    forgetStaleReadConnections();
    auto it = readConnections().find(db.driver());
    if (it == readConnections().end())
        return;
    PQfinish(it->conn);
    readConnections().erase(it);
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
    if (m_ownConnection) {
        const auto it = readConnections().constFind(m_driver.data());
        return it != readConnections().cend() && it->conn == m_conn &&
                       PQstatus(m_conn) == CONNECTION_OK
                   ? m_conn
                   : nullptr;
    }
    PGconn* conn = handleOf(m_driver);
    return conn == m_conn ? conn : nullptr;
}

int PgStream::uncountCursor() {
    if (!std::exchange(m_counted, false))
        return -1;
    if (m_ownConnection) {
        const auto it =
            m_driver ? readConnections().find(m_driver.data()) : readConnections().end();
        if (it == readConnections().end() || it->conn != m_conn)
            return -1;
        return --it->cursors;
    }
    const auto it = hostTransactionCursors().find(m_conn);
    if (it == hostTransactionCursors().end())
        return -1;
    const int left = --*it;
    if (left <= 0)
        hostTransactionCursors().erase(it);
    return left;
}

PgStream::~PgStream() {
    close();
    if (busyConnections().value(m_conn) == this)
        busyConnections().remove(m_conn);
    uncountCursor();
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
        // The host ended the transaction the cursor lived in: nothing is sent, since a
        // savepoint now would be an error of its own, or land in the host's next transaction.
        if (!m_ownConnection && PQtransactionStatus(m_conn) == PQTRANS_IDLE) {
            m_declared = false;
            m_inSavepoint = false;
            fail(nullptr, transactionEndedText());
        }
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
        if (error && !m_ownConnection && isNoSuchCursor(error.get()))
            fail(error.get(), transactionEndedText());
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

void PgStream::fail(const PGresult* r, const QString& given) {
    QString text = given;
    if (text.isEmpty())
        text = QString::fromUtf8(r ? PQresultErrorMessage(r) : "").trimmed();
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
    // On the host's connection nothing is sent once the host ended its transaction.
    const auto inTransaction = [this] {
        return m_ownConnection || PQtransactionStatus(m_conn) != PQTRANS_IDLE;
    };
    // A failure of the read's own statement: back to before it, so that the transaction (the
    // host's, or the one other reads share) goes on.
    if (std::exchange(m_inSavepoint, false) && inTransaction())
        PQclear(PQexec(m_conn, kRollBackToRead));
    if (std::exchange(m_declared, false) && PQtransactionStatus(m_conn) == PQTRANS_INTRANS) {
        // No such cursor when the host ended the transaction it lived in and began another:
        // the savepoint keeps that one whole.
        const QByteArray closing =
            "SAVEPOINT velta_read; CLOSE " + m_cursor + "; RELEASE SAVEPOINT velta_read";
        Result closed(PQexec(m_conn, closing.constData()), &PQclear);
        if (PQresultStatus(closed.get()) != PGRES_COMMAND_OK)
            PQclear(PQexec(m_conn, kRollBackToRead));
    }
    const bool own = m_ownConnection;
    if (uncountCursor() != 0 || !own)
        return;
    // The last read on the read's own connection ends its read-only transaction.
    switch (PQtransactionStatus(m_conn)) {
    case PQTRANS_INTRANS:
        PQclear(PQexec(m_conn, "COMMIT"));
        break;
    case PQTRANS_INERROR:
        PQclear(PQexec(m_conn, "ROLLBACK"));
        readConnections()[m_driver.data()].settings.clear();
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
    if (early && m_cancelable && PQtransactionStatus(m_conn) == PQTRANS_ACTIVE) {
        if (PGcancel* cancel = PQgetCancel(m_conn)) {
            char error[256];
            PQcancel(cancel, error, int(sizeof error));
            PQfreeCancel(cancel);
        }
    }
    drain(m_conn);
}

} // namespace platform
