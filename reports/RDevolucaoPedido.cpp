/*
 * Turns one returns-report request into the statement lines and bound values of its query, and
 * supplies the period check and header texts that go with it. comando() and vincula() must be
 * given the same request, since the layout and break choose the statement while parametros()
 * supplies its values. Nothing here keeps state between calls.
 */
#include "RDevolucaoPedido.h"

#include "RDevolucaoSql.h"

#include "platform/db/Query.h"

using namespace Qt::StringLiterals;
using platform::ParamType;

namespace RDevolucaoPedidos {

QList<RDevolucaoParametro> parametros(const RDevolucaoPedido& p) {
    using F = RDevolucaoFiltro;
    // Codes at 0, meaning all, are listed too, so no parameter keeps a value from an earlier
    // request.
    return {
        {u"QUEBRA"_s, ParamType::Text, QString(p.quebra)},
        {u"CODIGO_EMPRESA"_s, ParamType::Float, p.codigo(F::Empresa)},
        {u"DATA_INICIAL"_s, ParamType::Date, p.dataInicial},
        {u"DATA_FINAL"_s, ParamType::Date, p.dataFinal},
        {u"SEQUENCIAL_REGIAO_VENDA"_s, ParamType::Float, p.codigo(F::RegiaoVenda)},
        {u"CODIGO_REPRESENTANTE"_s, ParamType::Float, p.codigo(F::Agente)},
        {u"CODIGO_TIPO_CLIENTE"_s, ParamType::Float, p.codigo(F::TipoCliente)},
        {u"CODIGO_CLIENTE"_s, ParamType::Float, p.codigo(F::Cliente)},
        {u"CODIGO_LINHA"_s, ParamType::Float, p.codigo(F::Linha)},
        {u"CODIGO_PRODUTO"_s, ParamType::Float, p.codigo(F::Produto)},
        {u"CODIGO_MOTIVO_DEVOLUCAO_VENDA"_s, ParamType::Float, p.codigo(F::Motivo)},
        {u"CODIGO_DESTINO"_s, ParamType::Float, p.codigo(F::Destino)},
    };
}

QStringList comando(const RDevolucaoPedido& pedido) {
    return pedido.analitico ? RDevolucaoSql::analitico(pedido.quebra)
                            : RDevolucaoSql::sintetico(pedido.quebra);
}

void vincula(platform::Query& query, const RDevolucaoPedido& pedido) {
    // The keys that only order the groups are no data of the report: no export shows them.
    for (const QString& coluna : RDevolucaoSql::colunasDeOrdem())
        query.setFieldVisible(coluna, false);
    // Binding goes by name, not position; whole codes pass exactly as doubles up to 2^53.
    for (const RDevolucaoParametro& p : parametros(pedido)) {
        switch (p.tipo) {
        case ParamType::Text:
            query.setText(p.nome, p.valor.toString());
            break;
        case ParamType::Float:
        case ParamType::Integer:
            query.setFloat(p.nome, p.valor.toDouble());
            break;
        case ParamType::Date:
            query.setDate(p.nome, p.valor.toDate());
            break;
        }
    }
}

// validaPeriodo() compares this exactly, so its blanks and slashes must match an untouched date
// field.
QString mascaraVazia() {
    return u"  /  /    "_s;
}

PeriodoErro validaPeriodo(const QString& textoInicial, const QString& textoFinal,
                          const QDate& dataInicial, const QDate& dataFinal) {
    // Half-typed text is no date either: it must not reach the query as some other day.
    const auto informado = [](const QString& texto, const QDate& data) {
        // Trimming catches blank text only; the empty mask keeps its slashes and needs its own
        // comparison.
        return texto != mascaraVazia() && !texto.trimmed().isEmpty() && data.isValid();
    };
    if (!informado(textoInicial, dataInicial) || !informado(textoFinal, dataFinal))
        return PeriodoErro::NaoInformado;
    // Runs after the validity check because an invalid QDate sorts before valid ones and would
    // look reversed. Equal dates pass as a one-day period.
    if (dataFinal < dataInicial)
        return PeriodoErro::Invertido;
    return PeriodoErro::Nenhum;
}

QString mensagem(PeriodoErro erro) {
    switch (erro) {
    case PeriodoErro::NaoInformado:
        return u"O Período precisa ser informado!"_s;
    case PeriodoErro::Invertido:
        return u"A Data Inicial deve ser menor ou igual a Data Final!"_s;
    case PeriodoErro::Nenhum:
        break;
    }
    // Nenhum gives an empty string.
    return QString();
}

// "12" and "Norte" give "12 - Norte"; an empty description still leaves "12 - ".
QString linhaCabecalho(const QString& codigoTexto, const QString& descricao) {
    return codigoTexto + u" - "_s + descricao;
}

// Joins the texts as received, without reformatting or checking them.
QString linhaPeriodo(const QString& textoInicial, const QString& textoFinal) {
    return textoInicial + u" a "_s + textoFinal;
}

} // namespace RDevolucaoPedidos
