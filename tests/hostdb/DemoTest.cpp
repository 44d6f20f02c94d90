// Demo data: the same seed gives the same database on either backend, and the data has the
// variety the report's edge cases need.
#include "hostdb/HostDb.h"
#include "tests/support/TestDatabase.h"

#include <QImage>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using hostdb::Backend;
using testsupport::TestDatabase;

namespace {

QVariant value(QSqlDatabase db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next()) {
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return {};
    }
    return q.value(0);
}

qint64 count(QSqlDatabase db, const QString& fromWhere) {
    return value(db, u"SELECT count(*) FROM "_s + fromWhere).toLongLong();
}

/// Row counts of every table and sums over columns drawn from the random stream.
QStringList fingerprint(QSqlDatabase db) {
    QStringList f;
    for (const char* table :
         {"velta_fis.empresa", "velta_fin.regiao_venda", "velta_fin.regiao_usuario",
          "velta_fin.representante", "velta_fin.regiao_representante", "velta_fin.tipo_cliente",
          "velta_fin.cliente", "velta_ven.linha", "velta_ven.produto",
          "velta_ven.motivo_devolucao_venda", "velta_ven.destino_recepcao_produto",
          "velta_mat.almoxarifado", "velta_mat.nota_entrada", "velta_rh.funcionario",
          "velta.v_boletim_ocorrencia_devolucao", "velta_ven.v_relacao_faturamento"})
        f << QString::number(count(db, QString::fromLatin1(table)));
    f << QString::number(value(db, u"SELECT round(sum(peso), 1) FROM "
                                   "velta.v_boletim_ocorrencia_devolucao"_s)
                             .toDouble(),
                         'f', 1);
    f << value(db, u"SELECT sum(codigo_cliente * sequencial_produto + codigo_produto_item) "
                   "FROM velta.v_boletim_ocorrencia_devolucao"_s)
             .toString();
    f << value(db, u"SELECT sum(length(razao_social)) FROM velta_fin.cliente"_s).toString();
    f << value(db, u"SELECT count(*) FROM velta_ven.v_relacao_faturamento "
                   "WHERE origem = 'V' AND valor_unitario_item > 20"_s)
             .toString();
    return f;
}

class Demo : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override { VELTA_SKIP_IF_NO_BACKEND(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Backends, Demo, testsupport::allBackends(), testsupport::backendName);

TEST_P(Demo, SameSeedSameData) {
    TestDatabase t(GetParam(), true, 1);
    QSqlDatabase db = t.db();
    const QStringList first = fingerprint(db);

    hostdb::createSchema(db);
    qint64 lastDone = -1, lastTotal = 0;
    int calls = 0;
    hostdb::generateDemo(db, hostdb::DemoOptions{1, 7},
                         [&](qint64 done, qint64 total, const QString&) {
                             EXPECT_GE(done, lastDone) << "progress never goes back";
                             lastDone = done;
                             lastTotal = total;
                             ++calls;
                         });
    EXPECT_EQ(fingerprint(db), first);
    EXPECT_GT(calls, 3);
    EXPECT_EQ(lastDone, lastTotal) << "the last report is complete";

    hostdb::createSchema(db);
    hostdb::generateDemo(db, hostdb::DemoOptions{1, 8});
    EXPECT_NE(fingerprint(db), first) << "another seed, other data";
}

TEST_P(Demo, HasTheVarietyTheReportNeeds) {
    TestDatabase t(GetParam(), true, 1);
    QSqlDatabase db = t.db();
    const QString items = u"velta.v_boletim_ocorrencia_devolucao b"_s;

    // Scale 1: exactly 1,000 return items, each billed once with origin 'D'.
    EXPECT_EQ(count(db, items), 1000);
    EXPECT_EQ(count(db, u"velta_ven.v_relacao_faturamento WHERE origem = 'D'"_s), 1000);
    EXPECT_GT(count(db, u"velta_ven.v_relacao_faturamento WHERE origem = 'V'"_s), 0);
    EXPECT_GT(count(db, u"velta_ven.v_relacao_faturamento WHERE origem = 'T'"_s), 0);

    // The edge cases the report has to show.
    EXPECT_GT(count(db, items + u" WHERE codigo_unidade_medida = 'KG' AND peso_recepcao IS NULL"_s),
              0);
    EXPECT_GT(
        count(db,
              items + u" WHERE codigo_unidade_medida <> 'KG' AND quantidade_recepcao IS NULL"_s),
        0);
    EXPECT_GT(count(db, items + u" WHERE codigo_unidade_medida <> 'KG'"_s), 200);
    EXPECT_GT(count(db, items + u" WHERE codigo_destino IS NULL"_s), 0);
    EXPECT_GT(count(db, items + u" WHERE codigo_almoxarifado IS NULL"_s), 0);
    EXPECT_GT(
        count(db,
              items + u" WHERE codigo_motivo_devolucao_item <> codigo_motivo_devolucao_venda"_s),
        0);
    const qint64 untyped = count(db, u"velta_fin.cliente WHERE sequencial_tipo_cliente IS NULL"_s);
    const qint64 customers = count(db, u"velta_fin.cliente"_s);
    EXPECT_GT(untyped, 0);
    EXPECT_LT(untyped * 4, customers);

    // At least six months of movement in 2026.
    const QString months =
        GetParam() == Backend::SQLite
            ? u"SELECT count(DISTINCT substr(data_movimento, 1, 7)) FROM velta_ven.v_relacao_faturamento"_s
            : u"SELECT count(DISTINCT to_char(data_movimento, 'YYYY-MM')) FROM velta_ven.v_relacao_faturamento"_s;
    EXPECT_GE(value(db, months).toInt(), 6);

    // Every return joins its occurrence item, its entry invoice and the lookups the report
    // joins without an outer join, and its agent serves the customer's region.
    EXPECT_EQ(count(db, uR"(velta_ven.v_relacao_faturamento f
        JOIN velta.v_boletim_ocorrencia_devolucao b
          ON f.id_boletim_ocorrencia_dev = b.id_boletim_ocorrencia_dev
         AND f.sequencial_produto = b.sequencial_produto
        JOIN velta_ven.motivo_devolucao_venda m ON b.codigo_motivo_devolucao_venda = m.codigo_motivo_devolucao_venda
        JOIN velta_ven.motivo_devolucao_venda mi ON b.codigo_motivo_devolucao_item = mi.codigo_motivo_devolucao_venda
        JOIN velta_fin.cliente c ON b.codigo_cliente_venda = c.codigo_cliente
        JOIN velta_fin.representante r ON b.codigo_representante = r.codigo_representante
        JOIN velta_fin.regiao_representante rr ON rr.codigo_representante = r.codigo_representante
         AND rr.sequencial_regiao_venda = c.sequencial_regiao_venda
        JOIN velta_ven.linha l ON b.sequencial_linha = l.sequencial_linha
        JOIN velta_mat.nota_entrada ne ON f.sequencial_nota_saida = ne.sequencial_nota_entrada
       WHERE f.origem = 'D')"_s),
              1000);

    // Users and their regions.
    EXPECT_EQ(
        value(db, u"SELECT visualizar_regioes FROM velta_rh.funcionario WHERE username = 'VELTA'"_s)
            .toInt(),
        1);
    EXPECT_EQ(
        value(db,
              u"SELECT visualizar_regioes FROM velta_rh.funcionario WHERE username = 'VENDEDOR'"_s)
            .toInt(),
        0);
    EXPECT_EQ(count(db, u"velta_fin.regiao_usuario WHERE usuario = 'VELTA'"_s),
              count(db, u"velta_fin.regiao_venda"_s));
    const qint64 sellerRegions =
        count(db, u"velta_fin.regiao_usuario WHERE usuario = 'VENDEDOR'"_s);
    EXPECT_GT(sellerRegions, 0);
    EXPECT_LT(sellerRegions, count(db, u"velta_fin.regiao_venda"_s));

    // Three companies, each with a logo that loads as an image.
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(u"SELECT logotipo FROM velta_fis.empresa ORDER BY codigo_empresa"_s));
    int logos = 0;
    while (q.next()) {
        QImage logo;
        EXPECT_TRUE(logo.loadFromData(q.value(0).toByteArray()));
        EXPECT_GT(logo.width(), logo.height());
        ++logos;
    }
    EXPECT_EQ(logos, 3);
}

// One seed, one database: SQLite and PostgreSQL get the same rows.
TEST(DemoBothBackends, SameDataOnSqliteAndPostgres) {
    VELTA_SKIP_IF_NO_BACKEND(Backend::PostgreSQL);
    TestDatabase sqlite(Backend::SQLite, true, 1);
    TestDatabase postgres(Backend::PostgreSQL, true, 1);
    EXPECT_EQ(fingerprint(sqlite.db()), fingerprint(postgres.db()));
}

} // namespace
