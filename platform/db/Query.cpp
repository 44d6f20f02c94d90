/*
 * Runs a statement with named parameters on a database and exposes the current row through
 * lightweight column views. A run translates the text for the backend's dialect, binds the values
 * by position, and reads rows either through a QSqlQuery or, for forward-only reads on PostgreSQL,
 * through a PgStream. After a successful move to a row, loadCurrent() copies its values into the
 * query, and the column views read that copy instead of the driver. The begin, end and has-row
 * flags must change together with the backend cursor, because navigation decides from them what it
 * may do. Closing resets the row state but keeps the text, parameters, labels and hidden columns,
 * so the query can run again.
 */
#include "Query.h"

#include "Database.h"
#include "DateTimeUtil.h"
#include "DbError.h"
#include "Decimal.h"
#include "FormatSettings.h"
#include "PgStream.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>

namespace platform {

namespace {

// A driver that lost its connection may report an error without any text; the error window
// must never come up blank.
QString errorText(const QSqlError& e, const QSqlDriver* driver = nullptr) {
    // The server's own message comes first. QSqlError::text() joins server and driver text, so
    // once the server part is blank it contributes what the driver said.
    const QString db = e.databaseText().trimmed();
    if (!db.isEmpty())
        return db;
    const QString text = e.text().trimmed();
    if (!text.isEmpty())
        return text;
    if (driver && !driver->isOpen())
        return QStringLiteral("The connection to the database was lost");
    return QStringLiteral("The database reported an error without a message "
                          "(the connection may have been lost)");
}

// SQLite keeps dates as ISO text; recognise them so they show and sort like dates.
bool looksLikeIsoDate(const QString& s) {
    // Checks only the shape, not the calendar: 2024-13-45 matches too. The time part is optional,
    // as are its seconds and their fraction.
    static const QRegularExpression re(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}([ T]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?)?$"));
    // The size test avoids running the expression on most other text. Its upper limit of 26 is a
    // full timestamp with six fraction digits: 19 characters, the point and 6 more.
    return s.size() >= 10 && s.size() <= 26 && re.match(s).hasMatch();
}

// Converts a parameter value to the form the driver should receive. A null still carries a type,
// so the driver is told what kind of null it binds; on SQLite a null date is typed as text because
// dates are bound as text there.
QVariant bindValue(ParamType type, const QVariant& v, Dialect dialect) {
    if (v.isNull()) {
        switch (type) {
        case ParamType::Integer:
        case ParamType::Float:
            return QVariant(QMetaType::fromType<double>());
        case ParamType::Date:
            return dialect == Dialect::SQLite ? QVariant(QMetaType::fromType<QString>())
                                              : QVariant(QMetaType::fromType<QDate>());
        case ParamType::Text:
            return QVariant(QMetaType::fromType<QString>());
        }
    }
    if (type != ParamType::Date)
        return SqlTranslator::bindingValue(type, v);
    const QDateTime dt = toDateTime(v);
    // Midnight counts as "no time given", so a date set with 00:00 is bound as a plain date. On
    // SQLite 5 March 2024 becomes 2024-03-05, and with half past two in the afternoon 2024-03-05
    // 14:30:00.
    const bool dateOnly = dt.time() == QTime(0, 0);
    if (dialect == Dialect::SQLite)
        return dt.toString(dateOnly ? QStringLiteral("yyyy-MM-dd")
                                    : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Bound as a date (not a QDateTime) so no time-zone conversion can shift it.
    return dateOnly ? QVariant(dt.date()) : QVariant(dt);
}

bool isNumberType(int typeId) {
    switch (typeId) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

/// The double nearest a numeric's text, for readers of value().
double nearestDouble(const QString& numericText) {
    // Qt's parser is tried first; Decimal is consulted only for text that Qt rejects. If neither
    // accepts it, the last line returns whatever Qt's conversion leaves as its result.
    bool ok = false;
    const double d = numericText.toDouble(&ok);
    if (ok)
        return d;
    try {
        if (const std::optional<Decimal> exact = Decimal::fromText(numericText))
            return exact->toDouble();
    } catch (const DbError&) {
        // Beyond 38 digits: exactValue() refuses it; value() keeps its historic double.
    }
    return numericText.toDouble();
}

} // namespace

// ---- Field ------------------------------------------------------------------

QString Field::fieldName() const {
    return m_query->m_record.fieldName(m_index);
}

bool Field::visible() const {
    // Hidden names and labels are stored in upper case, so each lookup has to convert the column
    // name the same way.
    return !m_query->m_hidden.contains(fieldName().toUpper());
}

QString Field::displayLabel() const {
    const QString name = fieldName();
    return m_query->m_labels.value(name.toUpper(), name);
}

QMetaType Field::dataType() const {
    const QMetaType t = m_query->m_record.field(m_index).metaType();
    // The answer for a text column depends on the current row: it reports a date while the value
    // looks like one, and text again on a row where it is null.
    if (t.id() == QMetaType::QString && looksLikeIsoDate(value().toString()))
        return QMetaType::fromType<QDate>();
    return t;
}

bool Field::isNull() const {
    return value().isNull();
}

QVariant Field::value() const {
    // Without a current row the value is a null variant, so readers need no check of their own on
    // an empty or closed query.
    return m_query->m_hasRow ? m_query->m_values.value(m_index) : QVariant();
}

QString Field::numericText() const {
    return m_query->m_numericText.value(m_index);
}

QVariant Field::exactValue() const {
    const QVariant v = value();
    if (v.isNull())
        return v;
    // The server's text must be looked at before the value's type: by now the value itself is a
    // double that may have lost digits.
    const QString numericText = m_query->m_numericText.value(m_index);
    if (!numericText.isEmpty()) {
        if (const std::optional<Decimal> d = Decimal::fromText(numericText))
            return QVariant::fromValue(*d);
        throw DbError(QStringLiteral("ORA-01722: invalid number"));
    }
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QVariant::fromValue(Decimal::fromDouble(v.toDouble()));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QVariant::fromValue(Decimal::fromInt64(v.toLongLong()));
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Goes through text because a signed 64-bit integer ends at 9223372036854775807, and an
        // unsigned value may lie above that.
        return QVariant::fromValue(*Decimal::fromText(v.toString()));
    case QMetaType::QString:
        // The column's declared type decides here, not the value's: text in a text column is
        // returned unchanged even if it reads like a number.
        if (isNumberType(m_query->m_record.field(m_index).metaType().id())) {
            // A text that the backend kept in a number column: only a plain finite number
            // would have been a NUMBER.
            const std::optional<Decimal> d = Decimal::fromText(v.toString());
            if (!d || !d->isFinite())
                throw DbError(QStringLiteral("ORA-01722: invalid number"));
            return QVariant::fromValue(*d);
        }
        return v;
    default:
        return v;
    }
}

QString Field::asString() const {
    const QVariant v = value();
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double) {
        // Whole numbers read as their digits, like the host's number-to-text.
        const double d = v.toDouble();
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3, and 3.0
        // as 3.
        return QString::number(d, 'g', 15);
    }
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

double Field::asFloat() const {
    const QVariant v = value();
    return v.isNull() ? 0.0 : v.toDouble();
}

qint32 Field::asInteger() const {
    const QVariant v = value();
    if (v.isNull())
        return 0;
    // Rounds to the nearest whole number instead of cutting off the fraction, so 2.5 gives 3. A
    // null has already become 0.
    return static_cast<qint32>(qRound64(v.toDouble()));
}

QDateTime Field::asDateTime() const {
    return toDateTime(value());
}

QString Field::displayText() const {
    const QVariant v = value();
    if (v.isNull())
        return {};
    const QString& fmt = FormatSettings::instance().shortDateFormat();
    // SQLite dates arrive as text, so the string's shape has to be tested as well as the variant's
    // type.
    const bool isDate = v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime ||
                        (v.typeId() == QMetaType::QString && looksLikeIsoDate(v.toString()));
    if (isDate) {
        const QDateTime dt = toDateTime(v);
        // A midnight time is left out, in line with bindValue(), which binds such a value as a
        // date alone.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(fmt);
        return dt.toString(fmt + QStringLiteral(" HH:mm:ss"));
    }
    if (v.typeId() == QMetaType::Double) {
        QString s = QString::number(v.toDouble(), 'g', 15);
        // QString::number() writes a point whatever the locale, so the user's separator is put in
        // afterwards: 1234.5 shows as 1234,5 where the separator is a comma.
        if (FormatSettings::instance().decimalSeparator() != QLatin1Char('.'))
            s.replace(QLatin1Char('.'), FormatSettings::instance().decimalSeparator());
        return s;
    }
    return asString();
}

// ---- Query ------------------------------------------------------------------

Query::Query(const QString& databaseName) : m_dbName(databaseName) {}

Query::Query(Database& database) : m_dbName(database.databaseName()), m_db(&database) {}

Query::~Query() {
    // Unregisters an open query, so the database is not left with a pointer to a destroyed object.
    close();
}

Database& Query::database() const {
    // The pointer is a QPointer and turns null when the Database object is destroyed; the name
    // lookup then takes over. A successful open also sets it, so a query built from a name stays
    // with the object it found.
    if (m_db)
        return *m_db;
    return Database::require(m_dbName);
}

void Query::setSql(const QStringList& lines) {
    close();
    m_sql = lines;
}

void Query::addLine(const QString& line) {
    // Leaves an open result alone, unlike setSql(); the new line takes effect at the next run.
    m_sql.append(line);
}

void Query::setParam(const QString& name, ParamType type, const QVariant& value) {
    // Names are unique regardless of case: setting "id" after "ID" replaces type and value instead
    // of adding an entry. Parameters outlive a change of statement, and values that the new
    // statement does not name are ignored when binding.
    for (Param& p : m_params) {
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
            p.type = type;
            p.value = value;
            return;
        }
    }
    m_params.append(Param{name, type, value});
}

void Query::setText(const QString& name, const QString& value) {
    setParam(name, ParamType::Text, value);
}
void Query::setFloat(const QString& name, double value) {
    setParam(name, ParamType::Float, value);
}
void Query::setDate(const QString& name, const QDate& value) {
    setParam(name, ParamType::Date, value);
}
void Query::setDateTime(const QString& name, const QDateTime& value) {
    setParam(name, ParamType::Date, value);
}
void Query::setNull(const QString& name, ParamType type) {
    setParam(name, type, QVariant());
}

// Builds the list that runStatement() binds by index, so its order must match paramOrder exactly.
// A name that occurs twice there gets its value twice.
QVariantList Query::boundValues(const TranslatedStatement& st, Dialect dialect) const {
    QVariantList values;
    values.reserve(st.paramOrder.size());
    for (const QString& name : st.paramOrder) {
        // A value supplied by the translator wins over a parameter of the same name.
        const auto lit = st.literalValues.constFind(name);
        if (lit != st.literalValues.constEnd()) {
            values.append(*lit);
            continue;
        }
        const Param* found = nullptr;
        for (const Param& p : std::as_const(m_params))
            if (p.name.compare(name, Qt::CaseInsensitive) == 0)
                found = &p;
        if (!found)
            throw DbError(QStringLiteral("Parameter '%1' not found").arg(name));
        // Uses the same bindingType() call that prepareAndRun() passes to the translator, so the
        // SQL text and the bound value agree on the type.
        values.append(bindValue(SqlTranslator::bindingType(found->type, found->value), found->value,
                                dialect));
    }
    return values;
}

QSqlQuery Query::runStatement(const TranslatedStatement& st, bool forwardOnly) {
    Database& db = database();
    // Collected before the query object is prepared, so a parameter that was never set fails
    // without a round trip to the server.
    const QVariantList values = boundValues(st, db.dialect());
    QSqlQuery q(db.connection());
    // Qt requires the forward-only mode to be set before the statement is prepared or executed.
    q.setForwardOnly(forwardOnly);
    // PostgreSQL's numeric arrives as the server's text, every digit of it (loadCurrent()).
    q.setNumericalPrecisionPolicy(db.dialect() == Dialect::PostgreSQL ? QSql::HighPrecision
                                                                      : QSql::LowPrecisionDouble);
    if (!q.prepare(st.sql))
        throw DbError(errorText(q.lastError(), q.driver()));
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        throw DbError(errorText(q.lastError(), q.driver()));
    return q;
}

// Shared path of open() and execSql(). The query is registered and marked active only after its
// statement has started successfully, so an error before that point leaves it closed.
void Query::prepareAndRun(bool expectRows) {
    close();
    Database& db = database();
    if (!db.connected())
        throw DbError(QStringLiteral("Database '%1' is not connected").arg(db.databaseName()));
    // Another query may be reading row by row on the connection (a report behind its
    // preview): its remaining rows are read ahead so that this statement can run.
    if (db.dialect() == Dialect::PostgreSQL)
        PgStream::releaseConnection(db.connection());
    // The types depend on the current values as well as the declared kinds, which is why the text
    // is translated again on each run.
    QHash<QString, ParamType> types;
    QSet<QString> wholeNumberTexts;
    for (const Param& p : std::as_const(m_params)) {
        types.insert(p.name.toUpper(), SqlTranslator::bindingType(p.type, p.value));
        if (p.type == ParamType::Text && SqlTranslator::isPlainWholeNumber(p.value))
            wholeNumberTexts.insert(p.name.toUpper());
    }
    m_translated = SqlTranslator::translate(
        m_sql.join(QLatin1Char('\n')), db.dialect(), types, wholeNumberTexts,
        expectRows && (m_forwardOnly || m_firstRowsSoon) ? JoinOrder::Written : JoinOrder::Planner);
    if (m_translated.isEmpty())
        throw DbError(QStringLiteral("Empty SQL statement"));
    // A block can translate into several statements. execSql() runs them in order, but a result to
    // read can come from just one.
    if (expectRows && m_translated.size() != 1)
        throw DbError(QStringLiteral("A block of statements returns no rows"));
    const bool streamed = expectRows && m_forwardOnly && db.dialect() == Dialect::PostgreSQL;
    // While a cursor read is open inside the host's transaction (a search grid opened there)
    // this statement runs under a savepoint: its failure must not abort the transaction that
    // the next statement (the error's readable text) and the grid's next batch run in.
    // Streamed reads set their own savepoints.
    const bool guarded = !streamed && db.dialect() == Dialect::PostgreSQL &&
                         PgStream::beginOtherStatement(db.connection());
    if (!expectRows) {
        try {
            // One guard spans all the statements of the block; the first failure skips the rest
            // and ends the guard as failed.
            for (const TranslatedStatement& st : std::as_const(m_translated))
                runStatement(st, true);
        } catch (...) {
            if (guarded)
                PgStream::endOtherStatement(db.connection(), false);
            throw;
        }
        if (guarded)
            PgStream::endOtherStatement(db.connection(), true);
        return;
    }
    if (streamed) {
        // QPSQL would build the whole result before the first row and read out the rest
        // when the query closes.
        const TranslatedStatement& st = m_translated.first();
        m_stream = std::make_unique<PgStream>(
            db.connection(), st.sql, boundValues(st, db.dialect()),
            m_firstRowsSoon ? PgStream::Plan::FirstRows : PgStream::Plan::AllRows);
        m_record = m_stream->record();
    } else {
        try {
            m_q = std::make_unique<QSqlQuery>(runStatement(m_translated.first(), m_forwardOnly));
        } catch (...) {
            if (guarded)
                PgStream::endOtherStatement(db.connection(), false);
            throw;
        }
        if (guarded)
            PgStream::endOtherStatement(db.connection(), true);
        m_record = m_q->record();
    }
    // From here on close() has something to undo: it unregisters only when both the pointer and
    // the active flag are set.
    m_db = &db;
    db.registerQuery(this);
    m_active = true;
    // Other backends report column names in their own way. They are mapped back to the Oracle
    // names so that callers find fields by the names they wrote for Oracle.
    if (db.dialect() != Dialect::Oracle) {
        for (int i = 0; i < m_record.count(); ++i) {
            QSqlField f = m_record.field(i);
            f.setName(m_translated.first().oracleColumnName(f.name()));
            // QSqlRecord::field() returns a copy, so the renamed field has to be written back.
            m_record.replace(i, f);
        }
    }
    // The first row is fetched at once. With no rows both the begin and end flags are true and
    // there is no current row; with one or more, only the begin flag is.
    m_bof = true;
    m_hasRow = fetchNext();
    m_eof = !m_hasRow;
    loadCurrent();
}

bool Query::fetchNext() {
    if (!m_stream) {
        if (m_q->next())
            return true;
        // A false next() can mean the end or an error; this call throws for an error and returns
        // for the end.
        raiseFetchError();
        return false;
    }
    try {
        return m_stream->next();
    } catch (const DbError&) {
        // The stream is dropped before the error travels on, so callers find a closed query
        // instead of a half-read one.
        close();
        throw;
    }
}

void Query::raiseFetchError() {
    // A fetch that failed is not the end of the rows: a report read this far would otherwise
    // pass for complete.
    if (!m_q || !m_q->lastError().isValid())
        return;
    // The message is taken first because close() destroys the query object that holds it.
    const QString message = errorText(m_q->lastError(), m_q->driver());
    close();
    throw DbError(message);
}

void Query::open() {
    prepareAndRun(true);
}

void Query::execSql() {
    prepareAndRun(false);
}

void Query::close() {
    // The active flag keeps registering and unregistering paired, so calling close() repeatedly
    // does no harm.
    if (m_db && m_active)
        m_db->unregisterQuery(this);
    m_q.reset();
    m_stream.reset();
    m_active = false;
    m_hasRow = false;
    m_eof = m_bof = true;
    m_record = QSqlRecord();
    m_values.clear();
    m_numericText.clear();
}

void Query::loadCurrent() {
    // One copy of the row's values: they stay readable at EOF, even on a forward-only query.
    if (!m_hasRow)
        return;
    const int n = m_record.count();
    m_values.resize(n);
    for (int i = 0; i < n; ++i)
        m_values[i] = m_stream ? m_stream->value(i) : m_q->value(i);
    if (m_db && m_db->dialect() != Dialect::PostgreSQL)
        return;
    // A numeric column's text: kept for exactValue(), its double for value().
    m_numericText.resize(n);
    for (int i = 0; i < n; ++i) {
        QVariant& v = m_values[i];
        // With the high-precision policy a numeric arrives as a string although its column is
        // declared as a double; that mismatch identifies it. Ordinary text columns fail the second
        // test.
        if (v.typeId() == QMetaType::QString && !v.isNull() &&
            m_record.field(i).metaType().id() == QMetaType::Double) {
            m_numericText[i] = v.toString();
            v = QVariant(nearestDouble(m_numericText[i]));
        } else if (!m_numericText[i].isEmpty()) {
            // The text list is reused from row to row. If one row holds 12.50 and the next is
            // null, numericText() would still return 12.50 without this.
            m_numericText[i].clear();
        }
    }
}

bool Query::first() {
    if (!m_active)
        return false;
    // A forward-only read cannot go back, but before the first successful next() the first row is
    // still current, so the call succeeds without touching the backend.
    if (m_forwardOnly) {
        if (!m_bof)
            throw DbError(QStringLiteral("Operation not allowed on a forward-only query"));
        return m_hasRow;
    }
    m_hasRow = m_q->first();
    if (!m_hasRow)
        raiseFetchError();
    m_bof = true;
    m_eof = !m_hasRow;
    loadCurrent();
    return m_hasRow;
}

bool Query::next() {
    // Once the end is reached no further fetch is made, so repeated calls simply return false.
    if (!m_active || m_eof)
        return false;
    if (fetchNext()) {
        m_bof = false;
        loadCurrent();
        return true;
    }
    // Past the last row: the last row stays current.
    m_eof = true;
    // A failed next() leaves Qt's cursor behind the last row. Moving it back matches the values
    // still held, and prior() then goes to the row before the last.
    if (!m_forwardOnly)
        m_q->last();
    return false;
}

bool Query::prior() {
    if (!m_active)
        return false;
    if (m_forwardOnly)
        throw DbError(QStringLiteral("Operation not allowed on a forward-only query"));
    if (m_bof || !m_hasRow)
        return false;
    if (m_q->previous()) {
        m_eof = false;
        loadCurrent();
        return true;
    }
    // No earlier row, or a failed fetch. If it was the former, the cursor now stands before the
    // first row and is put back on it; the held values are already that row's.
    raiseFetchError();
    m_bof = true;
    m_q->first();
    return false;
}

bool Query::last() {
    if (!m_active)
        return false;
    if (m_forwardOnly)
        throw DbError(QStringLiteral("Operation not allowed on a forward-only query"));
    if (!m_hasRow)
        return false;
    if (!m_q->last())
        raiseFetchError();
    m_eof = true;
    // With a single row the last one is also the first, so both flags are true.
    m_bof = m_q->at() == 0;
    loadCurrent();
    return true;
}

int Query::recordCount() {
    if (!m_active || !m_hasRow)
        return 0;
    if (m_forwardOnly)
        throw DbError(QStringLiteral("Operation not allowed on a forward-only query"));
    // Some drivers, SQLite's among them, cannot tell the size of a result. The count then comes
    // from the zero-based position of the last row, 4 giving 5 rows, and the cursor is returned to
    // where it was; the copied values are never touched.
    if (m_q->driver()->hasFeature(QSqlDriver::QuerySize) && m_q->size() >= 0)
        return m_q->size();
    const int at = m_q->at();
    m_q->last();
    const int n = m_q->at() + 1;
    m_q->seek(at);
    return n;
}

int Query::fieldCount() const {
    return m_record.count();
}

Field Query::field(int index) const {
    if (index < 0 || index >= m_record.count())
        throw DbError(QStringLiteral("Field index %1 out of range").arg(index));
    return Field(this, index);
}

std::optional<Field> Query::findField(const QString& name) const {
    // When two columns share a name the first one wins; the other can be reached only by index.
    for (int i = 0; i < m_record.count(); ++i)
        if (m_record.fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return Field(this, i);
    return std::nullopt;
}

Field Query::fieldByName(const QString& name) const {
    if (auto f = findField(name))
        return *f;
    throw DbError(QStringLiteral("Field '%1' not found").arg(name));
}

void Query::setFieldVisible(const QString& fieldName, bool visible) {
    // The name is not checked against the result, so a column can be hidden before the query is
    // opened.
    if (visible)
        m_hidden.remove(fieldName.toUpper());
    else
        m_hidden.insert(fieldName.toUpper());
}

void Query::setDisplayLabel(const QString& fieldName, const QString& label) {
    m_labels.insert(fieldName.toUpper(), label);
}

QImage Query::blobImage(const QString& fieldName) const {
    const Field f = fieldByName(fieldName);
    if (f.isNull())
        return {};
    QImage img;
    // Data that Qt cannot decode also leaves the image null, so callers cannot tell it from an
    // empty column; an unknown column name throws instead.
    img.loadFromData(f.value().toByteArray());
    return img;
}

} // namespace platform
