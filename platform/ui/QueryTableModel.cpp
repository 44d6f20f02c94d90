/*
 * Feeds a query's rows to Qt views in batches, reading on as a view asks for more. fetchBatch()
 * appends rows and caches them as blocks; data() gets a row through rowAt(), which reads a dropped
 * block again from the query. Both readers move the same query cursor, whose row number is m_pos,
 * so they call seek() before reading. After the query is opened or run anew, refresh() must be
 * called to resolve the columns and start from row 0.
 */
#include "QueryTableModel.h"

#include "HandlerBoundary.h"

#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace platform {

QueryTableModel::QueryTableModel(Query* query, QObject* parent)
    : QAbstractTableModel(parent), m_query(query) {
    refresh();
}

void QueryTableModel::setColumns(const QList<Column>& columns) {
    m_wanted = columns;
    refresh();
}

QString QueryTableModel::fieldName(int column) const {
    return m_names.value(column);
}

void QueryTableModel::resolveColumns() {
    m_fieldIndex.clear();
    m_captions.clear();
    m_names.clear();
    if (!m_query || !m_query->active())
        return;
    if (m_wanted.isEmpty()) {
        for (int i = 0; i < m_query->fieldCount(); ++i) {
            m_fieldIndex.append(i);
            m_names.append(m_query->field(i).fieldName());
            m_captions.append(m_query->field(i).displayLabel());
        }
        return;
    }
    for (const Column& c : std::as_const(m_wanted)) {
        const std::optional<Field> f = m_query->findField(c.fieldName);
        // An unknown field is left out, so column numbers can differ from positions in the wanted
        // list: with the second of three missing, the third becomes column 1. The three lists grow
        // together and share that number.
        if (!f)
            continue;
        m_fieldIndex.append(f->index());
        m_names.append(f->fieldName());
        m_captions.append(c.caption);
    }
}

void QueryTableModel::refresh() {
    beginResetModel();
    m_blocks.clear();
    m_recent.clear();
    m_fingerprints.clear();
    // The model starts with no rows even when the query has some; views then ask canFetchMore()
    // and fetch the first batch.
    m_count = 0;
    m_pos = 0;
    resolveColumns();
    m_exhausted = !m_query || !m_query->active() || m_query->isEmpty();
    // Puts the cursor on row 0, to agree with m_pos.
    if (!m_exhausted)
        m_query->first();
    endResetModel();
}

// Zero or less means no limit. Set it before rows are fetched: fingerprints are taken only while a
// limit is set, and reloadBlock() looks them up by row number. A new limit drops blocks at the
// next storeBlock().
void QueryTableModel::setCacheLimit(int rows) {
    m_cacheLimit = std::max(0, rows);
}

int QueryTableModel::cachedRows() const {
    int n = 0;
    for (const QVector<Row>& b : std::as_const(m_blocks))
        n += static_cast<int>(b.size());
    return n;
}

int QueryTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_count;
}

int QueryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_fieldIndex.size());
}

QueryTableModel::Row QueryTableModel::readCurrentRow() const {
    Row row;
    row.reserve(m_fieldIndex.size());
    for (int fi : std::as_const(m_fieldIndex)) {
        const Field f = m_query->field(fi);
        row.append(Cell{f.displayText(), f.value()});
    }
    return row;
}

// Covers the displayed texts in column order, so a value that changes without changing its text
// goes unnoticed.
quint64 QueryTableModel::fingerprint(const Row& row) {
    quint64 h = 1469598103934665603ULL;
    for (const Cell& c : row)
        h = (h ^ qHash(c.text, 0)) * 1099511628211ULL;
    return h;
}

void QueryTableModel::storeBlock(int block, QVector<Row> rows) const {
    m_blocks.insert(block, std::move(rows));
    // The list runs from the longest unused block to the latest, so blocks are dropped from its
    // front.
    m_recent.removeAll(block);
    m_recent.append(block);
    if (m_cacheLimit <= 0)
        return;
    // Rounded up to whole blocks: a limit one row above batchSize keeps two. At least one is kept
    // and the new block is last, so rowAt() can find the block it has just reloaded.
    const int keep = std::max(1, (m_cacheLimit + batchSize - 1) / batchSize);
    while (m_recent.size() > keep)
        m_blocks.remove(m_recent.takeFirst());
}

void QueryTableModel::seek(int row) const {
    // Going from row 200 to row 150 reopens the query and steps 150 times; going from 100 to 150
    // just steps 50 times. A query that reached its end or was closed has to run again too.
    if (row < m_pos || m_query->eof() || !m_query->active()) {
        // A forward-only query goes back only by running again.
        m_query->close();
        m_query->open();
        m_pos = 0;
        if (m_query->isEmpty())
            throw DbError(QStringLiteral("The rows changed since they were read; search again"));
    }
    while (m_pos < row) {
        if (!m_query->next())
            throw DbError(QStringLiteral("The rows changed since they were read; search again"));
        ++m_pos;
    }
}

void QueryTableModel::reloadBlock(int block) const {
    const int first = block * batchSize;
    // The last block may be short, so it ends at the row count.
    const int last = std::min(first + batchSize, m_count);
    seek(first);
    QVector<Row> rows;
    rows.reserve(last - first);
    for (int r = first; r < last; ++r) {
        Row row = readCurrentRow();
        // One differing row rejects the whole block before it is stored, so old and new rows are
        // never shown together.
        if (fingerprint(row) != m_fingerprints.value(r))
            throw DbError(QStringLiteral("The rows changed since they were read; search again"));
        rows.append(std::move(row));
        m_query->next();
        ++m_pos;
    }
    storeBlock(block, std::move(rows));
}

// Returns nullptr when the block cannot be read again, which data() turns into an empty cell. The
// pointer leads into the cache and holds only until another block is stored or the model is
// refreshed.
const QueryTableModel::Row* QueryTableModel::rowAt(int row) const {
    const int block = row / batchSize;
    auto it = m_blocks.constFind(block);
    if (it == m_blocks.constEnd()) {
        bool ok = false;
        // Asked from inside a view's painting: the failure is reported once the paint is over.
        QPointer<const QueryTableModel> self(this);
        try {
            reloadBlock(block);
            ok = true;
        } catch (const std::exception& e) {
            // The text is copied because the exception no longer exists when the timer fires; it
            // is thrown anew there, inside runHandler().
            const std::string why = e.what();
            QTimer::singleShot(0, const_cast<QueryTableModel*>(this), [self, why] {
                if (self)
                    runHandler(const_cast<QueryTableModel*>(self.data()),
                               [why] { throw DbError(QString::fromStdString(why)); });
            });
        }
        if (!ok)
            return nullptr;
        it = m_blocks.constFind(block);
    } else if (m_recent.last() != block) {
        // Marks the block as the latest used, so that blocks on screen outlast those scrolled
        // away.
        m_recent.removeAll(block);
        m_recent.append(block);
    }
    const QVector<Row>& rows = *it;
    const int offset = row - block * batchSize;
    return offset < rows.size() ? &rows.at(offset) : nullptr;
}

QVariant QueryTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_count || index.column() >= m_fieldIndex.size())
        return {};
    // Other roles are turned away before rowAt(), which may have to run the query again.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::TextAlignmentRole &&
        role != Qt::ToolTipRole)
        return {};
    const Row* row = rowAt(index.row());
    if (!row)
        return {};
    const Cell& cell = row->at(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: // a value cut by its column reads whole under the mouse
        return cell.text;
    case Qt::EditRole:
        return cell.value;
    default: {
        const int type = cell.value.metaType().id();
        // Alignment follows the type of the value, not its look: digits held as a string stay on
        // the left.
        const bool number = type == QMetaType::Int || type == QMetaType::LongLong ||
                            type == QMetaType::Double || type == QMetaType::UInt ||
                            type == QMetaType::ULongLong;
        return QVariant::fromValue(Qt::Alignment(number ? Qt::AlignRight : Qt::AlignLeft) |
                                   Qt::AlignVCenter);
    }
    }
}

QVariant QueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= m_captions.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_captions.at(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

bool QueryTableModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !m_exhausted;
}

void QueryTableModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || m_exhausted)
        return;
    // fetchBatch() can throw, and the usual caller here is a view. fetchAll() calls it directly
    // and lets the exception reach its own caller.
    runHandler(this, [this] { fetchBatch(); });
}

void QueryTableModel::fetchBatch() {
    if (m_exhausted)
        return;
    QVector<Row> batch;
    const auto append = [this, &batch] {
        if (batch.isEmpty())
            return;
        const int first = m_count;
        // Qt wants the first and last new row, both inclusive: 40 rows added to 100 are 100 to
        // 139. An empty batch has no such range and returns above.
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(batch.size()) - 1);
        if (m_cacheLimit > 0)
            for (const Row& r : std::as_const(batch))
                m_fingerprints.append(fingerprint(r));
        // The count and the block must be in place before endInsertRows(), as views may ask for
        // the new rows right then.
        m_count += static_cast<int>(batch.size());
        // Batches start on a multiple of batchSize (only a failure ends one early, and
        // nothing is read after a failure), so a batch is one block.
        storeBlock(first / batchSize, std::move(batch));
        endInsertRows();
    };
    try {
        // The rows of a batch read again may have left the query elsewhere.
        seek(m_count);
        while (batch.size() < batchSize) {
            batch.append(readCurrentRow());
            ++m_pos;
            // Stepping on straight after each row reveals the end within the same batch, so a
            // result of exactly batchSize rows is not followed by an empty fetch.
            if (!m_query->next()) {
                m_exhausted = true;
                break;
            }
        }
    } catch (...) {
        // The rows before the failing one are real; nothing after it is read again.
        m_exhausted = true;
        append();
        throw;
    }
    append();
}

void QueryTableModel::fetchAll() {
    // Ends because a pass either adds rows, marks the end or throws. With a cache limit, early
    // blocks are dropped while later ones are read.
    while (!m_exhausted)
        fetchBatch();
}

} // namespace platform
