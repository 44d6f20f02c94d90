// The report's two statements, as the report window loads them from its resource file, run
// on both engines through the translator.
#include "reports/RDevolucaoSql.h"
#include "tests/platform/db/OracleRunner.h"
#include "tests/support/TestDatabase.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace oraclerunner;
using namespace Qt::StringLiterals;
using testsupport::TestDatabase;

namespace {

// ---------------------------------------------------------------------------------------
// The report's two statements, written exactly as the report window holds them, on a tiny
// hand-made fixture in the real host tables.
//
// Billing records F (origin, date, occurrence/product, entry invoice):
//   1  'D' 2024-03-05  bo 1/1  NE 500   qty 10   weight 12  unit 2.0000
//   2  'D' 2024-03-06  bo 1/2  NE 501   qty 3    weight 4   unit 1.2500
//   3  'D' 2024-03-06  bo 2/1  NE 500   qty 2.5  weight 1   unit 3.3333
//   4  'V' 2024-03-06  bo 2/1  NE 500                                     -> not a return
//   5  'D' 2024-04-20  bo 1/1  NE 500                                     -> outside the period
//   6  'D' 2024-03-07  bo 1/1  NE 999 (no such entry invoice)             -> no row
//   7  'D' 2024-03-06  bo 3/1  NE 500   qty 5    weight 1   unit 3.3333
//   8  'D' 2024-04-01  bo 1/1  NE 500   customer 20, product 9                 -> April only
// Return items B:
//   1/1 customer 100 (type 5), warehouse 1 'Central', destination 4, 'KG', no received
//       weight (item weight 12.5), no received quantity
//   1/2 customer 200 (no type), warehouse 9 (not registered), no destination, 'UN', nothing
//       received
//   2/1 and 3/1 customer 100, no warehouse, destination 4, 'UN', received 1.004 (weights
//       0.25 and 0.5)
// So Oracle returns, for the whole of March with every filter at 0:
//   F1: value 12.5 * 2 = 25.00 (KG: the item's weight), quantity 10, weight 12 (F's)
//   F2: value 3 * 1.25 = 3.75 (returned quantity), quantity 3, weight 4; the customer
//       without type passes the type filter 0 and the unregistered warehouse gives an empty
//       name; no destination passes the destination filter 0
//   F3, F7: value 1.004 * 3.3333 = 3.3466 -> 3.35, quantity 1.00, weights 0.25 and 0.5
// Total value 35.45, quantity 15, weight 16.75.

void insertRows(QSqlDatabase db, const char* table, const char* columns,
                std::initializer_list<const char*> rows) {
    for (const char* values : rows)
        exec(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(QLatin1String(table), QLatin1String(columns), QString::fromUtf8(values)));
}

void createReportFixture(QSqlDatabase db) {
    insertRows(db, "velta_ven.MOTIVO_DEVOLUCAO_VENDA", "CODIGO_MOTIVO_DEVOLUCAO_VENDA, DESCRICAO",
               {"1, 'Avaria'", "2, 'Vencido'"});
    insertRows(db, "velta_fin.TIPO_CLIENTE",
               "SEQUENCIAL_TIPO_CLIENTE, CODIGO_TIPO_CLIENTE, DESCRICAO", {"10, 5, 'Varejo'"});
    insertRows(
        db, "velta_fin.CLIENTE",
        "CODIGO_CLIENTE, RAZAO_SOCIAL, NOME_FANTAZIA, SEQUENCIAL_TIPO_CLIENTE, "
        "SEQUENCIAL_REGIAO_VENDA",
        {"100, 'Cliente Cem', 'Cem', 10, 1", "200, 'Cliente Duzentos', 'Duzentos', NULL, 1"});
    insertRows(db, "velta_fin.REPRESENTANTE", "CODIGO_REPRESENTANTE, RAZAO_SOCIAL, UF",
               {"7, 'Agente Sete', 'SP'"});
    insertRows(db, "velta_ven.LINHA", "SEQUENCIAL_LINHA, CODIGO_LINHA, DESCRICAO",
               {"3, 30, 'Linha A'"});
    insertRows(db, "velta_mat.ALMOXARIFADO", "CODIGO_ALMOXARIFADO, NOME", {"1, 'Central'"});
    insertRows(
        db, "velta_mat.NOTA_ENTRADA",
        "SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NUMERO_NOTA, SERIE, DATA_ENTRADA, "
        "CODIGO_CLIENTE, VALOR_TOTAL",
        {"500, 1, 5000, '1', '2024-03-05', 100, 0", "501, 1, 5001, '1', '2024-03-06', 200, 0"});
    insertRows(
        db, "velta.V_BOLETIM_OCORRENCIA_DEVOLUCAO",
        "ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_PRODUTO, CODIGO_EMPRESA, DATA_OCORRENCIA, "
        "CODIGO_MOTIVO_DEVOLUCAO_VENDA, CODIGO_MOTIVO_DEVOLUCAO_ITEM, CODIGO_CLIENTE_VENDA, "
        "CODIGO_CLIENTE, CODIGO_REPRESENTANTE, SEQUENCIAL_REGIAO_VENDA, SEQUENCIAL_LINHA, "
        "CODIGO_ALMOXARIFADO, CODIGO_DESTINO, DESC_DESTINO, NUMERO_NOTA_VENDA, "
        "CODIGO_PRODUTO_ITEM, DESC_PRODUTO_ITEM, PRECO_VENDA, NUMERO_CAIXA_RECEPCAO, "
        "CODIGO_SIF_RECEPCAO, QUANTIDADE_RECEPCAO, PESO_RECEPCAO, PESO, CODIGO_UNIDADE_MEDIDA",
        {"1, 1, 1, '2024-03-01', 1, 1, 100, 100, 7, 1, 3, 1, 4, 'Destino Quatro', 9001, 11, "
         "'Produto Onze', 2.5, 'CX1', 77, NULL, NULL, 12.5, 'KG'",
         "1, 2, 1, '2024-03-01', 2, 2, 200, 200, 7, 1, 3, 9, NULL, NULL, 9002, 12, "
         "'Produto Doze', 1.5, 'CX2', NULL, NULL, NULL, 4, 'UN'",
         "2, 1, 1, '2024-03-02', 1, 1, 100, 100, 7, 1, 3, NULL, 4, 'Destino Quatro', 9003, "
         "11, 'Produto Onze', 3.5, NULL, 77, 1.004, 0.25, 1, 'UN'",
         "3, 1, 1, '2024-03-02', 1, 1, 100, 100, 7, 1, 3, NULL, 4, 'Destino Quatro', 9004, "
         "11, 'Produto Onze', 3.5, 'CX4', 77, 1.004, 0.5, 1, 'UN'"});
    insertRows(
        db, "velta_ven.V_RELACAO_FATURAMENTO",
        "SEQUENCIAL_FATURAMENTO, CODIGO_EMPRESA, RAZAO_SOCIAL_EMPRESA, DATA_MOVIMENTO, ORIGEM, "
        "ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_PRODUTO, CODIGO_CLIENTE, RAZAO_SOCIAL_CLIENTE, "
        "CODIGO_PRODUTO, DESCRICAO_PRODUTO, NUMERO_NOTA_FISCAL, SEQUENCIAL_NOTA_SAIDA, "
        "QUANTIDADE_FATURADA, QUANTIDADE_DEVOLVIDA, PESO_DEVOLVIDO, VALOR_UNITARIO_ITEM, "
        "VALOR_TOTAL_ITEM",
        {"1, 1, 'ACME', '2024-03-05', 'D', 1, 1, 100, 'Cliente Cem', 11, 'Produto Onze', "
         "7001, 500, 10, 10, 12, 2.0, 20",
         "2, 1, 'ACME', '2024-03-06', 'D', 1, 2, 200, 'Cliente Duzentos', 12, 'Produto Doze', "
         "7002, 501, 3, 3, 4, 1.25, 3.75",
         "3, 1, 'ACME', '2024-03-06', 'D', 2, 1, 100, 'Cliente Cem', 11, 'Produto Onze', "
         "7003, 500, 2.5, 2.5, 1, 3.3333, 8.33",
         "4, 1, 'ACME', '2024-03-06', 'V', 2, 1, 100, 'Cliente Cem', 11, 'Produto Onze', "
         "7008, 500, 2.5, 2.5, 1, 3.3333, 8.33",
         "5, 1, 'ACME', '2024-04-20', 'D', 1, 1, 100, 'Cliente Cem', 11, 'Produto Onze', "
         "7005, 500, 1, 1, 1, 2.0, 2",
         "6, 1, 'ACME', '2024-03-07', 'D', 1, 1, 100, 'Cliente Cem', 11, 'Produto Onze', "
         "7006, 999, 1, 1, 1, 2.0, 2",
         "7, 1, 'ACME', '2024-03-06', 'D', 3, 1, 100, 'Cliente Cem', 11, 'Produto Onze', "
         "7004, 500, 5, 5, 1, 3.3333, 16.67",
         "8, 1, 'ACME', '2024-04-01', 'D', 1, 1, 20, 'Cliente Vinte', 9, 'Produto Nove', "
         "7007, 500, 1, 1, 1, 2.0, 2"});
}

/// The twelve parameters as the report binds them; codes default to 0 (no filter).
std::vector<Param> reportParams(const char* quebra,
                                std::initializer_list<std::pair<const char*, double>> codes = {}) {
    std::vector<Param> params{{"QUEBRA", ParamType::Text, QString::fromLatin1(quebra)},
                              {"DATA_INICIAL", ParamType::Date, QDate(2024, 3, 1)},
                              {"DATA_FINAL", ParamType::Date, QDate(2024, 3, 31)}};
    for (const char* code : {"CODIGO_EMPRESA", "SEQUENCIAL_REGIAO_VENDA", "CODIGO_REPRESENTANTE",
                             "CODIGO_TIPO_CLIENTE", "CODIGO_CLIENTE", "CODIGO_LINHA",
                             "CODIGO_PRODUTO", "CODIGO_MOTIVO_DEVOLUCAO_VENDA", "CODIGO_DESTINO"}) {
        double value = 0;
        for (const auto& [name, v] : codes)
            if (qstrcmp(name, code) == 0)
                value = v;
        params.push_back({code, ParamType::Float, value});
    }
    return params;
}

QStringList texts(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* i : items)
        out << QString::fromUtf8(i);
    return out;
}

// The statements come from the report's own resource file, as the report window loads them.
TEST(ReportStatements, LoadedLineByLine) {
    const QStringList analitico = RDevolucaoSql::analitico(u'D');
    ASSERT_EQ(analitico.size(), 64);
    EXPECT_EQ(analitico.first(), QStringLiteral("SELECT * FROM("));
    EXPECT_EQ(analitico.last(),
              QStringLiteral(")ORDER BY ORDEM_EMPRESA, ORDEM_QUEBRA, EMPRESA, QUEBRA, "
                             "DATA_MOVIMENTO, NUMERO_NOTA_FISCAL, NUMERO_BO, "
                             "CODIGO_PRODUTO_ITEM, NUMERO_CAIXA"));
    const QStringList sintetico = RDevolucaoSql::sintetico(u'D');
    ASSERT_EQ(sintetico.size(), 89);
    EXPECT_EQ(sintetico.first(), QStringLiteral("SELECT EMPRESA,"));
    // The break chooses the one line that holds the value behind its text; every other line
    // is the same for every break.
    const std::pair<QChar, const char*> chaves[] = {
        {u'D', "F.DATA_MOVIMENTO ORDEM_QUEBRA,"},
        {u'C', "F.CODIGO_CLIENTE ORDEM_QUEBRA,"},
        {u'M', "B.CODIGO_MOTIVO_DEVOLUCAO_VENDA ORDEM_QUEBRA,"},
        {u'P', "F.CODIGO_PRODUTO ORDEM_QUEBRA,"},
        {u'X', "F.CODIGO_PRODUTO ORDEM_QUEBRA,"},
    };
    for (const auto& [quebra, chave] : chaves) {
        const QStringList a = RDevolucaoSql::analitico(quebra);
        const QStringList s = RDevolucaoSql::sintetico(quebra);
        ASSERT_EQ(a.size(), analitico.size());
        ASSERT_EQ(s.size(), sintetico.size());
        EXPECT_EQ(a.at(8), QString::fromLatin1(chave)) << char(quebra.unicode());
        EXPECT_EQ(s.at(24), QString::fromLatin1(chave)) << char(quebra.unicode());
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (i != 8) {
                EXPECT_EQ(a.at(i), analitico.at(i)) << i;
            }
        }
        for (qsizetype i = 0; i < s.size(); ++i) {
            if (i != 24) {
                EXPECT_EQ(s.at(i), sintetico.at(i)) << i;
            }
        }
    }
    for (const QString& line : analitico + sintetico)
        EXPECT_FALSE(line.contains(u'\n') || line.contains(u'\r')) << line.toStdString();
}

class TranslatorReport : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        host = std::make_unique<TestDatabase>(GetParam());
        createReportFixture(host->db());
    }
    Result run(const QStringList& lines, const std::vector<Param>& params) {
        return runOracle(host->db(), GetParam(), lines.join(u'\n'), params);
    }
    std::unique_ptr<TestDatabase> host;
};

TEST_P(TranslatorReport, AnaliticoListsEveryReturnedItem) {
    const Result r = run(RDevolucaoSql::analitico(u'D'), reportParams("D"));
    // Ordered by company, break text, date, invoice.
    EXPECT_EQ(r.column("NUMERO_NOTA_FISCAL"), texts({"7001", "7002", "7003", "7004"}));
    EXPECT_EQ(r.column("EMPRESA"), texts({"1 - ACME", "1 - ACME", "1 - ACME", "1 - ACME"}));
    EXPECT_EQ(r.column("QUEBRA"), texts({"Data: 05/03/2024", "Data: 06/03/2024", "Data: 06/03/2024",
                                         "Data: 06/03/2024"}));
    // F2's item: customer without type, warehouse not registered, no destination.
    EXPECT_EQ(r.column("RAZAO_CLIENTE_ITEM"),
              texts({"Cliente Cem", "Cliente Duzentos", "Cliente Cem", "Cliente Cem"}));
    EXPECT_EQ(r.column("DESTINO"),
              texts({"Destino: 4 - Destino Quatro         Almoxarifado: 1 - Central",
                     "Destino:  -          Almoxarifado: 9 - ",
                     "Destino: 4 - Destino Quatro         Almoxarifado:  - ",
                     "Destino: 4 - Destino Quatro         Almoxarifado:  - "}));
    EXPECT_EQ(r.column("QUANTIDADE_RECEPCAO"), texts({"10", "3", "1", "1"}));
    EXPECT_EQ(r.column("PESO_RECEPCAO"), texts({"12", "4", "0.25", "0.5"}));
    EXPECT_EQ(r.column("VALOR_TOTAL_ITEM_BO"), texts({"25", "3.75", "3.35", "3.35"}));
    EXPECT_EQ(r.column("DESC_MOTIVO_DEVOLUCAO_ITEM"),
              texts({"Avaria", "Vencido", "Avaria", "Avaria"}));
    EXPECT_EQ(r.column("NUMERO_CAIXA"), texts({"CX1", "CX2", "NULL", "CX4"}));
    EXPECT_NEAR(r.sum("VALOR_TOTAL_ITEM_BO"), 35.45, 1e-9);
    EXPECT_NEAR(r.sum("QUANTIDADE_RECEPCAO"), 15.0, 1e-9);
    EXPECT_NEAR(r.sum("PESO_RECEPCAO"), 16.75, 1e-9);
}

TEST_P(TranslatorReport, AnaliticoBreakTexts) {
    EXPECT_EQ(run(RDevolucaoSql::analitico(u'M'), reportParams("M")).column("QUEBRA").first(),
              QStringLiteral("Motivo Devolução: 1 - Avaria"));
    EXPECT_EQ(run(RDevolucaoSql::analitico(u'C'), reportParams("C")).column("QUEBRA").first(),
              QStringLiteral("Cliente: 100 - Cliente Cem"));
    EXPECT_EQ(run(RDevolucaoSql::analitico(u'P'), reportParams("P")).column("QUEBRA").first(),
              QStringLiteral("Produto: 11 - Produto Onze"));
}

struct FilterCase {
    const char* name;
    std::initializer_list<std::pair<const char*, double>> codes;
    std::vector<const char*> invoices;
};

TEST_P(TranslatorReport, AnaliticoFilters) {
    // A customer without type counts as type 0: listed with the filter at 0, hidden for
    // type 5; an item without destination likewise for the destination filter.
    const FilterCase cases[] = {
        {"customer type 5", {{"CODIGO_TIPO_CLIENTE", 5}}, {"7001", "7003", "7004"}},
        {"customer type 6", {{"CODIGO_TIPO_CLIENTE", 6}}, {}},
        {"destination 4", {{"CODIGO_DESTINO", 4}}, {"7001", "7003", "7004"}},
        {"customer 200", {{"CODIGO_CLIENTE", 200}}, {"7002"}},
        {"return reason 2", {{"CODIGO_MOTIVO_DEVOLUCAO_VENDA", 2}}, {"7002"}},
        {"company 1, line 30, agent 7, region 1",
         {{"CODIGO_EMPRESA", 1},
          {"CODIGO_LINHA", 30},
          {"CODIGO_REPRESENTANTE", 7},
          {"SEQUENCIAL_REGIAO_VENDA", 1}},
         {"7001", "7002", "7003", "7004"}},
        {"product 12", {{"CODIGO_PRODUTO", 12}}, {"7002"}},
        {"company 2", {{"CODIGO_EMPRESA", 2}}, {}},
    };
    for (const FilterCase& c : cases) {
        QStringList expected;
        for (const char* i : c.invoices)
            expected << QString::fromLatin1(i);
        EXPECT_EQ(run(RDevolucaoSql::analitico(u'D'), reportParams("D", c.codes))
                      .column("NUMERO_NOTA_FISCAL"),
                  expected)
            << c.name;
    }
}

TEST_P(TranslatorReport, SinteticoSumsItemsThatAgree) {
    const Result r = run(RDevolucaoSql::sintetico(u'D'), reportParams("D"));
    // F3 and F7 agree in every grouped column: one line, quantity 1.004 + 1.004 = 2.008
    // rounded after summing to 2.01 (rounding each first would give 2.00).
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_EQ(r.column("QUEBRA"),
              texts({"Data: 05/03/2024", "Data: 06/03/2024", "Data: 06/03/2024"}));
    // Within 06/03 the empty destination sorts first (' ' before '4').
    EXPECT_EQ(r.column("DESTINO"),
              texts({"Destino: 4 - Destino Quatro     Almoxarifado: 1 - Central",
                     "Destino:  -      Almoxarifado: 9 - ",
                     "Destino: 4 - Destino Quatro     Almoxarifado:  - "}));
    EXPECT_EQ(r.column("CODIGO_CLIENTE_ITEM"), texts({"100", "200", "100"}));
    EXPECT_EQ(r.column("QUANTIDADE_RECEPCAO"), texts({"10", "3", "2.01"}));
    EXPECT_EQ(r.column("PESO_RECEPCAO"), texts({"12", "4", "0.75"}));
    EXPECT_EQ(r.column("VALOR_TOTAL_ITEM_BO"), texts({"25", "3.75", "6.7"}));
    EXPECT_NEAR(r.sum("VALOR_TOTAL_ITEM_BO"), 35.45, 1e-9);
}

// The break texts hold the date as DD/MM/YYYY and the codes as digits: ordered as text, April
// 1st would come before March 5th and customer 20 after 200. The groups come in the order of
// the value behind the text, each group once, in both layouts. March and April: F1 to F3, F5,
// F7 and F8.
TEST_P(TranslatorReport, BreakGroupsComeInTheOrderOfTheirValue) {
    struct Case {
        const char* name;
        const char* quebra;
        std::vector<const char*> groups;
    };
    const Case cases[] = {
        {"by date, across two months",
         "D",
         {"Data: 05/03/2024", "Data: 06/03/2024", "Data: 01/04/2024", "Data: 20/04/2024"}},
        {"by customer code",
         "C",
         {"Cliente: 20 - Cliente Vinte", "Cliente: 100 - Cliente Cem",
          "Cliente: 200 - Cliente Duzentos"}},
        {"by product code",
         "P",
         {"Produto: 9 - Produto Nove", "Produto: 11 - Produto Onze", "Produto: 12 - Produto Doze"}},
        {"by return reason code",
         "M",
         {"Motivo Devolução: 1 - Avaria", "Motivo Devolução: 2 - Vencido"}},
    };
    for (const Case& c : cases) {
        std::vector<Param> params = reportParams(c.quebra);
        params[2].value = QDate(2024, 4, 30);
        const QChar quebra = QLatin1Char(c.quebra[0]);
        for (const QStringList& statement :
             {RDevolucaoSql::analitico(quebra), RDevolucaoSql::sintetico(quebra)}) {
            QStringList groups;
            for (const QString& text : run(statement, params).column("QUEBRA"))
                if (groups.isEmpty() || groups.last() != text)
                    groups << text;
            QStringList expected;
            for (const char* g : c.groups)
                expected << QString::fromUtf8(g);
            EXPECT_EQ(groups.join(u" | "_s).toStdString(), expected.join(u" | "_s).toStdString())
                << c.name << (statement.size() > 70 ? " (synthetic)" : "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, TranslatorReport, testsupport::allBackends(),
                         testsupport::backendName);

// Both engines hold the same deterministic demo data; the report statements must return
// the same rows on both (values compared as numbers and text).
TEST(TranslatorReportDemo, BothEnginesReturnTheSameRows) {
    VELTA_SKIP_IF_NO_BACKEND(Backend::PostgreSQL);
    TestDatabase lite(Backend::SQLite, true, 1);
    TestDatabase pg(Backend::PostgreSQL, true, 1);
    std::vector<Param> params = reportParams("C");
    params[1].value = QDate(2000, 1, 1);
    params[2].value = QDate(2100, 12, 31);
    // Rows that tie on every ORDER BY column may come in either order: compare the rows as
    // sets and the ordering columns in sequence.
    const QStringList analitico = RDevolucaoSql::analitico(u'C');
    const QStringList sintetico = RDevolucaoSql::sintetico(u'C');
    const std::pair<const QStringList*, std::vector<const char*>> statements[] = {
        {&analitico,
         {"ORDEM_EMPRESA", "ORDEM_QUEBRA", "EMPRESA", "QUEBRA", "DATA_MOVIMENTO",
          "NUMERO_NOTA_FISCAL", "NUMERO_BO", "CODIGO_PRODUTO_ITEM", "NUMERO_CAIXA"}},
        {&sintetico, {"EMPRESA", "QUEBRA", "DESTINO", "DATA_MOVIMENTO", "CODIGO_PRODUTO_ITEM"}},
    };
    for (const auto& [statement, orderColumns] : statements) {
        const QString sql = statement->join(u'\n');
        const Result a = runOracle(lite.db(), Backend::SQLite, sql, params);
        const Result b = runOracle(pg.db(), Backend::PostgreSQL, sql, params);
        EXPECT_GT(a.rows.size(), 10u);
        for (const char* column : orderColumns)
            EXPECT_EQ(a.column(column), b.column(column)) << column;
        auto sortedA = a.rows, sortedB = b.rows;
        std::sort(sortedA.begin(), sortedA.end());
        std::sort(sortedB.begin(), sortedB.end());
        EXPECT_EQ(sortedA, sortedB);
    }
}

// A forward-only read on SQLite joins the tables in the written order: the same rows, in the
// same order of the ORDER BY columns, for every break and both layouts.
TEST(TranslatorReportDemo, WrittenJoinOrderReturnsTheSameRows) {
    TestDatabase lite(Backend::SQLite, true, 1);
    for (const char* quebra : {"D", "C", "M", "P"}) {
        std::vector<Param> params = reportParams(quebra);
        params[1].value = QDate(2000, 1, 1);
        params[2].value = QDate(2100, 12, 31);
        const QChar q = QLatin1Char(quebra[0]);
        for (const QStringList& statement :
             {RDevolucaoSql::analitico(q), RDevolucaoSql::sintetico(q)}) {
            const QString sql = statement.join(u'\n');
            const Result planned = runOracle(lite.db(), Backend::SQLite, sql, params);
            const Result written =
                runOracle(lite.db(), Backend::SQLite, sql, params, platform::JoinOrder::Written);
            EXPECT_GT(planned.rows.size(), 10u) << quebra;
            for (const char* column :
                 {"EMPRESA", "QUEBRA", "DATA_MOVIMENTO", "CODIGO_PRODUTO_ITEM"})
                EXPECT_EQ(written.column(column), planned.column(column)) << quebra << column;
            auto a = planned.rows, b = written.rows;
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            EXPECT_EQ(a, b) << quebra;
        }
    }
}

// On the SQLite demo, the preview's read of the date and product breaks takes the groups'
// order from an index of the billing records and sorts only within a group (the NULLS LAST
// that the keys go without, the written join order, the demo's indexes and statistics all
// play a part): its first page needs the first group, not every row.
TEST(TranslatorReportDemo, SqliteDateAndProductBreaksReadInTheIndexOrder) {
    TestDatabase lite(Backend::SQLite, true, 1);
    const std::pair<const char*, const char*> cases[] = {
        {"D", "SEARCH F USING INDEX IX_FATURAMENTO_ORIGEM_EMPRESA_DATA (ORIGEM=?)"},
        {"P", "SEARCH F USING INDEX IX_FATURAMENTO_ORIGEM_EMPRESA_PRODUTO (ORIGEM=?)"},
    };
    for (const auto& [quebra, search] : cases) {
        const std::vector<Param> params = reportParams(quebra);
        QHash<QString, ParamType> types;
        for (const Param& p : params)
            types.insert(QString::fromLatin1(p.name),
                         platform::SqlTranslator::bindingType(p.type, p.value));
        const auto st = platform::SqlTranslator::translate(
            RDevolucaoSql::analitico(QLatin1Char(quebra[0])).join(u'\n'), platform::Dialect::SQLite,
            types, {}, platform::JoinOrder::Written);
        ASSERT_EQ(st.size(), 1);
        // The break's key holds a value in every row (the period, the product filter): the
        // index can serve it after the company's.
        EXPECT_TRUE(st[0].sql.contains(u"ORDER BY ORDEM_EMPRESA NULLS LAST, ORDEM_QUEBRA, "_s))
            << st[0].sql.toStdString();
        QSqlQuery q(lite.db());
        ASSERT_TRUE(q.prepare(u"EXPLAIN QUERY PLAN "_s + st[0].sql))
            << q.lastError().text().toStdString();
        // Without stat4 the plan does not depend on the values: every placeholder gets NULL.
        for (int i = 0; i < st[0].paramOrder.size(); ++i)
            q.bindValue(i, QVariant());
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        QStringList plan;
        while (q.next())
            plan << q.value(3).toString();
        ASSERT_FALSE(plan.isEmpty());
        EXPECT_EQ(plan.first().toStdString(), search) << plan.join(u'\n').toStdString();
        EXPECT_EQ(plan.last().toStdString(), "USE TEMP B-TREE FOR RIGHT PART OF ORDER BY")
            << plan.join(u'\n').toStdString();
    }
}

} // namespace
