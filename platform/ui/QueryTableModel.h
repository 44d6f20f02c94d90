#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QVariant>
#include <QVector>

namespace platform {

class Query;

/// A read-only grid model over an open Query. Rows are read as the view asks for them, in
/// batches, and kept; refresh() starts over after the query was reopened or re-sorted. A row the
/// database fails to deliver is an error (through the handler boundary when the view asked for
/// it), never the end of the rows; the model then stops reading.
///
/// Columns are either every field of the query (captions: the display labels) or the chosen
/// fields in the chosen order. Header captions are centred; values show as Field::displayText().
/// The query is the caller's and must outlive the model. A fetch that fails goes to the
/// application's error handler (the views fetch inside Qt's calls); the rows read before it
/// stay, and the model fetches no more.
class QueryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString fieldName;
        QString caption;
    };

    explicit QueryTableModel(Query* query, QObject* parent = nullptr);

    Query* query() const { return m_query; }
    /// Shows only these fields, in this order (names compared case-insensitively).
    void setColumns(const QList<Column>& columns);
    /// The field behind a grid column, empty when out of range.
    QString fieldName(int column) const;

    /// Forgets the rows read so far and reads again from the query's current state.
    void refresh();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    /// For the view: reads the next batch behind the handler boundary.
    void fetchMore(const QModelIndex& parent) override;
    /// Reads the next batch now; throws (DbError) when a row cannot be read, keeping the rows
    /// read before it. Does nothing once every row is read.
    void fetchBatch();
    /// Reads every remaining row (throws as fetchBatch()).
    void fetchAll();
    /// True once the rows end or a read failed.
    bool allFetched() const { return m_exhausted; }

    /// Keeps at most about this many rows' values in memory (whole batches; 0: every row read,
    /// the default). Rows pushed out are read again from the query when a view asks for them:
    /// the query is reopened and read forward to them, and each row read again must be the row
    /// read before (an 8-byte fingerprint per row is kept); a row that changed in between is an
    /// error, never another row shown in its place. Only for queries that can simply be reopened.
    void setCacheLimit(int rows);
    /// Rows whose values are in memory now.
    int cachedRows() const;

    /// Rows read per fetch.
    static constexpr int batchSize = 256;

private:
    struct Cell {
        QString text;
        QVariant value;
    };
    using Row = QVector<Cell>;
    void resolveColumns();
    Row readCurrentRow() const;
    static quint64 fingerprint(const Row& row);
    /// The row, reading its batch again when it was pushed out; nullptr when that failed (the
    /// failure went to the error handler).
    const Row* rowAt(int row) const;
    void reloadBlock(int block) const;
    /// Moves the query forward to the row with index `row` (reopening it when it is past).
    void seek(int row) const;
    void storeBlock(int block, QVector<Row> rows) const;

    Query* m_query;
    QList<Column> m_wanted;
    QVector<int> m_fieldIndex;
    QStringList m_names;
    QStringList m_captions;
    int m_count = 0;
    bool m_exhausted = true;
    int m_cacheLimit = 0;
    // Read caches: filled as the views ask, so they change under const access.
    mutable QHash<int, QVector<Row>> m_blocks;
    mutable QList<int> m_recent;             ///< cached blocks, least recently used first
    mutable QVector<quint64> m_fingerprints; ///< per row read, only with a cache limit
    mutable int m_pos = 0; ///< index of the row the query stands on (m_count past the end)
    mutable bool m_readFailed = false; ///< reading a batch again failed; reported once
};

} // namespace platform
