#pragma once

#include <QList>
#include <QString>
#include <QStringList>

/// The tables and indexes of the substitute host database, described once and turned into
/// DDL for either backend (the report "views" are plain tables: a SQLite view cannot reach
/// into another attached schema).
namespace hostdb::detail {

enum class ColumnType {
    Integer,  ///< codes and keys
    Number,   ///< an unqualified Oracle NUMBER
    Quantity, ///< quantities and weights, 3 decimals
    Price,    ///< unit prices, 4 decimals
    Amount,   ///< money totals, 2 decimals
    Date,     ///< a calendar day ('YYYY-MM-DD' text on SQLite)
    Text,
    Blob,
};

struct ColumnDef {
    QString name;
    ColumnType type;
    /// Declared NOT NULL: an engine then knows where NULLs would sort is moot, and an index
    /// in ascending order supplies Oracle's "NULLs last" order (SQLite sorts them first).
    bool notNull = false;
};

struct TableDef {
    QString schema;
    QString name;
    QList<ColumnDef> columns;
    QStringList primaryKey;

    QString qualifiedName() const { return schema + u'.' + name; }
    QStringList columnNames() const;
};

struct IndexDef {
    QString schema;
    QString name;
    QString table;
    QStringList columns;
    /// Created on PostgreSQL only.
    bool postgresOnly = false;
    /// SQLite: the planner reads it in its order or by its leading columns, never by a
    /// skip-scan over them ("noskipscan" in its sqlite_stat1 row, set after ANALYZE).
    bool noSkipScan = false;
};

const QList<TableDef>& tables();
const QList<IndexDef>& indexes();
/// The table named schema.name (case-insensitive); throws DbError when there is none.
const TableDef& table(const QString& qualifiedName);
/// Whether the table exists on that backend: VELTA_SESSION_ROWS, behind the session view, is
/// PostgreSQL's only; SQLite keeps a session's rows with its connection.
bool onBackend(const TableDef& table, bool postgres);
bool onBackend(const IndexDef& index, bool postgres);

/// Backend type of a column.
QString sqliteType(ColumnType type);
QString postgresType(ColumnType type);

QString createTableSql(const TableDef& table, bool postgres);
QString createIndexSql(const IndexDef& index, bool postgres);

} // namespace hostdb::detail
