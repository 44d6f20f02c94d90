/*
 * Shows a report or a stored archive in a window with paging, zoom, a strip of small pages and a
 * status line. Execute or ExecuteArchive gives the viewer its source and opens the window;
 * FormShow then puts the focus in the page box, and the first entry into that box starts a
 * report's layout. From there the controls send commands to ppViewer1, whose signals bring back
 * the page number and status to display. Executed, m_archive and m_closing keep focus changes from
 * laying out or navigating at the wrong moment. buildLayout must run before any of this.
 */
#include "U_Preview.h"

#include "FormKeys.h"
#include "NumEdit.h"
#include "PageThumbnails.h"
#include "ToolBarStrip.h"

#include "platform/report/PageViewer.h"
#include "platform/report/Report.h"
#include "platform/ui/Application.h"
#include "platform/ui/FontFamily.h"
#include "platform/ui/HandlerBoundary.h"
#include "platform/ui/Prompts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

TF_Preview* F_Preview = nullptr;

namespace {

// text is both the entry shown and the key by which AdrockComboBox1Change finds the row, so no two
// rows may share one. percent is read for Percentage rows; the others hold 0.
struct ZoomItem {
    const char* text;
    platform::PageViewer::ZoomSetting setting;
    int percent;
};

// The rows appear in the list in this order. The first must stay the page-width one: buildLayout
// gives the viewer that setting, and FormShow selects index 0 without telling the viewer.
const ZoomItem kZoomItems[] = {
    {"Largura da Página", platform::PageViewer::ZoomSetting::PageWidth, 0},
    {"Página Inteira", platform::PageViewer::ZoomSetting::WholePage, 0},
    {"Tamanho Normal", platform::PageViewer::ZoomSetting::Percentage, 100},
    {"10%", platform::PageViewer::ZoomSetting::Percentage, 10},
    {"25%", platform::PageViewer::ZoomSetting::Percentage, 25},
    {"50%", platform::PageViewer::ZoomSetting::Percentage, 50},
    {"75%", platform::PageViewer::ZoomSetting::Percentage, 75},
    {"100%", platform::PageViewer::ZoomSetting::Percentage, 100},
    {"150%", platform::PageViewer::ZoomSetting::Percentage, 150},
};

// buildLayout counts on the width of 25 when it sizes Panel2. The button takes no focus, because
// leaving the page box runs NumEdit1Exit, which would first go to the number in the box.
QToolButton* pageButton(QWidget* parent, const QString& name, const QString& hint,
                        QStyle::StandardPixmap glyph) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setProperty("hint", hint);
    b->setAutoRaise(true);
    b->setFixedSize(25, 25);
    b->setIcon(parent->style()->standardIcon(glyph));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// label is an output: the new label is stored in the caller's pointer and owned by the panel, and
// the caller still has to place it in the panel's layout. width is a starting value that
// buildLayout may raise.
QFrame* groupPanel(QWidget* parent, const QString& name, int width, QLabel*& label,
                   const QString& caption, const QString& labelName) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setFixedSize(width, 49);
    label = new QLabel(caption, panel);
    label->setObjectName(labelName);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 128));
    label->setPalette(pal);
    return panel;
}

} // namespace

// Sets up the bare window; the controls come from buildLayout. The filter on the application
// object lets eventFilter see the events of every widget in this thread, and Qt removes it when
// the window is destroyed.
TF_Preview::TF_Preview(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("F_Preview"));
    setWindowTitle(QStringLiteral("Visualização"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    resize(979, 692);
    QFont f(platform::fontFamily("MS Sans Serif"));
    // Where that face is missing, a narrow sans keeps the zoom texts within the list's width.
    f.setFamilies({platform::fontFamily("MS Sans Serif"), platform::fontFamily("Liberation Sans"),
                   platform::fontFamily("Arial")});
    f.setPointSize(8);
    setFont(f);
    // The context menu's shortcuts work anywhere in the window, before any control sees them.
    qApp->installEventFilter(this);
}

TF_Preview::~TF_Preview() {
    // Compared first, because the global may be null or point to another preview, which must keep
    // its entry.
    if (F_Preview == this)
        F_Preview = nullptr;
}

// Call once, before the window is shown. The signals are connected near the end, so the values set
// while building start no handler.
void TF_Preview::buildLayout() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(55);
    ToolBar1->setMovable(false);
    ToolBar1->setStyleSheet(QStringLiteral("QToolBar { border-bottom: 1px solid palette(mid); }"));
    layout->addWidget(ToolBar1);

    B_Sair = addSpeedButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                            QStringLiteral("Fechar a janela"), true,
                            style()->standardIcon(QStyle::SP_DialogCloseButton));
    B_Imprime =
        addSpeedButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                       QStringLiteral("Imprimir o relatório"), true,
                       actionIcon(this, "document-print", QStyle::SP_FileDialogDetailedView));
    // addSpeedButton sets a minimum of 65 x 26; the fixed height of 50 makes these two match
    // Panel4 inside the 55-pixel bar.
    for (QToolButton* b : {B_Sair, B_Imprime})
        b->setFixedSize(65, 50);
    ToolButton7 = new QWidget(ToolBar1);
    ToolButton7->setObjectName(QStringLiteral("ToolButton7"));
    ToolButton7->setFixedSize(8, 50);
    ToolBar1->addWidget(ToolButton7);

    Panel4 = new QWidget(ToolBar1);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFixedSize(543, 50);
    ToolBar1->addWidget(Panel4);
    auto* groups = new QHBoxLayout(Panel4);
    groups->setContentsMargins(0, 0, 0, 0);
    groups->setSpacing(2);

    Panel2 = groupPanel(Panel4, QStringLiteral("Panel2"), 155, Label2, QStringLiteral("Paginação"),
                        QStringLiteral("Label2"));
    auto* pageCol = new QVBoxLayout(Panel2);
    pageCol->setContentsMargins(3, 1, 3, 2);
    pageCol->setSpacing(0);
    pageCol->addWidget(Label2);
    auto* pageRow = new QHBoxLayout;
    pageRow->setSpacing(1);
    pageCol->addLayout(pageRow);
    SpeedButton3 = pageButton(Panel2, QStringLiteral("SpeedButton3"),
                              QStringLiteral("Primeira página"), QStyle::SP_MediaSkipBackward);
    SpeedButton4 = pageButton(Panel2, QStringLiteral("SpeedButton4"),
                              QStringLiteral("Página anterior"), QStyle::SP_MediaSeekBackward);
    NumEdit1 = new TNumEdit(Panel2);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setFixedSize(34, 24);
    NumEdit1->setAlignment(taCenter);
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    NumEdit1->setValue(1);
    QFont bold = NumEdit1->font();
    bold.setBold(true);
    bold.setPixelSize(13);
    NumEdit1->setFont(bold);
    // The box takes no number wider than itself: room for four-digit page numbers.
    NumEdit1->setFixedWidth(
        std::max(34, QFontMetrics(bold).horizontalAdvance(QStringLiteral("9.999")) + 12));
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    SpeedButton5 = pageButton(Panel2, QStringLiteral("SpeedButton5"),
                              QStringLiteral("Próxima página"), QStyle::SP_MediaSeekForward);
    SpeedButton6 = pageButton(Panel2, QStringLiteral("SpeedButton6"),
                              QStringLiteral("Última página"), QStyle::SP_MediaSkipForward);
    // The order in the list is the order from left to right. Its type is spelled out because the
    // pointers are of different classes and no common type could be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{SpeedButton3, SpeedButton4, NumEdit1,
                                                      SpeedButton5, SpeedButton6})
        pageRow->addWidget(w);
    pageRow->addStretch();
    // Four buttons, the box, 4 for the gaps between the five items and 8 for the sides. A box of
    // 34 needs 146, so 155 stands; a box of 50 needs 162 and widens the panel.
    Panel2->setFixedWidth(std::max(155, 4 * 25 + NumEdit1->width() + 4 + 8));
    groups->addWidget(Panel2);

    Panel3 = groupPanel(Panel4, QStringLiteral("Panel3"), 138, Label3, QStringLiteral("Zoom"),
                        QStringLiteral("Label3"));
    auto* zoomCol = new QVBoxLayout(Panel3);
    zoomCol->setContentsMargins(3, 1, 3, 2);
    zoomCol->setSpacing(0);
    zoomCol->addWidget(Label3);
    AdrockComboBox1 = new QComboBox(Panel3);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    // Adding the first entry already moves the current index from -1 to 0; as the change signal is
    // not connected yet, the zoom stays untouched.
    for (const ZoomItem& z : kZoomItems)
        AdrockComboBox1->addItem(QString::fromUtf8(z.text));
    // 124 pixels where the texts fit in them; wider where the style or the font needs it, so
    // "Largura da Página" and "Tamanho Normal" are never cut.
    AdrockComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    AdrockComboBox1->setFixedWidth(std::max(124, AdrockComboBox1->sizeHint().width()));
    // The widths are settled from the inside out, each from the one set before it. A list of 124
    // leaves this panel at 138, one of 140 makes it 154; Panel4 then grows if the two groups
    // together need more than its 543 pixels.
    Panel3->setFixedWidth(std::max(138, AdrockComboBox1->width() + 14));
    Panel4->setFixedWidth(std::max(543, Panel2->width() + Panel3->width() + 4));
    zoomCol->addWidget(AdrockComboBox1);
    groups->addWidget(Panel3);
    groups->addStretch();

    ppViewer1 = new platform::PageViewer(this);
    ppViewer1->setPageMargin(30);
    ppViewer1->setZoomSetting(platform::PageViewer::ZoomSetting::PageWidth);
    // A click on a page must not take the focus from the page box, whose key handler does the
    // scrolling.
    ppViewer1->setFocusPolicy(Qt::NoFocus);
    // Created after the viewer, since it is handed the viewer at once. In the row below, the
    // viewer alone has a stretch factor, so it takes the extra width.
    Miniaturas = new PageThumbnails(this);
    Miniaturas->setViewer(ppViewer1);
    auto* pages = new QHBoxLayout;
    pages->setContentsMargins(0, 0, 0, 0);
    pages->setSpacing(0);
    pages->addWidget(Miniaturas);
    pages->addWidget(ppViewer1, 1);
    layout->addLayout(pages, 1);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(15);
    auto* statusRow = new QHBoxLayout(Panel1);
    statusRow->setContentsMargins(2, 0, 2, 0);
    L_Status = new QLabel(QStringLiteral("..."), Panel1);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    QFont statusFont = L_Status->font();
    statusFont.setBold(true);
    L_Status->setFont(statusFont);
    statusRow->addWidget(L_Status);
    layout->addWidget(Panel1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Imprime1 = PopupMenu1->addAction(QStringLiteral("Imprime"));
    Imprime1->setObjectName(QStringLiteral("Imprime1"));
    // eventFilter compares key presses with the shortcuts stored in these actions, so a key
    // changed here changes there as well.
    Imprime1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N1"));
    Irparapgina1 = PopupMenu1->addAction(QStringLiteral("Ir para página ..."));
    Irparapgina1->setObjectName(QStringLiteral("Irparapgina1"));
    Irparapgina1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    Zoom1 = PopupMenu1->addAction(QStringLiteral("Zoom"));
    Zoom1->setObjectName(QStringLiteral("Zoom1"));
    Zoom1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N3"));
    Sair1 = PopupMenu1->addAction(QStringLiteral("Sair"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(mapToGlobal(pos)); });

    using platform::connectHandler;
    connectHandler(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(B_Sair); });
    connectHandler(B_Imprime, &QToolButton::clicked, this, [this] { B_ImprimeClick(B_Imprime); });
    connectHandler(SpeedButton3, &QToolButton::clicked, this,
                   [this] { SpeedButton3Click(SpeedButton3); });
    connectHandler(SpeedButton4, &QToolButton::clicked, this,
                   [this] { SpeedButton4Click(SpeedButton4); });
    connectHandler(SpeedButton5, &QToolButton::clicked, this,
                   [this] { SpeedButton5Click(SpeedButton5); });
    connectHandler(SpeedButton6, &QToolButton::clicked, this,
                   [this] { SpeedButton6Click(SpeedButton6); });
    connectHandler(AdrockComboBox1, &QComboBox::currentIndexChanged, this,
                   [this] { AdrockComboBox1Change(AdrockComboBox1); });
    connectHandler(ppViewer1, &platform::PageViewer::pageChanged, this,
                   [this] { ppViewer1PageChange(ppViewer1); });
    connectHandler(ppViewer1, &platform::PageViewer::statusChanged, this,
                   [this] { ppViewer1StatusChange(ppViewer1); });
    // The entry presses the tool-bar button instead of calling the handler, so a disabled button
    // blocks the menu entry and its shortcut too. Sair1 works the same way.
    connectHandler(Imprime1, &QAction::triggered, this, [this] { B_Imprime->click(); });
    // Moving the focus is enough: the user types a number, and Enter or leaving the box goes to
    // that page.
    connectHandler(Irparapgina1, &QAction::triggered, this,
                   [this] { NumEdit1->setFocus(Qt::ShortcutFocusReason); });
    connectHandler(Zoom1, &QAction::triggered, this,
                   [this] { AdrockComboBox1->setFocus(Qt::ShortcutFocusReason); });
    connectHandler(Sair1, &QAction::triggered, this, [this] { B_Sair->click(); });
    // Entering the box starts the layout, leaving it goes to the typed page, and its keys scroll
    // the viewer.
    NumEdit1->OnEnter = [this](QObject* s) { NumEdit1Enter(s); };
    NumEdit1->OnExit = [this](QObject* s) { NumEdit1Exit(s); };
    NumEdit1->OnKeyDown = [this](QObject* s, int& key, Qt::KeyboardModifiers shift) {
        NumEdit1KeyDown(s, key, shift);
    };

    // The page box comes first in the tab order: it takes the focus when the window shows.
    setTabOrder(NumEdit1, AdrockComboBox1);
}

// No page is laid out here: the viewer only gets the report, and NumEdit1Enter starts the layout
// once the window is up. The report must therefore live until this call returns. The flag is
// cleared in case the same window showed an archive before.
void TF_Preview::Execute(platform::Report* Report) {
    m_archive = false;
    ppViewer1->setReport(Report);
    platform::Prompts::exec(this);
}

// A new window is created for each call, so zoom, page and flags start from their defaults.
void TF_Preview::ShowReport(platform::Report& Report) {
    const platform::ScopedForm preview(platform::Application::instance().createForm<TF_Preview>(),
                                       &F_Preview);
    preview->Execute(&Report);
}

// The archive is opened before the flag is set and the window runs: if opening throws, the flag
// keeps its value and no window appears.
void TF_Preview::ExecuteArchive(const QString& path) {
    ppViewer1->openArchive(path);
    m_archive = true;
    platform::Prompts::exec(this);
}

// A spontaneous show comes from the window system, as when a minimised window is restored.
// FormShow must not run then, since it would reset Executed and the report could be laid out a
// second time.
void TF_Preview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        platform::runHandler(this, [this] { FormShow(this); });
}

// The button, Escape and the title bar's close box all end here: close() leads QDialog to reject,
// which calls done.
void TF_Preview::done(int result) {
    // A layout still under way ends with the window: the caller may close its query next.
    ppViewer1->stopGeneration();
    // The page box is left as the window goes, so the next showing enters it afresh.
    m_closing = true;
    if (focusWidget() == NumEdit1)
        NumEdit1->clearFocus();
    // The box's exit handler has run inside clearFocus by now, so the flag is no longer needed;
    // left set, it would make the next showing ignore typed page numbers.
    m_closing = false;
    QDialog::done(result);
}

void TF_Preview::FormShow(QObject*) {
    // Reset before the focus moves, because NumEdit1Enter reads it and would otherwise skip the
    // layout on a second showing.
    Executed = false;
    {
        // With its signals on, the list would call AdrockComboBox1Change, which sets the zoom and
        // moves the focus to the page box too early.
        const QSignalBlocker quiet(AdrockComboBox1);
        AdrockComboBox1->setCurrentIndex(0);
    }
    setWindowState(windowState() | Qt::WindowMaximized);
    // Kept last, because entering the box may start the layout within this call, and the window
    // state and zoom list have to be settled by then.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TF_Preview::B_SairClick(QObject*) {
    close();
}

void TF_Preview::B_ImprimeClick(QObject*) {
    ppViewer1->print();
}

// None of the four paging handlers touches the page box: the viewer reports the new page and
// ppViewer1PageChange writes the number.
void TF_Preview::SpeedButton3Click(QObject*) {
    ppViewer1->firstPage();
}

void TF_Preview::SpeedButton4Click(QObject*) {
    ppViewer1->priorPage();
}

void TF_Preview::SpeedButton5Click(QObject*) {
    ppViewer1->nextPage();
}

void TF_Preview::SpeedButton6Click(QObject*) {
    ppViewer1->lastPage();
}

// Runs at each focus entry but acts only at the first one after FormShow.
void TF_Preview::NumEdit1Enter(QObject*) {
    if (Executed)
        return;
    // Set first: a failing layout is reported once, not again on every focus entry.
    Executed = true;
    // An archive's pages are in the viewer already: there is nothing to lay out.
    if (!m_archive)
        ppViewer1->printToScreen();
}

// Runs when the focus leaves the box and also, called from NumEdit1KeyDown, when Enter is pressed
// while the box keeps the focus.
void TF_Preview::NumEdit1Exit(QObject*) {
    // The box leaves as the window closes: nothing to go to then, and nothing to report.
    if (m_closing)
        return;
    // Fixed notation without decimals gives plain digits; the default format would turn 1234567
    // into 1.23457e+06, which toInt rejects. A value beyond the range of int, such as 3000000000,
    // still fails and leaves ok false.
    const QString text = QString::number(NumEdit1->Value(), 'f', 0);
    bool ok = false;
    const int page = text.toInt(&ok);
    // Whatever was typed, the box shows the page on screen afterwards, so an out-of-range or
    // unreadable number neither stays in sight nor fails again on the next exit.
    const auto showCurrent = [this] { NumEdit1->setValue(ppViewer1->absolutePageNo()); };
    if (!ok) {
        // The box is put right before the throw, as nothing after it would run.
        showCurrent();
        throw std::runtime_error(
            QStringLiteral("'%1' não é um valor inteiro válido").arg(text).toStdString());
    }
    ppViewer1->gotoPage(page);
    showCurrent();
}

// The page box normally holds the focus, so the keys that scroll the page are handled here and
// passed to the viewer's scroll bars. The bars limit each value to their own range, so the steps
// below need no checks at the ends.
void TF_Preview::NumEdit1KeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift) {
    QScrollBar* v = ppViewer1->verticalScrollBar();
    QScrollBar* h = ppViewer1->horizontalScrollBar();
    // The scroll bar's range covers the whole page; its position runs up to the range less
    // what is visible, the bottom of the page.
    const auto bottom = [&] { return v->maximum() + v->pageStep() - ppViewer1->visibleHeight(); };
    // Shift and Alt must be up. The keypad's own modifier is masked out, so Ctrl+End on the keypad
    // counts as well.
    const bool ctrlAlone = (Shift & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) ==
                           Qt::ControlModifier;
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        NumEdit1Exit(Sender);
        break;
    case Qt::Key_PageUp:
        // From 120 with a single step of 20 the target is 120 - 200 = -80, which the bar holds at
        // 0. The next press finds 0 and shows the previous page from its bottom; bottom() is
        // called after the page change, so it reads the range as it is then.
        if (v->value() > 0) {
            v->setValue(v->value() - 10 * v->singleStep());
        } else {
            ppViewer1->priorPage();
            v->setValue(bottom());
        }
        break;
    case Qt::Key_PageDown:
        // With a maximum of 700 and a page step equal to the visible height, the bottom is 700.
        // From 650 with a single step of 20 the target 850 is limited to 700, and the next press
        // turns to the following page at its top.
        if (bottom() == v->value()) {
            ppViewer1->nextPage();
            v->setValue(0);
        } else {
            v->setValue(v->value() + 10 * v->singleStep());
        }
        break;
    case Qt::Key_End:
        // Ctrl widens the key's reach from the page to the report; Home below mirrors this.
        if (ctrlAlone)
            ppViewer1->lastPage();
        else
            v->setValue(bottom());
        break;
    case Qt::Key_Home:
        if (ctrlAlone)
            ppViewer1->firstPage();
        else
            v->setValue(0);
        break;
    case Qt::Key_Left:
        h->setValue(h->value() - h->singleStep());
        break;
    case Qt::Key_Right:
        h->setValue(h->value() + h->singleStep());
        break;
    case Qt::Key_Up:
        v->setValue(v->value() - v->singleStep());
        break;
    case Qt::Key_Down:
        v->setValue(v->value() + v->singleStep());
        break;
    default:
        break;
    }
}

// Finds the row by its text, not by its index. "Tamanho Normal" and "100%" are separate rows that
// both set 100 percent; a text without a row leaves the zoom as it is.
void TF_Preview::AdrockComboBox1Change(QObject*) {
    const QString text = AdrockComboBox1->currentText();
    for (const ZoomItem& z : kZoomItems) {
        if (text != QString::fromUtf8(z.text))
            continue;
        if (z.setting == platform::PageViewer::ZoomSetting::Percentage)
            ppViewer1->setZoomPercentage(z.percent);
        else
            ppViewer1->setZoomSetting(z.setting);
        break;
    }
    // Hands the keys back to the page box, so paging works right after a zoom choice. Once
    // Executed is set, this entry starts no new layout.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

// Keeps the box in step with the viewer whatever caused the change: a button, a key, the strip or
// a typed number.
void TF_Preview::ppViewer1PageChange(QObject*) {
    NumEdit1->setValue(ppViewer1->absolutePageNo());
}

void TF_Preview::ppViewer1StatusChange(QObject*) {
    L_Status->setText(ppViewer1->status());
}

// Returning false lets an event go on to its widget; true ends it here. So a matched key does not
// also reach the focused control, where Ctrl+Z, for example, could act as undo.
bool TF_Preview::eventFilter(QObject* watched, QEvent* event) {
    const QKeyEvent* key = previewedKeyPress(this, watched, event);
    if (!key)
        return false;
    // Holds the key together with its modifiers, and the comparison is exact: Ctrl+P prints,
    // Ctrl+Shift+P does not.
    const QKeySequence pressed(key->keyCombination());
    for (QAction* a : {Imprime1, Irparapgina1, Zoom1, Sair1}) {
        if (a->shortcut() == pressed) {
            // For Sair1 this closes the window before trigger returns, so no member is read after
            // it.
            a->trigger();
            return true;
        }
    }
    return false;
}
