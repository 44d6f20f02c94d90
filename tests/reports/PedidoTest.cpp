// The window's logic pieces without a window: period checks, header lines, the twelve
// parameters, the code filters' settings.
#include "platform/db/FormatSettings.h"
#include "reports/RDevolucaoFiltro.h"
#include "reports/RDevolucaoPedido.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using F = RDevolucaoFiltro;
using platform::ParamType;
using namespace RDevolucaoPedidos;

namespace {

// One row of the period table. It holds only the two typed texts, and the loop derives the dates
// from them with data(), so a row can't pair a text with a date that disagrees with it.
struct CasoPeriodo {
    const char* nome;
    QString ini, fim;
    PeriodoErro esperado;
};

// An empty mask, a half-typed date or a day that doesn't exist, such as 31/02/2026, gives an
// invalid QDate rather than an error. The validation is handed that invalid date along with the
// text.
QDate data(const QString& t) {
    return QDate::fromString(t, u"dd/MM/yyyy"_s);
}

// Two, two and four blanks around the slashes. The last check of the period test holds
// mascaraVazia() to this exact text, so the blanks count.
const QString kVazio = u"  /  /    "_s;

TEST(PeriodoTest, ValidaCadaCaso) {
    // "12/  /    " differs from the empty mask and "31/02/2026" has every digit, yet both must
    // count as not informed: comparing the text with the empty mask is not enough, the date has to
    // be valid too. The last three rows fix the boundary: one day backwards is inverted, equal
    // dates pass.
    const QList<CasoPeriodo> casos{
        {"AmbosVazios", kVazio, kVazio, PeriodoErro::NaoInformado},
        {"SoFinalVazio", u"01/03/2026"_s, kVazio, PeriodoErro::NaoInformado},
        {"SoInicialVazio", kVazio, u"01/03/2026"_s, PeriodoErro::NaoInformado},
        {"MeioDigitadoNaoEData", u"12/  /    "_s, u"01/03/2026"_s, PeriodoErro::NaoInformado},
        {"DataImpossivel", u"31/02/2026"_s, u"01/03/2026"_s, PeriodoErro::NaoInformado},
        {"Invertido", u"02/03/2026"_s, u"01/03/2026"_s, PeriodoErro::Invertido},
        {"IguaisPassam", u"01/03/2026"_s, u"01/03/2026"_s, PeriodoErro::Nenhum},
        {"Normal", u"01/03/2026"_s, u"31/03/2026"_s, PeriodoErro::Nenhum},
    };
    for (const CasoPeriodo& c : casos)
        EXPECT_EQ(validaPeriodo(c.ini, c.fim, data(c.ini), data(c.fim)), c.esperado) << c.nome;
    EXPECT_EQ(mensagem(PeriodoErro::NaoInformado), u"O Período precisa ser informado!"_s);
    EXPECT_EQ(mensagem(PeriodoErro::Invertido),
              u"A Data Inicial deve ser menor ou igual a Data Final!"_s);
    // QString treats null and empty as equal, so either one passes here.
    EXPECT_EQ(mensagem(PeriodoErro::Nenhum), QString());
    EXPECT_EQ(mascaraVazia(), kVazio);
}

TEST(CabecalhoTest, LinhasComFiltrosEmZero) {
    // All code filters at 0: the digit, " - ", the filter's text for all.
    QStringList linhas;
    for (F f : RDevolucaoFiltros::todos())
        linhas << linhaCabecalho(u"0"_s, RDevolucaoFiltros::definicao(f).textoZero);
    EXPECT_EQ(linhas, (QStringList{u"0 - < Todas >"_s, u"0 - <Todas>"_s, u"0 - <Todos>"_s,
                                   u"0 - <Todos>"_s, u"0 - <Todos>"_s, u"0 - <Todos>"_s,
                                   u"0 - <Todos>"_s, u"0 - <Todas>"_s, u"0 - <Todas>"_s}));
    EXPECT_EQ(linhaPeriodo(u"01/03/2026"_s, u"31/03/2026"_s), u"01/03/2026 a 31/03/2026"_s);
}

TEST(ParametrosTest, DozeParametrosNaOrdemComSeusTipos) {
    RDevolucaoPedido p;
    p.quebra = u'P';
    p.dataInicial = QDate(2026, 3, 1);
    p.dataFinal = QDate(2026, 3, 31);
    // Nine different codes, 10 to 18, so that a swapped pair shows up in the values. Slot 0 lands
    // at position 1, before the dates, and every later slot i at position i + 3: slot 3 holds 13
    // and comes out at position 6 as CODIGO_TIPO_CLIENTE.
    for (int i = 0; i < 9; ++i)
        p.codigos[size_t(i)] = 10 + i;
    const QList<RDevolucaoParametro> l = parametros(p);
    struct E {
        const char* nome;
        ParamType tipo;
        QVariant valor;
    };
    const QList<E> e{
        {"QUEBRA", ParamType::Text, u"P"_s},
        {"CODIGO_EMPRESA", ParamType::Float, 10.0},
        {"DATA_INICIAL", ParamType::Date, QDate(2026, 3, 1)},
        {"DATA_FINAL", ParamType::Date, QDate(2026, 3, 31)},
        {"SEQUENCIAL_REGIAO_VENDA", ParamType::Float, 11.0},
        {"CODIGO_REPRESENTANTE", ParamType::Float, 12.0},
        {"CODIGO_TIPO_CLIENTE", ParamType::Float, 13.0},
        {"CODIGO_CLIENTE", ParamType::Float, 14.0},
        {"CODIGO_LINHA", ParamType::Float, 15.0},
        {"CODIGO_PRODUTO", ParamType::Float, 16.0},
        {"CODIGO_MOTIVO_DEVOLUCAO_VENDA", ParamType::Float, 17.0},
        {"CODIGO_DESTINO", ParamType::Float, 18.0},
    };
    // Stops the test here on a different count, since the loop below indexes both lists by the
    // same position.
    ASSERT_EQ(l.size(), e.size());
    for (int i = 0; i < e.size(); ++i) {
        EXPECT_EQ(l[i].nome, QString::fromLatin1(e[i].nome));
        EXPECT_EQ(l[i].tipo, e[i].tipo) << e[i].nome;
        EXPECT_EQ(l[i].valor, e[i].valor) << e[i].nome;
    }
    EXPECT_EQ(l[2].valor.toDate(), QDate(2026, 3, 1)) << "a date without time";
}

TEST(FiltrosTest, DefinicoesDosNoveFiltros) {
    struct E {
        F f;
        int campo, operador;
        bool numerico;
        QString zero;
        bool valida;
    };
    const QList<E> e{
        {F::Empresa, 1, 1, true, u"< Todas >"_s, false},
        {F::RegiaoVenda, 2, 2, true, u"<Todas>"_s, false},
        {F::Agente, 1, 1, false, u"<Todos>"_s, false},
        {F::TipoCliente, 1, 1, false, u"<Todos>"_s, false},
        {F::Cliente, 1, 1, false, u"<Todos>"_s, false},
        {F::Linha, 1, 1, false, u"<Todos>"_s, false},
        {F::Produto, 1, 1, false, u"<Todos>"_s, false},
        {F::Motivo, 2, 3, true, u"<Todas>"_s, true},
        {F::Destino, 2, 3, true, u"<Todas>"_s, true},
    };
    ASSERT_EQ(RDevolucaoFiltros::todos().size(), e.size());
    for (const E& x : e) {
        const RDevolucaoFiltroDef& d = RDevolucaoFiltros::definicao(x.f);
        EXPECT_EQ(d.filtro, x.f);
        EXPECT_EQ(d.defaultField, x.campo) << int(x.f);
        EXPECT_EQ(d.defaultOperator, x.operador) << int(x.f);
        EXPECT_EQ(d.numericPutBack, x.numerico) << int(x.f);
        EXPECT_EQ(d.textoZero, x.zero) << int(x.f);
        // Of the nine filters, just the reason and the destination carry a warning text.
        EXPECT_EQ(!d.aviso.isEmpty(), x.valida) << int(x.f);
    }
    EXPECT_EQ(RDevolucaoFiltros::definicao(F::Motivo).aviso,
              u"Motivo de Devolução Inválido ou não Cadastrado no Sistema!"_s);
    EXPECT_EQ(RDevolucaoFiltros::definicao(F::Destino).aviso,
              u"Destino Inválido ou não Cadastrado no Sistema!"_s);
    EXPECT_EQ(RDevolucaoFiltros::definicao(F::Cliente).campo, u"nome_fantazia"_s)
        << "the trade name, not the company name the search shows";
}

TEST(FiltrosTest, RegiaoELinhaEntramComoNumerosInteiros) {
    EXPECT_EQ(RDevolucaoFiltros::numeroInteiro(0), u"0"_s);
    // The fraction is cut, not rounded: 5.9 gives 5.
    EXPECT_EQ(RDevolucaoFiltros::numeroInteiro(5.9), u"5"_s);
    // Converting NaN to an integer is undefined in C++, so it needs its own path to "0".
    EXPECT_EQ(RDevolucaoFiltros::numeroInteiro(std::numeric_limits<double>::quiet_NaN()), u"0"_s);
    const QString agente = RDevolucaoFiltros::sqlPesquisa(F::Agente, 5, 0, true).join(u'\n');
    // The region code 5 is written into the SQL text as a bare integer; "5.0" would not match.
    // Oracle's decode compares its first argument with 0 and yields the column on a match,
    // otherwise the code: here 5, while a code of 0 would yield the column itself.
    EXPECT_TRUE(agente.contains(u"decode(5,0,rr.sequencial_regiao_venda,5)"_s))
        << agente.toStdString();
    // The product search takes the line code from the next argument: 7, with the region left at 0.
    const QString produto = RDevolucaoFiltros::sqlPesquisa(F::Produto, 0, 7, true).join(u'\n');
    EXPECT_TRUE(produto.contains(u"decode(7,0,l.codigo_linha,7)"_s));
}

} // namespace
