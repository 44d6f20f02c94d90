// The PDF file against the preview: every page of the demo's analytic report,
// written by the PDF output and rendered by Poppler, looks like the same page painted by the
// preview at the same resolution, up to the way each side smooths the edges of glyphs.
#include "DemoPaginas.h"

#include "platform/report/PagePainter.h"
#include "platform/report/PdfOutput.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtMath>
#include <cstring>

using namespace Qt::StringLiterals;
using testsupport::Backend;

namespace {

// Two pixels to the point: the preview asks for its fonts in whole pixels (Qt rounds a size
// of 16.7 pixels to 17), and at this resolution every size of a report, in whole or half
// points, is whole, so the preview's texts have the widths of the layout, as the PDF's have.
constexpr int kDpi = 144;

/// The page as the preview paints it, on white, at kDpi.
QImage pintaPrevia(const platform::ReportPage& page) {
    const double k = kDpi / 25.4;
    QImage img(QSize(qCeil(page.sizeMm.width() * k), qCeil(page.sizeMm.height() * k)),
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter painter(&img);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    platform::PagePainter pp;
    pp.paint(painter, page, QPointF(0, 0), k);
    return img.convertToFormat(QImage::Format_Grayscale8);
}

/// Each pixel as the mean of its 3x3 neighbourhood.
QImage suaviza(const QImage& in) {
    const int w = in.width();
    const int h = in.height();
    QImage out(in.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        const uchar* rows[3] = {in.constScanLine(std::max(0, y - 1)), in.constScanLine(y),
                                in.constScanLine(std::min(h - 1, y + 1))};
        uchar* o = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const int l = std::max(0, x - 1);
            const int r = std::min(w - 1, x + 1);
            int sum = 0;
            for (const uchar* row : rows)
                sum += row[l] + row[x] + row[r];
            o[x] = uchar(sum / 9);
        }
    }
    return out;
}

struct Diferenca {
    int maior = 0;          ///< the largest difference left, of 255
    qint64 acima = 0;       ///< pixels that differ by more than kTolerancia
    qint64 tintaPrevia = 0; ///< dark pixels of the preview, to tell an empty page
};

constexpr int kTolerancia = 64;

/// Both pages smoothed, each pixel of the preview against the closest of the nine pixels
/// around it in the PDF's rendering: what is left of the two rasterisers' ways with the edges
/// of glyphs (the preview puts each glyph on a whole pixel) is far under kTolerancia, while a
/// text or a line out of place by a third of a millimetre, a missing one or another glyph
/// leaves pixels over it.
Diferenca compara(const QImage& previa, const QImage& pdf) {
    Diferenca d;
    const QImage a = suaviza(previa);
    const QImage b = suaviza(pdf.convertToFormat(QImage::Format_Grayscale8));
    const int w = std::min(a.width(), b.width());
    const int h = std::min(a.height(), b.height());
    for (int y = 0; y < h; ++y) {
        const uchar* ra = a.constScanLine(y);
        const uchar* raw = previa.constScanLine(y);
        const uchar* rb[3] = {b.constScanLine(std::max(0, y - 1)), b.constScanLine(y),
                              b.constScanLine(std::min(h - 1, y + 1))};
        for (int x = 0; x < w; ++x) {
            const int l = std::max(0, x - 1);
            const int r = std::min(w - 1, x + 1);
            int diff = 255;
            for (const uchar* row : rb)
                for (const int xx : {l, x, r})
                    diff = std::min(diff, std::abs(int(ra[x]) - int(row[xx])));
            d.maior = std::max(d.maior, diff);
            if (diff > kTolerancia)
                ++d.acima;
            if (raw[x] < 128)
                ++d.tintaPrevia;
        }
    }
    return d;
}

/// The image moved right by `pixels`, white coming in from the left.
QImage desloca(const QImage& in, int pixels) {
    QImage out(in.size(), QImage::Format_Grayscale8);
    out.fill(255);
    for (int y = 0; y < in.height(); ++y)
        std::memcpy(out.scanLine(y) + pixels, in.constScanLine(y), size_t(in.width() - pixels));
    return out;
}

class PdfPaginasTest : public demopaginas::DemoPaginasTest {
protected:
    void SetUp() override {
        DemoPaginasTest::SetUp();
        if (IsSkipped())
            return;
        usaBase(false);
        dm->SetEmpresa(1); // the session's company, whose logo heads the pages
    }

    /// The pages of one report over the demo, as the batch export lays them out.
    QVector<platform::ReportPage> paginas(bool analitico) {
        demopaginas::Execucao e({analitico, u'D'});
        e.abre();
        return e.paginas();
    }

    void confere(bool analitico) {
        const QVector<platform::ReportPage> pags = paginas(analitico);
        ASSERT_GT(pags.size(), 3);
        bool temLogo = false;
        for (const platform::PageItem& it : pags.first().items)
            temLogo |= it.kind == platform::PageItem::Kind::Image && !it.image.isNull();
        EXPECT_TRUE(temLogo) << "the demo's pages carry the company's logo";

        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"r.pdf"_s);
        {
            platform::PdfOutput out(pdf);
            for (const platform::ReportPage& p : pags)
                out.addPage(p);
            out.commit();
        }
        QProcess render;
        render.start(u"pdftoppm"_s,
                     {u"-r"_s, QString::number(kDpi), u"-gray"_s, pdf, dir.filePath(u"p"_s)});
        ASSERT_TRUE(render.waitForFinished(600000) && render.exitCode() == 0)
            << render.readAllStandardError().toStdString();
        const QStringList imagens =
            QDir(dir.path()).entryList({u"p-*.pgm"_s}, QDir::Files, QDir::Name);
        ASSERT_EQ(imagens.size(), pags.size());

        int diferentes = 0;
        QString relato;
        for (int i = 0; i < pags.size(); ++i) {
            const QImage previa = pintaPrevia(pags[i]);
            const QImage doPdf(dir.filePath(imagens[i]));
            ASSERT_FALSE(doPdf.isNull()) << imagens[i].toStdString();
            ASSERT_LE(std::abs(doPdf.width() - previa.width()), 1);
            ASSERT_LE(std::abs(doPdf.height() - previa.height()), 1);
            const Diferenca d = compara(previa, doPdf);
            if (i == 0) {
                // The comparison itself: the same rendering two pixels off does not pass.
                EXPECT_GT(
                    compara(previa, desloca(doPdf.convertToFormat(QImage::Format_Grayscale8), 2))
                        .acima,
                    1000);
            }
            // VELTA_SNAPSHOT_DIR keeps the first page that differs, both ways, for a person.
            const QString guarda = qEnvironmentVariable("VELTA_SNAPSHOT_DIR");
            if (!guarda.isEmpty() && d.acima > 0 && diferentes == 0) {
                previa.save(guarda + u"/previa-%1.png"_s.arg(i + 1));
                doPdf.save(guarda + u"/pdf-%1.png"_s.arg(i + 1));
            }
            ASSERT_GT(d.tintaPrevia, 1000) << "page " << i + 1 << " is blank";
            if (d.acima > 0 && diferentes++ < 5)
                relato += u"page %1: %2 pixels differ by more than %3 (largest %4)\n"_s.arg(i + 1)
                              .arg(d.acima)
                              .arg(kTolerancia)
                              .arg(d.maior);
        }
        EXPECT_EQ(diferentes, 0) << "of " << pags.size() << " pages:\n" << relato.toStdString();
    }
};

TEST_P(PdfPaginasTest, AnaliticoNoPdfComoNaPrevia) {
    confere(true);
}

INSTANTIATE_TEST_SUITE_P(Backends, PdfPaginasTest, testsupport::allBackends(),
                         testsupport::backendName);

} // namespace
