/*
 * Carries what the search dialogs share: the query, the grid with its model, the word panel, the
 * menus and the reading of rows. A derived constructor builds the tool bar first, then the layout,
 * the model and the menus; setGridModel must come before the first search, since closing and
 * opening both refresh the model. A new statement goes through closeQuery, setSql and openQuery,
 * which reads a first batch and lets the derived class react in afterOpen. The End key reads the
 * rest in small steps from a timer, and closing the query or the dialog stops that.
 */
#include "SearchDialogBase.h"
#include "data/DataModule_Library.h"

#include "SearchPredicate.h"

#include "framework/ToolBarStrip.h"
#include "platform/db/Query.h"
#include "platform/ui/CursorGuard.h"
#include "platform/ui/HandlerBoundary.h"
#include "platform/ui/ListKeys.h"
#include "platform/ui/QueryTableModel.h"
#include "platform/ui/SilentAbort.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

SearchDialogBase::SearchDialogBase(QWidget* owner)
    : QDialog(owner),
      Query(std::make_unique<platform::Query>(TDataModule_Library::DatabaseName())) {
    Query->setForwardOnly(true);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setShowGrid(true);
    DBGrid1->verticalHeader()->setDefaultSectionSize(18);
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGrid1->verticalHeader()->hide();
    QHeaderView* titles = DBGrid1->horizontalHeader();
    titles->setSectionsClickable(true);
    titles->setHighlightSections(false);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setStretchLastSection(false);
    QFont bold = titles->font();
    bold.setBold(true);
    titles->setFont(bold);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    // The menu keys Enter and Escape are window-wide: in an open list they pick or close it.
    platform::keepListKeysInOpenList(ComboBox1);
    platform::keepListKeysInOpenList(ComboBox2);
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    // The three buttons exclude one another because they share Panel1 as parent.
    RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), Panel1);
    RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
    RadioMaiuscula->setChecked(true);
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), Panel1);
    RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), Panel1);
    RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));
    for (QRadioButton* r : {RadioMaiuscula, RadioMinuscula, RadioIdentico}) {
        QFont f = r->font();
        f.setBold(true);
        r->setFont(f);
    }

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));

    DBGrid1->installEventFilter(this);
    DBGrid1->viewport()->installEventFilter(this);
    // An interval of 0 fires once the event loop has no other events waiting, so the reading takes
    // its turns between user input.
    m_readOn = new QTimer(this);
    m_readOn->setInterval(0);
    connect(m_readOn, &QTimer::timeout, this,
            [this] { platform::runHandler(this, [this] { readOnBatch(); }); });
}

SearchDialogBase::~SearchDialogBase() {
    // The grid reads from the query: detach it before the query goes.
    DBGrid1->setModel(nullptr);
    Query.reset();
}

void SearchDialogBase::setGridModel(platform::QueryTableModel* model) {
    m_model = model;
    m_model->setCacheLimit(cachedRowLimit);
    m_model->setParent(this);
    DBGrid1->setModel(m_model);
}

void SearchDialogBase::setComparisons(const QStringList& items) {
    ComboBox2->clear();
    ComboBox2->addItems(items);
}

void SearchDialogBase::wireKeysAndMenus() {
    // Runs last in buildMenus, because the loops below only reach actions that the menus already
    // hold.
    Word_Search->installEventFilter(this);
    Word_Search->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Word_Search, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu2->popup(Word_Search->mapToGlobal(at)); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(mapToGlobal(at)); });
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The view reports this position relative to its viewport, so the viewport must translate it;
    // the form and the word box translate their own.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(at)); });
    // The form's menu keys work wherever the focus is; Localizar1 only shows its key, which
    // Word_Search handles itself.
    for (QAction* a : PopupMenu1->actions()) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    for (QAction* a : PopupMenu2->actions())
        a->setShortcutContext(Qt::WidgetShortcut);
}

bool SearchDialogBase::eventFilter(QObject* watched, QEvent* event) {
    // The grid gets its real width only as the window shows or is resized.
    if (watched == DBGrid1->viewport() && event->type() == QEvent::Resize && m_model)
        sizeColumns();
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is masked out so that End on the numeric keypad works as well; Shift+End
        // still goes to the view.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_End && (mods == Qt::NoModifier || mods == Qt::ControlModifier)) {
            platform::runHandler(this, [this] { goToLastRow(); });
            return true;
        }
    }
    if (watched == Word_Search &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // OK1 holds Enter as a window-wide shortcut. Accepting the ShortcutOverride makes Qt
            // send the key on as an ordinary KeyPress, which starts the search here; without it
            // Enter in the word box would confirm the dialog.
            event->accept();
            if (event->type() == QEvent::KeyPress)
                platform::runHandler(this, [this] { Localizar1Click(Word_Search); });
            // True only for the KeyPress, so that neither the line edit nor the dialog acts on the
            // same Enter again.
            return event->type() == QEvent::KeyPress;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Returns the comparison's text and, as a side effect, binds its value to the query's parameter.
// The text is therefore only usable in a statement run by this Query. A null value is bound as a
// typed null.
QString SearchDialogBase::Predicado(const QString& operador, const QString& valor) {
    const SearchPredicate p = SearchPredicate::build(operador, valor);
    if (p.value.isNull())
        Query->setNull(SearchPredicate::paramName(), platform::ParamType::Text);
    else
        Query->setText(SearchPredicate::paramName(), p.value.toString());
    return p.text;
}

SearchStatement::CaseMode SearchDialogBase::caseMode() const {
    if (RadioMaiuscula->isChecked())
        return SearchStatement::CaseMode::Upper;
    if (RadioMinuscula->isChecked())
        return SearchStatement::CaseMode::Lower;
    return SearchStatement::CaseMode::AsTyped;
}

void SearchDialogBase::replaceFilter() {
    // Read once and used for the column and for the word, so both sides of the comparison get the
    // same case treatment.
    const SearchStatement::CaseMode mode = caseMode();
    const QString filter =
        QStringLiteral("WHERE ") +
        SearchStatement::columnExpression(ComboBox1->currentText(), mode) + QLatin1Char(' ') +
        Predicado(ComboBox2->currentText(), SearchStatement::caseValue(Word_Search->text(), mode));
    // The new lines start from the statement as it stands. This method leaves the query closed;
    // the caller goes on to openQuery, after adding further lines if it has some.
    const QStringList lines = SearchStatement::withFilter(Query->sql(), filter);
    closeQuery();
    Query->setSql(lines);
}

void SearchDialogBase::closeQuery() {
    // First of all, or the timer could ask a closed query for rows. The refresh after closing then
    // lets the grid see that the rows are gone.
    stopReadingOn();
    Query->close();
    m_model->refresh();
}

void SearchDialogBase::openQuery() {
    closeQuery();
    try {
        Query->open();
        m_model->refresh();
        m_model->fetchBatch();
    } catch (...) {
        // A failure in the opening or in the first batch leaves the query closed, so the grid
        // shows no half-read result and currentValue returns Null.
        closeQuery();
        throw;
    }
    setCurrentRow(0);
    // Derived dialogs hide columns in afterOpen, and the sizing has to know which ones are hidden
    // before it shares out the width.
    afterOpen();
    sizeColumns();
}

void SearchDialogBase::fitColumns() {
    const int columns = m_model->columnCount();
    if (columns == 0)
        return;
    DBGrid1->resizeColumnsToContents();
    QList<int> widths;
    int total = 0;
    for (int c = 0; c < columns; ++c) {
        const int w = DBGrid1->isColumnHidden(c) ? 0 : DBGrid1->columnWidth(c);
        widths << w;
        total += w;
    }
    const int room = DBGrid1->viewport()->width();
    if (total > room) {
        // Too wide together: the widest give way first, down to a common cap, so the narrow
        // ones (codes, states) stay whole; what is cut shows in full as a tooltip.
        int lo = 40;
        // Looks for the largest cap at which the capped widths still fit. With widths 60, 100 and
        // 400 and room for 300, the total of 560 is too much; a cap of 220 gives 380, 130 gives
        // 290, and the search closes in on 140, where 60 + 100 + 140 is exactly 300. The cap does
        // not go below 40, so many columns may still exceed the room and scroll.
        int hi = *std::max_element(widths.cbegin(), widths.cend());
        while (lo < hi) {
            // Rounded up, or the loop would not end: with lo 130 and hi 131 plain halving gives
            // 130 again and lo stays where it is.
            const int cap = (lo + hi + 1) / 2;
            int sum = 0;
            for (int w : std::as_const(widths))
                sum += std::min(w, cap);
            if (sum <= room)
                lo = cap;
            else
                hi = cap - 1;
        }
        total = 0;
        for (int c = 0; c < columns; ++c) {
            widths[c] = std::min(widths[c], lo);
            total += widths[c];
        }
    }
    // Room left over goes to the last column shown.
    int last = columns - 1;
    while (last > 0 && DBGrid1->isColumnHidden(last))
        --last;
    if (total < room)
        widths[last] += room - total;
    for (int c = 0; c < columns; ++c)
        if (!DBGrid1->isColumnHidden(c))
            DBGrid1->setColumnWidth(c, widths[c]);
}

// Counts the rows fetched so far, not the whole result; the searches only ask whether there are
// none, one or more.
int SearchDialogBase::rowsRead() const {
    return m_model->rowCount();
}

void SearchDialogBase::setCurrentRow(int row) {
    // Row 0 of an empty result falls out here, so callers need no check of their own.
    if (row < 0 || row >= m_model->rowCount())
        return;
    DBGrid1->setCurrentIndex(m_model->index(row, 0));
}

QVariant SearchDialogBase::currentValue(int column) const {
    // A search the database refused leaves no result, not even its columns: an empty list.
    if (!Query->active())
        return {};
    // Checked before the row count, so a wrong column number is reported even for an empty list.
    // The message counts from 1, as the callers of Open do.
    if (column < 0 || column >= m_model->columnCount())
        throw std::out_of_range("Search result has no column " + std::to_string(column + 1));
    if (m_model->rowCount() == 0)
        return {};
    int row = DBGrid1->currentIndex().row();
    if (row < 0)
        row = 0;
    return m_model->data(m_model->index(row, column), Qt::EditRole);
}

void SearchDialogBase::buildToolBar() {
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    styleToolBarStrip(ToolBar1);
    B_OK = addSpeedButton(ToolBar1, QStringLiteral("B_OK"), QStringLiteral("&OK"), QString(), false,
                          style()->standardIcon(QStyle::SP_DialogOkButton));
    B_Cancela =
        addSpeedButton(ToolBar1, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString(),
                       false, style()->standardIcon(QStyle::SP_DialogCancelButton));
    platform::connectHandler(B_OK, &QToolButton::clicked, this, [this] { B_OKClick(B_OK); });
    platform::connectHandler(B_Cancela, &QToolButton::clicked, this,
                             [this] { B_CancelaClick(B_Cancela); });
}

QToolButton* SearchDialogBase::addLocalizaButton() {
    QToolButton* b =
        addSpeedButton(ToolBar1, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                       QStringLiteral("Localiza um registro"), true,
                       actionIcon(this, "edit-find", QStyle::SP_FileDialogContentsView));
    b->setEnabled(false);
    return b;
}

// In a tool bar the visibility of a widget belongs to the action that QToolBar made for it, so
// that action is switched instead of the button.
void SearchDialogBase::setToolButtonVisible(QToolButton* button, bool visible) {
    for (QAction* a : ToolBar1->actions()) {
        if (ToolBar1->widgetForAction(a) == button)
            a->setVisible(visible);
    }
}

QAction* SearchDialogBase::addMenuAction(QMenu* menu, const QString& name, const QString& caption,
                                         const QList<QKeySequence>& keys,
                                         std::function<void()> handler) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    a->setShortcuts(keys);
    platform::connectHandler(a, &QAction::triggered, this, std::move(handler));
    return a;
}

void SearchDialogBase::done(int result) {
    // Stopped before closing, so that no batch is read for a dialog that has gone and its progress
    // window goes too.
    stopReadingOn();
    QDialog::done(result);
}

bool SearchDialogBase::readingOn() const {
    return m_readOn->isActive();
}

void SearchDialogBase::goToLastRow() {
    if (m_model->allFetched()) {
        showLastRow();
        return;
    }
    // A further End during the reading changes nothing; restarting would set back the clock that
    // decides about the progress window.
    if (readingOn())
        return;
    m_readingFor.start();
    m_readOn->start();
}

void SearchDialogBase::readOnBatch() {
    try {
        // A few batches per turn of the event loop: keys and paints still get through.
        for (int i = 0; i < 4 && !m_model->allFetched(); ++i)
            m_model->fetchBatch();
    } catch (...) {
        // Without the stop the timer would run into the same failure again at its next tick.
        stopReadingOn();
        throw;
    }
    if (m_model->allFetched()) {
        stopReadingOn();
        showLastRow();
        return;
    }
    // Long readings show how far they got and can be stopped.
    if (!m_progress && m_readingFor.elapsed() >= 400) {
        m_progress = new QProgressDialog(this);
        m_progress->setObjectName(QStringLiteral("ProgressoLeitura"));
        m_progress->setWindowTitle(windowTitle());
        m_progress->setCancelButtonText(QStringLiteral("Cancelar"));
        // An empty range shows a busy bar, since the number of rows is unknown until the end.
        m_progress->setRange(0, 0);
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
        m_progress->setWindowModality(Qt::WindowModal);
        // Stopping keeps the rows read so far and goes to the last of them; the rest can be read
        // on with End.
        connect(m_progress, &QProgressDialog::canceled, this, [this] {
            stopReadingOn();
            showLastRow();
        });
        m_progress->show();
    }
    if (m_progress)
        m_progress->setLabelText(QStringLiteral("Lendo registros: %L1").arg(m_model->rowCount()));
}

void SearchDialogBase::stopReadingOn() {
    m_readOn->stop();
    if (m_progress) {
        m_progress->hide();
        // deleteLater, because the call may come from the window's own canceled signal, during
        // which it must not be destroyed.
        m_progress->deleteLater();
        m_progress = nullptr;
    }
}

void SearchDialogBase::showLastRow() {
    const int last = m_model->rowCount() - 1;
    if (last < 0)
        return;
    const QModelIndex current = DBGrid1->currentIndex();
    // The cursor keeps its column; only without a current cell does it start in column 0.
    DBGrid1->setCurrentIndex(m_model->index(last, current.isValid() ? current.column() : 0));
    DBGrid1->scrollToBottom();
}

void SearchDialogBase::B_OKClick(QObject*) {
    done(QDialog::Accepted);
}

void SearchDialogBase::B_CancelaClick(QObject*) {
    done(QDialog::Rejected);
}

void SearchDialogBase::DBGrid1DblClick(QObject*) {
    B_OK->click();
}

void SearchDialogBase::DBGrid1TitleClick(int Column) {
    platform::SqlWaitCursor wait;
    const QString name = m_model->fieldName(Column);
    if (name.isEmpty())
        return;
    // Starts from the current lines, so the sort is laid over the present search; afterwards the
    // cursor is back on the first row.
    const QStringList lines = SearchStatement::orderedBy(Query->sql(), name);
    closeQuery();
    Query->setSql(lines);
    openQuery();
}

void SearchDialogBase::Word_SearchKeyDown(QObject*, int Key) {
    if (Key == 13)
        runSearch();
}

void SearchDialogBase::Pesquisar1Click(QObject*) {
    runSearch();
}

void SearchDialogBase::OK1Click(QObject*) {
    B_OK->click();
}

void SearchDialogBase::Cancela1Click(QObject*) {
    B_Cancela->click();
}

void SearchDialogBase::Localizar1Click(QObject*) {
    try {
        Word_SearchKeyDown(Word_Search, 13);
    } catch (const platform::SilentAbort&) {
        // Several hits end the search quietly; the user goes on in the list.
        DBGrid1->setFocus();
        // Thrown on so that the surrounding handler still ends the action. Other exceptions skip
        // the focus change and leave the focus where it was.
        throw;
    }
    DBGrid1->setFocus();
}

void SearchDialogBase::openWrapped(const QString& sql, const QString& orderField) {
    closeQuery();
    Query->setSql(SearchStatement::wrapped(sql, orderField));
    // The grid shows its first rows and may be closed long before the end.
    Query->setFirstRowsSoon(true);
    openQuery();
}

void SearchDialogBase::buildMenus(const QString& searchCaption, bool separatorAfterSearch) {
    Pesquisar1 = addMenuAction(PopupMenu1, QStringLiteral("Pesquisar1"), searchCaption,
                               {QKeySequence(Qt::Key_F3)}, [this] { Pesquisar1Click(Pesquisar1); });
    if (separatorAfterSearch)
        PopupMenu1->addSeparator();
    // With the window-wide context set later, Enter confirms from the grid; in the word box the
    // event filter takes the key first.
    OK1 = addMenuAction(PopupMenu1, QStringLiteral("OK1"), QStringLiteral("OK"),
                        {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)},
                        [this] { OK1Click(OK1); });
    Cancela1 = addMenuAction(PopupMenu1, QStringLiteral("Cancela1"), QStringLiteral("Cancela"),
                             {QKeySequence(Qt::Key_Escape)}, [this] { Cancela1Click(Cancela1); });
    Localizar1 =
        addMenuAction(PopupMenu2, QStringLiteral("Localizar1"), QStringLiteral("Localizar"),
                      {QKeySequence(Qt::Key_Return)}, [this] { Localizar1Click(Localizar1); });
    wireKeysAndMenus();
}

QGridLayout* SearchDialogBase::layOutWordPanel(CaseButtons where) {
    auto* panel = new QGridLayout(Panel1);
    panel->setContentsMargins(6, 4, 6, 4);
    panel->setHorizontalSpacing(6);
    panel->setVerticalSpacing(2);
    panel->addWidget(ComboBox1, 0, 0);
    panel->addWidget(ComboBox2, 0, 1);
    panel->addWidget(Word_Search, 0, 2);
    // The cast gives both branches a common type, which QHBoxLayout and QVBoxLayout pointers do
    // not have of themselves.
    QBoxLayout* cases =
        where == CaseButtons::Below ? static_cast<QBoxLayout*>(new QHBoxLayout) : new QVBoxLayout;
    cases->addWidget(RadioMaiuscula);
    cases->addWidget(RadioMinuscula);
    cases->addWidget(RadioIdentico);
    if (where == CaseButtons::Below) {
        cases->addStretch();
        panel->addLayout(cases, 1, 0, 1, 3);
    } else {
        cases->setSpacing(0);
        panel->addLayout(cases, 0, 3, 2, 1);
    }
    // Spare width is split 3 : 2 : 4, so of 450 pixels the column list gets about 150, the
    // comparison 100 and the word 200.
    panel->setColumnStretch(0, 3);
    panel->setColumnStretch(1, 2);
    panel->setColumnStretch(2, 4);
    return panel;
}

void SearchDialogBase::layOutForm(QWidget* below) {
    layOutSearchForm(this, ToolBar1, Panel1, DBGrid1, below);
}

void SearchDialogBase::layOutSearchForm(QWidget* form, QWidget* toolBar, QWidget* panel,
                                        QWidget* grid, QWidget* below) {
    auto* main = new QVBoxLayout(form);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(toolBar);
    main->addWidget(panel);
    // Only the grid has a stretch factor, so it alone grows with the window.
    main->addWidget(grid, 1);
    if (below)
        main->addWidget(below);
}

void SearchDialogBase::wireGridClicks() {
    // Optional for a derived dialog: one that handles double clicks itself leaves this call out,
    // and then titles do not sort either.
    platform::connectHandler(DBGrid1, &QAbstractItemView::doubleClicked, this,
                             [this] { DBGrid1DblClick(DBGrid1); });
    platform::connectHandler(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
                             [this](int section) { DBGrid1TitleClick(section); });
}
