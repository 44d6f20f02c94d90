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
    B_Localiza =
        addSpeedButton(ToolBar1, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                       QStringLiteral("Localiza um registro"), true,
                       style()->standardIcon(QStyle::SP_FileDialogContentsView));
    B_Localiza->setEnabled(false);

    setComparisons(comparisons());
    auto* panel = new QGridLayout(Panel1);
    panel->setContentsMargins(6, 4, 6, 4);
    panel->setHorizontalSpacing(6);
    panel->setVerticalSpacing(2);
    panel->addWidget(ComboBox1, 0, 0);
    panel->addWidget(ComboBox2, 0, 1);
    panel->addWidget(Word_Search, 0, 2);
    auto* cases = new QHBoxLayout;
    cases->addWidget(RadioMaiuscula);
    cases->addWidget(RadioMinuscula);
    cases->addWidget(RadioIdentico);
    cases->addStretch();
    panel->addLayout(cases, 1, 0, 1, 3);
    panel->setColumnStretch(0, 3);
    panel->setColumnStretch(1, 2);
    panel->setColumnStretch(2, 4);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(ToolBar1);
    main->addWidget(Panel1);
    main->addWidget(DBGrid1, 1);

    setGridModel(new platform::QueryTableModel(Query.get()));

    Pesquisar1 =
        addMenuAction(PopupMenu1, QStringLiteral("Pesquisar1"), QStringLiteral("&Localizar"),
                      {QKeySequence(Qt::Key_F3)}, [this] { Pesquisar1Click(Pesquisar1); });
    PopupMenu1->addSeparator();
    OK1 = addMenuAction(PopupMenu1, QStringLiteral("OK1"), QStringLiteral("OK"),
                        {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)},
                        [this] { OK1Click(OK1); });
    Cancela1 = addMenuAction(PopupMenu1, QStringLiteral("Cancela1"), QStringLiteral("Cancela"),
                             {QKeySequence(Qt::Key_Escape)}, [this] { Cancela1Click(Cancela1); });
    Localizar1 =
        addMenuAction(PopupMenu2, QStringLiteral("Localizar1"), QStringLiteral("Localizar"),
                      {QKeySequence(Qt::Key_Return)}, [this] { Localizar1Click(Localizar1); });
    wireKeysAndMenus();

    platform::connectHandler(B_OK, &QToolButton::clicked, this, [this] { B_OKClick(B_OK); });
    platform::connectHandler(B_Cancela, &QToolButton::clicked, this,
                             [this] { B_CancelaClick(B_Cancela); });
    platform::connectHandler(B_Localiza, &QToolButton::clicked, this,
                             [this] { B_LocalizaClick(B_Localiza); });
    platform::connectHandler(DBGrid1, &QAbstractItemView::doubleClicked, this,
                             [this] { DBGrid1DblClick(DBGrid1); });
    platform::connectHandler(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
                             [this](int section) { DBGrid1TitleClick(section); });
    platform::connectHandler(Word_Search, &QLineEdit::textChanged, this,
                             [this] { Word_SearchChange(Word_Search); });
}

QVariant TF_PesquisaGlobal5::Open(const QString& SQL, int ResultField, int DefaultField,
                                  int DefaultOperator, pgStyle Style, const QString& OrderField) {
    closeQuery();
    Query->setSql(SearchStatement::wrapped(SQL, OrderField));
    struct Closer {
        TF_PesquisaGlobal5* form;
        ~Closer() { form->closeQuery(); }
    } closer{this};
    openQuery();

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
        ComboBox1->setCurrentIndex(DefaultField - 1);
        if (rowid >= 0)
            ComboBox1->removeItem(rowid);
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
        Tag = 1;
    } else {
        setToolButtonVisible(B_Localiza, false);
        Panel1->hide();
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

void TF_PesquisaGlobal5::B_OKClick(QObject*) {
    done(QDialog::Accepted);
}

void TF_PesquisaGlobal5::B_CancelaClick(QObject*) {
    done(QDialog::Rejected);
}

void TF_PesquisaGlobal5::B_LocalizaClick(QObject*) {
    {
        platform::SqlWaitCursor wait;
        replaceFilter();
        openQuery();
    }
    if (rowsRead() >= 2) {
        setCurrentRow(0);
        platform::abortSilently();
    }
    if (rowsRead() == 1)
        B_OK->click();
}

void TF_PesquisaGlobal5::DBGrid1DblClick(QObject*) {
    B_OK->click();
}

void TF_PesquisaGlobal5::DBGrid1TitleClick(int Column) {
    platform::SqlWaitCursor wait;
    const QString name = model()->fieldName(Column);
    if (name.isEmpty())
        return;
    const QStringList lines = SearchStatement::orderedBy(Query->sql(), name);
    closeQuery();
    Query->setSql(lines);
    openQuery();
}

void TF_PesquisaGlobal5::Word_SearchChange(QObject*) {
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void TF_PesquisaGlobal5::Word_SearchKeyDown(QObject*, int Key) {
    if (Key == 13)
        B_LocalizaClick(B_Localiza);
}

void TF_PesquisaGlobal5::QueryAfterOpen() {
    for (int i = 0; i < model()->columnCount(); ++i)
        DBGrid1->setColumnHidden(i, model()->fieldName(i).toUpper() == QLatin1String("ROWID"));
}

void TF_PesquisaGlobal5::Pesquisar1Click(QObject*) {
    B_LocalizaClick(B_Localiza);
}

void TF_PesquisaGlobal5::OK1Click(QObject*) {
    B_OK->click();
}

void TF_PesquisaGlobal5::Cancela1Click(QObject*) {
    B_Cancela->click();
}

void TF_PesquisaGlobal5::Localizar1Click(QObject*) {
    try {
        B_LocalizaClick(B_Localiza);
    } catch (const platform::SilentAbort&) {
        // Several hits end the search quietly; the user still goes on in the list.
        DBGrid1->setFocus();
        throw;
    }
    DBGrid1->setFocus();
}

void TF_PesquisaGlobal5::wordSearchEnter() {
    Word_SearchKeyDown(Word_Search, 13);
}
