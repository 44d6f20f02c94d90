// Every page of both layouts under all four breaks over the demo data: the stored page the
// preview keeps paints exactly as the page laid out, and the pages read back into their bands
// hold together (headers name their group, no header ends a page, sums add up, values whole),
// on the demo data and on data whose sums run into the billions; no caption runs into its value;
// every text as wide as Qt measures it.
#include "DemoPaginas.h"
#include "EstruturaPaginas.h"

#include "platform/report/PagePainter.h"
#include "platform/report/PageViewer.h"
#include "platform/report/ReportArchive.h"
#include "platform/report/TextMetrics.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using demopaginas::Combinacao;
using demopaginas::Execucao;
using demopaginas::kCombinacoes;
using demopaginas::nomeDe;
using testsupport::Backend;

namespace {

constexpr double kPixelsPorMm = 3.0;

QImage pinta(const platform::ReportPage& page) {
    QImage img(QSize(qCeil(page.sizeMm.width() * kPixelsPorMm),
                     qCeil(page.sizeMm.height() * kPixelsPorMm)),
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter painter(&img);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    platform::PagePainter pp;
    pp.paint(painter, page, QPointF(0, 0), kPixelsPorMm);
    return img;
}

/// A caption and the value printed after it on the same line.
struct Legenda {
    const char16_t* texto;
    int pontos;
    bool italico;
    bool emTodaPagina; ///< page header and footer: on every page
};

const Legenda kLegendas[] = {
    {u"Empresa:", 7, true, true},
    {u"Período:", 7, true, true},
    {u"Região de Venda:", 7, true, true},
    {u"Agente:", 7, true, true},
    {u"Tipo Cliente:", 7, true, true},
    {u"Cliente:", 7, true, true},
    {u"Linha Produto:", 7, true, true},
    {u"Produto:", 7, true, true},
    {u"Motivo Devolução:", 7, true, true},
    {u"Destino:", 7, true, true},
    {u"Empresa:", 8, false, false}, // the company group's header
    {u"VANTOREL - Sistemas Corporativos", 8, false, true},
    {u"Emissão", 8, false, true},
    {u"Pagina", 8, false, true},
};

/// Where the text of an item starts and ends on the page, by the font's measures.
std::pair<double, double> extensao(const platform::PageItem& it) {
    const double w = platform::TextMetrics::of(it.font).advanceMm(it.text);
    double l = it.rect.left();
    if (it.alignment & Qt::AlignRight)
        l = it.rect.right() - w;
    else if (it.alignment & Qt::AlignHCenter)
        l = it.rect.left() + (it.rect.width() - w) / 2;
    return {l, l + w};
}

/// Faults of one page: a caption without a value after it, or closer to it than a blank of
/// the caption's own font.
QStringList legendasEncostadas(const platform::ReportPage& p, std::map<int, int>& vistas) {
    QStringList falhas;
    for (size_t i = 0; i < std::size(kLegendas); ++i) {
        const Legenda& l = kLegendas[i];
        const QString texto = QString::fromUtf16(l.texto);
        bool achada = false;
        for (const platform::PageItem& c : p.items) {
            if (c.kind != platform::PageItem::Kind::Text || c.text != texto ||
                c.font.pointSize != l.pontos || c.font.italic != l.italico)
                continue;
            achada = true;
            ++vistas[int(i)];
            const auto [esq, dir] = extensao(c);
            const platform::PageItem* valor = nullptr;
            double inicioValor = 0;
            for (const platform::PageItem& v : p.items) {
                if (&v == &c || v.kind != platform::PageItem::Kind::Text || v.text.isEmpty() ||
                    qAbs(v.rect.top() - c.rect.top()) > 0.05)
                    continue;
                const double inicio = extensao(v).first;
                if (inicio > esq && (!valor || inicio < inicioValor)) {
                    valor = &v;
                    inicioValor = inicio;
                }
            }
            const QString onde =
                u"page %1, \"%2\" (%3 pt)"_s.arg(p.pageNumber).arg(texto).arg(l.pontos);
            if (!valor) {
                falhas << onde + u": no value after it"_s;
                continue;
            }
            const double espaco = platform::TextMetrics::of(c.font).advanceMm(u" "_s);
            if (inicioValor - dir < espaco)
                falhas << onde + u" ends at %1 mm, its value \"%2\" starts at %3 mm: less than "
                                 u"a blank (%4 mm) between them"_s.arg(dir, 0, 'f', 2)
                                     .arg(valor->text)
                                     .arg(inicioValor, 0, 'f', 2)
                                     .arg(espaco, 0, 'f', 2);
        }
        if (!achada && l.emTodaPagina)
            falhas << u"page %1: no caption \"%2\""_s.arg(p.pageNumber).arg(texto);
    }
    return falhas;
}

/// Texts of a page whose ink runs into another text on the same line: two figures that touch
/// read as one other number.
QStringList textosSobrepostos(const platform::ReportPage& p) {
    auto tinta = [](const platform::PageItem& it) {
        return std::pair{it.textLeftMm(), it.textLeftMm() + it.textWidthMm};
    };
    QStringList falhas;
    for (qsizetype i = 0; i < p.items.size(); ++i) {
        const platform::PageItem& a = p.items.at(i);
        if (a.kind != platform::PageItem::Kind::Text || a.text.trimmed().isEmpty())
            continue;
        for (qsizetype j = i + 1; j < p.items.size(); ++j) {
            const platform::PageItem& b = p.items.at(j);
            if (b.kind != platform::PageItem::Kind::Text || b.text.trimmed().isEmpty() ||
                a.rect.bottom() <= b.rect.top() + 0.01 || b.rect.bottom() <= a.rect.top() + 0.01)
                continue;
            const auto [a0, a1] = tinta(a);
            const auto [b0, b1] = tinta(b);
            if (a0 < b1 - 0.01 && b0 < a1 - 0.01)
                falhas << u"page %1: \"%2\" and \"%3\""_s.arg(p.pageNumber).arg(a.text, b.text);
        }
    }
    return falhas;
}

class PaginasTest : public demopaginas::DemoPaginasTest {
protected:
    void confereEstrutura(bool bilhoes) {
        usaBase(bilhoes);
        for (const Combinacao& c : kCombinacoes) {
            SCOPED_TRACE(nomeDe(c).toStdString());
            Execucao e(c);
            const QVector<QVariantMap> linhas = e.linhas();
            ASSERT_GT(linhas.size(), 100) << "the demo's full period";
            e.abre();
            const QVector<platform::ReportPage> paginas = e.paginas();
            ASSERT_GT(paginas.size(), 3);
            const QStringList falhas = EstruturaPaginas(e.report(), linhas).verifica(paginas);
            EXPECT_TRUE(falhas.isEmpty())
                << falhas.size() << " faults over " << paginas.size() << " pages, the first:\n"
                << falhas.mid(0, 12).join(u'\n').toStdString();
        }
    }
};

TEST_P(PaginasTest, PaginaGuardadaPintaComoAPaginaDiagramada) {
    usaBase(false);
    for (const Combinacao& c : kCombinacoes) {
        SCOPED_TRACE(nomeDe(c).toStdString());
        Execucao e(c);
        e.abre();
        const QVector<platform::ReportPage> paginas = e.paginas();
        ASSERT_GT(paginas.size(), 3);
        int diferentes = 0;
        QString primeira;
        for (const platform::ReportPage& p : paginas) {
            const platform::ReportPage guardada = platform::ReportPage::unpack(p.pack());
            const bool igual = guardada == p && pinta(guardada) == pinta(p);
            if (!igual && diferentes++ == 0)
                primeira = QString::number(p.pageNumber);
        }
        EXPECT_EQ(diferentes, 0) << "pages that the preview shows otherwise than laid out, the "
                                    "first: "
                                 << primeira.toStdString();
    }
}

TEST_P(PaginasTest, PrimeiraPaginaIgualAntesEDepoisDeFolhear) {
    usaBase(false);
    Execucao e(kCombinacoes.first());
    e.abre();
    platform::PageViewer viewer;
    viewer.resize(900, 700);
    viewer.setReport(&e.report());
    viewer.show();
    viewer.printToScreen();
    const QImage antes = viewer.viewport()->grab().toImage();
    viewer.lastPage();
    // The last page shows once the layout, going on from the event loop, reaches it.
    while (viewer.generating())
        QCoreApplication::processEvents();
    ASSERT_GT(viewer.pageCount(), 3);
    viewer.firstPage();
    const QImage depois = viewer.viewport()->grab().toImage();
    EXPECT_TRUE(antes == depois) << "page 1 after paging back differs from its first showing";
    viewer.setReport(nullptr);
}

TEST_P(PaginasTest, EstruturaDeTodasAsPaginas) {
    confereEstrutura(false);
}

TEST_P(PaginasTest, EstruturaComSomasNaCasaDosBilhoes) {
    confereEstrutura(true);
}

TEST_P(PaginasTest, LegendasDeixamUmEspacoAntesDosValores) {
    usaBase(false);
    for (const Combinacao& c : {kCombinacoes.at(0), kCombinacoes.at(5)}) {
        SCOPED_TRACE(nomeDe(c).toStdString());
        Execucao e(c);
        e.abre();
        const QVector<platform::ReportPage> paginas = e.paginas();
        ASSERT_GT(paginas.size(), 3);
        std::map<int, int> vistas;
        QStringList falhas;
        for (const platform::ReportPage& p : paginas)
            falhas << legendasEncostadas(p, vistas);
        EXPECT_TRUE(falhas.isEmpty()) << falhas.size() << " faults, the first:\n"
                                      << falhas.mid(0, 12).join(u'\n').toStdString();
        for (size_t i = 0; i < std::size(kLegendas); ++i)
            EXPECT_GT(vistas[int(i)], 0) << QString::fromUtf16(kLegendas[i].texto).toStdString();
    }
}

// No text runs into another on its line, on the demo data and where sums and weights run
// into the billions: a value too wide for its column takes the free room beside it, else a
// smaller size.
TEST_P(PaginasTest, NenhumTextoInvadeOutro) {
    for (const bool bilhoes : {false, true}) {
        usaBase(bilhoes);
        for (const Combinacao& c : kCombinacoes) {
            SCOPED_TRACE(nomeDe(c).toStdString() + (bilhoes ? ", bilhões" : ""));
            Execucao e(c);
            e.abre();
            QStringList falhas;
            for (const platform::ReportPage& p : e.paginas())
                falhas << textosSobrepostos(p);
            EXPECT_TRUE(falhas.isEmpty()) << falhas.size() << " texts, the first:\n"
                                          << falhas.mid(0, 12).join(u'\n').toStdString();
        }
    }
}

// The layout adds up most texts' widths from their characters: on every page of both
// layouts each text takes exactly the width Qt's shaping gives it.
TEST_P(PaginasTest, CadaTextoTemALarguraQueOQtMede) {
    usaBase(false);
    for (const Combinacao& c : {kCombinacoes.at(0), kCombinacoes.at(7)}) {
        SCOPED_TRACE(nomeDe(c).toStdString());
        Execucao e(c);
        e.abre();
        int textos = 0;
        QStringList falhas;
        for (const platform::ReportPage& p : e.paginas())
            for (const platform::PageItem& it : p.items) {
                if (it.kind != platform::PageItem::Kind::Text)
                    continue;
                ++textos;
                const double qt = platform::TextMetrics::of(it.font).shapedAdvanceMm(it.text);
                if (it.textWidthMm != qt)
                    falhas << u"page %1: \"%2\" %3 mm, Qt %4 mm"_s.arg(p.pageNumber)
                                  .arg(it.text)
                                  .arg(it.textWidthMm, 0, 'g', 17)
                                  .arg(qt, 0, 'g', 17);
            }
        EXPECT_GT(textos, 1000);
        EXPECT_TRUE(falhas.isEmpty()) << falhas.size() << " of " << textos << ", the first:\n"
                                      << falhas.mid(0, 12).join(u'\n').toStdString();
    }
}

TEST_P(PaginasTest, ArquivoDeRelatorioDevolveCadaPagina) {
    usaBase(false);
    QTemporaryDir pasta;
    for (const Combinacao& c : {kCombinacoes.at(0), kCombinacoes.at(7)}) {
        SCOPED_TRACE(nomeDe(c).toStdString());
        Execucao e(c);
        e.abre();
        // As the preview keeps them, and as it writes them to the archive.
        platform::PageViewer viewer;
        viewer.setReport(&e.report());
        viewer.printToScreen();
        const QString arquivo = pasta.filePath(u"ReportArchive.raf"_s);
        viewer.saveArchive(arquivo);
        ASSERT_GT(viewer.pageCount(), 3);
        const QVector<QByteArray> lidas = platform::ReportArchive::read(arquivo);
        ASSERT_EQ(lidas.size(), viewer.pageCount());
        int diferentes = 0;
        for (int i = 0; i < lidas.size(); ++i)
            diferentes += platform::ReportPage::unpack(lidas.at(i)) == viewer.page(i + 1) ? 0 : 1;
        EXPECT_EQ(diferentes, 0);
        viewer.setReport(nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, PaginasTest, testsupport::allBackends(),
                         testsupport::backendName);

} // namespace
