/*
 * Gathers nine code filters, a period, a layout and a break, and prints or previews the report
 * they describe. buildLayout() creates the controls and ties each code row to three shared
 * routines: pesquisa() searches for a code, sai() turns it into a description or refuses it, and
 * tecla() maps the key to the search. A report click copies the controls into one
 * RDevolucaoPedido, checks the period, prepares the query and layout of the chosen kind, opens the
 * query and passes the report to the printer or the preview. The other methods use the controls
 * and queries directly, so buildLayout() has to run before them.
 */
#include "U_RDevolucaoProdutoDestino.h"
#include "data/DataModule_Library.h"

#include "RDevolucaoLayout.h"
#include "RDevolucaoRelatorio.h"
#include "RDevolucaoSql.h"
#include "TcxDateEdit.h"
#include "TcxRadioGroup.h"

#include "data/QueryHelpers.h"
#include "framework/NumEdit.h"
#include "framework/U_Preview.h"
#include "platform/db/DateTimeUtil.h"
#include "platform/db/Query.h"
#include "platform/report/Report.h"
#include "platform/ui/Application.h"
#include "platform/ui/CursorGuard.h"
#include "platform/ui/HandlerBoundary.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/SilentAbort.h"
#include "search/C_PesquisaGlobal5.h"

#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>

using namespace Qt::StringLiterals;
using F = RDevolucaoFiltro;
using platform::Prompts;

TF_RDevolucaoProdutoDestino* F_RDevolucaoProdutoDestino = nullptr;

TF_RDevolucaoProdutoDestino::TF_RDevolucaoProdutoDestino(QWidget* owner) : TF_Print_Form5(owner) {
    setObjectName(u"F_RDevolucaoProdutoDestino"_s);
    setWindowTitle(u"Devoluções Produto Acabado por Destino"_s);
}

TF_RDevolucaoProdutoDestino::~TF_RDevolucaoProdutoDestino() = default;

platform::Report* TF_RDevolucaoProdutoDestino::ppReportAnalitico() const {
    return m_analitico->report();
}

platform::Report* TF_RDevolucaoProdutoDestino::ppReportSintetico() const {
    return m_sintetico->report();
}

namespace {

QLabel* rotulo(QWidget* pai, const QString& nome, const QString& texto) {
    auto* l = new QLabel(texto, pai);
    l->setObjectName(nome);
    return l;
}

QLabel* descricaoLabel(QWidget* pai, const QString& nome, const QString& texto) {
    QLabel* l = rotulo(pai, nome, texto);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    l->setPalette(p);
    return l;
}

// A code field holds whole numbers and starts at 0, the value that stands for no restriction
// throughout the report.
TNumEdit* codigo(QWidget* pai, const QString& nome, bool separador) {
    auto* e = new TNumEdit(pai);
    e->setObjectName(nome);
    e->setAlignment(taRightJustify);
    e->setDecimals(0);
    e->setShowSeparator(separador);
    e->setValue(0);
    e->setFixedWidth(80);
    return e;
}

QToolButton* botaoPesquisa(QWidget* pai, const QString& nome) {
    auto* b = new QToolButton(pai);
    b->setObjectName(nome);
    b->setText(u"..."_s);
    b->setToolTip(u"Pesquisar (F3)"_s);
    // The button takes no focus, so clicking it does not by itself leave the field being edited;
    // pesquisa() then moves the focus on purpose.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

void TF_RDevolucaoProdutoDestino::buildLayout() {
    // The base goes first because the panel below is added to formLayout().
    TF_Print_Form5::buildLayout();
    resize(645, 424);

    auto* area = new QWidget(this);
    area->setObjectName(u"Panel_Client"_s);
    formLayout()->addWidget(area, 1);
    auto* g = new QGridLayout(area);
    g->setContentsMargins(12, 10, 12, 10);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(5);
    g->setColumnStretch(3, 1);

    // One code row of the grid. The double pointers hold the addresses of the window's members, so
    // the loop below can create each widget and store it in its own member.
    struct Linha {
        F f;
        QLabel** legenda;
        const char16_t* nomeLegenda;
        const char16_t* texto;
        TNumEdit** edit;
        const char16_t* nomeEdit;
        QToolButton** botao;
        const char16_t* nomeBotao;
        QLabel** desc;
        const char16_t* nomeDesc;
    };
    // The order here is the order on screen. It does not have to match the enumeration, since each
    // row names its filter, but the RegiaoVenda entry also marks where the period row goes.
    const Linha linhas[] = {
        {F::Empresa, &lblEmpresa, u"lblEmpresa", u"Empresa", &dbeEmpresa, u"dbeEmpresa", &B_Empresa,
         u"B_Empresa", &lblDescEmpresa, u"lblDescEmpresa"},
        {F::RegiaoVenda, &LblRegiao, u"LblRegiao", u"Região de Venda", &dbeRegiaoVenda,
         u"dbeRegiaoVenda", &B_RegiaoVenda, u"B_RegiaoVenda", &lblDescRegiao, u"lblDescRegiao"},
        {F::Agente, &lblAgente, u"lblAgente", u"Agente", &dbeAgente, u"dbeAgente", &B_Agente,
         u"B_Agente", &lblDescAgente, u"lblDescAgente"},
        {F::TipoCliente, &lblTipoCliente, u"lblTipoCliente", u"Tipo Cliente", &dbeTipoCliente,
         u"dbeTipoCliente", &B_TipoCliente, u"B_TipoCliente", &lblDescTipoCliente,
         u"lblDescTipoCliente"},
        {F::Cliente, &LblCliente, u"LblCliente", u"Cliente", &dbeCliente, u"dbeCliente", &B_Cliente,
         u"B_Cliente", &lblDescCliente, u"lblDescCliente"},
        {F::Linha, &lblLinha, u"lblLinha", u"Linha Produto", &dbeLinhaProduto, u"dbeLinhaProduto",
         &B_Linha, u"B_Linha", &lblDescLinha, u"lblDescLinha"},
        {F::Produto, &lblProduto, u"lblProduto", u"Produto", &dbeProduto, u"dbeProduto", &B_Produto,
         u"B_Produto", &lblDescProduto, u"lblDescProduto"},
        {F::Motivo, &lbMotivo, u"lbMotivo", u"Motivo Devolução", &dbeMotivo, u"dbeMotivo",
         &b_motivo, u"b_motivo", &lbDescMotivo, u"lbDescMotivo"},
        {F::Destino, &lbDestino, u"lbDestino", u"Destino", &dbeDestino, u"dbeDestino", &b_BO,
         u"b_BO", &lbDescDestino, u"lbDescDestino"},
    };
    // The creation texts: the company's is replaced when the window shows.
    auto textoCriacao = [](F f) {
        return f == F::Empresa ? u"<Todos>"_s : RDevolucaoFiltros::definicao(f).textoZero;
    };
    // Counts grid rows, not table entries, because the period takes one of its own: Empresa is row
    // 0, the period 1, RegiaoVenda 2 and so on to Destino at 9, which leaves 10 and 11 for the two
    // radio groups.
    int row = 0;
    for (const Linha& l : linhas) {
        if (l.f == F::RegiaoVenda) {
            // The period sits between the company and the sales region.
            lblPeriodo = rotulo(area, u"lblPeriodo"_s, u"Período"_s);
            cxDataInicial = new TcxDateEdit(area, true);
            cxDataInicial->setObjectName(u"cxDataInicial"_s);
            cxDataFinal = new TcxDateEdit(area, false);
            cxDataFinal->setObjectName(u"cxDataFinal"_s);
            Label1 = rotulo(area, u"Label1"_s, u"(Ref. Data Entrada Nota Devolução)"_s);
            auto* datas = new QHBoxLayout;
            datas->setSpacing(6);
            cxDataInicial->setFixedWidth(110);
            cxDataFinal->setFixedWidth(110);
            datas->addWidget(cxDataInicial);
            datas->addWidget(cxDataFinal);
            datas->addWidget(Label1);
            datas->addStretch();
            g->addWidget(lblPeriodo, row, 0);
            g->addLayout(datas, row, 1, 1, 3);
            ++row;
        }
        *l.legenda = rotulo(area, QString::fromUtf16(l.nomeLegenda), QString::fromUtf16(l.texto));
        *l.edit = codigo(area, QString::fromUtf16(l.nomeEdit), l.f != F::Motivo);
        *l.botao = botaoPesquisa(area, QString::fromUtf16(l.nomeBotao));
        *l.desc = descricaoLabel(area, QString::fromUtf16(l.nomeDesc), textoCriacao(l.f));
        g->addWidget(*l.legenda, row, 0);
        g->addWidget(*l.edit, row, 1);
        g->addWidget(*l.botao, row, 2);
        g->addWidget(*l.desc, row, 3);
        ++row;
        // The handlers outlive this table, so they capture a copy of the filter and not a
        // reference to the row.
        const F f = l.f;
        platform::connectHandler(*l.botao, &QToolButton::clicked, this, [this, f] { pesquisa(f); });
        (*l.edit)->OnExit = [this, f](QObject*) { sai(f); };
        (*l.edit)->OnKeyDown = [this, f](QObject*, int& key, Qt::KeyboardModifiers) {
            tecla(f, key);
        };
    }

    Label11 = rotulo(area, u"Label11"_s, u"Opção"_s);
    rdgTipoRel = new TcxRadioGroup({{u"Analítico"_s, u"A"_s}, {u"Sintético"_s, u"S"_s}}, 3, area);
    rdgTipoRel->setObjectName(u"rdgTipoRel"_s);
    // The first item must stay the analytic one: pedido() decides the layout by index 0, not by
    // the item's value.
    rdgTipoRel->setItemIndex(0);
    g->addWidget(Label11, row, 0);
    g->addWidget(rdgTipoRel, row, 1, 1, 3);
    ++row;
    Label12 = rotulo(area, u"Label12"_s, u"Quebra"_s);
    rdgTipoQuebra = new TcxRadioGroup({{u"Data"_s, u"D"_s},
                                       {u"Cliente"_s, u"C"_s},
                                       {u"Motivo Devolução"_s, u"M"_s},
                                       {u"Produto"_s, u"P"_s}},
                                      4, area);
    rdgTipoQuebra->setObjectName(u"rdgTipoQuebra"_s);
    rdgTipoQuebra->setItemIndex(0);
    g->addWidget(Label12, row, 0);
    g->addWidget(rdgTipoQuebra, row, 1, 1, 3);
    // The empty row after the last one takes all spare height, which keeps the controls together
    // at the top.
    g->setRowStretch(row + 1, 1);

    // Every item of the two groups is in the chain, so Tab goes on from whichever is checked;
    // each group stops once, at its checked item.
    QList<QWidget*> ordem{dbeEmpresa, cxDataInicial,  cxDataFinal, dbeRegiaoVenda,
                          dbeAgente,  dbeTipoCliente, dbeCliente,  dbeLinhaProduto,
                          dbeProduto, dbeMotivo,      dbeDestino};
    for (TcxRadioGroup* grupo : {rdgTipoRel, rdgTipoQuebra})
        for (int i = 0; i < grupo->count(); ++i)
            ordem << grupo->item(i);
    // Links neighbours in pairs: 11 fields and 2 + 4 radio items make 17 widgets and 16 links. A
    // field left out of the list would fall outside this sequence.
    for (qsizetype i = 1; i < ordem.size(); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);

    Q_Permissao = std::make_unique<platform::Query>(TDataModule_Library::DatabaseName());
    // USER is the database session's user, so the query finds the employee record of whoever is
    // connected.
    Q_Permissao->setSql(
        {u"SELECT *"_s, u"  FROM VELTA_RH.FUNCIONARIO"_s, u" WHERE USERNAME = USER"_s});
    Q_Analitico = std::make_unique<platform::Query>(TDataModule_Library::DatabaseName());
    // Both statements start with the date break; prepara() replaces the SQL for each report,
    // according to the break then chosen.
    Q_Analitico->setSql(RDevolucaoSql::analitico(u'D'));
    Q_Analitico->setForwardOnly(true);
    Q_Sintetico = std::make_unique<platform::Query>(TDataModule_Library::DatabaseName());
    Q_Sintetico->setSql(RDevolucaoSql::sintetico(u'D'));
    Q_Sintetico->setForwardOnly(true);
    // Each layout is given a raw pointer to its query, so the queries have to exist first and must
    // not be replaced while the layouts are in use.
    m_analitico = std::make_unique<RDevolucaoLayout>(true, Q_Analitico.get());
    m_sintetico = std::make_unique<RDevolucaoLayout>(false, Q_Sintetico.get());
    ppReportAnalitico()->setBeforePrint(
        [this] { ppReportAnaliticoBeforePrint(ppReportAnalitico()); });
    ppReportSintetico()->setBeforePrint(
        [this] { ppReportSinteticoBeforePrint(ppReportSintetico()); });

    // Both buttons share one handler, which tells them apart by the sender.
    setOnClick(B_Visualiza, [this](QObject* s) { B_VisualizaClick(s); });
    setOnClick(B_Imprime, [this](QObject* s) { B_VisualizaClick(s); });
}

TNumEdit* TF_RDevolucaoProdutoDestino::campo(F f) const {
    // Indexed by the enumerator's value, so the entries must keep the order of RDevolucaoFiltro. A
    // filter added there needs an entry in this array and in those of botao() and descricao();
    // otherwise the index reads the wrong widget or runs past the end.
    TNumEdit* const c[] = {dbeEmpresa,      dbeRegiaoVenda, dbeAgente, dbeTipoCliente, dbeCliente,
                           dbeLinhaProduto, dbeProduto,     dbeMotivo, dbeDestino};
    return c[int(f)];
}

QToolButton* TF_RDevolucaoProdutoDestino::botao(F f) const {
    QToolButton* const b[] = {B_Empresa, B_RegiaoVenda, B_Agente, B_TipoCliente, B_Cliente,
                              B_Linha,   B_Produto,     b_motivo, b_BO};
    return b[int(f)];
}

QLabel* TF_RDevolucaoProdutoDestino::descricao(F f) const {
    QLabel* const d[] = {lblDescEmpresa,     lblDescRegiao,  lblDescAgente,
                         lblDescTipoCliente, lblDescCliente, lblDescLinha,
                         lblDescProduto,     lbDescMotivo,   lbDescDestino};
    return d[int(f)];
}

bool TF_RDevolucaoProdutoDestino::podeVerTodasRegioes() {
    // Opens the query only when needed, so a search works whether or not the window's show handler
    // has opened it already.
    if (!Q_Permissao->active())
        Q_Permissao->open();
    // Every doubtful case denies: no employee record, no such column, a null value or any number
    // other than 1.
    if (Q_Permissao->isEmpty())
        return false;
    const auto v = Q_Permissao->findField(u"visualizar_regioes"_s);
    return v && !v->isNull() && v->asInteger() == 1;
}

RDevolucaoPedido TF_RDevolucaoProdutoDestino::pedido() const {
    RDevolucaoPedido p;
    // Only index 0 means analytic; with no item checked the index is -1 and the request would be
    // synthetic.
    p.analitico = rdgTipoRel->ItemIndex() == 0;
    const QString q = rdgTipoQuebra->Value();
    // Value() is empty when no break is checked, and at(0) on an empty string is not allowed, so
    // the date break stands in.
    p.quebra = q.isEmpty() ? u'D' : q.at(0);
    // Unfinished dates are copied as invalid ones; the period check in B_VisualizaClick() is what
    // stops them.
    p.dataInicial = cxDataInicial->Date();
    p.dataFinal = cxDataFinal->Date();
    for (F f : RDevolucaoFiltros::todos())
        p.setCodigo(f, campo(f)->Value());
    return p;
}

// ---- code filters -------------------------------------------------------------------------

void TF_RDevolucaoProdutoDestino::pesquisa(F f) {
    const RDevolucaoFiltroDef& def = RDevolucaoFiltros::definicao(f);
    TNumEdit* edit = campo(f);
    // The search buttons take no focus, so the field is focused here; the user returns to it after
    // the search, whether or not a code was picked.
    edit->setFocus();
    // The order of the && matters: the permission, which may open a query, is looked up for the
    // sales region search alone. The region and product line typed so far go along as inputs to
    // the search statement.
    const QStringList sql =
        RDevolucaoFiltros::sqlPesquisa(f, dbeRegiaoVenda->Value(), dbeLinhaProduto->Value(),
                                       f == F::RegiaoVenda && podeVerTodasRegioes());
    const QVariant r = F_PesquisaGlobal5->Open(sql.join(u'\n'), 1, def.defaultField,
                                               def.defaultOperator, pgWordSearch, QString());
    // Nothing was picked: the code and its description stay as they were.
    if (r.isNull())
        return;
    // The filter's definition decides whether the result goes back as a number or as the text the
    // search returned.
    if (def.numericPutBack) {
        edit->setValue(r.toDouble());
    } else {
        edit->setText(r.toString());
        edit->setFocus();
    }
    // Runs the exit check at once, so the description matches the new code without waiting for the
    // user to leave the field.
    sai(f);
}

void TF_RDevolucaoProdutoDestino::sai(F f) {
    const RDevolucaoFiltroDef& def = RDevolucaoFiltros::definicao(f);
    TNumEdit* edit = campo(f);
    QLabel* label = descricao(f);
    const double v = edit->Value();
    // Zero means no restriction, so the text comes from the definition and no table is read.
    if (v == 0) {
        label->setText(def.textoZero);
        return;
    }
    const QVariant d = BuscaValor(def.tabela, def.campo, def.chave, QString(), v);
    // A null description refuses the code only when the filter has a warning text. Without one, an
    // unknown code is accepted and its label is left blank, as in the report's header.
    if (def.aviso.isEmpty() || !d.isNull()) {
        label->setText(d.isNull() ? QString() : d.toString());
        return;
    }
    Prompts::message(Prompts::Kind::Warning, def.aviso, textosCaixa(Prompts::Kind::Warning));
    edit->setFocus();
    // The label goes blank here although the value returns to 0; the filter's text for 0 comes
    // back the next time the field is left.
    label->clear();
    edit->setValue(0);
    // The field keeps the focus; a report asked for meanwhile must not run with the code
    // silently widened to "all".
    platform::abortSilently();
}

void TF_RDevolucaoProdutoDestino::tecla(F f, int& key) {
    if (key == Qt::Key_F3)
        pesquisa(f);
}

// This handler and those below it only pass their own filter to pesquisa(), sai() or tecla(), so a
// change in behaviour for all codes belongs in those three.
void TF_RDevolucaoProdutoDestino::B_EmpresaClick(QObject*) {
    pesquisa(F::Empresa);
}
void TF_RDevolucaoProdutoDestino::dbeEmpresaExit(QObject*) {
    sai(F::Empresa);
}
void TF_RDevolucaoProdutoDestino::dbeEmpresaKeyDown(QObject*, int& Key, Qt::KeyboardModifiers) {
    tecla(F::Empresa, Key);
}
void TF_RDevolucaoProdutoDestino::B_RegiaoVendaClick(QObject*) {
    pesquisa(F::RegiaoVenda);
}
void TF_RDevolucaoProdutoDestino::dbeRegiaoVendaExit(QObject*) {
    sai(F::RegiaoVenda);
}
void TF_RDevolucaoProdutoDestino::dbeRegiaoVendaKeyDown(QObject*, int& Key, Qt::KeyboardModifiers) {
    tecla(F::RegiaoVenda, Key);
}
void TF_RDevolucaoProdutoDestino::B_AgenteClick(QObject*) {
    pesquisa(F::Agente);
}
void TF_RDevolucaoProdutoDestino::dbeAgenteExit(QObject*) {
    sai(F::Agente);
}
void TF_RDevolucaoProdutoDestino::dbeAgenteKeyDown(QObject*, int& Key, Qt::KeyboardModifiers) {
    tecla(F::Agente, Key);
}
void TF_RDevolucaoProdutoDestino::B_TipoClienteClick(QObject*) {
    pesquisa(F::TipoCliente);
}
void TF_RDevolucaoProdutoDestino::dbeTipoClienteExit(QObject*) {
    sai(F::TipoCliente);
}
void TF_RDevolucaoProdutoDestino::dbeTipoClienteKeyDown(QObject*, int& Key, Qt::KeyboardModifiers) {
    tecla(F::TipoCliente, Key);
}
void TF_RDevolucaoProdutoDestino::B_ClienteClick(QObject*) {
    pesquisa(F::Cliente);
}
void TF_RDevolucaoProdutoDestino::dbeClienteExit(QObject*) {
    sai(F::Cliente);
}
void TF_RDevolucaoProdutoDestino::dbeClienteKeyDown(QObject*, int& Key, Qt::KeyboardModifiers) {
    tecla(F::Cliente, Key);
}
void TF_RDevolucaoProdutoDestino::B_LinhaClick(QObject*) {
    pesquisa(F::Linha);
}
void TF_RDevolucaoProdutoDestino::dbeLinhaProdutoExit(QObject*) {
    sai(F::Linha);
}
void TF_RDevolucaoProdutoDestino::dbeLinhaProdutoKeyDown(QObject*, int& Key,
                                                         Qt::KeyboardModifiers) {
    tecla(F::Linha, Key);
}
void TF_RDevolucaoProdutoDestino::B_ProdutoClick(QObject*) {
    pesquisa(F::Produto);
}
void TF_RDevolucaoProdutoDestino::dbeProdutoExit(QObject*) {
    sai(F::Produto);
}
void TF_RDevolucaoProdutoDestino::dbeProdutoKeyDown(QObject*, int& Key, Qt::KeyboardModifiers) {
    tecla(F::Produto, Key);
}
void TF_RDevolucaoProdutoDestino::b_motivoClick(QObject*) {
    pesquisa(F::Motivo);
}
void TF_RDevolucaoProdutoDestino::dbeMotivoExit(QObject*) {
    sai(F::Motivo);
}
void TF_RDevolucaoProdutoDestino::dbeMotivoKeyDown(QObject*, int& Key, Qt::KeyboardModifiers) {
    tecla(F::Motivo, Key);
}
void TF_RDevolucaoProdutoDestino::b_BOClick(QObject*) {
    pesquisa(F::Destino);
}
void TF_RDevolucaoProdutoDestino::dbeDestinoExit(QObject*) {
    sai(F::Destino);
}
void TF_RDevolucaoProdutoDestino::dbeDestinoKeyDown(QObject*, int& Key, Qt::KeyboardModifiers) {
    tecla(F::Destino, Key);
}

// ---- show and report ----------------------------------------------------------------------

void TF_RDevolucaoProdutoDestino::FormShow(QObject* Sender) {
    TF_Print_Form5::FormShow(Sender);
    // Closing first forces a fresh read, so a permission changed since the window was last shown
    // takes effect.
    Q_Permissao->close();
    Q_Permissao->open();
    dbeEmpresa->setValue(EmpresaAtual().toDouble());
    // setValue() alone leaves the label as it was, so the exit check is run by hand to replace the
    // creation text with the current company's description.
    dbeEmpresaExit(dbeEmpresa);
    dbeEmpresa->setFocus();
    // The period starts as a single day, today by the server's clock; the Today button of the
    // initial date uses the workstation's clock instead.
    cxDataInicial->setDate(DataHoraServidor().date());
    cxDataFinal->setDate(DataHoraServidor().date());
}

void TF_RDevolucaoProdutoDestino::B_VisualizaClick(QObject* Sender) {
    using namespace RDevolucaoPedidos;
    // The controls are read once into p, and the check, the choice of layout and the bound
    // parameters all work from that copy.
    const RDevolucaoPedido p = pedido();
    // The texts go along with the dates because the check looks at what the fields show: a blank
    // mask counts as not informed, while 10/03 to 05/03 of one year counts as reversed.
    const PeriodoErro erro =
        validaPeriodo(cxDataInicial->Text(), cxDataFinal->Text(), p.dataInicial, p.dataFinal);
    if (erro != PeriodoErro::Nenhum) {
        Prompts::message(Prompts::Kind::Information, mensagem(erro),
                         textosCaixa(Prompts::Kind::Information));
        cxDataInicial->setFocus();
        // Leaves the handler, so nothing below runs with a period that was refused.
        platform::abortSilently();
    }
    // Layout and query are picked by the same flag and must stay a pair: each layout was built
    // over its own query, and prepara() asserts that the layout's kind matches the request.
    RDevolucaoLayout* layout = p.analitico ? m_analitico.get() : m_sintetico.get();
    platform::Query* query = p.analitico ? Q_Analitico.get() : Q_Sintetico.get();
    {
        // The inner block limits the wait cursor to preparing and opening; it is gone before
        // printing or the preview starts.
        platform::SqlWaitCursor cursor;
        // Must come before open(): it closes the result of an earlier report, reads the header
        // descriptions and only then sets the statement and parameters. It throws when the return
        // reason or destination does not exist, and the query then stays closed.
        RDevolucaoRelatorio::prepara(p, *query, *layout);
        // The preview shows its first page while the rest is read; the printer reads it all.
        query->setFirstRowsSoon(Sender != B_Imprime);
        query->open();
    }

    platform::Report* report = layout->report();
    if (Sender == B_Imprime) {
        report->setAllowPrintToFile(true);
        report->setDeviceType(platform::Report::printerDevice());
        report->print();
        return;
    }
    // The same report object serves both buttons, so each route sets its device every time;
    // otherwise a preview after a print would keep the printer.
    report->setDeviceType(platform::Report::screenDevice());
    // The preview form belongs to this block and is destroyed when it ends, also when Execute()
    // throws.
    const platform::ScopedForm preview(
        platform::Application::instance().createForm<TF_Preview>(this), &F_Preview);
    preview->Execute(report);
}

void TF_RDevolucaoProdutoDestino::ppReportAnaliticoBeforePrint(QObject*) {
    m_analitico->preencheAntesDeImprimir();
}

void TF_RDevolucaoProdutoDestino::ppReportSinteticoBeforePrint(QObject*) {
    m_sintetico->preencheAntesDeImprimir();
}

// ---- showing the window -------------------------------------------------------------------

bool RelogioServidorDivergente(const QDateTime& servidor, const QDateTime& local) {
    // The two readings compare as day counts of what each clock shows (date and time of day),
    // not as elapsed time: a daylight-saving change in between does not shorten the distance.
    // Counted in whole milliseconds so that exactly 3 hours passes on every platform.
    const auto contagem = [](const QDateTime& t) {
        // One day counts 86,400,000 ms. From 23:00 (82,800,000) to 02:00 the next day (86,400,000
        // + 7,200,000) is 10,800,000, which equals the limit of 3 hours and still passes; one
        // millisecond more does not.
        return t.date().toJulianDay() * qint64(86'400'000) + t.time().msecsSinceStartOfDay();
    };
    constexpr qint64 limit = 3 * 3600 * 1000;
    const qint64 diff = contagem(servidor) - contagem(local);
    // Tests both signs, since either clock may be the one ahead.
    return diff > limit || diff < -limit;
}

void ExibirFormulario(TF_RDevolucaoProdutoDestino* form, bool modal) {
    // A modeless window is only shown: its clock is not compared, and this function does not take
    // ownership of it.
    if (!modal) {
        form->show();
        return;
    }
    // Through the factory's counterpart, so the form's destroy chain runs first.
    const platform::ScopedForm owned(form, &F_RDevolucaoProdutoDestino);
    // The clocks are read one right after the other, because time spent between the readings would
    // count as a difference.
    const QDateTime servidor = DataHoraServidor();
    const QDateTime local = platform::workstationNow();
    if (RelogioServidorDivergente(servidor, local)) {
        platform::Prompts::message(
            platform::Prompts::Kind::Warning,
            QStringLiteral("Data/hora do servidor é muito diferente do computador local."),
            form->textosCaixa(platform::Prompts::Kind::Warning));
        // The window is never shown in this case; owned still destroys it on the way out.
        return;
    }
    platform::Prompts::exec(form);
}
