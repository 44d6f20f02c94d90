#include "TcxRadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

#include <algorithm>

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
    paradaDeTab();
    connect(m_grupo, &QButtonGroup::idToggled, this, [this] { paradaDeTab(); });
}

void TcxRadioGroup::paradaDeTab() {
    // One stop for the whole group, at the checked item (the first when none is), as on any
    // desktop: Tab goes on to the next control whatever is checked, and the arrows move
    // within the group. The other items take the focus by click only.
    const int parada = std::max(0, ItemIndex());
    for (int i = 0; i < m_botoes.size(); ++i)
        m_botoes[i]->setFocusPolicy(i == parada ? Qt::StrongFocus : Qt::ClickFocus);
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
