#pragma once

#include "SqlTranslator.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QMetaType>
#include <QPointer>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

namespace platform {

class Database;
class PgStream;
class Query;

/// A read view of one column of a Query's current row. Valid while the query stays open.
class Field {
public:
    QString fieldName() const;
    /// Caption for grids and reports; the field name unless set on the query.
    QString displayLabel() const;
    /// False for a column the statement needs but the user is not shown (an ordering key):
    /// exports leave it out.
    bool visible() const;
    /// Value type as the backend reported it (QMetaType::UnknownType when it did not).
    QMetaType dataType() const;
    int index() const { return m_index; }
    bool isNull() const;
    QVariant value() const;
    /// The value with its number exact, for sums and formats that must show the data's last
    /// digit: a number (PostgreSQL numeric from the server's text, a double such as SQLite's
    /// REAL from its shortest round-trip text, an integer) as a QVariant holding a Decimal,
    /// NaN and the infinities included; null as value() gives it; any other value as value().
    /// Throws DbError "ORA-01722: invalid number" when a column of a number type holds a text
    /// that is no number (SQLite keeps '12,5' or 'abc' in a REAL column as text), as Oracle
    /// refuses such a value; "ORA-01426: numeric overflow" beyond Decimal's 38 digits.
    QVariant exactValue() const;
    /// The server's own text of a decimal (PostgreSQL numeric: every digit, or "NaN"), which
    /// value() can only approximate as a double; empty for any other value.
    QString numericText() const;
    QString asString() const;
    double asFloat() const;
    qint32 asInteger() const;
    /// Dates arrive as QDate/QDateTime or, from SQLite, as ISO text; both are understood.
    QDateTime asDateTime() const;
    /// The value as the module shows it: dates in the short date format, numbers plain.
    QString displayText() const;

private:
    friend class Query;
    Field(const Query* q, int index) : m_query(q), m_index(index) {}
    const Query* m_query;
    int m_index;
};

/// An SQL statement held as lines, with named parameters, run on a named Database.
///
/// Navigation follows the classic dataset model: after open() the first row is current;
/// next() past the last row sets eof() and keeps the last row current.
class Query {
public:
    /// Runs on the database registered under that name (case-insensitive lookup at open).
    explicit Query(const QString& databaseName);
    explicit Query(Database& database);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    QStringList& sql() { return m_sql; }
    const QStringList& sql() const { return m_sql; }
    /// Replaces the statement (closing the query first, as editing the text would).
    void setSql(const QStringList& lines);
    void addLine(const QString& line);

    void setText(const QString& name, const QString& value);
    void setFloat(const QString& name, double value);
    void setDate(const QString& name, const QDate& value);
    void setDateTime(const QString& name, const QDateTime& value);
    void setNull(const QString& name, ParamType type);

    /// Read forward only (no prior/last/recordCount); lets big results stream. On SQLite such
    /// a read joins its tables in the written order (JoinOrder::Written), from the first of
    /// the FROM list, the table the statement is about: SQLite's planner costs the whole
    /// result and, where a filter's range looks selective, starts from the small lookup
    /// tables and sorts every row before the first, while the written order lets an index
    /// of the first table supply the order as the rows stream (a report's pages, a grid).
    void setForwardOnly(bool on) { m_forwardOnly = on; }
    /// For a forward-only read that shows its first rows and may be closed before the end
    /// (a grid): PostgreSQL plans it for a fast start and sends it in batches from a cursor,
    /// so an order that an index supplies costs nothing up front. Off (the default), the
    /// statement is planned for its whole result (parallel plans stay possible) and streamed
    /// row by row: the choice for reports and exports, which read every row.
    void setFirstRowsSoon(bool on) { m_firstRowsSoon = on; }

    void open();
    /// Runs a statement that returns no rows (DML, PL/SQL block, SET ROLE).
    void execSql();
    void close();
    bool active() const { return m_active; }

    /// Navigation throws DbError when the driver fails to fetch a row (a dropped connection,
    /// an error raised while the rows are produced): a failure never passes for the end.
    bool first();
    bool next();
    bool prior();
    bool last();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return m_active && !m_hasRow; }
    /// Rows in the result (scrollable queries only).
    int recordCount();

    int fieldCount() const;
    Field field(int index) const;
    /// Case-insensitive; throws DbError "Field 'X' not found" when absent.
    Field fieldByName(const QString& name) const;
    std::optional<Field> findField(const QString& name) const;
    void setDisplayLabel(const QString& fieldName, const QString& label);
    /// Marks a column by name as shown or not (see Field::visible); kept across statements.
    void setFieldVisible(const QString& fieldName, bool visible);

    /// Decodes a BLOB column holding a picture (BMP, PNG, JPEG...); null image when empty.
    QImage blobImage(const QString& fieldName) const;

    /// The statements as last translated for the backend (for tests and diagnostics).
    const QVector<TranslatedStatement>& translated() const { return m_translated; }

private:
    friend class Field;
    friend class Database;
    struct Param {
        QString name;
        ParamType type;
        QVariant value;
    };
    Database& database() const;
    void prepareAndRun(bool expectRows);
    QSqlQuery runStatement(const TranslatedStatement& st, bool forwardOnly);
    /// The statement's placeholder values in order, as they are bound on the dialect.
    QVariantList boundValues(const TranslatedStatement& st, Dialect dialect) const;
    /// The next row from the backend; throws DbError (closing the query) when the fetch fails.
    bool fetchNext();
    void setParam(const QString& name, ParamType type, const QVariant& value);
    void loadCurrent();
    /// Closes the query and throws DbError when the last fetch failed (rather than ended).
    void raiseFetchError();

    QString m_dbName;
    QPointer<Database> m_db;
    QStringList m_sql;
    QList<Param> m_params;
    QHash<QString, QString> m_labels;
    QSet<QString> m_hidden;
    QVector<TranslatedStatement> m_translated;
    std::unique_ptr<QSqlQuery> m_q;
    std::unique_ptr<PgStream> m_stream; ///< forward-only reads on PostgreSQL
    QSqlRecord m_record;                ///< column names and types; values live in m_values
    QVector<QVariant> m_values;
    /// PostgreSQL numeric columns of the current row as the server wrote them (empty for other
    /// columns and on other backends): m_values holds their nearest doubles.
    QVector<QString> m_numericText;
    bool m_forwardOnly = false;
    bool m_firstRowsSoon = false;
    bool m_active = false;
    bool m_hasRow = false;
    bool m_eof = true;
    bool m_bof = true;
};

} // namespace platform
