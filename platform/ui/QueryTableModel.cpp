#include "QueryTableModel.h"

#include "HandlerBoundary.h"

#include "platform/db/Query.h"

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
        if (!f)
            continue;
        m_fieldIndex.append(f->index());
        m_names.append(f->fieldName());
        m_captions.append(c.caption);
    }
}

void QueryTableModel::refresh() {
    beginResetModel();
    m_rows.clear();
    resolveColumns();
    m_exhausted = !m_query || !m_query->active() || m_query->isEmpty();
    if (!m_exhausted)
        m_query->first();
    endResetModel();
}

int QueryTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int QueryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_fieldIndex.size());
}

QVariant QueryTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_fieldIndex.size())
        return {};
    const Cell& cell = m_rows.at(index.row()).at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return cell.text;
    case Qt::EditRole:
        return cell.value;
    case Qt::TextAlignmentRole: {
        const int type = cell.value.metaType().id();
        const bool number = type == QMetaType::Int || type == QMetaType::LongLong ||
                            type == QMetaType::Double || type == QMetaType::UInt ||
                            type == QMetaType::ULongLong;
        return QVariant::fromValue(Qt::Alignment(number ? Qt::AlignRight : Qt::AlignLeft) |
                                   Qt::AlignVCenter);
    }
    default:
        return {};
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
    runHandler(this, [this] { fetchBatch(); });
}

void QueryTableModel::fetchBatch() {
    if (m_exhausted)
        return;
    // The query stands on the first row not read yet.
    QVector<QVector<Cell>> batch;
    const auto append = [this, &batch] {
        if (batch.isEmpty())
            return;
        const int first = static_cast<int>(m_rows.size());
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(batch.size()) - 1);
        m_rows += batch;
        endInsertRows();
    };
    try {
        while (batch.size() < batchSize) {
            QVector<Cell> row;
            row.reserve(m_fieldIndex.size());
            for (int fi : std::as_const(m_fieldIndex)) {
                const Field f = m_query->field(fi);
                row.append(Cell{f.displayText(), f.value()});
            }
            batch.append(row);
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
    while (!m_exhausted)
        fetchBatch();
}

} // namespace platform
