#pragma once

#include "RDevolucaoFiltro.h"
#include "RDevolucaoPedido.h"

#include "framework/C_Print_Form5.h"

#include <QDateTime>
#include <memory>

class QLabel;
class QToolButton;
class TNumEdit;
class TcxDateEdit;
class TcxRadioGroup;
class RDevolucaoLayout;

namespace platform {
class Query;
class Report;
} // namespace platform

/// The report window "Devoluções Produto Acabado por Destino": ten filters (company, period,
/// sales region, agent, customer type, customer, product line, product, return reason,
/// destination), the layout option and the break, and the two reports they feed.
///
/// Each code filter is typed, or picked from F_PesquisaGlobal5 with its button or F3; leaving
/// the field shows the code's description (0: the filter's text for all). Visualiza and
/// Imprime both run B_VisualizaClick behind the print form's guard.
///
/// Created through platform::Application::createForm().
class TF_RDevolucaoProdutoDestino : public TF_Print_Form5 {
    Q_OBJECT
public:
    explicit TF_RDevolucaoProdutoDestino(QWidget* owner = nullptr);
    ~TF_RDevolucaoProdutoDestino() override;

    void buildLayout() override;

    // ---- filters, in tab order ----
    QLabel* lblEmpresa = nullptr;
    TNumEdit* dbeEmpresa = nullptr;
    QToolButton* B_Empresa = nullptr;
    QLabel* lblDescEmpresa = nullptr;
    QLabel* lblPeriodo = nullptr;
    TcxDateEdit* cxDataInicial = nullptr;
    TcxDateEdit* cxDataFinal = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* LblRegiao = nullptr;
    TNumEdit* dbeRegiaoVenda = nullptr;
    QToolButton* B_RegiaoVenda = nullptr;
    QLabel* lblDescRegiao = nullptr;
    QLabel* lblAgente = nullptr;
    TNumEdit* dbeAgente = nullptr;
    QToolButton* B_Agente = nullptr;
    QLabel* lblDescAgente = nullptr;
    QLabel* lblTipoCliente = nullptr;
    TNumEdit* dbeTipoCliente = nullptr;
    QToolButton* B_TipoCliente = nullptr;
    QLabel* lblDescTipoCliente = nullptr;
    QLabel* LblCliente = nullptr;
    TNumEdit* dbeCliente = nullptr;
    QToolButton* B_Cliente = nullptr;
    QLabel* lblDescCliente = nullptr;
    QLabel* lblLinha = nullptr;
    TNumEdit* dbeLinhaProduto = nullptr;
    QToolButton* B_Linha = nullptr;
    QLabel* lblDescLinha = nullptr;
    QLabel* lblProduto = nullptr;
    TNumEdit* dbeProduto = nullptr;
    QToolButton* B_Produto = nullptr;
    QLabel* lblDescProduto = nullptr;
    QLabel* lbMotivo = nullptr;
    TNumEdit* dbeMotivo = nullptr;
    QToolButton* b_motivo = nullptr;
    QLabel* lbDescMotivo = nullptr;
    QLabel* lbDestino = nullptr;
    TNumEdit* dbeDestino = nullptr;
    QToolButton* b_BO = nullptr;
    QLabel* lbDescDestino = nullptr;
    QLabel* Label11 = nullptr;
    TcxRadioGroup* rdgTipoRel = nullptr;
    QLabel* Label12 = nullptr;
    TcxRadioGroup* rdgTipoQuebra = nullptr;

    /// The current database user's employee row.
    std::unique_ptr<platform::Query> Q_Permissao;
    std::unique_ptr<platform::Query> Q_Analitico;
    std::unique_ptr<platform::Query> Q_Sintetico;
    platform::Report* ppReportAnalitico() const;
    platform::Report* ppReportSintetico() const;
    RDevolucaoLayout* layoutAnalitico() const { return m_analitico.get(); }
    RDevolucaoLayout* layoutSintetico() const { return m_sintetico.get(); }

    void FormShow(QObject* Sender) override;
    /// Handler of both Visualiza and Imprime (Sender tells which).
    void B_VisualizaClick(QObject* Sender) override;
    void ppReportAnaliticoBeforePrint(QObject* Sender);
    void ppReportSinteticoBeforePrint(QObject* Sender);

    void B_EmpresaClick(QObject* Sender);
    void dbeEmpresaExit(QObject* Sender);
    void dbeEmpresaKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void B_RegiaoVendaClick(QObject* Sender);
    void dbeRegiaoVendaExit(QObject* Sender);
    void dbeRegiaoVendaKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void B_AgenteClick(QObject* Sender);
    void dbeAgenteExit(QObject* Sender);
    void dbeAgenteKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void B_TipoClienteClick(QObject* Sender);
    void dbeTipoClienteExit(QObject* Sender);
    void dbeTipoClienteKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void B_ClienteClick(QObject* Sender);
    void dbeClienteExit(QObject* Sender);
    void dbeClienteKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void B_LinhaClick(QObject* Sender);
    void dbeLinhaProdutoExit(QObject* Sender);
    void dbeLinhaProdutoKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void B_ProdutoClick(QObject* Sender);
    void dbeProdutoExit(QObject* Sender);
    void dbeProdutoKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void b_motivoClick(QObject* Sender);
    void dbeMotivoExit(QObject* Sender);
    void dbeMotivoKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void b_BOClick(QObject* Sender);
    void dbeDestinoExit(QObject* Sender);
    void dbeDestinoKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);

    /// The code field, search button and description label of a filter.
    TNumEdit* campo(RDevolucaoFiltro f) const;
    QToolButton* botao(RDevolucaoFiltro f) const;
    QLabel* descricao(RDevolucaoFiltro f) const;
    /// The filters as they stand now.
    RDevolucaoPedido pedido() const;
    /// True when the user's employee row lets them pick any sales region.
    bool podeVerTodasRegioes();

private:
    void pesquisa(RDevolucaoFiltro f);
    void sai(RDevolucaoFiltro f);
    void tecla(RDevolucaoFiltro f, int& key);

    std::unique_ptr<RDevolucaoLayout> m_analitico;
    std::unique_ptr<RDevolucaoLayout> m_sintetico;
};

/// The report window most recently created by the host's call.
extern TF_RDevolucaoProdutoDestino* F_RDevolucaoProdutoDestino;

/// Shows a created report window. Modal: only when the server's clock is within 3 hours of
/// the workstation's (otherwise a warning and no window), and the window is destroyed
/// afterwards. Non-modal: shown at once; closing hides it.
void ExibirFormulario(TF_RDevolucaoProdutoDestino* form, bool modal);

/// True when the server and workstation clocks differ by more than 3 hours.
bool RelogioServidorDivergente(const QDateTime& servidor, const QDateTime& local);
