/*
 * Sets up the plain dialog frame and the tool-bar strip that descendants fill, and places the
 * window when it first shows.
 */
#include "C_Global_Form5.h"

#include "FormPlacement.h"
#include "ToolBarStrip.h"

#include <QFrame>
#include <QShowEvent>
#include <QToolBar>
#include <QVBoxLayout>

TF_Global_Form5::TF_Global_Form5(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("F_Global_Form5"));
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    resize(398, 210);
}

TF_Global_Form5::~TF_Global_Form5() = default;

void TF_Global_Form5::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // m_placed limits the placing to the first show, so a form hidden and shown again stays where
    // the user moved it.
    if (event->spontaneous() || m_placed)
        return;
    m_placed = true;
    if (!m_sizeable)
        keepSize(this);
    centreOnScreen(this);
}

void TF_Global_Form5::buildLayout() {
    const ToolBarStripParts parts = buildToolBarStrip(this);
    m_layout = parts.layout;
    // The order must match that of parts.members(): the three panels have the same type, so the
    // compiler would not notice a swap.
    std::tie(Panel_ToolBar, Panel_TopToolBar, ToolBar1, Bevel_Panel) = parts.members();

    Panel_Separator_1 = new QWidget(ToolBar1);
    Panel_Separator_1->setObjectName(QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setFixedSize(1, 26);
    styleToolBarStrip(Panel_Separator_1);
    ToolBar1->addWidget(Panel_Separator_1);
}
