#pragma once

#include "platform/ui/QueryTableModel.h"

#include <QHash>

/// The grid model of the report-parameter search: a QueryTableModel whose selection column
/// (SEL) is a check box the user ticks, and whose rows draw red when their active flag is not
/// "1". Ticks live only here, on top of the rows read; they never reach the database and go
/// when the model is refreshed (a new search).
class SelecaoQueryModel : public platform::QueryTableModel {
    Q_OBJECT
public:
    explicit SelecaoQueryModel(platform::Query* query, QObject* parent = nullptr);

    /// Model column holding the tick, -1 for none.
    void setSelectionColumn(int column);
    int selectionColumn() const { return m_selection; }
    /// Model column holding the active flag, -1 when rows are not told apart.
    void setActiveFlagColumn(int column);

    /// The row's tick: the local one when set, else the query's value read as 1 or not.
    bool ticked(int row) const;
    void setTicked(int row, bool on);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// The selection column has no caption.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    int m_selection = -1;
    int m_active = -1;
    QHash<int, bool> m_ticks;
};
