/*
 * Adds a check box column to the rows of a query, holding the ticks in memory without writing them
 * to the query. Check changes enter through setData(), which hands them to setTicked(); data()
 * reads them back through ticked(). Ticks are keyed by row number, so they are dropped when the
 * model resets or the selection column changes. A second column, when set, decides the text colour
 * of the row.
 */
#include "SelecaoQueryModel.h"

#include <QColor>

SelecaoQueryModel::SelecaoQueryModel(platform::Query* query, QObject* parent)
    : platform::QueryTableModel(query, parent) {
    // After a reset the same row number may stand for another record, and an old tick would land
    // on it.
    connect(this, &QAbstractItemModel::modelReset, this, [this] { m_ticks.clear(); });
}

void SelecaoQueryModel::setSelectionColumn(int column) {
    m_selection = column;
    m_ticks.clear();
}

void SelecaoQueryModel::setActiveFlagColumn(int column) {
    m_active = column;
}

bool SelecaoQueryModel::ticked(int row) const {
    // A stored false counts too: a row unticked by the user must win over a "1" in the query.
    if (auto it = m_ticks.constFind(row); it != m_ticks.constEnd())
        return *it;
    if (m_selection < 0)
        return false;
    // The base data() is needed here, as this class's own returns an empty text for the selection
    // column.
    return platform::QueryTableModel::data(index(row, m_selection), Qt::DisplayRole).toString() ==
           QLatin1String("1");
}

void SelecaoQueryModel::setTicked(int row, bool on) {
    if (m_selection < 0 || row < 0 || row >= rowCount())
        return;
    m_ticks.insert(row, on);
    const QModelIndex cell = index(row, m_selection);
    emit dataChanged(cell, cell, {Qt::CheckStateRole, Qt::DisplayRole, Qt::EditRole});
}

QVariant SelecaoQueryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    // A valid index has no negative column, so a negative m_selection skips this block.
    if (index.column() == m_selection) {
        switch (role) {
        case Qt::CheckStateRole:
            return ticked(index.row()) ? Qt::Checked : Qt::Unchecked;
        case Qt::DisplayRole:
            return QString();
        case Qt::EditRole:
            return ticked(index.row()) ? 1 : 0;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        default:
            break;
        }
    }
    if (role == Qt::ForegroundRole) {
        if (m_active < 0)
            return QColor(Qt::black);
        // Any text other than "1", an empty one included, gives red.
        const QString flag =
            platform::QueryTableModel::data(this->index(index.row(), m_active), Qt::DisplayRole)
                .toString();
        return flag == QLatin1String("1") ? QColor(Qt::black) : QColor(Qt::red);
    }
    return platform::QueryTableModel::data(index, role);
}

bool SelecaoQueryModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != m_selection || role != Qt::CheckStateRole)
        return false;
    // Qt::Checked is 2, so a value of 1 (Qt::PartiallyChecked, or a plain true) unticks the row.
    setTicked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags SelecaoQueryModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = platform::QueryTableModel::flags(index);
    // Without this flag Qt's standard delegate ignores clicks on the box and setData() is not
    // reached.
    if (index.isValid() && index.column() == m_selection)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant SelecaoQueryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section == m_selection && role == Qt::DisplayRole)
        return QString();
    return platform::QueryTableModel::headerData(section, orientation, role);
}
