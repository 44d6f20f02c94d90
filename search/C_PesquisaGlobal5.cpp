/*
 * Runs a modal search over the caller's SELECT and returns one column of the row the user settles
 * on. Open loads the statement through the base class, fills the column and comparison lists for a
 * word search and then enters the modal loop. From there the search button, F3 and Enter in the
 * word box meet in B_LocalizaClick, which rewrites the filter line and reopens the query. Open
 * sets Tag before the dialog shows, because FormShow reads it to place the focus.
 */
#include "C_PesquisaGlobal5.h"

#include "framework/ToolBarStrip.h"
#include "platform/db/Query.h"
#include "platform/ui/CursorGuard.h"
#include "platform/ui/HandlerBoundary.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/QueryTableModel.h"
#include "platform/ui/SilentAbort.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

QStringList TF_PesquisaGlobal5::comparisons() {
    return {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
            QStringLiteral("="),        QStringLiteral("<"),          QStringLiteral("<="),
            QStringLiteral(">"),        QStringLiteral(">="),         QStringLiteral("<>")};
}

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* owner) : SearchDialogBase(owner) {
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    resize(540, 438);

    buildToolBar();
    B_Localiza = addLocalizaButton();

    setComparisons(comparisons());
    layOutWordPanel();
    layOutForm();

    setGridModel(new platform::QueryTableModel(Query.get()));
    buildMenus(QStringLiteral("&Localizar"), true);
    wireGridClicks();
    platform::connectHandler(B_Localiza, &QToolButton::clicked, this,
                             [this] { B_LocalizaClick(B_Localiza); });
    platform::connectHandler(Word_Search, &QLineEdit::textChanged, this,
                             [this] { Word_SearchChange(Word_Search); });
}

QVariant TF_PesquisaGlobal5::Open(const QString& SQL, int ResultField, int DefaultField,
                                  int DefaultOperator, pgStyle Style, const QString& OrderField) {
    // Destroyed only when Open returns, after currentValue has read the result from the query.
    QueryCloser closer{this};
    openWrapped(SQL, OrderField);

    if (Style == pgWordSearch) {
        setToolButtonVisible(B_Localiza, true);
        Panel1->show();
        Pesquisar1->setEnabled(true);
        ComboBox1->clear();
        int rowid = -1;
        for (int i = 0; i < model()->columnCount(); ++i) {
            const QString name = model()->fieldName(i);
            ComboBox1->addItem(name);
            if (name.toUpper() == QLatin1String("ROWID"))
                rowid = i;
        }
        // DefaultField counts ROWID, so the entry is chosen while ROWID is still listed; the combo
        // box keeps its choice when that item goes. With ROWID, CODIGO, NOME and DefaultField 3,
        // index 2 is NOME, and it stays chosen as index 1.
        ComboBox1->setCurrentIndex(DefaultField - 1);
        if (rowid >= 0)
            ComboBox1->removeItem(rowid);
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
        Tag = 1;
    } else {
        setToolButtonVisible(B_Localiza, false);
        Panel1->hide();
        // With the panel hidden, F3 must not start a search either.
        Pesquisar1->setEnabled(false);
        Tag = 0;
    }

    if (platform::Prompts::exec(this) != QDialog::Accepted)
        return {};
    return currentValue(ResultField - 1);
}

void TF_PesquisaGlobal5::showEvent(QShowEvent* event) {
    SearchDialogBase::showEvent(event);
    platform::runHandler(this, [this] { FormShow(this); });
}

void TF_PesquisaGlobal5::FormShow(QObject*) {
    if (Tag == 1) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

void TF_PesquisaGlobal5::B_LocalizaClick(QObject*) {
    {
        platform::SqlWaitCursor wait;
        replaceFilter();
        openQuery();
    }
    // The abort unwinds through the callers; Localizar1Click catches it on the way to move the
    // focus to the grid.
    if (rowsRead() >= 2) {
        setCurrentRow(0);
        platform::abortSilently();
    }
    if (rowsRead() == 1)
        B_OK->click();
}

void TF_PesquisaGlobal5::Word_SearchChange(QObject*) {
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void TF_PesquisaGlobal5::QueryAfterOpen() {
    // Set in both directions after each open: a column hidden for an earlier statement must show
    // again when another field takes its place.
    for (int i = 0; i < model()->columnCount(); ++i)
        DBGrid1->setColumnHidden(i, model()->fieldName(i).toUpper() == QLatin1String("ROWID"));
}

void TF_PesquisaGlobal5::runSearch() {
    B_LocalizaClick(B_Localiza);
}
