#include "TcxRadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

TcxRadioGroup::TcxRadioGroup(const QList<QPair<QString, QString>>& items, int colunas,
                             QWidget* owner)
    : QGroupBox(owner), m_grupo(new QButtonGroup(this)) {
    auto* grade = new QGridLayout(this);
    grade->setContentsMargins(6, 2, 6, 2);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i].first, this);
        m_grupo->addButton(b, i);
        grade->addWidget(b, i / colunas, i % colunas);
        m_botoes << b;
        m_valores << items[i].second;
    }
}

int TcxRadioGroup::ItemIndex() const {
    return m_grupo->checkedId();
}

void TcxRadioGroup::setItemIndex(int index) {
    if (QRadioButton* b = m_botoes.value(index))
        b->setChecked(true);
}

QString TcxRadioGroup::Value() const {
    return m_valores.value(ItemIndex());
}
