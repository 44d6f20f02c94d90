/*
 * Shows the rows of a caller's statement in a modal dialog and hands back one value of the row the
 * user accepts, keeping the whole row for later reads. Open() runs the dialog, and showing it
 * triggers FormShow(), which binds the search word if one is used and opens the query. Buttons,
 * menu shortcuts and double clicks end up in the same few click handlers, so accepting and
 * searching each have one path. The grid model reads from the shared Query, so every close or
 * reopen is paired with a model refresh. The chosen row must be copied out before the query
 * closes.
 */
#include "C_PesquisaGlobal.h"
#include "SearchDialogBase.h"
#include "data/DataModule_Library.h"

#include "SearchStatement.h"

#include "framework/ToolBarStrip.h"
#include "platform/db/Query.h"
#include "platform/ui/CursorGuard.h"
#include "platform/ui/HandlerBoundary.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/QueryTableModel.h"
#include "platform/ui/SilentAbort.h"

#include <QAction>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;

namespace {

// The menu owns the action. Several key sequences can trigger it, as OK1 needs for both Return and
// Enter.
QAction* menuAction(QMenu* menu, const QString& name, const QString& caption,
                    const QList<QKeySequence>& keys) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    a->setShortcuts(keys);
    return a;
}

} // namespace

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* owner)
    : QDialog(owner),
      Query(std::make_unique<platform::Query>(TDataModule_Library::DatabaseName())) {
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    resize(426, 336);
    Query->setForwardOnly(true);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    styleToolBarStrip(ToolBar1);
    B_OK = addSpeedButton(ToolBar1, QStringLiteral("B_OK"), QStringLiteral("&OK"), QString(), false,
                          style()->standardIcon(QStyle::SP_DialogOkButton));
    B_Cancela =
        addSpeedButton(ToolBar1, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString(),
                       false, style()->standardIcon(QStyle::SP_DialogCancelButton));

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Label1 = new QLabel(QStringLiteral("Modo de Pesquisa:"), Panel1);
    RadioConteudo = new QRadioButton(QStringLiteral("Conteúdo"), Panel1);
    RadioConteudo->setObjectName(QStringLiteral("RadioConteudo"));
    RadioConteudo->setToolTip(
        QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"));
    RadioConteudo->setChecked(true);
    RadioIniciado = new QRadioButton(QStringLiteral("Iniciado por"), Panel1);
    RadioIniciado->setObjectName(QStringLiteral("RadioIniciado"));
    RadioIniciado->setToolTip(
        QStringLiteral("Considera o início do campo para executar a pesquisa"));
    RadioFinalizado = new QRadioButton(QStringLiteral("Finalizado por"), Panel1);
    RadioFinalizado->setObjectName(QStringLiteral("RadioFinalizado"));
    RadioFinalizado->setToolTip(
        QStringLiteral("Considera o final do campo para executar a pesquisa"));
    // FormShow() clears this starting text before a word search binds it.
    Word_Search = new QLineEdit(QStringLiteral("%"), Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    B_Pesquisa = new QPushButton(QStringLiteral("&Pesquisar"), Panel1);
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    // Push buttons in a QDialog are auto-default, so without this Return could press Pesquisar
    // instead of following the OK or word-field route.
    B_Pesquisa->setAutoDefault(false);
    auto* panel = new QGridLayout(Panel1);
    panel->setContentsMargins(6, 4, 6, 4);
    panel->setVerticalSpacing(2);
    panel->addWidget(Label1, 0, 0);
    panel->addWidget(RadioConteudo, 0, 1);
    panel->addWidget(RadioIniciado, 0, 2);
    panel->addWidget(RadioFinalizado, 0, 3);
    panel->addWidget(Word_Search, 1, 0, 1, 3);
    panel->addWidget(B_Pesquisa, 1, 3);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->setDefaultSectionSize(18);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    DBGrid1->horizontalHeader()->setHighlightSections(false);
    // The model is given a plain pointer to the query, which stays owned by this form, so the
    // destructor has to take them apart in order.
    m_model = new platform::QueryTableModel(Query.get(), this);
    DBGrid1->setModel(m_model);

    SearchDialogBase::layOutSearchForm(this, ToolBar1, Panel1, DBGrid1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = menuAction(PopupMenu1, QStringLiteral("Pesquisar1"), QStringLiteral("&Pesquisar"),
                            {QKeySequence(Qt::Key_F3)});
    PopupMenu1->addSeparator();
    OK1 = menuAction(PopupMenu1, QStringLiteral("OK1"), QStringLiteral("OK"),
                     {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    Cancela1 = menuAction(PopupMenu1, QStringLiteral("Cancela1"), QStringLiteral("Cancela"),
                          {QKeySequence(Qt::Key_Escape)});
    // A popup menu's shortcuts do not fire while it is closed. Adding its actions to the dialog
    // makes F3, Return, Enter and Escape work anywhere in the window.
    for (QAction* a : PopupMenu1->actions())
        addAction(a);
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Pesquisar2 = menuAction(PopupMenu2, QStringLiteral("Pesquisar2"), QStringLiteral("&Localizar"),
                            {QKeySequence(Qt::Key_Return)});
    // OK1 also answers to Return. Limiting this action to its own widget keeps the two from
    // competing; Return in the word field is caught by eventFilter() instead.
    Pesquisar2->setShortcutContext(Qt::WidgetShortcut);
    Word_Search->installEventFilter(this);
    Word_Search->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Word_Search, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu2->popup(Word_Search->mapToGlobal(at)); });
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(at)); });

    using platform::connectHandler;
    connectHandler(B_OK, &QToolButton::clicked, this, [this] { B_OKClick(B_OK); });
    connectHandler(B_Cancela, &QToolButton::clicked, this, [this] { B_CancelaClick(B_Cancela); });
    connectHandler(B_Pesquisa, &QPushButton::clicked, this,
                   [this] { B_PesquisaClick(B_Pesquisa); });
    connectHandler(Pesquisar1, &QAction::triggered, this, [this] { Pesquisar1Click(Pesquisar1); });
    connectHandler(Pesquisar2, &QAction::triggered, this, [this] { Pesquisar2Click(Pesquisar2); });
    connectHandler(OK1, &QAction::triggered, this, [this] { OK1Click(OK1); });
    connectHandler(Cancela1, &QAction::triggered, this, [this] { Cancela1Click(Cancela1); });
    connectHandler(DBGrid1, &QAbstractItemView::doubleClicked, this,
                   [this] { DBGrid1DblClick(DBGrid1); });
    connectHandler(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
                   [this](int section) { DBGrid1TitleClick(section); });
}

// The model is a child of the dialog and is deleted later than this body runs, after the query has
// gone. Detaching the grid first keeps it from asking that model for rows.
TF_PesquisaGlobal::~TF_PesquisaGlobal() {
    DBGrid1->setModel(nullptr);
    Query.reset();
}

QVariant TF_PesquisaGlobal::Open() {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Closes the query on every way out of Open(), including cancel and exceptions. It runs after
    // the return value is built, so the copied row is unaffected.
    struct Closer {
        TF_PesquisaGlobal* form;
        ~Closer() { form->closeQuery(); }
    } closer{this};
    if (platform::Prompts::exec(this) != QDialog::Accepted)
        return {};
    // An accepted but empty list returns a null value and leaves Results as the previous accepted
    // call set it.
    if (m_model->columnCount() == 0 || m_model->rowCount() == 0)
        return {};
    // ResultField counts from 1: with three columns, 1 to 3 pass, while 0 and 4 throw before
    // Results is touched.
    if (ResultField < 1 || ResultField > m_model->columnCount())
        throw std::out_of_range("Search result has no column " + std::to_string(ResultField));
    // With no current cell the row is -1; the first row is then taken, which exists because empty
    // lists have already returned.
    int row = DBGrid1->currentIndex().row();
    if (row < 0)
        row = 0;
    QList<QVariant> values;
    for (int c = 0; c < m_model->columnCount(); ++c)
        values.append(m_model->data(m_model->index(row, c), Qt::EditRole));
    Results = values;
    return Results.at(ResultField - 1);
}

// Before any row has been accepted Results is empty, so every index throws.
QVariant TF_PesquisaGlobal::GetResults(int index) const {
    if (index < 1 || index > Results.size())
        throw std::out_of_range("GetResults: no value " + std::to_string(index));
    return Results.at(index - 1);
}

void TF_PesquisaGlobal::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    platform::runHandler(this, [this] { FormShow(this); });
}

// Without a word search the statement is opened as the caller wrote it. Otherwise the word must be
// bound before opening, because the statement refers to it. The word starts empty on each showing,
// but the chosen radio button is left alone, so the last search mode carries over.
void TF_PesquisaGlobal::FormShow(QObject*) {
    Pesquisar1->setEnabled(WordSearch);
    Panel1->setVisible(WordSearch);
    if (!WordSearch) {
        openQuery();
        return;
    }
    Word_Search->clear();
    bindWord();
    openQuery();
    Word_Search->setFocus();
}

// Turns the word into a LIKE pattern after upper-casing and trimming it: " ab " becomes "%AB%" for
// contents, "AB%" for a start and "%AB" for an end. An empty word gives "%%" or "%", which match
// any non-null text. Where the database compares case-sensitively, the caller's statement has to
// compare upper-case text. A % typed inside the word stays a wildcard.
void TF_PesquisaGlobal::bindWord() {
    const QString word = Word_Search->text().toUpper().trimmed();
    QString value;
    if (RadioIniciado->isChecked())
        value = word + QLatin1Char('%');
    else if (RadioFinalizado->isChecked())
        value = QLatin1Char('%') + word;
    else
        value = QLatin1Char('%') + word + QLatin1Char('%');
    Query->setText(QStringLiteral("WordSearch"), value);
}

void TF_PesquisaGlobal::closeQuery() {
    Query->close();
    m_model->refresh();
}

// Closing first makes a repeated search run again with the newly bound word. If opening or the
// first fetch fails, query and grid go back to the closed state before the error travels on.
void TF_PesquisaGlobal::openQuery() {
    closeQuery();
    try {
        Query->open();
        m_model->refresh();
        m_model->fetchBatch();
    } catch (...) {
        closeQuery();
        throw;
    }
    // Puts the cursor on the first row, so OK straight after a search returns that row.
    if (m_model->rowCount() > 0)
        DBGrid1->setCurrentIndex(m_model->index(0, 0));
}

bool TF_PesquisaGlobal::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Word_Search &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Accepting the ShortcutOverride tells Qt to deliver Return as an ordinary key press
            // instead of firing the OK1 shortcut, which would close the dialog. The search itself
            // waits for the KeyPress that follows; returning true there stops the key from
            // reaching the field or the dialog.
            event->accept();
            if (event->type() != QEvent::KeyPress)
                return false;
            platform::runHandler(this, [this] { Pesquisar2Click(Pesquisar2); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TF_PesquisaGlobal::B_OKClick(QObject*) {
    done(QDialog::Accepted);
}

void TF_PesquisaGlobal::B_CancelaClick(QObject*) {
    done(QDialog::Rejected);
}

void TF_PesquisaGlobal::B_PesquisaClick(QObject*) {
    platform::SqlWaitCursor wait;
    bindWord();
    openQuery();
}

// Clicking the button rather than calling done() keeps this route subject to the button's state: a
// disabled button ignores click().
void TF_PesquisaGlobal::DBGrid1DblClick(QObject*) {
    B_OK->click();
}

void TF_PesquisaGlobal::DBGrid1TitleClick(int Column) {
    OrdenaPorColuna(DBGrid1, Column);
}

void TF_PesquisaGlobal::Pesquisar1Click(QObject*) {
    B_PesquisaClick(B_Pesquisa);
}

// Moves focus to the grid after the search, so a first Return searches and a second one reaches
// OK1 and accepts the row. If the search throws, focus stays where it was.
void TF_PesquisaGlobal::Pesquisar2Click(QObject*) {
    B_PesquisaClick(B_Pesquisa);
    DBGrid1->setFocus();
}

void TF_PesquisaGlobal::OK1Click(QObject*) {
    B_OK->click();
}

void TF_PesquisaGlobal::Cancela1Click(QObject*) {
    B_Cancela->click();
}

QString TF_PesquisaGlobal::textoOrdenado(const QString& text, const QString& column) {
    // Keywords are located in a lower-cased copy, but the pieces are cut from the original text so
    // that names and literals keep their case.
    const QString lower = text.toLower();
    const qsizetype a = lower.indexOf(QLatin1String("where"));
    const qsizetype b = lower.indexOf(QLatin1String("order by"));
    // The statement text ends with one line break, which the filter leaves out.
    const qsizetype end = text.endsWith(QLatin1Char('\n')) ? text.size() - 1 : text.size();
    QString head = text;
    if (a >= 0)
        head = text.left(a);
    else if (b >= 0)
        head = text.left(b);
    QString filter;
    if (a >= 0) {
        // Skips the five letters of "where" and the one character after it.
        const qsizetype from = a + 6;
        const qsizetype to = b >= 0 ? b : end;
        // When nothing follows "where" the length could be negative, and mid() would then return
        // the whole rest of the text.
        if (to > from)
            filter = text.mid(from, to - from).trimmed();
    }
    const QString quoted = SearchStatement::quoted(column);
    const QString ascending = QStringLiteral(" ASC /* ORDER ASC */");
    const QString direction = text.contains(QStringLiteral(" order by ") + quoted + ascending)
                                  ? QStringLiteral(" DESC /* ORDER DESC */")
                                  : ascending;
    QString out = head;
    if (!filter.isEmpty())
        out += QStringLiteral(" where ") + filter;
    out += QStringLiteral(" order by ") + quoted + direction;
    return out;
}

void TF_PesquisaGlobal::OrdenaPorColuna(QTableView* Grid, int Column) {
    platform::SqlWaitCursor wait;
    auto* model = Grid ? qobject_cast<platform::QueryTableModel*>(Grid->model()) : nullptr;
    if (!model || !model->query())
        return;
    const QString column = model->fieldName(Column);
    if (column.isEmpty())
        return;
    platform::Query& query = *model->query();
    // The query keeps its parameters and their values across the change of text.
    const QStringList before = query.sql();
    const QString text = before.join(QLatin1Char('\n')) + QLatin1Char('\n');
    // The order matters: the text changes only while the query is closed, the refresh after
    // closing drops the old rows, and the one after opening picks up the new result.
    const auto reopen = [&](const QStringList& lines) {
        query.close();
        model->refresh();
        query.setSql(lines);
        query.open();
        model->refresh();
        model->fetchBatch();
        if (model->rowCount() > 0)
            Grid->setCurrentIndex(model->index(0, 0));
    };
    try {
        reopen(textoOrdenado(text, column).split(QLatin1Char('\n')));
    } catch (const std::exception&) {
        platform::Prompts::error(QStringLiteral("Erro no filtro!"));
        // Restores the saved lines, not the joined text. Should this reopening fail too, its own
        // exception leaves the method and abortSilently() is not reached.
        reopen(before);
        platform::abortSilently();
    }
}
