#include "RDevolucaoFiltro.h"

#include <QtGlobal>
#include <cmath>

using namespace Qt::StringLiterals;

namespace RDevolucaoFiltros {

namespace {

using F = RDevolucaoFiltro;

// A row's position must equal the int value of its enumerator: F::Cliente is 4, so it is the fifth
// row. The first member of a row repeats the enumerator but is not used for the lookup, so a
// filter added or moved in the enum has to be added or moved here too.
QList<RDevolucaoFiltroDef> build() {
    return {
        {F::Empresa, 1, 1, true, u"VELTA_FIS.EMPRESA"_s, u"RAZAO_SOCIAL"_s, u"CODIGO_EMPRESA"_s,
         u"< Todas >"_s, QString()},
        {F::RegiaoVenda, 2, 2, true, u"VELTA_FIN.REGIAO_VENDA"_s, u"NOME"_s,
         u"SEQUENCIAL_REGIAO_VENDA"_s, u"<Todas>"_s, QString()},
        {F::Agente, 1, 1, false, u"velta_fin.representante"_s, u"razao_social"_s,
         u"codigo_representante"_s, u"<Todos>"_s, QString()},
        {F::TipoCliente, 1, 1, false, u"velta_fin.tipo_cliente"_s, u"descricao"_s,
         u"codigo_tipo_cliente"_s, u"<Todos>"_s, QString()},
        {F::Cliente, 1, 1, false, u"velta_fin.cliente"_s, u"nome_fantazia"_s, u"codigo_cliente"_s,
         u"<Todos>"_s, QString()},
        {F::Linha, 1, 1, false, u"velta_ven.linha"_s, u"descricao"_s, u"codigo_linha"_s,
         u"<Todos>"_s, QString()},
        {F::Produto, 1, 1, false, u"velta_ven.produto"_s, u"descricao"_s, u"codigo_produto"_s,
         u"<Todos>"_s, QString()},
        {F::Motivo, 2, 3, true, u"velta_ven.motivo_devolucao_venda"_s, u"DESCRICAO"_s,
         u"CODIGO_MOTIVO_DEVOLUCAO_VENDA"_s, u"<Todas>"_s,
         u"Motivo de Devolução Inválido ou não Cadastrado no Sistema!"_s},
        {F::Destino, 2, 3, true, u"velta_ven.destino_recepcao_produto"_s, u"descricao"_s,
         u"codigo_destino"_s, u"<Todas>"_s, u"Destino Inválido ou não Cadastrado no Sistema!"_s},
    };
}

} // namespace

const QList<RDevolucaoFiltro>& todos() {
    static const QList<RDevolucaoFiltro> all{F::Empresa,     F::RegiaoVenda, F::Agente,
                                             F::TipoCliente, F::Cliente,     F::Linha,
                                             F::Produto,     F::Motivo,      F::Destino};
    return all;
}

// The table is built on the first call and kept, so the returned reference stays valid between
// calls.
const RDevolucaoFiltroDef& definicao(RDevolucaoFiltro filtro) {
    static const QList<RDevolucaoFiltroDef> defs = build();
    return defs[int(filtro)];
}

// Cuts toward zero without rounding: 12.9 gives "12" and -3.7 gives "-3". NaN and infinity give
// "0", which the searches read as no restriction.
QString numeroInteiro(double valor) {
    // A code field may hold decimals; the searches compare whole codes.
    if (!std::isfinite(valor))
        return u"0"_s;
    return QString::number(qint64(std::trunc(valor)));
}

// Zero lifts a restriction through decode(). With region 5, decode(5,0,column,5) yields 5 and the
// column must equal it; with region 0, decode(0,0,column,0) yields the column itself, which equals
// itself in each row where it is not null.
QStringList sqlPesquisa(RDevolucaoFiltro filtro, double regiao, double linha, bool todasRegioes) {
    const QString r = numeroInteiro(regiao);
    const QString l = numeroInteiro(linha);
    switch (filtro) {
    case F::Empresa:
        // The row added from dual lets the user pick code 0, under the same text that the table
        // gives as textoZero.
        return {u"select codigo_empresa \"Código\", razao_social \"Razão Social\""_s,
                u"  from velta_fis.empresa"_s, u"union all"_s,
                u"select 0, '< Todas >' from dual"_s};
    case F::RegiaoVenda:
        // The user's own regions come from regiao_usuario, matched on the Oracle session user;
        // this branch skips that join.
        if (todasRegioes)
            return {u"SELECT sequencial_regiao_venda \"Código\", NOME \"Nome\""_s,
                    u"  FROM VELTA_FIN.REGIAO_VENDA"_s};
        return {u"select rv.sequencial_regiao_venda \"Código\", rv.nome \"Nome\""_s,
                u"  from velta_fin.regiao_venda rv, velta_fin.regiao_usuario ru"_s,
                u" where rv.sequencial_regiao_venda = ru.sequencial_regiao_venda"_s,
                u"   and ru.usuario = user"_s};
    // Region 0 lifts only the match on the chosen region; the agent must still belong to a region
    // of the session user. Using exists keeps an agent with several such regions from appearing
    // once for each.
    case F::Agente:
        return {u"select * from("_s,
                u"select distinct r.codigo_representante \"Código\", r.razao_social \"Agente\", "
                u"r.uf"_s,
                u"  from velta_fin.representante r"_s,
                u" where exists (select 1"_s,
                u"                 from velta_fin.regiao_representante rr, "
                u"velta_fin.regiao_usuario ru"_s,
                u"                where rr.codigo_representante = r.codigo_representante"_s,
                u"                  and rr.sequencial_regiao_venda = decode("_s + r +
                    u",0,rr.sequencial_regiao_venda,"_s + r + u")"_s,
                u"                  and rr.sequencial_regiao_venda = ru.sequencial_regiao_venda"_s,
                u"                  and ru.usuario = user)"_s,
                u" order by r.razao_social)"_s};
    case F::TipoCliente:
        return {u"select t.codigo_tipo_cliente \"Código\", t.descricao \"Descrição\", t.rowid"_s,
                u"  from velta_fin.tipo_cliente t"_s};
    // The sort sits inside a subselect because Oracle takes no order by in a branch before union
    // all. The added row needs a third value, ' ', to match the three columns above it.
    case F::Cliente:
        return {u"select * from("_s,
                u"select c.codigo_cliente \"Código\", c.razao_social \"Nome\", "
                u"c.nome_fantazia \"Fantasia\""_s,
                u"  from velta_fin.cliente c, velta_fin.regiao_usuario ru"_s,
                u" where c.sequencial_regiao_venda = decode("_s + r +
                    u",0,c.sequencial_regiao_venda,"_s + r + u")"_s,
                u"   and c.sequencial_regiao_venda = ru.sequencial_regiao_venda"_s,
                u"   and ru.usuario = user"_s,
                u" order by c.razao_social)"_s,
                u"union all"_s,
                u"select 0, '<Todos>', ' ' from dual"_s};
    case F::Linha:
        return {u"select * from("_s, u"select codigo_linha \"Código\", descricao \"Descrição\""_s,
                u"  from velta_ven.linha)"_s};
    case F::Produto:
        // The filter holds a line code while products point to their line by sequencial_linha,
        // hence the join. Sorting by to_number() puts code 9 before 10, which a text sort would
        // not.
        return {u"select * from("_s,
                u"select p.codigo_produto \"Código\", p.descricao \"Descrição\""_s,
                u"  from velta_ven.produto p, velta_ven.linha l"_s,
                u" where l.sequencial_linha = p.sequencial_linha"_s,
                u"   and l.codigo_linha = decode("_s + l + u",0,l.codigo_linha,"_s + l + u")"_s,
                u" ORDER BY to_number(p.codigo_produto))"_s};
    case F::Motivo:
        return {u"select codigo_motivo_devolucao_venda \"Código\", descricao \"Descrição\""_s,
                u"  from velta_ven.motivo_devolucao_venda"_s};
    case F::Destino:
        return {u"select t.codigo_destino \"Código\", t.descricao \"Descrição\""_s,
                u"  from velta_ven.destino_recepcao_produto t"_s};
    }
    // Reached only by a value outside the enum; the caller then gets an empty statement.
    return {};
}

} // namespace RDevolucaoFiltros
