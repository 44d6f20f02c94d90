/*
 * Gives a form its ways out, its keyboard handling and its show and destroy hooks. Escape and the
 * context menu both reach Sair1Click, which clicks B_Sair, so a descendant changes the closing of
 * the form in B_SairClick alone. Keys come in through an event filter on the whole application,
 * installed by the constructor, and other keys than a plain Escape go on to FormKeyPress. The
 * button and the menu exist only after buildLayout.
 */
#include "C_Form5.h"

#include "FormKeys.h"
#include "ToolBarStrip.h"

#include "platform/ui/HandlerBoundary.h"
#include "platform/ui/LeaveHandling.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

TF_Single_Form5::TF_Single_Form5(QWidget* owner) : TF_Global_Form5(owner) {
    setObjectName(QStringLiteral("F_Single_Form5"));
    // Replaces the base's flags, which leaves out its fixed-size hint and adds the minimize
    // button. setSizeableBorder(true) below belongs with it: without it the base's showEvent would
    // still lock the size.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    setSizeableBorder(true);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    // Key preview: the form's filter sees keys before the focused control.
    qApp->installEventFilter(this);
}

TF_Single_Form5::~TF_Single_Form5() = default;

void TF_Single_Form5::buildLayout() {
    TF_Global_Form5::buildLayout();

    // constFirst() needs a tool bar that is not empty; the separator added by the base's
    // buildLayout guarantees that.
    B_Sair = addSpeedButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                            QStringLiteral("Fechar a tela"), true,
                            style()->standardIcon(QStyle::SP_DialogCloseButton),
                            ToolBar1->actions().constFirst()); // at the left of the tool bar
    platform::connectHandler(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(B_Sair); });

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = PopupMenu3->addAction(QStringLiteral("&Sair"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    // Shown in the menu; the form's key preview performs it, so no control can keep Escape.
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    platform::connectHandler(Sair1, &QAction::triggered, this, [this] { Sair1Click(Sair1); });

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu3->popup(mapToGlobal(pos)); });
}

void TF_Single_Form5::B_SairClick(QObject*) {
    close();
}

void TF_Single_Form5::Sair1Click(QObject*) {
    B_Sair->click();
}

void TF_Single_Form5::FormCreate(QObject*) {
    // User input stays queued meanwhile, so a click or key cannot reach the form before its
    // creation has finished.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TF_Single_Form5::FormDestroy(QObject*) {}

void TF_Single_Form5::FormShow(QObject*) {}

void TF_Single_Form5::FormKeyPress(QObject*, QChar& Key) {
    if (enterMovesToNextControl(focusWidget(), Key))
        focusNextChild();
}

bool TF_Single_Form5::commitFocusedField() {
    return platform::leaveFocusedControl(this);
}

void TF_Single_Form5::runFormDestroy() {
    // The flag is set before the handler runs, so a FormDestroy that leads back here does not
    // start the chain again.
    if (m_destroyRun)
        return;
    m_destroyRun = true;
    platform::runHandler(this, [this] { FormDestroy(this); });
}

// Sees the events of the whole application; previewedKeyPress picks out the key presses meant for
// this form, and the rest pass through with false.
bool TF_Single_Form5::eventFilter(QObject* watched, QEvent* event) {
    QKeyEvent* key = previewedKeyPress(this, watched, event);
    if (!key)
        return false;
    // Returning true consumes the key, so QDialog's own Escape handling never closes the form past
    // B_SairClick. Escape with a modifier is treated as an ordinary key.
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        platform::runHandler(Sair1, [this] { Sair1Click(Sair1); });
        return true;
    }
    return runKeyPreview(this, key, [this](QChar& typed) { FormKeyPress(this, typed); });
}

bool TF_Single_Form5::event(QEvent* event) {
    // deleteLater() arrives here while the object is still whole. In this class's destructor a
    // virtual call would no longer reach a descendant's FormDestroy.
    if (event->type() == QEvent::DeferredDelete)
        runFormDestroy();
    return TF_Global_Form5::event(event);
}

void TF_Single_Form5::showEvent(QShowEvent* event) {
    TF_Global_Form5::showEvent(event);
    // FormShow runs at each show made by the program, not just the first; spontaneous shows, such
    // as a restore by the window system, are left out.
    if (!event->spontaneous())
        platform::runHandler(this, [this] { FormShow(this); });
}
