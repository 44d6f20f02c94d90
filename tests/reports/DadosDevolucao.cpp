/*
 * Fills a test database with a small, hand-made set of product returns whose results can be worked
 * out on paper. insere() first writes the master tables, then walks a list of ten items and writes
 * each one to the occurrence view and the billing view, plus one entry note per BO. All rows go
 * through insert(), which builds the statement, and exec(), which binds the values and throws on a
 * database error. The figures are chosen so that a wrong column or fallback changes the outcome,
 * so altering one means recalculating the expected sums in the tests.
 */
#include "DadosDevolucao.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace dados {

namespace {

// Makes a null that still carries its type, so the binding tells the driver which kind of value is
// absent. isNull() is true for it, which the checks in insere() and descDestino() use.
QVariant nulo(QMetaType::Type t) {
    return QVariant(QMetaType(t));
}

// Prepares and runs one statement for one row. Values are bound by position, so v must follow the
// order of the question marks; a failure throws, which ends the set-up instead of leaving a test
// with incomplete data.
void exec(QSqlDatabase& db, const QString& sql, const QVariantList& v) {
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
    for (const QVariant& x : v)
        q.addBindValue(x);
    if (!q.exec())
        throw std::runtime_error(QString(sql + u": "_s + q.lastError().text()).toStdString());
}

void insert(QSqlDatabase& db, const QString& table, const QString& columns,
            const QList<QVariantList>& rows) {
    // The number of marks comes from the commas: "codigo_empresa, razao_social" has one comma and
    // gives "?, ?". Each row must therefore hold exactly one value per listed column, in the same
    // order.
    const int n = int(columns.count(u',')) + 1;
    QStringList marks;
    for (int i = 0; i < n; ++i)
        marks << u"?"_s;
    const QString sql =
        u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table, columns, marks.join(u", "_s));
    for (const QVariantList& r : rows)
        exec(db, sql, r);
}

// One returned item, the source of a row in both views. The entries below fill it by position, so
// the member order must match them. linha holds the sequential key of the line, not its code. The
// QVariant members are those that can be null: destination, warehouse and the received quantity
// and weight.
struct Item {
    int bo, seq;
    QDate data;
    int empresa, cliente, agente, regiao, linha;
    int produto;
    QString descProduto, unidade;
    int motivo, motivoItem;
    QVariant destino, almox;
    QVariant qtdeRecepcao, pesoRecepcao;
    double peso;
    double qtdeDevolvida, pesoDevolvido, unitario;
};

// The company names go into both the company table and the billing view, so taking them from one
// function keeps the two equal. A code other than 1 gets the second name.
QString nomeEmpresa(int e) {
    return e == 1 ? u"Laticínios Alfa Ltda"_s : u"Frigorífico Beta S/A"_s;
}
// Shared by the customer table and the billing view. Customer 504 is covered by the default
// branch, so a new customer needs a case of its own.
QString razaoCliente(int c) {
    switch (c) {
    case 501:
        return u"Mercado Um Ltda"_s;
    case 502:
        return u"Padaria Dois ME"_s;
    case 503:
        return u"Atacadão Três S/A"_s;
    default:
        return u"Empório Quatro Ltda"_s;
    }
}
// A missing destination gives a null description rather than an empty text, which keeps code and
// description absent together.
QVariant descDestino(const QVariant& d) {
    if (d.isNull())
        return nulo(QMetaType::QString);
    return d.toInt() == 1 ? u"Reprocesso"_s : u"Descarte"_s;
}

} // namespace

// QSqlDatabase is a handle, so the copy passed here still writes to the caller's connection. The
// tables must exist and not yet hold these rows.
void insere(QSqlDatabase db) {
    const QVariant nInt = nulo(QMetaType::Int);
    const QVariant nReal = nulo(QMetaType::Double);
    insert(db, u"velta_fis.empresa"_s, u"codigo_empresa, razao_social"_s,
           {{1, nomeEmpresa(1)}, {2, nomeEmpresa(2)}});
    insert(db, u"velta_fin.regiao_venda"_s, u"sequencial_regiao_venda, nome"_s,
           {{1, u"Sul"_s}, {2, u"Norte"_s}, {5, u"Oeste"_s}});
    insert(db, u"velta_fin.regiao_usuario"_s, u"sequencial_regiao_venda, usuario"_s,
           {{1, u"VELTA"_s}, {5, u"VELTA"_s}, {1, u"VENDEDOR"_s}});
    insert(db, u"velta_fin.representante"_s, u"codigo_representante, razao_social, uf"_s,
           {{101, u"Ana Representações"_s, u"SP"_s},
            {102, u"Bruno Vendas"_s, u"PR"_s},
            {103, u"Carla Comércio"_s, u"RS"_s}});
    insert(db, u"velta_fin.regiao_representante"_s,
           u"sequencial_regiao_venda, codigo_representante"_s, {{1, 101}, {5, 102}, {2, 103}});
    // Key and code differ on purpose of the filter cases: type code 10 has key 1, so a comparison
    // with the key would find nothing for 10.
    insert(db, u"velta_fin.tipo_cliente"_s,
           u"sequencial_tipo_cliente, codigo_tipo_cliente, descricao"_s,
           {{1, 10, u"Varejo"_s}, {2, 20, u"Atacado"_s}});
    // Customer 502 has no type. An inner join to the type table would lose its BO 2 even when no
    // type is asked for.
    insert(db, u"velta_fin.cliente"_s,
           u"codigo_cliente, razao_social, nome_fantazia, sequencial_tipo_cliente, "
           u"sequencial_regiao_venda, cidade, uf"_s,
           {{501, razaoCliente(501), u"Mercado Um"_s, 1, 1, u"Curitiba"_s, u"PR"_s},
            {502, razaoCliente(502), u"Padaria Dois"_s, nInt, 1, u"Curitiba"_s, u"PR"_s},
            {503, razaoCliente(503), u"Três"_s, 2, 5, u"Cascavel"_s, u"PR"_s},
            {504, razaoCliente(504), u"Empório Quatro"_s, 1, 2, u"Manaus"_s, u"AM"_s}});
    // As with the types, key and code differ: items refer to lines by 1 and 2, while the filter is
    // given 8.
    insert(db, u"velta_ven.linha"_s, u"sequencial_linha, codigo_linha, descricao"_s,
           {{1, 7, u"Laticínios"_s}, {2, 8, u"Embutidos"_s}});
    // The list prices differ from the unit prices of the items, so using them would show: I1 would
    // be worth 52.5 x 21.00 = 1102.50 instead of 1050.00.
    insert(db, u"velta_ven.produto"_s,
           u"codigo_produto, descricao, sequencial_linha, codigo_unidade_medida, peso_liquido, "
           u"preco_venda"_s,
           {{1001, u"Queijo Minas Frescal"_s, 1, u"KG"_s, 1.0, 21.0},
            {1002, u"Iogurte Natural 170g"_s, 1, u"CX"_s, 0.68, 13.0},
            {2001, u"Salame Italiano"_s, 2, u"KG"_s, 1.0, 31.0}});
    insert(db, u"velta_ven.motivo_devolucao_venda"_s, u"codigo_motivo_devolucao_venda, descricao"_s,
           {{1, u"Avaria no transporte"_s}, {2, u"Produto vencido"_s}, {3, u"Pedido errado"_s}});
    insert(db, u"velta_ven.destino_recepcao_produto"_s, u"codigo_destino, descricao"_s,
           {{1, u"Reprocesso"_s}, {2, u"Descarte"_s}});
    insert(db, u"velta_mat.almoxarifado"_s, u"codigo_almoxarifado, nome"_s,
           {{1, u"Central"_s}, {2, u"Câmara Fria"_s}});
    insert(db, u"velta_rh.funcionario"_s, u"username, nome, visualizar_regioes"_s,
           {{u"VELTA"_s, u"Administrador"_s, 1}, {u"VENDEDOR"_s, u"Carlos Vendedor"_s, 0}});

    const QString kg = u"KG"_s, cx = u"CX"_s;
    const QString queijo = u"Queijo Minas Frescal"_s, iogurte = u"Iogurte Natural 170g"_s,
                  salame = u"Salame Italiano"_s;
    // The tests call these I1 to I10 by position. Received, item and returned weights differ where
    // the choice matters: I3 has no received weight, so its value takes 30.25 x 20.00 = 605.00
    // while 30.0 would give 600.00. I4 has reason 2 on the BO and 3 on the item. I6 and I7 differ
    // only in sequence, so the synthetic statement merges them. I10 falls in April, outside the
    // default period.
    const QList<Item> itens{
        {1, 1, {2026, 3, 2}, 1,    501,  101, 1,    1,   1001, queijo, kg, 1, 1,
         1, 1, 10.0,         52.5, 53.0, 10,  53.0, 20.0},
        {1, 2, {2026, 3, 2}, 1,     501,  101, 1,    1,   1002, iogurte, cx, 1, 1,
         2, 2, nReal,        nReal, 2.72, 4,   2.72, 12.5},
        {2, 1, {2026, 3, 5}, 1,     502,   101, 1,    1,   1001, queijo, kg, 1, 1,
         1, 1, 6.0,          nReal, 30.25, 6,   30.0, 20.0},
        {3, 1, {2026, 3, 5}, 1,    503,  102, 5,    2,   2001, salame, kg, 2, 3,
         2, 2, 3.0,          15.5, 15.6, 3,   15.6, 30.0},
        {3, 2, {2026, 3, 5}, 1,    503,   102, 5,   1, 1002, iogurte, cx,
         2, 2, nInt,         nInt, 2.333, 1.5, 1.6, 3, 1.6,  12.5},
        {4, 1, {2026, 3, 9}, 1,   501,  101, 1,    1,   1002, iogurte, cx, 1, 1,
         1, 1, 1.004,        0.7, 0.68, 1,   0.68, 12.5},
        {4, 2, {2026, 3, 9}, 1,   501,  101, 1,    1,   1002, iogurte, cx, 1, 1,
         1, 1, 1.004,        0.7, 0.68, 1,   0.68, 12.5},
        {5, 1, {2026, 3, 12}, 1,    501,  101, 1,    1,   1001, queijo, kg, 1, 1,
         2, 2, 2.0,           11.0, 11.2, 2,   11.2, 20.0},
        {6, 1, {2026, 3, 20}, 2,    504,  103, 2,    2,   2001, salame, kg, 3, 3,
         1, 1, 5.0,           25.0, 25.3, 5,   25.3, 30.0},
        {7, 1, {2026, 4, 1}, 1,   501, 101, 1,   1,   1001, queijo, kg, 1, 1,
         1, 1, 1.0,          5.0, 5.0, 1,   5.0, 20.0},
    };
    // Running key of the billing view: the ten returns take 1 to 10 and the sale after the loop
    // takes 11. That sale carries the BO and sequence of I1 and a March date, so only its origin
    // 'V' keeps it out of the report.
    int faturamento = 0;
    QList<int> notas;
    for (const Item& i : itens) {
        // Derived from the BO, so its items share one note number: both items of BO 1 get 60001.
        const int notaEntrada = 60000 + i.bo;
        // Only I5 lacks a box and an inspection code; the other items get a box text such as
        // "60001/2", made of note and sequence.
        const bool comCaixa = !(i.bo == 3 && i.seq == 2);
        // Columns and values are matched by position, so both lists must change together. The
        // price written here is the unit price plus 1.00, which again differs from the price used
        // for the value.
        insert(db, u"velta.v_boletim_ocorrencia_devolucao"_s,
               u"id_boletim_ocorrencia_dev, sequencial_produto, codigo_empresa, data_ocorrencia, "
               u"codigo_motivo_devolucao_venda, codigo_motivo_devolucao_item, "
               u"codigo_cliente_venda, codigo_cliente, codigo_representante, "
               u"sequencial_regiao_venda, sequencial_linha, codigo_almoxarifado, codigo_destino, "
               u"desc_destino, numero_nota_venda, codigo_produto_item, desc_produto_item, "
               u"preco_venda, numero_caixa_recepcao, codigo_sif_recepcao, quantidade_recepcao, "
               u"peso_recepcao, peso, codigo_unidade_medida"_s,
               {{i.bo,
                 i.seq,
                 i.empresa,
                 i.data.toString(Qt::ISODate),
                 i.motivo,
                 i.motivoItem,
                 i.cliente,
                 i.cliente,
                 i.agente,
                 i.regiao,
                 i.linha,
                 i.almox.isNull() ? nInt : i.almox,
                 i.destino.isNull() ? nInt : i.destino,
                 descDestino(i.destino),
                 200000 + i.bo,
                 i.produto,
                 i.descProduto,
                 i.unitario + 1.0,
                 comCaixa ? QVariant(u"%1/%2"_s.arg(notaEntrada).arg(i.seq))
                          : nulo(QMetaType::QString),
                 comCaixa ? QVariant(3021) : nInt,
                 i.qtdeRecepcao.isNull() ? nReal : i.qtdeRecepcao,
                 i.pesoRecepcao.isNull() ? nReal : i.pesoRecepcao,
                 i.peso,
                 i.unidade}});
        // The return side of the same item, linked by BO and sequence, with origin 'D' and no
        // billed quantity. The total is returned quantity times unit price, for I1 10 x 20.00 =
        // 200.00, so it differs from the 1050.00 that the report works out by weight.
        insert(db, u"velta_ven.v_relacao_faturamento"_s,
               u"sequencial_faturamento, codigo_empresa, razao_social_empresa, data_movimento, "
               u"origem, id_boletim_ocorrencia_dev, sequencial_produto, codigo_cliente, "
               u"razao_social_cliente, codigo_produto, descricao_produto, numero_nota_fiscal, "
               u"sequencial_nota_saida, quantidade_faturada, quantidade_devolvida, peso_devolvido, "
               u"valor_unitario_item, valor_total_item"_s,
               {{++faturamento, i.empresa, nomeEmpresa(i.empresa), i.data.toString(Qt::ISODate),
                 u"D"_s, i.bo, i.seq, i.cliente, razaoCliente(i.cliente), i.produto, i.descProduto,
                 notaEntrada, i.bo, nReal, i.qtdeDevolvida, i.pesoDevolvido, i.unitario,
                 i.qtdeDevolvida * i.unitario}});
        // BOs 1, 3 and 4 have two items each, but their note is written once, with the BO as its
        // key. Without this check the second item would insert the same note again.
        if (!notas.contains(i.bo)) {
            notas << i.bo;
            insert(db, u"velta_mat.nota_entrada"_s,
                   u"sequencial_nota_entrada, codigo_empresa, numero_nota, serie, data_entrada, "
                   u"codigo_cliente, valor_total"_s,
                   {{i.bo, i.empresa, notaEntrada, u"1"_s, i.data.toString(Qt::ISODate), i.cliente,
                     0.0}});
        }
    }
    // A sale in the period: origin 'V', never a return.
    insert(db, u"velta_ven.v_relacao_faturamento"_s,
           u"sequencial_faturamento, codigo_empresa, razao_social_empresa, data_movimento, origem, "
           u"id_boletim_ocorrencia_dev, sequencial_produto, codigo_cliente, razao_social_cliente, "
           u"codigo_produto, descricao_produto, numero_nota_fiscal, sequencial_nota_saida, "
           u"quantidade_faturada, quantidade_devolvida, peso_devolvido, valor_unitario_item, "
           u"valor_total_item"_s,
           {{++faturamento, 1, nomeEmpresa(1), u"2026-03-10"_s, u"V"_s, 1, 1, 501,
             razaoCliente(501), 1001, queijo, 400001, 1, 100.0, nReal, nReal, 20.0, 2000.0}});
}

} // namespace dados
