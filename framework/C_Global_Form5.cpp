#include "C_Global_Form5.h"

#include "ToolBarStrip.h"

#include <QFrame>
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

void TF_Global_Form5::buildLayout() {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    Panel_ToolBar = new QFrame(this);
    Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    Panel_ToolBar->setFrameShape(QFrame::NoFrame);
    // The strip is as tall as its buttons need (glyph above caption) and never grows.
    Panel_ToolBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    styleToolBarStrip(Panel_ToolBar);
    auto* strip = new QVBoxLayout(Panel_ToolBar);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);

    Panel_TopToolBar = new QFrame(Panel_ToolBar);
    Panel_TopToolBar->setObjectName(QStringLiteral("Panel_TopToolBar"));
    Panel_TopToolBar->setFrameShape(QFrame::NoFrame);
    Panel_TopToolBar->setFixedHeight(5);
    styleToolBarStrip(Panel_TopToolBar);

    ToolBar1 = new QToolBar(Panel_ToolBar);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMinimumHeight(30);
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(16, 16));
    styleToolBarStrip(ToolBar1);

    Panel_Separator_1 = new QWidget(ToolBar1);
    Panel_Separator_1->setObjectName(QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setFixedSize(1, 26);
    styleToolBarStrip(Panel_Separator_1);
    ToolBar1->addWidget(Panel_Separator_1);

    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    Bevel_Panel->setFixedHeight(3);

    strip->addWidget(Panel_TopToolBar);
    strip->addWidget(ToolBar1);
    strip->addStretch();
    strip->addWidget(Bevel_Panel);

    m_layout->addWidget(Panel_ToolBar, 0, Qt::AlignTop);
}
