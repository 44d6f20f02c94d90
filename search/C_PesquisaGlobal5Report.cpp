/*
 * Runs the report search that parametrosPesquisa describes and returns the chosen texts. Open
 * first runs the plain statement to learn its columns; bindColumns fills the column list from them
 * and stores m_activeColumn and m_entries, which afterOpen uses to restore hiding and widths on
 * later openings. FormShow then starts the first search, and the modal loop follows only if that
 * search did not confirm the dialog. B_LocalizaClick rebuilds the statement from
 * parametrosPesquisa, so the parameters must stay untouched until fillResult has read the result;
 * after that, on a cancel or on a failure they are reset.
 */
#include "C_PesquisaGlobal5Report.h"

#include "SelecaoQueryModel.h"

#include "framework/ToolBarStrip.h"
#include "platform/db/Query.h"
#include "platform/ui/CursorGuard.h"
#include "platform/ui/HandlerBoundary.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/SilentAbort.h"

#include <QAction>
#include <QCheckBox>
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

TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;

QStringList TF_PesquisaGlobal5Report::comparisons() {
    return {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
            QStringLiteral("="),        QStringLiteral("<"),          QStringLiteral("<="),
            QStringLiteral(">"),        QStringLiteral(">="),         QStringLiteral("<>")};
}

namespace {

QToolButton* glyphButton(QWidget* parent, const QString& name, const QString& hint,
                         QStyle::StandardPixmap glyph) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setProperty("hint", hint);
    b->setIcon(parent->style()->standardIcon(glyph));
    b->setAutoRaise(true);
    b->setFixedSize(23, 22);
    return b;
}

} // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* owner) : SearchDialogBase(owner) {
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    resize(526, 380);
    // A second name for the base class's grid, not another widget, so the base methods on DBGrid1
    // act on this view too.
    cxGrid1 = DBGrid1;
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    // The highlighted row: white text on dark blue.
    QPalette pal = cxGrid1->palette();
    pal.setColor(QPalette::Highlight, QColor(10, 36, 106));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::Inactive, QPalette::Highlight, QColor(10, 36, 106));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::white);
    cxGrid1->setPalette(pal);
    cxGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);

    buildToolBar();
    B_Localiza = addLocalizaButton();

    setComparisons(comparisons());
    pnlAtivo = new QWidget(Panel1);
    pnlAtivo->setObjectName(QStringLiteral("pnlAtivo"));
    chkAtivos = new QCheckBox(QStringLiteral("Ativos"), pnlAtivo);
    chkAtivos->setObjectName(QStringLiteral("chkAtivos"));
    chkAtivos->setChecked(true);
    chkInativos = new QCheckBox(QStringLiteral("Inativos"), pnlAtivo);
    chkInativos->setObjectName(QStringLiteral("chkInativos"));
    auto* ativo = new QHBoxLayout(pnlAtivo);
    ativo->setContentsMargins(0, 0, 0, 0);
    ativo->addWidget(chkAtivos);
    ativo->addWidget(chkInativos);
    ativo->addStretch();

    auto* panel = new QGridLayout(Panel1);
    panel->setContentsMargins(6, 4, 6, 4);
    panel->setHorizontalSpacing(6);
    panel->setVerticalSpacing(2);
    panel->addWidget(ComboBox1, 0, 0);
    panel->addWidget(ComboBox2, 0, 1);
    panel->addWidget(Word_Search, 0, 2);
    panel->addWidget(pnlAtivo, 1, 0, 1, 3);
    auto* cases = new QVBoxLayout;
    cases->setSpacing(0);
    cases->addWidget(RadioMaiuscula);
    cases->addWidget(RadioMinuscula);
    cases->addWidget(RadioIdentico);
    panel->addLayout(cases, 0, 3, 2, 1);
    panel->setColumnStretch(0, 3);
    panel->setColumnStretch(1, 2);
    panel->setColumnStretch(2, 4);

    pnlMultiplasSelecao = new QWidget(this);
    pnlMultiplasSelecao->setObjectName(QStringLiteral("pnlMultiplasSelecao"));
    pnlMultiplasSelecao->setFixedHeight(25);
    b_SelecionarTodos = glyphButton(pnlMultiplasSelecao, QStringLiteral("b_SelecionarTodos"),
                                    QStringLiteral("Selecionar Todos"), QStyle::SP_DialogYesButton);
    b_DesmarcarTodos = glyphButton(pnlMultiplasSelecao, QStringLiteral("b_DesmarcarTodos"),
                                   QStringLiteral("Desmarcar Todos"), QStyle::SP_DialogNoButton);
    b_InverterSelecao = glyphButton(pnlMultiplasSelecao, QStringLiteral("b_InverterSelecao"),
                                    QStringLiteral("Inverter Seleção"), QStyle::SP_BrowserReload);
    auto* sel = new QHBoxLayout(pnlMultiplasSelecao);
    sel->setContentsMargins(2, 1, 2, 1);
    sel->setSpacing(2);
    sel->addWidget(b_SelecionarTodos);
    sel->addWidget(b_DesmarcarTodos);
    sel->addWidget(b_InverterSelecao);
    sel->addStretch();

    layOutForm(pnlMultiplasSelecao);

    m_selecao = new SelecaoQueryModel(Query.get());
    setGridModel(m_selecao);

    buildMenus(QStringLiteral("&Localizar"), false);

    using platform::connectHandler;
    connectHandler(B_Localiza, &QToolButton::clicked, this,
                   [this] { B_LocalizaClick(B_Localiza); });
    connectHandler(Word_Search, &QLineEdit::textChanged, this,
                   [this] { Word_SearchChange(Word_Search); });
    // Bound to clicked, not toggled: FormShow sets both boxes with setChecked, which would
    // otherwise start extra searches.
    connectHandler(chkAtivos, &QCheckBox::clicked, this, [this] { chkAtivosClick(chkAtivos); });
    connectHandler(chkInativos, &QCheckBox::clicked, this,
                   [this] { chkInativosClick(chkInativos); });
    connectHandler(cxGrid1, &QAbstractItemView::doubleClicked, this,
                   [this] { cxGrid1DBTableView1DblClick(cxGrid1); });
    connectHandler(b_SelecionarTodos, &QToolButton::clicked, this,
                   [this] { b_SelecionarTodosClick(b_SelecionarTodos); });
    connectHandler(b_DesmarcarTodos, &QToolButton::clicked, this,
                   [this] { b_DesmarcarTodosClick(b_DesmarcarTodos); });
    connectHandler(b_InverterSelecao, &QToolButton::clicked, this,
                   [this] { b_InverterSelecaoClick(b_InverterSelecao); });

    FormCreate(this);
}

void TF_PesquisaGlobal5Report::FormCreate(QObject*) {
    ReiniciaParametros();
}

void TF_PesquisaGlobal5Report::ReiniciaParametros() {
    parametrosPesquisa = TParametrosPesquisa{};
}

void TF_PesquisaGlobal5Report::PreparaConsulta() {
    closeQuery();
    Query->setSql({QStringLiteral("SELECT T.*  FROM ("), parametrosPesquisa.Sql,
                   QStringLiteral(") T "), SearchStatement::whereMarker(),
                   SearchStatement::orderByMarker()});
}

void TF_PesquisaGlobal5Report::bindColumns() {
    const bool multi = parametrosPesquisa.utilizaMultiplasSelecao;
    const int fields = model()->columnCount();
    // Without multi-selection the grid's check column stays unbound, so one column less fits.
    if (fields > (multi ? gridColumns : gridColumns - 1))
        throw std::length_error("The search statement has more columns than the grid shows");

    ComboBox1->clear();
    int active = -1;
    int selection = -1;
    for (int i = 0; i < fields; ++i) {
        const QString name = model()->fieldName(i);
        ComboBox1->addItem(name);
        // Only the column's name is put in upper case here, so nomeCampoAtivo has to be given in
        // upper case to match.
        if (name.toUpper() == parametrosPesquisa.nomeCampoAtivo)
            active = i;
        if (multi && name.toUpper() == QLatin1String("SEL"))
            selection = i;
    }
    // In multi-selection the ticks belong to column 0 whatever its name, so the SELECT has to put
    // its check column first; the name SEL matters only for the column list.
    m_selecao->setSelectionColumn(multi ? 0 : -1);
    // isVisibleTo, not isVisible: the dialog itself is not on screen yet, and isVisible would
    // report false for the panel.
    m_selecao->setActiveFlagColumn(pnlAtivo->isVisibleTo(this) ? active : -1);
    if (active >= 0)
        ComboBox1->removeItem(active);

    m_activeColumn = active;
    // Counted after the flag has left the list but before SEL does, so the check column counts
    // towards the sizing rule. SEL, CODIGO, NOME and ATIVO give 3 entries.
    m_entries = ComboBox1->count();
    applyColumns();

    // Taking out the flag moved later entries up by one. With SEL at 4 and the flag at 2, SEL now
    // stands at 3; with SEL at 0 nothing moved.
    if (selection >= 0)
        ComboBox1->removeItem(selection < active || active < 0 ? selection : selection - 1);
}

void TF_PesquisaGlobal5Report::applyColumns() {
    // The grid forgets hidden columns and widths whenever the rows are read anew.
    const bool multi = parametrosPesquisa.utilizaMultiplasSelecao;
    const int fields = model()->columnCount();
    for (int i = 0; i < fields; ++i)
        cxGrid1->setColumnHidden(i, i == m_activeColumn);
    QHeaderView* header = cxGrid1->horizontalHeader();
    if (m_entries > 3) {
        header->setSectionResizeMode(QHeaderView::Interactive);
        cxGrid1->resizeColumnsToContents();
    } else {
        header->setSectionResizeMode(QHeaderView::Stretch);
    }
    if (multi && fields > 0) {
        // Must follow the mode set for the whole header above, which would overwrite this column's
        // own mode.
        header->setSectionResizeMode(0, QHeaderView::Fixed);
        cxGrid1->setColumnWidth(0, 41);
    }
    const int firstData = multi ? 1 : 0;
    if (firstData < fields && m_entries > 3 && cxGrid1->columnWidth(firstData) < 50)
        cxGrid1->setColumnWidth(firstData, 50);
}

void TF_PesquisaGlobal5Report::afterOpen() {
    // The first opening in Open comes before bindColumns, with m_entries reset to -1, so the last
    // call's values are not applied to new columns; bindColumns then applies the columns itself.
    if (m_entries >= 0)
        applyColumns();
}

std::optional<QStringList> TF_PesquisaGlobal5Report::Open() {
    QueryCloser closer{this};
    QStringList list;
    bool filling = false;
    try {
        const bool multi = parametrosPesquisa.utilizaMultiplasSelecao;
        pnlMultiplasSelecao->setVisible(multi);
        // Without a named flag column, a statement whose text contains ATIVO in any letter case
        // turns the flag filter on for a column of that name.
        if (parametrosPesquisa.nomeCampoAtivo.isEmpty() &&
            parametrosPesquisa.Sql.toUpper().contains(QLatin1String("ATIVO")))
            parametrosPesquisa.nomeCampoAtivo = QStringLiteral("ATIVO");
        pnlAtivo->setVisible(!parametrosPesquisa.nomeCampoAtivo.isEmpty());

        m_entries = -1;
        m_activeColumn = -1;
        PreparaConsulta();
        openQuery();
        setToolButtonVisible(B_Localiza, true);
        Panel1->setVisible(true);
        Pesquisar1->setEnabled(true);
        bindColumns();
        // DefaultField counts the entries left after the flag and SEL are gone: for SEL, CODIGO,
        // NOME the value 1 selects CODIGO.
        ComboBox1->setCurrentIndex(parametrosPesquisa.DefaultField.toInt() - 1);
        ComboBox2->setCurrentIndex(parametrosPesquisa.DefaultOperator.toInt() - 1);
        Tag = 1;

        // The first search runs before the window shows: when it finds a single row the
        // dialog confirms itself without the list ever flashing up.
        setResult(QDialog::Rejected);
        bool confirmed = false;
        // result() was reset above because it still held the last call's outcome. On several hits
        // the silent abort leaves the lambda before confirmed is set; the second look at result()
        // covers an OK given before a throw.
        platform::runHandler(this, [this, &confirmed] {
            FormShow(this);
            confirmed = result() == QDialog::Accepted;
        });
        confirmed = confirmed || result() == QDialog::Accepted;
        if (!confirmed)
            confirmed = platform::Prompts::exec(this) == QDialog::Accepted;
        if (!confirmed)
            return std::nullopt;

        filling = true;
        fillResult(list);
        ReiniciaParametros();
        return list;
    } catch (...) {
        ReiniciaParametros();
        if (filling)
            return list;
        return std::nullopt;
    }
}

// Appends to the caller's list directly, so rows already taken remain there if a later one throws.
// An empty result yields an empty list, which is not the same as the missing list of a cancel.
void TF_PesquisaGlobal5Report::fillResult(QStringList& out) {
    const int resultField = parametrosPesquisa.ResultField.toInt();
    const auto text = [this](int row, int column) {
        if (column < 0 || column >= model()->columnCount())
            throw std::out_of_range("Search result has no such column");
        return model()->data(model()->index(row, column), Qt::DisplayRole).toString();
    };
    // ResultField is 1-based over the data columns. Value 1 means model column 0 here, but column
    // 1 in multi-selection, where column 0 holds the ticks; hence the missing subtraction further
    // down.
    if (!parametrosPesquisa.utilizaMultiplasSelecao) {
        int row = cxGrid1->currentIndex().row();
        if (row < 0)
            row = 0;
        if (model()->rowCount() > 0)
            out.append(text(row, resultField - 1));
        return;
    }
    // rowCount covers only the rows read so far, so the rest is read before the single-row test
    // and the loop.
    model()->fetchAll();
    // A lone row counts as chosen without a tick, because the search that found it confirmed the
    // dialog before the user could tick it.
    if (model()->rowCount() == 1) {
        out.append(text(0, resultField));
        return;
    }
    for (int row = 0; row < model()->rowCount(); ++row) {
        if (m_selecao->ticked(row))
            out.append(text(row, resultField));
    }
}

// The focus is set once more now that the window is really showing; FormShow is not called, since
// it would search a second time.
void TF_PesquisaGlobal5Report::showEvent(QShowEvent* event) {
    SearchDialogBase::showEvent(event);
    Word_Search->setFocus();
    Word_Search->selectAll();
}

void TF_PesquisaGlobal5Report::FormShow(QObject*) {
    Word_Search->setFocus();
    Word_Search->selectAll();
    chkInativos->setChecked(false);
    chkAtivos->setChecked(true);
    // Called directly, not through the button: with an empty word the button may be disabled, and
    // a click on it would do nothing.
    B_LocalizaClick(B_Localiza);
}

void TF_PesquisaGlobal5Report::done(int r) {
    // Stored first because FormCloseQuery decides by it. Escape and the window's close button
    // arrive here as well, through reject.
    m_closeResult = r;
    bool canClose = true;
    FormCloseQuery(this, canClose);
    SearchDialogBase::done(r);
}

void TF_PesquisaGlobal5Report::FormCloseQuery(QObject*, bool& CanClose) {
    if (m_closeResult != QDialog::Accepted)
        ReiniciaParametros();
    CanClose = true;
}

void TF_PesquisaGlobal5Report::B_LocalizaClick(QObject*) {
    const bool ativoFilter = pnlAtivo->isVisibleTo(this);
    if (ativoFilter && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        platform::Prompts::information(
            QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
        return;
    }
    {
        platform::SqlWaitCursor wait;
        // The order counts: PreparaConsulta writes the base lines, replaceFilter puts the word
        // into them, and the flag line comes last. It may begin with AND because replaceFilter has
        // written a WHERE.
        PreparaConsulta();
        replaceFilter();
        if (ativoFilter) {
            const QString& name = parametrosPesquisa.nomeCampoAtivo;
            QString line;
            // With ATIVO as the flag, Ativos alone adds AND ATIVO = 1, Inativos alone AND ATIVO =
            // 0; with both ticked the line stays empty and both kinds are listed.
            if (chkAtivos->isChecked() && !chkInativos->isChecked())
                line = QStringLiteral(" AND ") + name + QStringLiteral(" = 1 ");
            else if (chkInativos->isChecked() && !chkAtivos->isChecked())
                line = QStringLiteral(" AND ") + name + QStringLiteral(" = 0 ");
            Query->addLine(line);
        }
        openQuery();
    }
    // During the first search this click sets result() to Accepted, which is how Open knows not to
    // show the window.
    if (rowsRead() == 1) {
        B_OK->click();
        return;
    }
    if (rowsRead() >= 2) {
        setCurrentRow(0);
        platform::abortSilently();
    }
}

void TF_PesquisaGlobal5Report::Word_SearchChange(QObject*) {
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void TF_PesquisaGlobal5Report::chkAtivosClick(QObject*) {
    B_LocalizaClick(B_Localiza);
}

void TF_PesquisaGlobal5Report::chkInativosClick(QObject*) {
    B_LocalizaClick(B_Localiza);
}

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick(QObject*) {
    if (model()->rowCount() == 0)
        return;
    // Only ticked rows are returned in multi-selection, so the row is ticked first; ticks set
    // earlier stay and are returned too.
    if (parametrosPesquisa.utilizaMultiplasSelecao) {
        int row = cxGrid1->currentIndex().row();
        m_selecao->setTicked(row < 0 ? 0 : row, true);
    }
    B_OK->click();
}

void TF_PesquisaGlobal5Report::setTicks(Tick how) {
    if (model()->rowCount() == 0)
        return;
    const QModelIndex current = cxGrid1->currentIndex();
    // The rows not read yet must get the tick as well, so the whole result is read before the
    // loop.
    model()->fetchAll();
    for (int row = 0; row < model()->rowCount(); ++row) {
        switch (how) {
        case Tick::All:
            m_selecao->setTicked(row, true);
            break;
        case Tick::None:
            m_selecao->setTicked(row, false);
            break;
        case Tick::Invert:
            m_selecao->setTicked(row, !m_selecao->ticked(row));
            break;
        }
    }
    cxGrid1->setCurrentIndex(current);
}

void TF_PesquisaGlobal5Report::b_SelecionarTodosClick(QObject*) {
    setTicks(Tick::All);
}

void TF_PesquisaGlobal5Report::b_DesmarcarTodosClick(QObject*) {
    setTicks(Tick::None);
}

void TF_PesquisaGlobal5Report::b_InverterSelecaoClick(QObject*) {
    setTicks(Tick::Invert);
}

void TF_PesquisaGlobal5Report::runSearch() {
    B_LocalizaClick(B_Localiza);
}
