// The PDF file as the writer makes it, on its own: texts of every kind read back with pdftotext
// as they were laid out, the font subsets embedded, an image stored once, and writes that fail
// (a full disk, a file system that refuses) ending in an error with no file left behind.
#include "ReportTestSupport.h"

#include "platform/report/PdfOutput.h"
#include "platform/report/PdfWriter.h"
#include "platform/report/ReportArchive.h"
#include "platform/report/ReportError.h"
#include "platform/report/TextMetrics.h"
#include "tests/support/FileSizeLimit.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>

using platform::PageItem;
using platform::PdfOutput;
using platform::ReportError;
using platform::ReportFont;
using platform::ReportPage;

namespace {

using reporttest::filesIn;
using reporttest::runTool;

PageItem textItem(const QString& text, const QRectF& rect, const ReportFont& font,
                  Qt::Alignment alignment = Qt::AlignLeft) {
    PageItem it;
    it.kind = PageItem::Kind::Text;
    it.rect = rect;
    it.text = text;
    it.font = font;
    it.alignment = alignment;
    it.textWidthMm = platform::TextMetrics::of(font).advanceMm(text);
    return it;
}

QImage logo() {
    QImage img(40, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.fillRect(QRect(2, 2, 36, 12), QColor(20, 60, 140));
    return img;
}

struct TextCase {
    const char* name;
    QString text;
    ReportFont font;
    Qt::Alignment alignment;
};

/// Texts that a naive writer gets wrong: letters outside Latin-1, a letter written as two
/// characters, PDF's own delimiters, nothing at all, far more than a line, and a value flush
/// with the paper's right edge.
QList<TextCase> textCases() {
    return {
        {"accents", QStringLiteral("Ação, Devolução, Açúcar, Órgão, Pinhão, Müller"),
         ReportFont::arial(9), Qt::AlignLeft},
        {"beyond Latin-1", QStringLiteral("€ 1.234,56 — “aspas” ‘simples’ • ‰ Œuvre"),
         ReportFont::arial(8, true), Qt::AlignLeft},
        // A letter and its combining mark, which the shaping turns into the one glyph "ñ".
        {"combining mark", QStringLiteral("Pin\u0303a Colada"), ReportFont::arial(8),
         Qt::AlignLeft},
        {"ellipsis", QStringLiteral("Descrição encurtada…"), ReportFont::arial(8, false, true),
         Qt::AlignLeft},
        {"delimiters", QStringLiteral("(0,50) \\ ) ( [x] <y> {z} %% /Nome #1"),
         ReportFont::arial(8), Qt::AlignHCenter},
        {"empty", QString(), ReportFont::arial(8), Qt::AlignLeft},
        {"long", QStringLiteral("Parafuso sextavado M8 ").repeated(20).trimmed(),
         ReportFont::arial(4), Qt::AlignLeft},
        {"at the edge", QStringLiteral("1.019.283.746,25"), ReportFont::arial(10, true),
         Qt::AlignRight},
    };
}

/// A page of all the cases, one under the other, wide enough for the long one.
QList<ReportPage> casePages() {
    QList<ReportPage> pages;
    ReportPage all{1, QSizeF(600, 210), {}};
    double top = 10;
    for (const TextCase& c : textCases()) {
        all.items << textItem(c.text, QRectF(0, top, 600, 5), c.font, c.alignment);
        top += 8;
    }
    pages << all;
    return pages;
}

TEST(PdfOutputTexts, EveryTextReadsBackAsLaidOut) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("casos.pdf"));
    {
        PdfOutput out(path);
        for (const ReportPage& p : casePages())
            out.addPage(p);
        out.commit();
    }
    const QStringList lines =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
            .split(QLatin1Char('\n'));
    QStringList trimmed;
    for (const QString& l : lines)
        if (!l.trimmed().isEmpty() && l.trimmed() != QStringLiteral("\f"))
            trimmed << l.trimmed();
    QStringList expected;
    for (const TextCase& c : textCases())
        if (!c.text.isEmpty())
            expected << c.text;
    EXPECT_EQ(trimmed, expected);
}

TEST(PdfOutputTexts, ValueAtThePageEdgeEndsAtTheEdge) {
    // Right-aligned at the paper's right edge: pdftotext's bounding box of the word ends there.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("borda.pdf"));
    const ReportFont font = ReportFont::arial(10);
    const QString value = QStringLiteral("9.999,99");
    {
        PdfOutput out(path);
        out.addPage(ReportPage{1,
                               QSizeF(210, 297),
                               {textItem(value, QRectF(110, 100, 100, 5), font, Qt::AlignRight)}});
        out.commit();
    }
    const QString html =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>([^<]*)"));
    const auto m = word.match(html);
    ASSERT_TRUE(m.hasMatch()) << html.toStdString();
    EXPECT_EQ(m.captured(3), value);
    const double pageRight = 210 * 72 / 25.4;
    const double widthPt = platform::TextMetrics::of(font).advanceMm(value) * 72 / 25.4;
    EXPECT_NEAR(m.captured(2).toDouble(), pageRight, 0.2);
    EXPECT_NEAR(m.captured(1).toDouble(), pageRight - widthPt, 0.2);
}

TEST(PdfOutputFonts, SubsetsOfLiberationSansEmbeddedWithUnicodeMaps) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fontes.pdf"));
    {
        PdfOutput out(path);
        for (const ReportPage& p : casePages())
            out.addPage(p);
        out.commit();
    }
    const QStringList rows = runTool(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n'));
    ASSERT_GT(rows.size(), 2) << rows.join(QLatin1Char('\n')).toStdString();
    QStringList faces;
    for (const QString& row : rows.mid(2)) {
        if (row.trimmed().isEmpty())
            continue;
        const QStringList f = row.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_GE(f.size(), 8) << row.toStdString();
        // name, type (2 words), encoding, emb, sub, uni, object, generation
        EXPECT_EQ(f.mid(1, 2).join(QLatin1Char(' ')), QStringLiteral("CID TrueType"));
        EXPECT_EQ(f.at(3), QStringLiteral("Identity-H"));
        EXPECT_EQ(f.mid(4, 3), (QStringList{QStringLiteral("yes"), QStringLiteral("yes"),
                                            QStringLiteral("yes")}))
            << "embedded, subset, unicode map: " << row.toStdString();
        faces << f.at(0).section(QLatin1Char('+'), 1);
    }
    faces.sort();
    EXPECT_EQ(faces,
              (QStringList{QStringLiteral("LiberationSans"), QStringLiteral("LiberationSans-Bold"),
                           QStringLiteral("LiberationSans-Italic")}));
    // A subset: far smaller than the faces themselves (over 300 kB each).
    EXPECT_LT(QFileInfo(path).size(), 60 * 1024);
}

TEST(PdfOutputImages, ImageOnEveryPageIsStoredOnce) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logo.pdf"));
    {
        PdfOutput out(path);
        const QImage img = logo();
        for (int n = 1; n <= 3; ++n) {
            PageItem it;
            it.kind = PageItem::Kind::Image;
            it.rect = QRectF(10, 10, 20, 8);
            // A copy of its own on the last page, as a page read back from storage has.
            it.image = n < 3 ? img : img.copy();
            out.addPage(ReportPage{n, QSizeF(210, 297), {it}});
        }
        out.commit();
    }
    const QStringList rows = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path})
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                 .mid(2);
    // Each page shows the image and its mask; all six rows name the same image object.
    ASSERT_EQ(rows.size(), 6) << rows.join(QLatin1Char('\n')).toStdString();
    QSet<QString> objects;
    for (const QString& row : rows)
        objects << row.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(10);
    EXPECT_EQ(objects.size(), 1) << rows.join(QLatin1Char('\n')).toStdString();
}

/// Texts with characters that Liberation Sans lacks: the preview draws them in the face Qt
/// falls back to (DejaVu Sans here), or as a box when no installed face has them.
struct FallbackCase {
    const char* name;
    QString text;
    QString fallbackFace; ///< the subset the PDF must embed for them; empty: none has them
};

QList<FallbackCase> fallbackCases() {
    return {
        {"check mark", QStringLiteral("Conferido \u2713 sem avarias"),
         QStringLiteral("DejaVuSans")},
        {"emoji beyond the BMP", QStringLiteral("Cliente \U0001F600 satisfeito"),
         QStringLiteral("DejaVuSans")},
        {"no face has it", QStringLiteral("C\u00f3digo \u4e2d lote 7"), QString()},
        // Only in the URW faces, which are CFF: Qt draws it in one of them, with its own
        // advance; the PDF has the box in its place, of that advance, and the text.
        {"only in a CFF face", QStringLiteral("Faixa \u301a7\u301b fim"), QString()},
    };
}

/// One case alone on a page, at 10 mm from the left.
QString writeFallbackCase(const QTemporaryDir& dir, const FallbackCase& c) {
    const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
    PdfOutput out(path);
    out.addPage(ReportPage{
        1, QSizeF(210, 297), {textItem(c.text, QRectF(10, 20, 190, 5), ReportFont::arial(10))}});
    out.commit();
    return path;
}

TEST(PdfOutputFallback, CharactersOutsideTheFaceReadBack) {
    QTemporaryDir dir;
    for (const FallbackCase& c : fallbackCases()) {
        SCOPED_TRACE(c.name);
        const QString path = writeFallbackCase(dir, c);
        const QString text = runTool(QStringLiteral("pdftotext"),
                                     {QStringLiteral("-layout"), path, QStringLiteral("-")});
        EXPECT_EQ(text.trimmed().toStdString(), c.text.toStdString());
    }
}

TEST(PdfOutputFallback, FallbackFaceEmbeddedAsASubset) {
    QTemporaryDir dir;
    for (const FallbackCase& c : fallbackCases()) {
        SCOPED_TRACE(c.name);
        const QString path = writeFallbackCase(dir, c);
        const QStringList rows = runTool(QStringLiteral("pdffonts"), {path})
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_GT(rows.size(), 2) << rows.join(QLatin1Char('\n')).toStdString();
        QStringList faces;
        for (const QString& row : rows.mid(2)) {
            const QStringList f = row.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            ASSERT_GE(f.size(), 8) << row.toStdString();
            EXPECT_EQ(f.mid(4, 3), (QStringList{QStringLiteral("yes"), QStringLiteral("yes"),
                                                QStringLiteral("yes")}))
                << "embedded, subset, unicode map: " << row.toStdString();
            faces << f.at(0).section(QLatin1Char('+'), 1);
        }
        faces.sort();
        QStringList expected{QStringLiteral("LiberationSans")};
        if (!c.fallbackFace.isEmpty())
            expected << c.fallbackFace;
        expected.sort();
        EXPECT_EQ(faces.join(QLatin1Char(' ')).toStdString(),
                  expected.join(QLatin1Char(' ')).toStdString());
    }
}

/// The dark pixels of a page as poppler renders it, in a band `fromMm`..`toMm` from the left
/// of the text line at 20 mm from the top.
int inkBetween(const QString& pdf, double fromMm, double toMm) {
    const QString base = pdf + QStringLiteral(".render");
    runTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-gray"), QStringLiteral("-r"), QStringLiteral("100"),
             QStringLiteral("-singlefile"), pdf, base});
    const QImage page(base + QStringLiteral(".pgm"));
    if (page.isNull())
        return -1;
    const double px = 100 / 25.4;
    int dark = 0;
    for (int y = int(19 * px); y < int(26 * px); ++y)
        for (int x = int(fromMm * px); x < int(toMm * px); ++x)
            dark += qGray(page.pixel(x, y)) < 200 ? 1 : 0;
    return dark;
}

// A character that no installed face has prints as the missing-glyph box, drawn: a blank gap
// would hide from the reader a text that pdftotext still finds.
TEST(PdfOutputFallback, ACharacterNoFaceHasPrintsAsAVisibleBox) {
    QTemporaryDir dir;
    const FallbackCase c{"box", QStringLiteral("\u4e2d\u4e2d\u4e2d"), QString()};
    const QString path = writeFallbackCase(dir, c);
    const double width = platform::TextMetrics::of(ReportFont::arial(10)).advanceMm(c.text);
    ASSERT_GT(width, 3.0);
    EXPECT_GT(inkBetween(path, 10, 10 + width), 20) << "the boxes are drawn";
}

// What a PDF reader shows in its document properties: the report's title and its author.
TEST(PdfOutputInfo, TitleAndAuthorAsGiven) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ppReportAnalitico.pdf"));
    PdfOutput out(path);
    out.addPage(ReportPage{1, QSizeF(210, 297), {}});
    out.setDocumentInfo(QStringLiteral("Relatório Devoluções Produto por Destino (Analítico)"),
                        QStringLiteral("VELTA"));
    out.commit();
    const QString info = runTool(QStringLiteral("pdfinfo"), {path});
    EXPECT_TRUE(info.contains(
        QStringLiteral("Title:           Relatório Devoluções Produto por Destino (Analítico)")))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Author:          VELTA"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Creator:         Velta ERP"))) << info.toStdString();
}

TEST(PdfOutputFallback, WordsSitWhereTheLayoutMeasuredThem) {
    // Every word, the ones after the fallback character included, starts where the layout's
    // measure of the text before it puts it.
    QTemporaryDir dir;
    const double k = 72 / 25.4;
    const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"[0-9.]+\"[^>]*>([^<]*)</word>"));
    for (const FallbackCase& c : fallbackCases()) {
        SCOPED_TRACE(c.name);
        const QString path = writeFallbackCase(dir, c);
        const QString html = runTool(QStringLiteral("pdftotext"),
                                     {QStringLiteral("-bbox"), path, QStringLiteral("-")});
        auto& metrics = platform::TextMetrics::of(ReportFont::arial(10));
        qsizetype from = 0;
        int words = 0;
        for (auto it = word.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            const qsizetype at = c.text.indexOf(m.captured(2), from);
            ASSERT_GE(at, 0) << m.captured(2).toStdString() << "\n" << html.toStdString();
            const double expected = (10 + metrics.advanceMm(c.text.left(at))) * k;
            EXPECT_NEAR(m.captured(1).toDouble(), expected, 0.5) << m.captured(2).toStdString();
            from = at + m.captured(2).size();
            ++words;
        }
        EXPECT_EQ(words, c.text.count(QLatin1Char(' ')) + 1) << html.toStdString();
    }
}

using testsupport::FileSizeLimit;

TEST(PdfOutputFailures, DiskFullEndsInAnErrorAndLeavesNoFile) {
    // Full after the first few pages, and full only at the fonts written by commit().
    for (const int pages : {200, 1}) {
        SCOPED_TRACE(pages);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cheio.pdf"));
        ReportPage page{1, QSizeF(297, 210), {}};
        for (int i = 0; i < 40; ++i)
            page.items << textItem(QStringLiteral("Linha %1 de um relatório comprido").arg(i),
                                   QRectF(10, 10 + 4 * i, 200, 4), ReportFont::arial(8));
        bool failed = false;
        {
            const FileSizeLimit limit(pages == 1 ? 2000 : 16 * 1024);
            try {
                PdfOutput out(path);
                for (int n = 0; n < pages; ++n)
                    out.addPage(page);
                out.commit();
            } catch (const ReportError& e) {
                failed = true;
                EXPECT_TRUE(e.message().contains(QStringLiteral("cheio.pdf")))
                    << e.message().toStdString();
            }
        }
        EXPECT_TRUE(failed) << "a file cut short was reported as written";
        EXPECT_TRUE(filesIn(dir.path()).isEmpty()) << filesIn(dir.path()).join(u' ').toStdString();
    }
}

using platform::FileFault;
using Kind = platform::FileFault::Kind;

TEST(FileFaultKinds, EachErrnoHasItsKindAndTheSystemsWords) {
    const struct {
        int error;
        Kind kind;
    } cases[] = {
        {ENOSPC, Kind::NoSpace},    {EDQUOT, Kind::NoSpace},   {EFBIG, Kind::FileTooLarge},
        {EACCES, Kind::Permission}, {EPERM, Kind::Permission}, {EROFS, Kind::Permission},
        {ENOENT, Kind::NotFound},   {ENOTDIR, Kind::NotFound}, {EIO, Kind::Other},
        {EISDIR, Kind::Other},      {0, Kind::None},
    };
    for (const auto& c : cases) {
        const FileFault f = FileFault::fromErrno(c.error, QStringLiteral("gravando x"));
        EXPECT_EQ(f.kind, c.kind) << std::strerror(c.error);
        if (c.error == 0)
            continue;
        EXPECT_EQ(f.systemText, QString::fromLocal8Bit(std::strerror(c.error)));
        EXPECT_EQ(f.message(), QStringLiteral("gravando x: ") + f.systemText);
    }
}

/// Pages written to a PDF or an archive that fail for a real reason: the cause comes with the
/// error as a value, taken where the write failed, and the message tells the same cause
/// (never Qt's "Unknown error" for a write cut short).
TEST(PdfOutputFailures, AFailedWriteCarriesItsCauseAsAValue) {
    const struct {
        const char* name;
        bool archive;
        const char* file;
        rlim_t limit; // 0: none
        int pages;
        Kind kind;
        int error;
    } cases[] = {
        {"PDF past the file size limit among the pages", false, "cheio.pdf", 16 * 1024, 200,
         Kind::FileTooLarge, EFBIG},
        {"PDF past the limit only at the fonts of commit", false, "cheio.pdf", 2000, 1,
         Kind::FileTooLarge, EFBIG},
        {"PDF in a missing folder", false, "falta/x.pdf", 0, 1, Kind::NotFound, ENOENT},
        {"PDF under a plain file", false, "arquivo/x.pdf", 0, 1, Kind::NotFound, ENOTDIR},
        {"archive past the file size limit", true, "cheio.raf", 16 * 1024, 200, Kind::FileTooLarge,
         EFBIG},
        // A small archive is still in the file's buffer when it is committed.
        {"archive past the limit only at its end", true, "cheio.raf", 200, 1, Kind::FileTooLarge,
         EFBIG},
        {"archive in a missing folder", true, "falta/x.raf", 0, 1, Kind::NotFound, ENOENT},
    };
    ReportPage page{1, QSizeF(297, 210), {}};
    for (int i = 0; i < 40; ++i)
        page.items << textItem(QStringLiteral("Linha %1 de um relatório comprido").arg(i),
                               QRectF(10, 10 + 4 * i, 200, 4), ReportFont::arial(8));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QFile plain(dir.filePath(QStringLiteral("arquivo")));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        std::optional<ReportError> error;
        {
            std::optional<FileSizeLimit> limit;
            if (c.limit)
                limit.emplace(c.limit);
            try {
                if (c.archive) {
                    platform::ReportArchive::Writer out(path);
                    for (int n = 0; n < c.pages; ++n)
                        out.addPage(page);
                    out.commit();
                } else {
                    PdfOutput out(path);
                    for (int n = 0; n < c.pages; ++n)
                        out.addPage(page);
                    out.commit();
                }
            } catch (const ReportError& e) {
                error = e;
            }
        }
        ASSERT_TRUE(error) << "a file cut short was reported as written";
        const FileFault& f = error->fault();
        EXPECT_EQ(f.kind, c.kind) << error->message().toStdString();
        EXPECT_EQ(f.systemText, QString::fromLocal8Bit(std::strerror(c.error)));
        EXPECT_EQ(f.sizeLimit, c.limit ? qint64(c.limit) : qint64(-1));
        EXPECT_TRUE(f.action.contains(QDir::toNativeSeparators(path))) << f.action.toStdString();
        EXPECT_EQ(error->message(), f.message());
        EXPECT_FALSE(error->message().contains(QFile().errorString()))
            << error->message().toStdString();
        EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("arquivo")});
    }
}

TEST(PdfOutputFailures, FolderThatIsAFileIsAnError) {
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("arquivo")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_THROW(PdfOutput(dir.filePath(QStringLiteral("arquivo/x.pdf"))), ReportError);
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("arquivo")});
}

TEST(PdfOutputFailures, OutputUsedAfterAFailureKeepsFailing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.pdf"));
    PdfOutput out(path);
    out.commit();
    EXPECT_THROW(out.addPage(ReportPage{1, QSizeF(210, 297), {}}), ReportError);
    EXPECT_THROW(out.commit(), ReportError);
}

TEST(PdfWriterAlone, DeviceThatRefusesTheBytesIsAFailure) {
    QFile full(QStringLiteral("/dev/full"));
    if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        GTEST_SKIP() << "no /dev/full here";
    platform::PdfWriter w(full);
    const int obj = w.reserve();
    w.streamObject(obj, QByteArray(), QByteArray(300 * 1024, 'x'));
    w.finish(obj, obj);
    EXPECT_TRUE(w.failed());
    // /dev/full answers every write as a full disk does.
    EXPECT_EQ(w.fault().kind, platform::FileFault::Kind::NoSpace);
    EXPECT_EQ(w.errorString(), QString::fromLocal8Bit(std::strerror(ENOSPC)));
}

/// A file of stream objects with objects in between, every stream deflated in its own call
/// or on the writer's second thread.
QByteArray streamsWritten(bool secondThread) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    platform::PdfWriter w(buffer);
    // A page's content, one longer than the writer buffers before it writes, and nothing.
    QByteArray big;
    for (int i = 0; i < 400000; ++i)
        big += char('a' + unsigned(i) * 7919u % 26u);
    QList<int> objects;
    for (const QByteArray& data : {QByteArray("BT /F0 9 Tf <0011>Tj ET"), big, QByteArray()}) {
        objects << w.reserve();
        if (secondThread) {
            w.startStream(data);
            w.finishStream(objects.last(), "/Type/X");
        } else {
            w.streamObject(objects.last(), "/Type/X", data);
        }
        objects << w.reserve();
        w.beginObject(objects.last());
        w.out() += "<</Between true>>";
        w.endObject();
    }
    w.finish(objects[0], objects[1]);
    EXPECT_FALSE(w.failed());
    return buffer.data();
}

TEST(PdfWriterAlone, StreamDeflatedOnTheSecondThreadIsTheSameBytes) {
    const QByteArray here = streamsWritten(false);
    EXPECT_GT(here.size(), 1000);
    EXPECT_EQ(streamsWritten(true), here);
}

TEST(PdfWriterAlone, DeviceThatRefusesAStreamOfTheSecondThreadIsAFailure) {
    QFile full(QStringLiteral("/dev/full"));
    if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        GTEST_SKIP() << "no /dev/full here";
    platform::PdfWriter w(full);
    const int obj = w.reserve();
    QByteArray data;
    for (int i = 0; i < 300 * 1024; ++i)
        data += char(i * 2654435761u >> 24); // does not deflate much
    w.startStream(data);
    w.finishStream(obj, QByteArray());
    w.finish(obj, obj);
    EXPECT_TRUE(w.failed());
}

TEST(PdfOutputFailures, OutputDroppedWithAPageInFlightLeavesNoFile) {
    QTemporaryDir dir;
    {
        PdfOutput out(dir.filePath(QStringLiteral("x.pdf")));
        ReportPage page{1, QSizeF(210, 297), {}};
        page.items << textItem(QStringLiteral("Página"), QRectF(10, 10, 100, 5),
                               ReportFont::arial(9));
        out.addPage(page); // its content is deflating when the output goes
    }
    EXPECT_TRUE(filesIn(dir.path()).isEmpty()) << filesIn(dir.path()).join(u' ').toStdString();
}

struct RealCase {
    double value;
    int decimals;
    const char* text;
};

TEST(PdfWriterAlone, NumbersWithoutExponentOrTrailingZeros) {
    for (const RealCase& c :
         {RealCase{0, 2, "0"}, RealCase{1.5, 2, "1.5"}, RealCase{-0.004, 2, "0"},
          RealCase{-12.345, 2, "-12.35"}, RealCase{595.2755, 2, "595.28"}, RealCase{1e-9, 3, "0"},
          RealCase{123456789.0, 2, "123456789"}, RealCase{0.1, 3, "0.1"},
          RealCase{0.05, 1, "0.1"}}) {
        QByteArray out;
        platform::PdfWriter::appendReal(out, c.value, c.decimals);
        EXPECT_EQ(out, QByteArray(c.text)) << c.value;
    }
}

} // namespace
