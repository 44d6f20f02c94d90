#pragma once

#include <QString>
#include <QStringList>

/// The nine code filters of the returns-by-destination window, in their order on the window.
enum class RDevolucaoFiltro {
    Empresa,
    RegiaoVenda,
    Agente,
    TipoCliente,
    Cliente,
    Linha,
    Produto,
    Motivo,
    Destino,
};

/// How one code filter searches, puts a picked code back and looks up its description.
struct RDevolucaoFiltroDef {
    RDevolucaoFiltro filtro;
    int defaultField;    ///< 1-based search column preselected in the search dialog
    int defaultOperator; ///< 1 "Iniciado", 2 "Finalizado", 3 "Contendo"
    bool numericPutBack; ///< true: the code is read as a number; false: put back as text
    QString tabela;      ///< description lookup (BuscaValor): table,
    QString campo;       ///< column
    QString chave;       ///< and key column
    QString textoZero;   ///< description shown beside a code of 0
    QString aviso;       ///< warning for an unknown code; empty when unknown codes are kept
};

namespace RDevolucaoFiltros {

/// The nine filters in window order.
const QList<RDevolucaoFiltro>& todos();
const RDevolucaoFiltroDef& definicao(RDevolucaoFiltro filtro);

/// What the search dialog lists for a filter.
/// @param regiao  the sales-region filter's value (agent and customer searches)
/// @param linha   the product-line filter's value (product search)
/// @param todasRegioes  the user may see every sales region (region search)
/// Both values are written into the text as whole numbers; nothing typed reaches it as text.
QStringList sqlPesquisa(RDevolucaoFiltro filtro, double regiao, double linha, bool todasRegioes);

/// A filter value as the whole number written into a search statement (0 for no value).
QString numeroInteiro(double valor);

} // namespace RDevolucaoFiltros
