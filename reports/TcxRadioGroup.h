#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

/// A framed group of radio items in a given number of columns, each item with a value. The
/// group is one stop of the tab order, at its checked item; the arrows move within it.
class TcxRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    /// items: (caption, value) pairs, placed row by row in `colunas` columns.
    TcxRadioGroup(const QList<QPair<QString, QString>>& items, int colunas,
                  QWidget* owner = nullptr);

    /// The selected item (0-based), -1 when none.
    int ItemIndex() const;
    void setItemIndex(int index);
    /// Value of the selected item, empty when none.
    QString Value() const;
    QRadioButton* item(int index) const { return m_botoes.value(index); }
    int count() const { return int(m_botoes.size()); }

private:
    void paradaDeTab();

    QButtonGroup* m_grupo;
    QList<QRadioButton*> m_botoes;
    QStringList m_valores;
};
