// The two layouts laid out over the hand-made data set: header lines, break and destination
// groups with their own headings and sums, the summary, the footer; positions of the columns.
#include "DadosDevolucao.h"

#include "data/DataModule_Library.h"
#include "platform/db/Database.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Query.h"
#include "platform/report/FormatMask.h"
#include "platform/report/PageItem.h"
#include "platform/report/Report.h"
#include "platform/report/ReportGenerator.h"
#include "reports/RDevolucaoLayout.h"
#include "reports/RDevolucaoLote.h"
#include "reports/RDevolucaoRelatorio.h"
#include "reports/RDevolucaoSql.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <algorithm>

using namespace Qt::StringLiterals;
using testsupport::Backend;
using testsupport::TestDatabase;

namespace {

struct Texto {
    QString texto;
    QRectF rect;
    Qt::Alignment alinhamento;
    platform::ReportFont fonte;
};

class LayoutTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        VELTA_SKIP_IF_NO_BACKEND(GetParam());
        auto& fs = platform::FormatSettings::instance();
        fs.setDecimalSeparator(u',');
        fs.setThousandSeparator(u'.');
        host = std::make_unique<TestDatabase>(GetParam());
        dados::insere(host->db());
        QSqlDatabase db = host->db();
        hostdb::setSessionUser(db, u"VENDEDOR"_s);
        dm = std::make_unique<TDataModule_Library>();
        dm->Database1->attach(host->db().driver());
    }
    void TearDown() override {
        dm.reset();
        host.reset();
        platform::FormatSettings::instance().resetToSystem();
    }

    /// Every page, as laid out.
    QList<platform::ReportPage> geraPaginas(const QStringList& pedido) {
        RDevolucaoLote lote(pedido);
        RDevolucaoRelatorio relatorio(lote.pedido());
        relatorio.query().open();
        RDevolucaoLayout& layout = relatorio.layout();
        platform::ReportGenerator g(*layout.report());
        platform::ReportPage page;
        QList<platform::ReportPage> out;
        while (g.nextPage(page))
            out << page;
        usuario = layout.nomeUsuario()->text();
        return out;
    }
    /// Every text of every page, in page order.
    QList<QList<Texto>> gera(const QStringList& pedido) {
        QList<QList<Texto>> out;
        for (const platform::ReportPage& page : geraPaginas(pedido)) {
            QList<Texto> t;
            for (const platform::PageItem& it : page.items)
                if (it.kind == platform::PageItem::Kind::Text)
                    t << Texto{it.text, it.rect, it.alignment, it.font};
            out << t;
        }
        return out;
    }
    /// The texts of all pages, in order.
    static QStringList todos(const QList<QList<Texto>>& paginas) {
        QStringList s;
        for (const auto& p : paginas)
            for (const Texto& t : p)
                s << t.texto;
        return s;
    }
    static QStringList textos(const QList<Texto>& l) {
        QStringList s;
        for (const Texto& t : l)
            s << t.texto;
        return s;
    }

    std::unique_ptr<TestDatabase> host;
    std::unique_ptr<TDataModule_Library> dm;
    QString usuario;
};

const QStringList kMarco{u"de=01/03/2026"_s, u"ate=31/03/2026"_s, u"pdf=x.pdf"_s, u"empresa=0"_s};

TEST_P(LayoutTest, AnaliticoPorDataCabecalhoGruposSomasERodape) {
    const auto paginas = gera(kMarco + QStringList{u"layout=A"_s, u"quebra=D"_s});
    ASSERT_EQ(paginas.size(), 2) << "eight destination groups do not fit on one page";
    const QStringList t = todos(paginas);
    EXPECT_EQ(t.count(u"VANTOREL - Sistemas Corporativos"_s), 2) << "a footer on each page";
    // Header: title, the ten filter lines with all codes at 0, the report code.
    EXPECT_TRUE(t.contains(u"Relatório Devoluções Produto por Destino (Analítico)"_s));
    for (const QString& linha :
         {u"0 - < Todas >"_s, u"01/03/2026 a 31/03/2026"_s, u"0 - <Todas>"_s, u"0 - <Todos>"_s})
        EXPECT_TRUE(t.contains(linha)) << linha.toStdString();
    EXPECT_TRUE(t.contains(u"VEZ62"_s));
    EXPECT_EQ(t.count(u"Data: 02/03/2026"_s), 1);
    EXPECT_TRUE(t.contains(u"1 - Laticínios Alfa Ltda"_s));
    EXPECT_TRUE(t.contains(u"2 - Frigorífico Beta S/A"_s));
    // Destination groups: 02/03 two (d1, d2); 05/03 three (d1, none, d2); 09/03, 12/03 and 20/03
    // one each: eight headings rows, and one more when a group goes on on the second page.
    const qsizetype titulos = t.count(u"NF Devolução"_s);
    EXPECT_TRUE(titulos == 8 || titulos == 9) << titulos;
    // Sums of the break 05/03: quantity 11.33 shown with one decimal, weight, value.
    const qsizetype i = t.indexOf(u"Data: 05/03/2026"_s);
    const qsizetype j = t.indexOf(u"Data: 09/03/2026"_s);
    ASSERT_GT(j, i);
    const QStringList grupo = t.mid(i, j - i);
    EXPECT_TRUE(grupo.contains(u"11,3"_s));
    EXPECT_TRUE(grupo.contains(u"47,000"_s));
    EXPECT_TRUE(grupo.contains(u"1.099,16"_s));
    // The item value of I3 from the item's weight, I2's quantity from the returned one.
    EXPECT_TRUE(t.contains(u"605,00"_s));
    EXPECT_TRUE(t.contains(u"4,0"_s));
    // Summary.
    const qsizetype total = t.indexOf(u"TOTAL"_s);
    ASSERT_GE(total, 0);
    EXPECT_TRUE(t.mid(total).contains(u"34,3"_s));
    EXPECT_TRUE(t.mid(total).contains(u"139,620"_s));
    EXPECT_TRUE(t.mid(total).contains(u"3.194,26"_s));
    EXPECT_TRUE(t.contains(u"VANTOREL - Sistemas Corporativos"_s));
    EXPECT_EQ(usuario, u"VENDEDOR"_s) << "the before-print event names the database user";
    EXPECT_TRUE(textos(paginas[0]).contains(u"1"_s)) << "page number";
    EXPECT_TRUE(textos(paginas[1]).contains(u"2"_s)) << "page number";
}

TEST_P(LayoutTest, AnaliticoColunasNasPosicoesEFormatos) {
    const auto paginas = gera(kMarco + QStringList{u"layout=A"_s, u"quebra=D"_s});
    ASSERT_FALSE(paginas.isEmpty());
    const double margem = 6.35;
    auto acha = [&](const QString& texto) -> const Texto* {
        for (const Texto& x : paginas[0])
            if (x.texto == texto)
                return &x;
        return nullptr;
    };
    // I1's line: date left at 0.5, value right-aligned in 228.9 + 12.2, size 6.
    const Texto* data = acha(u"02/03/2026"_s);
    ASSERT_TRUE(data);
    EXPECT_NEAR(data->rect.left(), margem + 0.5, 0.01);
    EXPECT_EQ(data->fonte.pointSize, 6.0);
    const Texto* valor = acha(u"1.050,00"_s);
    ASSERT_TRUE(valor);
    EXPECT_NEAR(valor->rect.right(), margem + 228.9 + 12.2, 0.01);
    EXPECT_TRUE(valor->alinhamento & Qt::AlignRight);
    const Texto* preco = acha(u"21,00"_s);
    ASSERT_TRUE(preco) << "sales price with two decimals";
    EXPECT_NEAR(preco->rect.left(), margem + 163.8, 0.01);
    const Texto* titulo = acha(u"Relatório Devoluções Produto por Destino (Analítico)"_s);
    ASSERT_TRUE(titulo);
    EXPECT_NEAR(titulo->rect.right(), margem + 176.7 + 107.2, 0.01);
    EXPECT_TRUE(titulo->fonte.bold);
    EXPECT_EQ(titulo->fonte.pointSize, 12.0);
}

TEST_P(LayoutTest, AnaliticoDestinosAlternadosCadaUmComTitulosESomas) {
    const auto paginas = gera(kMarco + QStringList{u"layout=A"_s, u"quebra=C"_s, u"cliente=501"_s});
    ASSERT_EQ(paginas.size(), 1);
    const QStringList t = textos(paginas[0]);
    EXPECT_EQ(t.count(u"Destino: 1 - Reprocesso         Almoxarifado: 1 - Central"_s), 2);
    EXPECT_EQ(t.count(u"Destino: 2 - Descarte         Almoxarifado: 2 - Câmara Fria"_s), 2);
    EXPECT_EQ(t.count(u"NF Devolução"_s), 4);
    EXPECT_TRUE(t.contains(u"501 - Mercado Um"_s)) << "customer header line with its trade name";
}

TEST_P(LayoutTest, SinteticoSomaEmUmaLinhaESomaDeQuantidadeSemDecimais) {
    const auto paginas = gera(kMarco + QStringList{u"layout=S"_s, u"quebra=P"_s});
    const QStringList t = todos(paginas);
    EXPECT_TRUE(t.contains(u"Relatório Devoluções Produto por Destino (Sintético)"_s));
    EXPECT_EQ(t.count(u"09/03/2026"_s), 1) << "I6 and I7 on one line";
    EXPECT_TRUE(t.contains(u"2,0"_s)) << "2.01 in the detail's one-decimal format";
    const qsizetype total = t.indexOf(u"TOTAL"_s);
    ASSERT_GE(total, 0);
    EXPECT_TRUE(t.mid(total).contains(u"34"_s)) << "sums of quantity without decimals";
    EXPECT_TRUE(t.mid(total).contains(u"3.194,26"_s));
    EXPECT_EQ(t.count(u"Produto: 2001 - Salame Italiano"_s), 2) << "once per company";
}

/// How many times `esperado` is printed whole on `pagina`: in one text, or over texts that
/// follow one another.
int inteiros(const platform::ReportPage& pagina, const QString& esperado) {
    int n = 0;
    const QVector<platform::PageItem>& itens = pagina.items;
    for (qsizetype i = 0; i < itens.size(); ++i) {
        QString junto;
        qsizetype j = i;
        while (j < itens.size() && !itens[j].text.isEmpty() &&
               esperado.startsWith(junto + itens[j].text) && junto != esperado)
            junto += itens[j++].text;
        if (junto == esperado) {
            ++n;
            i = j - 1;
        }
    }
    return n;
}

/// Texts of a page set smaller than 5 pt, or whose ink runs into another text or a rule.
QStringList ilegiveis(const platform::ReportPage& pagina) {
    QStringList falhas;
    const QVector<platform::PageItem>& itens = pagina.items;
    auto tinta = [](const platform::PageItem& it) {
        return QRectF(it.textLeftMm(), it.rect.top(), it.textWidthMm, it.rect.height())
            .adjusted(0.01, 0.01, -0.01, -0.01);
    };
    for (qsizetype i = 0; i < itens.size(); ++i) {
        const platform::PageItem& a = itens[i];
        if (a.kind != platform::PageItem::Kind::Text || a.text.trimmed().isEmpty())
            continue;
        if (a.font.pointSize < 5.0)
            falhas << u"\"%1\" em %2 pt"_s.arg(a.text).arg(a.font.pointSize);
        for (qsizetype j = 0; j < itens.size(); ++j) {
            const platform::PageItem& b = itens[j];
            if (j == i || b.kind == platform::PageItem::Kind::Box ||
                (b.kind == platform::PageItem::Kind::Text && (j < i || b.text.trimmed().isEmpty())))
                continue;
            const QRectF outro =
                b.kind == platform::PageItem::Kind::Text ? tinta(b) : b.rect.normalized();
            const QRectF r = tinta(a);
            if (r.left() < outro.right() && outro.left() < r.right() && r.top() < outro.bottom() &&
                outro.top() < r.bottom())
                falhas << u"\"%1\" sobre \"%2\""_s.arg(a.text, b.text);
        }
    }
    return falhas;
}

// A unit price too wide for its column, where the room beside it is taken, is never set
// smaller than 5 pt: it goes on over more lines of its column, every digit printed and nothing
// run into. As many prices print whole as an ordinary price does.
TEST_P(LayoutTest, ValorLargoDemaisNuncaMenorQueCincoPontosNemSobreOutro) {
    struct Caso {
        const char* nome;
        const char16_t* layout;
        double unitario;
    };
    const Caso casos[] = {
        {"analitico, unitario de 1,2e14", u"A", 1.2e14},
        {"analitico, cem vezes maior", u"A", 1.2e16},
        {"sintetico, unitario de 1,2e14", u"S", 1.2e14},
        {"sintetico, cem vezes maior", u"S", 1.2e16},
    };
    const QString mascara = u"#,0.00;(#,0.00)"_s;
    QSqlDatabase db = host->db();
    QSqlQuery q(db);
    // The host's price column holds no such figure; a wider one is what this is about.
    if (GetParam() == Backend::PostgreSQL) {
        ASSERT_TRUE(q.exec(u"ALTER TABLE velta_ven.v_relacao_faturamento ALTER COLUMN "
                           u"valor_unitario_item TYPE numeric"_s))
            << q.lastError().text().toStdString();
    }
    auto precoDe = [&](double unitario) {
        ASSERT_TRUE(
            q.prepare(u"UPDATE velta_ven.v_relacao_faturamento SET valor_unitario_item = ?"_s));
        q.addBindValue(unitario);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QStringList pedido =
            kMarco + QStringList{u"layout="_s + QString::fromUtf16(c.layout), u"quebra=D"_s};
        precoDe(7777.77);
        int comuns = 0;
        for (const platform::ReportPage& p : geraPaginas(pedido))
            comuns += inteiros(p, u"7.777,77"_s);
        ASSERT_GT(comuns, 0);
        precoDe(c.unitario);
        const QString esperado = platform::FormatMask::formatFloat(mascara, c.unitario);
        int largos = 0;
        bool partido = false;
        QStringList falhas;
        for (const platform::ReportPage& p : geraPaginas(pedido)) {
            const int aqui = inteiros(p, esperado);
            largos += aqui;
            partido = partido || aqui > std::ranges::count_if(p.items, [&](const auto& it) {
                                     return it.text == esperado;
                                 });
            for (const QString& f : ilegiveis(p))
                falhas << u"página %1: "_s.arg(p.pageNumber) + f;
        }
        EXPECT_EQ(largos, comuns) << esperado.toStdString() << " printed whole";
        EXPECT_TRUE(partido) << "the case goes on over more lines somewhere";
        EXPECT_TRUE(falhas.isEmpty()) << falhas.size() << ", the first:\n"
                                      << falhas.mid(0, 12).join(u'\n').toStdString();
    }
}

TEST_P(LayoutTest, MotivoOuDestinoInexistenteRecusaOLote) {
    EXPECT_THROW(gera(kMarco + QStringList{u"layout=A"_s, u"quebra=D"_s, u"motivo=99"_s}),
                 std::invalid_argument);
    EXPECT_THROW(gera(kMarco + QStringList{u"layout=A"_s, u"quebra=D"_s, u"destino=99"_s}),
                 std::invalid_argument);
    // Other unknown codes keep the empty description and filter to nothing.
    const auto paginas = gera(kMarco + QStringList{u"layout=A"_s, u"quebra=D"_s, u"agente=99"_s});
    ASSERT_EQ(paginas.size(), 1);
    EXPECT_TRUE(textos(paginas[0]).contains(u"99 - "_s));
}

INSTANTIATE_TEST_SUITE_P(Backends, LayoutTest, testsupport::allBackends(),
                         testsupport::backendName);

// The PDF and the archive are proposed in the user's documents folder, never in the working
// folder.
TEST(LayoutArquivoTest, PdfPropostoNaPastaDeDocumentos) {
    RDevolucaoLayout layout(true, nullptr);
    EXPECT_EQ(layout.report()->outputFileName(),
              QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                  .filePath(u"Report.pdf"_s));
    EXPECT_EQ(layout.report()->archiveFileName(),
              QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                  .filePath(u"ReportArchive.raf"_s));
}

TEST(LotePedidoTest, RecusaPedidosInvalidos) {
    const QStringList base{u"layout=A"_s, u"quebra=D"_s, u"de=01/03/2026"_s, u"ate=31/03/2026"_s,
                           u"pdf=x.pdf"_s};
    EXPECT_NO_THROW(RDevolucaoLote{base});
    struct Caso {
        const char* nome;
        QStringList trocas;
    };
    const QList<Caso> casos{
        {"LayoutDesconhecido", {u"layout=X"_s}},
        {"QuebraDesconhecida", {u"quebra=Z"_s}},
        {"DataImpossivel", {u"de=31/02/2026"_s}},
        {"PeriodoInvertido", {u"de=01/04/2026"_s}},
        {"ItemDesconhecido", {u"bogus=1"_s}},
        {"CodigoNaoNumerico", {u"cliente=abc"_s}},
        {"DuasSaidas", {u"xlsx=y.xlsx"_s}},
        // "$" also matches before a final line break: the value must be checked whole.
        {"CodigoComQuebraDeLinha", {u"cliente=1\n"_s}},
        {"DataComQuebraDeLinha", {u"de=01/03/2026\n"_s}},
        // The suffix by which the viewer and the print dialog know an archive.
        {"PdfComSufixoDeArquivo", {u"pdf=x.raf"_s}},
    };
    for (const Caso& c : casos) {
        QStringList p = base;
        for (const QString& troca : c.trocas) {
            const QString nome = troca.section(u'=', 0, 0);
            bool trocou = false;
            for (QString& l : p)
                if (l.startsWith(nome + u'=')) {
                    l = troca;
                    trocou = true;
                }
            if (!trocou)
                p << troca;
        }
        EXPECT_THROW(RDevolucaoLote{p}, std::invalid_argument) << c.nome;
    }
    EXPECT_NO_THROW(RDevolucaoLote(QStringList{u"layout=A"_s, u"quebra=D"_s, u"de=01/03/2026"_s,
                                               u"ate=31/03/2026"_s, u"archive=x.raf"_s}));
}

// A message shows a value of the request in quotes, escaped and cut: never a line break of its
// own, never a hundred thousand characters.
TEST(LotePedidoTest, MensagemMostraOValorEscapadoECortado) {
    const QStringList base{u"layout=A"_s, u"quebra=D"_s, u"de=01/03/2026"_s, u"ate=31/03/2026"_s,
                           u"pdf=x.pdf"_s};
    for (const QString& valor : {u"1\n2"_s, QString(100000, u'9')}) {
        try {
            RDevolucaoLote{base + QStringList{u"cliente="_s + valor}};
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            const QString m = QString::fromUtf8(e.what());
            EXPECT_FALSE(m.contains(u'\n')) << e.what();
            EXPECT_LT(m.size(), 200) << e.what();
        }
    }
}

} // namespace
