#pragma once

#include "RDevolucaoFiltro.h"

#include "platform/db/SqlTranslator.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>

namespace platform {
class Query;
}

/// The filters of one report request, as the window (or the batch export) hands them over.
struct RDevolucaoPedido {
    bool analitico = true;
    QChar quebra = u'D'; ///< 'D' date, 'C' customer, 'M' return reason, 'P' product
    QDate dataInicial;
    QDate dataFinal;
    std::array<double, 9> codigos{}; ///< by RDevolucaoFiltro; 0 = no restriction

    double codigo(RDevolucaoFiltro f) const { return codigos[size_t(f)]; }
    void setCodigo(RDevolucaoFiltro f, double v) { codigos[size_t(f)] = v; }
};

/// One bound parameter of the report statements.
struct RDevolucaoParametro {
    QString nome;
    platform::ParamType tipo;
    QVariant valor;
};

namespace RDevolucaoPedidos {

/// The twelve parameters of both statements, in binding order.
QList<RDevolucaoParametro> parametros(const RDevolucaoPedido& pedido);
/// The statement of the request's layout, its groups ordered for its break.
QStringList comando(const RDevolucaoPedido& pedido);
/// Binds the twelve parameters into the report query.
void vincula(platform::Query& query, const RDevolucaoPedido& pedido);

/// Why a period cannot be reported.
enum class PeriodoErro { Nenhum, NaoInformado, Invertido };
/// Checks the period as the date fields hold it: a field showing the blank mask (or any text
/// that is not a date) is not informed; a final date before the initial one is reversed.
PeriodoErro validaPeriodo(const QString& textoInicial, const QString& textoFinal,
                          const QDate& dataInicial, const QDate& dataFinal);
/// The message shown for a period error (empty for none).
QString mensagem(PeriodoErro erro);
/// What an empty date field shows.
QString mascaraVazia();

/// One header line: code text, " - ", description.
QString linhaCabecalho(const QString& codigoTexto, const QString& descricao);
/// The period header line: "dd/mm/yyyy a dd/mm/yyyy".
QString linhaPeriodo(const QString& textoInicial, const QString& textoFinal);

} // namespace RDevolucaoPedidos
