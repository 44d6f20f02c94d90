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
    B_Pesquisa->setAutoDefault(false);

    auto* panel = new QGridLayout(Panel1);
    panel->setContentsMargins(6, 4, 6, 4);
    panel->setHorizontalSpacing(6);
    panel->setVerticalSpacing(2);
    panel->addWidget(ComboBox1, 0, 0);
    panel->addWidget(ComboBox2, 0, 1);
    panel->addWidget(Word_Search, 0, 2);
    panel->addWidget(B_Pesquisa, 0, 3);
    auto* cases = new QHBoxLayout;
    cases->addWidget(RadioMaiuscula);
    cases->addWidget(RadioMinuscula);
    cases->addWidget(RadioIdentico);
    cases->addStretch();
    panel->addLayout(cases, 1, 0, 1, 4);
    panel->setColumnStretch(0, 3);
    panel->setColumnStretch(1, 2);
    panel->setColumnStretch(2, 5);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(ToolBar1);
    main->addWidget(Panel1);
    main->addWidget(DBGrid1, 1);

    setGridModel(new platform::QueryTableModel(Query.get()));

    Pesquisar1 =
        addMenuAction(PopupMenu1, QStringLiteral("Pesquisar1"), QStringLiteral("&Pesquisar"),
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
    DBGrid1->installEventFilter(this);

    platform::connectHandler(B_OK, &QToolButton::clicked, this, [this] { B_OKClick(B_OK); });
    platform::connectHandler(B_Cancela, &QToolButton::clicked, this,
                             [this] { B_CancelaClick(B_Cancela); });
    platform::connectHandler(B_Pesquisa, &QPushButton::clicked, this,
                             [this] { B_PesquisaClick(B_Pesquisa); });
    platform::connectHandler(DBGrid1, &QAbstractItemView::doubleClicked, this,
                             [this] { DBGrid1DblClick(DBGrid1); });
    platform::connectHandler(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
                             [this](int section) { DBGrid1TitleClick(section); });
}

QVariant TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField, int DefaultField,
                                  int DefaultOperator, pgStyle Style) {
    closeQuery();
    Query->setSql(SearchStatement::wrapped(SQL, QString()));
    struct Closer {
        TF_PesquisaGlobal2* form;
        ~Closer() { form->closeQuery(); }
    } closer{this};
    openQuery();

    const bool words = Style == pgWordSearch;
    B_Pesquisa->setVisible(words);
    Panel1->setVisible(words);
    Pesquisar1->setEnabled(words);
    if (words) {
        ComboBox1->clear();
        for (int i = 0; i < model()->columnCount(); ++i)
            ComboBox1->addItem(model()->fieldName(i));
        ComboBox1->setCurrentIndex(DefaultField - 1);
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    if (platform::Prompts::exec(this) != QDialog::Accepted)
        return {};
    return currentValue(ResultField - 1);
}

void TF_PesquisaGlobal2::showEvent(QShowEvent* event) {
    SearchDialogBase::showEvent(event);
    platform::runHandler(this, [this] { FormShow(this); });
}

void TF_PesquisaGlobal2::FormShow(QObject*) {
    if (Word_Search->isVisibleTo(this) && Word_Search->isEnabled())
        Word_Search->setFocus();
}

bool TF_PesquisaGlobal2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            platform::runHandler(this, [this] { DBGrid1KeyDown(DBGrid1, 13); });
            return true;
        }
    }
    return SearchDialogBase::eventFilter(watched, event);
}

void TF_PesquisaGlobal2::B_OKClick(QObject*) {
    done(QDialog::Accepted);
}

void TF_PesquisaGlobal2::B_CancelaClick(QObject*) {
    done(QDialog::Rejected);
}

void TF_PesquisaGlobal2::B_PesquisaClick(QObject*) {
    platform::SqlWaitCursor wait;
    replaceFilter();
    openQuery();
}

void TF_PesquisaGlobal2::DBGrid1DblClick(QObject*) {
    B_OK->click();
}

void TF_PesquisaGlobal2::DBGrid1TitleClick(int Column) {
    platform::SqlWaitCursor wait;
    const QString name = model()->fieldName(Column);
    if (name.isEmpty())
        return;
    const QStringList lines = SearchStatement::orderedBy(Query->sql(), name);
    closeQuery();
    Query->setSql(lines);
    openQuery();
}

void TF_PesquisaGlobal2::DBGrid1KeyDown(QObject*, int Key) {
    if (Key == 13)
        B_OK->click();
}

void TF_PesquisaGlobal2::Word_SearchKeyDown(QObject*, int Key) {
    if (Key == 13)
        B_PesquisaClick(B_Pesquisa);
}

void TF_PesquisaGlobal2::Pesquisar1Click(QObject*) {
    B_PesquisaClick(B_Pesquisa);
}

void TF_PesquisaGlobal2::OK1Click(QObject*) {
    B_OK->click();
}

void TF_PesquisaGlobal2::Cancela1Click(QObject*) {
    B_Cancela->click();
}

void TF_PesquisaGlobal2::Localizar1Click(QObject*) {
    B_PesquisaClick(B_Pesquisa);
}

void TF_PesquisaGlobal2::wordSearchEnter() {
    Word_SearchKeyDown(Word_Search, 13);
}
