/*
 * Lets the user search any column of a statement passed to Open(), with a chosen comparison, and
 * returns one value of the accepted row. The statement is opened before the dialog appears,
 * because the column list is filled from its result. Each search then replaces the filter and
 * reopens the same query through the base class.
 */
#include "C_PesquisaGlobal2.h"

#include "platform/db/Query.h"
#include "platform/ui/CursorGuard.h"
#include "platform/ui/HandlerBoundary.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/QueryTableModel.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

// The order is part of the interface: Open() takes a 1-based operator position, so 1 is
// "Contendo", 4 is "=" and 9 is "<>".
QStringList TF_PesquisaGlobal2::comparisons() {
    return {QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
            QStringLiteral("="),        QStringLiteral("<"),        QStringLiteral("<="),
            QStringLiteral(">"),        QStringLiteral(">="),       QStringLiteral("<>")};
}

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* owner) : SearchDialogBase(owner) {
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    resize(705, 440);

    buildToolBar();
    setComparisons(comparisons());
    B_Pesquisa = new QPushButton(QStringLiteral("&Pesquisar"), Panel1);
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    // Keeps Return from pressing this button by way of QDialog's auto-default handling.
    B_Pesquisa->setAutoDefault(false);

    QGridLayout* panel = layOutWordPanel();
    panel->addWidget(B_Pesquisa, 0, 3);
    panel->setColumnStretch(2, 5);
    layOutForm();

    setGridModel(new platform::QueryTableModel(Query.get()));
    buildMenus(QStringLiteral("&Pesquisar"), true);
    wireGridClicks();
    platform::connectHandler(B_Pesquisa, &QPushButton::clicked, this,
                             [this] { B_PesquisaClick(B_Pesquisa); });
}

QVariant TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField, int DefaultField,
                                  int DefaultOperator, pgStyle Style) {
    // Set up before the statement is opened, so the closer also runs when opening throws.
    QueryCloser closer{this};
    openWrapped(SQL, QString());

    const bool words = Style == pgWordSearch;
    B_Pesquisa->setVisible(words);
    Panel1->setVisible(words);
    Pesquisar1->setEnabled(words);
    if (words) {
        ComboBox1->clear();
        for (int i = 0; i < model()->columnCount(); ++i)
            ComboBox1->addItem(model()->fieldName(i));
        // Both defaults count from 1, while combo boxes count from 0. A default of 0 becomes -1,
        // which leaves the box with no selection.
        ComboBox1->setCurrentIndex(DefaultField - 1);
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    if (platform::Prompts::exec(this) != QDialog::Accepted)
        return {};
    // The value is read while the query is still open; the closer runs after the return value has
    // been built.
    return currentValue(ResultField - 1);
}

void TF_PesquisaGlobal2::showEvent(QShowEvent* event) {
    SearchDialogBase::showEvent(event);
    platform::runHandler(this, [this] { FormShow(this); });
}

void TF_PesquisaGlobal2::FormShow(QObject*) {
    // In styles without a word search the panel is hidden, so the field is not visible relative to
    // the dialog and focus stays where it is.
    if (Word_Search->isVisibleTo(this) && Word_Search->isEnabled())
        Word_Search->setFocus();
}

bool TF_PesquisaGlobal2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Return and Enter are both passed on as 13, the one code DBGrid1KeyDown() accepts.
            // Returning true keeps the grid from handling the key as well.
            platform::runHandler(this, [this] { DBGrid1KeyDown(DBGrid1, 13); });
            return true;
        }
    }
    return SearchDialogBase::eventFilter(watched, event);
}

void TF_PesquisaGlobal2::B_PesquisaClick(QObject*) {
    platform::SqlWaitCursor wait;
    // The filter has to be in the statement before it is opened, or the rows would still reflect
    // the previous search.
    replaceFilter();
    openQuery();
}

void TF_PesquisaGlobal2::DBGrid1KeyDown(QObject*, int Key) {
    if (Key == 13)
        B_OK->click();
}

// Goes through the button's handler, so a search started this way gets the same wait cursor and
// filter update.
void TF_PesquisaGlobal2::runSearch() {
    B_PesquisaClick(B_Pesquisa);
}
