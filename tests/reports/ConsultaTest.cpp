// The report's two statements over the hand-made data set, on both backends: rows, break
// texts, the fallbacks of quantity, weight and value, the code filters and the sums a layout
// prints per group.
#include "DadosDevolucao.h"

#include "data/DataModule_Library.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "reports/RDevolucaoPedido.h"
#include "reports/RDevolucaoSql.h"
#include "tests/support/TestDatabase.h"

#include <QMap>
#include <cmath>

using namespace Qt::StringLiterals;

// Prints a QString as quoted UTF-8 in failure messages. googletest finds it by argument-dependent
// lookup in the global namespace, where QString lives, so it would no longer be found inside the
// unnamed namespace below.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

using testsupport::Backend;
using testsupport::TestDatabase;
using F = RDevolucaoFiltro;

namespace {

// One result row copied out of the query by roda(), so the tests can index rows after the query is
// gone. In a synthetic run bo keeps its 0.
struct Linha {
    QString empresa, quebra, destino;
    QString data; ///< dd/MM/yyyy
    int bo = 0;   ///< analytic only
    int cliente = 0, produto = 0;
    double qtde = 0, peso = 0, valor = 0;
};

struct Somas {
    double qtde = 0, peso = 0, valor = 0;
};

// Absorbs binary rounding in sums of two-decimal amounts, yet still tells the two rounding orders
// apart: 2.00 against 2.01 differs by 0.01, twenty times the tolerance.
bool perto(double a, double b) {
    return std::fabs(a - b) < 0.0005;
}

// Shared set-up and query helpers for the two fixtures below. It does not derive from
// ::testing::Test, because TestWithParam already brings that base in and a second copy would make
// its members ambiguous.
class Base {
protected:
    // Fills the database before the data module is attached to its driver. The period covers March
    // 2026, which leaves out I10 of 1 April; tests change the other fields of pedido before
    // calling roda().
    void abre(Backend backend) {
        host = std::make_unique<TestDatabase>(backend);
        dados::insere(host->db());
        dm = std::make_unique<TDataModule_Library>();
        dm->Database1->attach(host->db().driver());
        pedido.dataInicial = QDate(2026, 3, 1);
        pedido.dataFinal = QDate(2026, 3, 31);
    }
    // Undoes abre() in reverse: Database1 was attached to the driver of host's connection, so the
    // data module must go before the database that owns it.
    void fecha() {
        dm.reset();
        host.reset();
    }

    // Runs the statement for p and returns its rows in the order the database gave them, which the
    // break and order tests depend on. It needs abre() first, since the query finds its database
    // by name.
    QList<Linha> roda(const RDevolucaoPedido& p) {
        platform::Query q{TDataModule_Library::DatabaseName()};
        q.setSql(RDevolucaoPedidos::comando(p));
        q.setForwardOnly(true);
        // Must get the same p as comando() above, so that the bound values belong to the statement
        // text that was built, and must come before open().
        RDevolucaoPedidos::vincula(q, p);
        q.open();
        QList<Linha> out;
        for (; !q.eof(); q.next()) {
            Linha l;
            l.empresa = q.fieldByName(u"EMPRESA"_s).asString();
            l.quebra = q.fieldByName(u"QUEBRA"_s).asString();
            l.destino = q.fieldByName(u"DESTINO"_s).asString();
            l.data = q.fieldByName(u"DATA_MOVIMENTO"_s).displayText();
            // NUMERO_BO is asked for in analytic runs only; the synthetic statement groups rows
            // and can merge items, so the tests take no BO from it.
            if (p.analitico)
                l.bo = q.fieldByName(u"NUMERO_BO"_s).asInteger();
            l.cliente = q.fieldByName(u"CODIGO_CLIENTE_ITEM"_s).asInteger();
            l.produto = q.fieldByName(u"CODIGO_PRODUTO_ITEM"_s).asInteger();
            l.qtde = q.fieldByName(u"QUANTIDADE_RECEPCAO"_s).asFloat();
            l.peso = q.fieldByName(u"PESO_RECEPCAO"_s).asFloat();
            l.valor = q.fieldByName(u"VALOR_TOTAL_ITEM_BO"_s).asFloat();
            out << l;
        }
        return out;
    }

    /// Sums per company and break text in row order, as the break group footers print them.
    static QList<QPair<QString, Somas>> porQuebra(const QList<Linha>& linhas) {
        // A list and not a map, so groups stay in row order and a text can occur twice. Product
        // 2001 sold by company 1 and then by company 2 gives two entries with the same text.
        QList<QPair<QString, Somas>> out;
        QString empresa;
        for (const Linha& l : linhas) {
            // The break group sits inside the company group: a new company breaks it too.
            if (out.isEmpty() || out.last().first != l.quebra || empresa != l.empresa)
                out.append({l.quebra, {}});
            // Remembered after the comparison, so the next row is checked against this one. Only
            // neighbouring rows are joined: a text that returns later opens a new group, just as a
            // printed break would.
            empresa = l.empresa;
            out.last().second.qtde += l.qtde;
            out.last().second.peso += l.peso;
            out.last().second.valor += l.valor;
        }
        return out;
    }

    std::unique_ptr<TestDatabase> host;
    std::unique_ptr<TDataModule_Library> dm;
    RDevolucaoPedido pedido;
};

class ConsultaTest : public Base, public ::testing::TestWithParam<Backend> {
protected:
    // googletest runs TearDown() even after a skipped SetUp(). If the skip leaves before abre(),
    // fecha() merely resets two empty pointers.
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        abre(GetParam());
    }
    void TearDown() override { fecha(); }
};

/// A table of cases run on both backends.
template <class Caso>
class CasoTest : public Base, public ::testing::TestWithParam<std::tuple<Backend, Caso>> {
protected:
    // The base class depends on Caso, so GetParam() must be reached through this-> to be looked up
    // when the template is instantiated.
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(std::get<0>(this->GetParam()));
        abre(std::get<0>(this->GetParam()));
    }
    void TearDown() override { fecha(); }
    const Caso& caso() const { return std::get<1>(this->GetParam()); }
};

// Builds names such as SQLite_Cliente502. googletest wants unique names of ASCII letters, digits
// and underscores, so nome in the case tables must keep to these and not repeat within a table;
// the prefix separates the backends.
template <class Caso>
std::string nomeCaso(const ::testing::TestParamInfo<std::tuple<Backend, Caso>>& i) {
    return std::string(std::get<0>(i.param) == Backend::SQLite ? "SQLite_" : "PostgreSQL_") +
           std::get<1>(i.param).nome;
}

// Expected texts are compared character by character, so the runs of blanks count. The analytic
// statement puts nine blanks before "Almoxarifado:".
const QString kEmpresa1 = u"1 - Laticínios Alfa Ltda"_s;
const QString kDestino1 = u"Destino: 1 - Reprocesso         Almoxarifado: 1 - Central"_s;
const QString kDestino2 = u"Destino: 2 - Descarte         Almoxarifado: 2 - Câmara Fria"_s;
// With null destination and warehouse the labels and dashes remain and only codes and names drop
// out, so the row still has a text to break on.
const QString kSemDestino = u"Destino:  -          Almoxarifado:  - "_s;
// The synthetic statement writes five blanks before "Almoxarifado:".
const QString kDestino1S = u"Destino: 1 - Reprocesso     Almoxarifado: 1 - Central"_s;
const QString kDestino2S = u"Destino: 2 - Descarte     Almoxarifado: 2 - Câmara Fria"_s;
const QString kSemDestinoS = u"Destino:  -      Almoxarifado:  - "_s;

// Uses the request's defaults, which give the analytic list broken by date. The size is asserted,
// not just expected, because the loop below indexes l by the positions of e.
TEST_P(ConsultaTest, AnaliticoPorDataListaCadaItemComSeusValores) {
    const QList<Linha> l = roda(pedido);
    ASSERT_EQ(l.size(), 9) << "I1..I9: April and the sale stay out";
    struct Esperado {
        const char* quebra;
        int bo, produto;
        double qtde, peso, valor;
        QString destino;
    };
    // KG items are valued by weight and the others by quantity: I1 gives 52.5 x 20.00 = 1050.00,
    // I2 gives 4 x 12.50 = 50.00. The value uses the unrounded quantity: I5 gives 2.333 x 12.50 =
    // 29.16, where 2.33 would give 29.13, and I6 gives 1.004 x 12.50 = 12.55, not 12.50.
    const QList<Esperado> e{
        // I1: KG with received weight; I2: no received quantity takes the returned one.
        {"Data: 02/03/2026", 1, 1001, 10, 52.5, 1050.00, kDestino1},
        {"Data: 02/03/2026", 1, 1002, 4, 2.72, 50.00, kDestino2},
        // I3: KG without received weight: value from the item's weight 30.25, weight column
        // from the returned weight 30.0.
        {"Data: 05/03/2026", 2, 1001, 6, 30.0, 605.00, kDestino1},
        // I5 (product 1002) before I4 (2001) within BO 3; I5 has no destination.
        {"Data: 05/03/2026", 3, 1002, 2.33, 1.5, 29.16, kSemDestino},
        {"Data: 05/03/2026", 3, 2001, 3, 15.5, 465.00, kDestino2},
        {"Data: 09/03/2026", 4, 1002, 1.00, 0.7, 12.55, kDestino1},
        {"Data: 09/03/2026", 4, 1002, 1.00, 0.7, 12.55, kDestino1},
        {"Data: 12/03/2026", 5, 1001, 2, 11.0, 220.00, kDestino2},
        {"Data: 20/03/2026", 6, 2001, 5, 25.0, 750.00, kDestino1},
    };
    for (int i = 0; i < e.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(l[i].quebra, QString::fromUtf8(e[i].quebra));
        EXPECT_EQ(l[i].bo, e[i].bo);
        EXPECT_EQ(l[i].produto, e[i].produto);
        EXPECT_PRED2(perto, l[i].qtde, e[i].qtde);
        EXPECT_PRED2(perto, l[i].peso, e[i].peso);
        EXPECT_PRED2(perto, l[i].valor, e[i].valor);
        EXPECT_EQ(l[i].destino, e[i].destino);
        // BO 6 is the one return of company 2; the other rows belong to company 1.
        EXPECT_EQ(l[i].empresa, e[i].bo == 6 ? u"2 - Frigorífico Beta S/A"_s : kEmpresa1);
    }
}

// One break layout: analitico picks the statement and quebra the break, 'D' date, 'C' customer,
// 'M' reason or 'P' product. The order of grupos matters as much as the sums.
struct CasoQuebra {
    const char* nome;
    bool analitico;
    char quebra;
    QList<QPair<QString, Somas>> grupos; ///< break texts in order with their sums
    Somas total;
};

using QuebraTest = CasoTest<CasoQuebra>;

// Totals over March: analytic quantity rounds each item (I6, I7: 1.00 each), the synthetic
// statement rounds after summing (I6 + I7 = 2.008 -> 2.01).
const Somas kTotalAnalitico{34.33, 139.62, 3194.26};
// Weight and value equal the analytic totals; only the quantity moves, by the 0.01 that I6 and I7
// gain when they are summed before rounding.
const Somas kTotalSintetico{34.34, 139.62, 3194.26};

// Each group is summed by hand from the rows of the analytic test: 05/03 holds I3, I5 and I4, so 6
// + 2.33 + 3 = 11.33 and 605.00 + 29.16 + 465.00 = 1099.16. The reason is the one on the BO, not
// on the item: I4 carries item reason 3 but counts under reason 2. Product 2001 appears twice
// because its second group belongs to company 2.
const QList<CasoQuebra> kQuebras{
    {"AnaliticoData",
     true,
     'D',
     {{u"Data: 02/03/2026"_s, {14, 55.22, 1100.00}},
      {u"Data: 05/03/2026"_s, {11.33, 47.0, 1099.16}},
      {u"Data: 09/03/2026"_s, {2.00, 1.4, 25.10}},
      {u"Data: 12/03/2026"_s, {2, 11.0, 220.00}},
      {u"Data: 20/03/2026"_s, {5, 25.0, 750.00}}},
     kTotalAnalitico},
    {"AnaliticoCliente",
     true,
     'C',
     {{u"Cliente: 501 - Mercado Um Ltda"_s, {18.00, 67.62, 1345.10}},
      {u"Cliente: 502 - Padaria Dois ME"_s, {6, 30.0, 605.00}},
      {u"Cliente: 503 - Atacadão Três S/A"_s, {5.33, 17.0, 494.16}},
      {u"Cliente: 504 - Empório Quatro Ltda"_s, {5, 25.0, 750.00}}},
     kTotalAnalitico},
    {"AnaliticoMotivo",
     true,
     'M',
     {{u"Motivo Devolução: 1 - Avaria no transporte"_s, {24.00, 97.62, 1950.10}},
      {u"Motivo Devolução: 2 - Produto vencido"_s, {5.33, 17.0, 494.16}},
      {u"Motivo Devolução: 3 - Pedido errado"_s, {5, 25.0, 750.00}}},
     kTotalAnalitico},
    {"AnaliticoProduto",
     true,
     'P',
     {{u"Produto: 1001 - Queijo Minas Frescal"_s, {18, 93.5, 1875.00}},
      {u"Produto: 1002 - Iogurte Natural 170g"_s, {8.33, 5.62, 104.26}},
      {u"Produto: 2001 - Salame Italiano"_s, {3, 15.5, 465.00}},
      {u"Produto: 2001 - Salame Italiano"_s, {5, 25.0, 750.00}}},
     kTotalAnalitico},
    {"SinteticoData",
     false,
     'D',
     {{u"Data: 02/03/2026"_s, {14, 55.22, 1100.00}},
      {u"Data: 05/03/2026"_s, {11.33, 47.0, 1099.16}},
      {u"Data: 09/03/2026"_s, {2.01, 1.4, 25.10}},
      {u"Data: 12/03/2026"_s, {2, 11.0, 220.00}},
      {u"Data: 20/03/2026"_s, {5, 25.0, 750.00}}},
     kTotalSintetico},
    {"SinteticoCliente",
     false,
     'C',
     {{u"Cliente: 501 - Mercado Um Ltda"_s, {18.01, 67.62, 1345.10}},
      {u"Cliente: 502 - Padaria Dois ME"_s, {6, 30.0, 605.00}},
      {u"Cliente: 503 - Atacadão Três S/A"_s, {5.33, 17.0, 494.16}},
      {u"Cliente: 504 - Empório Quatro Ltda"_s, {5, 25.0, 750.00}}},
     kTotalSintetico},
    {"SinteticoMotivo",
     false,
     'M',
     {{u"Motivo Devolução: 1 - Avaria no transporte"_s, {24.01, 97.62, 1950.10}},
      {u"Motivo Devolução: 2 - Produto vencido"_s, {5.33, 17.0, 494.16}},
      {u"Motivo Devolução: 3 - Pedido errado"_s, {5, 25.0, 750.00}}},
     kTotalSintetico},
    {"SinteticoProduto",
     false,
     'P',
     {{u"Produto: 1001 - Queijo Minas Frescal"_s, {18, 93.5, 1875.00}},
      {u"Produto: 1002 - Iogurte Natural 170g"_s, {8.34, 5.62, 104.26}},
      {u"Produto: 2001 - Salame Italiano"_s, {3, 15.5, 465.00}},
      {u"Produto: 2001 - Salame Italiano"_s, {5, 25.0, 750.00}}},
     kTotalSintetico},
};

// Checks text, order and sums of each group, then adds the groups up and compares them with the
// hand-made total, so the case table is checked against itself too.
TEST_P(QuebraTest, TextosDeQuebraESomasPorGrupo) {
    const CasoQuebra& c = caso();
    pedido.analitico = c.analitico;
    pedido.quebra = QLatin1Char(c.quebra);
    const QList<Linha> l = roda(pedido);
    const auto grupos = porQuebra(l);
    // Stops here on a different number of groups, because the loop reads c.grupos at the same
    // index.
    ASSERT_EQ(grupos.size(), c.grupos.size());
    Somas total;
    for (int i = 0; i < grupos.size(); ++i) {
        SCOPED_TRACE(grupos[i].first.toStdString());
        EXPECT_EQ(grupos[i].first, c.grupos[i].first);
        EXPECT_PRED2(perto, grupos[i].second.qtde, c.grupos[i].second.qtde);
        EXPECT_PRED2(perto, grupos[i].second.peso, c.grupos[i].second.peso);
        EXPECT_PRED2(perto, grupos[i].second.valor, c.grupos[i].second.valor);
        total.qtde += grupos[i].second.qtde;
        total.peso += grupos[i].second.peso;
        total.valor += grupos[i].second.valor;
    }
    EXPECT_PRED2(perto, total.qtde, c.total.qtde);
    EXPECT_PRED2(perto, total.peso, c.total.peso);
    EXPECT_PRED2(perto, total.valor, c.total.valor);
}

TEST_P(ConsultaTest, SinteticoSomaDoisItensIguaisNumaLinhaArredondandoDepois) {
    pedido.analitico = false;
    pedido.quebra = u'D';
    const QList<Linha> l = roda(pedido);
    ASSERT_EQ(l.size(), 8) << "I6 and I7 agree in every grouped column";
    // Row 5 follows the two rows of 02/03 and the three of 05/03, so it is the one that merges I6
    // and I7.
    const Linha& s = l[5];
    EXPECT_EQ(s.data, u"09/03/2026"_s);
    EXPECT_EQ(s.produto, 1002);
    EXPECT_PRED2(perto, s.qtde, 2.01) << "1.004 + 1.004 rounded after summing";
    EXPECT_PRED2(perto, s.peso, 1.4);
    EXPECT_PRED2(perto, s.valor, 25.10);
    // Ordered by break text, then destination: on 05/03 the item without destination sorts
    // by its text "Destino:  - ..." before "Destino: 1" and "Destino: 2".
    EXPECT_EQ(l[2].destino, kSemDestinoS);
    EXPECT_EQ(l[3].destino, kDestino1S);
    EXPECT_EQ(l[4].destino, kDestino2S);
}

// Five rows give four groups because only neighbours are compared. Sorting by destination within
// the customer would leave two groups and break the date order.
TEST_P(ConsultaTest, AnaliticoDestinosAlternadosAbremGruposSeparados) {
    pedido.quebra = u'C';
    pedido.setCodigo(F::Cliente, 501);
    const QList<Linha> l = roda(pedido);
    QStringList grupos;
    for (const Linha& x : l)
        if (grupos.isEmpty() || grupos.last() != x.destino)
            grupos << x.destino;
    EXPECT_EQ(grupos, (QStringList{kDestino1, kDestino2, kDestino1, kDestino2}))
        << "customer 501: I1 d1, I2 d2, I6 I7 d1, I8 d2 in date order";
}

// One filter with one code; the other filters stay as the request has them by default.
struct CasoFiltro {
    const char* nome;
    F filtro;
    double valor;
    QList<int> bos; ///< BO of each analytic row, in order (break D)
};
using FiltroTest = CasoTest<CasoFiltro>;

// The BO of I1 to I9 in date order, with a BO repeated for each of its items; this is what a
// filter that lets everything through must return.
const QList<int> kTodos{1, 1, 2, 3, 3, 4, 4, 5, 6};
const QList<CasoFiltro> kFiltros{
    {"EmpresaZero", F::Empresa, 0, kTodos},
    {"Empresa2", F::Empresa, 2, {6}},
    {"RegiaoZero", F::RegiaoVenda, 0, kTodos},
    {"Regiao5", F::RegiaoVenda, 5, {3, 3}},
    {"AgenteZero", F::Agente, 0, kTodos},
    {"Agente103", F::Agente, 103, {6}},
    {"TipoZeroIncluiClienteSemTipo", F::TipoCliente, 0, kTodos},
    {"Tipo10SemClienteSemTipo", F::TipoCliente, 10, {1, 1, 4, 4, 5, 6}},
    {"Tipo20", F::TipoCliente, 20, {3, 3}},
    {"ClienteZero", F::Cliente, 0, kTodos},
    {"Cliente502", F::Cliente, 502, {2}},
    {"LinhaZero", F::Linha, 0, kTodos},
    {"Linha8", F::Linha, 8, {3, 6}},
    {"ProdutoZero", F::Produto, 0, kTodos},
    {"Produto1002", F::Produto, 1002, {1, 3, 4, 4}},
    {"MotivoZero", F::Motivo, 0, kTodos},
    {"Motivo2", F::Motivo, 2, {3, 3}},
    {"DestinoZeroIncluiSemDestino", F::Destino, 0, kTodos},
    {"Destino2", F::Destino, 2, {1, 3, 5}},
    {"DestinoInexistente", F::Destino, 9, {}},
};

// Compares the whole list of BO numbers, so a missing, doubled or misplaced row fails, and an
// unknown code must give an empty list. It relies on the analytic default, since bo is filled only
// there.
TEST_P(FiltroTest, CadaFiltroEmZeroDeixaPassarEFiltraQuandoInformado) {
    const CasoFiltro& c = caso();
    pedido.setCodigo(c.filtro, c.valor);
    QList<int> bos;
    for (const Linha& l : roda(pedido))
        bos << l.bo;
    EXPECT_EQ(bos, c.bos);
}

// A start equal to the end still covers that whole day: 05/03 returns I3, I4 and I5.
TEST_P(ConsultaTest, PeriodoDeUmDiaEIntervaloFechado) {
    pedido.dataInicial = pedido.dataFinal = QDate(2026, 3, 5);
    EXPECT_EQ(roda(pedido).size(), 3);
    // Moves both ends onto days that have a return, 20/03 and 01/04, so leaving out either limit
    // would lose a row.
    pedido.dataInicial = QDate(2026, 3, 20);
    pedido.dataFinal = QDate(2026, 4, 1);
    EXPECT_EQ(roda(pedido).size(), 2) << "both ends included: I9 and I10";
}

// These tests need no case table, so the backend alone is the parameter.
INSTANTIATE_TEST_SUITE_P(Backends, ConsultaTest, testsupport::allBackends(),
                         testsupport::backendName);

// Combine pairs each backend with each of the eight break cases, which gives the tuple that
// CasoTest takes apart.
INSTANTIATE_TEST_SUITE_P(Backends, QuebraTest,
                         ::testing::Combine(testsupport::allBackends(),
                                            ::testing::ValuesIn(kQuebras.begin(), kQuebras.end())),
                         nomeCaso<CasoQuebra>);
INSTANTIATE_TEST_SUITE_P(Backends, FiltroTest,
                         ::testing::Combine(testsupport::allBackends(),
                                            ::testing::ValuesIn(kFiltros.begin(), kFiltros.end())),
                         nomeCaso<CasoFiltro>);

} // namespace
