#include "RDevolucaoRelatorio.h"

#include "data/DataModule_Library.h"
#include "data/QueryHelpers.h"
#include "platform/db/FormatSettings.h"

#include <QtGlobal>
#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;
using F = RDevolucaoFiltro;

namespace {

/// A code as the header shows it: its digits, with the decimal separator where a code field
/// held a fraction (no search lists one, but the box reads what is pasted into it).
QString textoDoCodigo(double v) {
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    QString t = QString::number(v, 'g', 15);
    t.replace(u'.', platform::FormatSettings::instance().decimalSeparator());
    return t;
}

} // namespace

RDevolucaoRelatorio::RDevolucaoRelatorio(const RDevolucaoPedido& pedido)
    : m_query(TDataModule_Library::DatabaseName()), m_layout(pedido.analitico, &m_query) {
    prepara(pedido, m_query, m_layout);
}

std::array<QString, 10> RDevolucaoRelatorio::cabecalho(const RDevolucaoPedido& pedido) {
    using namespace RDevolucaoPedidos;
    auto linha = [&pedido](F f) {
        const RDevolucaoFiltroDef& def = RDevolucaoFiltros::definicao(f);
        const double v = pedido.codigo(f);
        const QString codigo = textoDoCodigo(v);
        if (v == 0)
            return linhaCabecalho(codigo, def.textoZero);
        const QVariant d = BuscaValor(def.tabela, def.campo, def.chave, QString(), v);
        // The window refuses these codes on leaving the field; here they refuse the report.
        if (d.isNull() && !def.aviso.isEmpty())
            throw std::invalid_argument(def.aviso.toStdString());
        return linhaCabecalho(codigo, d.isNull() ? QString() : d.toString());
    };
    const QString formato = platform::FormatSettings::instance().shortDateFormat();
    std::array<QString, 10> l;
    l[0] = linha(F::Empresa);
    l[1] = linhaPeriodo(pedido.dataInicial.toString(formato), pedido.dataFinal.toString(formato));
    const F resto[] = {F::RegiaoVenda, F::Agente,  F::TipoCliente, F::Cliente,
                       F::Linha,       F::Produto, F::Motivo,      F::Destino};
    for (size_t i = 0; i < std::size(resto); ++i)
        l[i + 2] = linha(resto[i]);
    return l;
}

void RDevolucaoRelatorio::prepara(const RDevolucaoPedido& pedido, platform::Query& query,
                                  RDevolucaoLayout& layout) {
    Q_ASSERT(layout.analitico() == pedido.analitico);
    query.close();
    layout.setCabecalho(cabecalho(pedido));
    layout.leDadosDaSessao();
    // The break chooses the column that orders the groups.
    query.setSql(RDevolucaoPedidos::comando(pedido));
    query.setForwardOnly(true);
    RDevolucaoPedidos::vincula(query, pedido);
}
