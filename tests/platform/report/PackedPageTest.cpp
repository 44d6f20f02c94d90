// A packed page: every field of every item comes back, and the stored form is the one archives
// have always held (QDataStream's, then zlib), so files written by earlier versions still open.
#include "platform/report/PackedPages.h"
#include "platform/report/ReportArchive.h"
#include "platform/report/ReportPage.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>
#include <cctype>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

using platform::PackedPages;
using platform::PageItem;
using platform::ReportArchive;
using platform::ReportFont;
using platform::ReportPage;

namespace {

/// The stored form of a page as QDataStream writes it: the page's number, paper and item count,
/// then each item after its font (in full the first time, index -1, else the index of the
/// first equal font).
QByteArray streamed(const ReportPage& page) {
    // QDataStream writes straight through to the array, so raw is complete at the return without a
    // flush or close. No stream version is set, so the bytes follow the default of the Qt the test
    // is built with.
    QByteArray raw;
    QDataStream s(&raw, QIODevice::WriteOnly);
    // The casts fix the width of the integers in the stream: a container's size is wider than 32
    // bits in 64-bit Qt 6, and streaming it as it is would shift every byte after it.
    s << qint32(page.pageNumber) << page.sizeMm << qint32(page.items.size());
    QVector<ReportFont> fonts;
    for (const PageItem& it : page.items) {
        // indexOf gives -1 for a font not seen yet, which doubles as the mark that the full font
        // follows. Fonts a, b, a, c, b, c, a are therefore written as -1, -1, 0, -1, 1, 2, 0.
        const qint32 fi = qint32(fonts.indexOf(it.font));
        s << fi;
        if (fi < 0) {
            fonts.append(it.font);
            s << it.font.family << it.font.pointSize << it.font.bold << it.font.italic
              << it.font.color;
        }
        // The last value is a flag telling the reader whether a picture follows; a null picture
        // adds nothing beyond it. The order and width of these fields are the format, so a change
        // here no longer describes the stored archives.
        s << quint8(it.kind) << it.rect << it.text << it.textWidthMm
          << quint32(it.alignment.toInt()) << it.lineWeightPt << it.fill << !it.image.isNull();
        if (!it.image.isNull())
            s << it.image;
    }
    return raw;
}

// The width is a fixed number, not a measured one, since only storage is tested. Fractions such as
// 20.64 have no exact binary form, so keeping them in less than double precision would change the
// bytes.
PageItem text(const QString& t) {
    PageItem it;
    it.rect = QRectF(12.7, 20.64, 113.24, 3.39);
    it.text = t;
    it.textWidthMm = 31.5;
    return it;
}

// The fill is partly transparent and a single pixel differs, so a picture that loses its alpha, or
// comes back mirrored or shifted, is not equal to this one.
QImage picture() {
    QImage logo(40, 16, QImage::Format_ARGB32);
    logo.fill(QColor(20, 60, 140, 200));
    logo.setPixel(3, 4, qRgba(255, 0, 0, 255));
    return logo;
}

ReportPage pageOf(QVector<PageItem> items, int number = 1, QSizeF paper = QSizeF(210, 297)) {
    return ReportPage{number, paper, std::move(items)};
}

// The page is a function so that it is built when a test asks for it, not while the static table
// is initialized; each call gives a fresh, equal page.
struct PageCase {
    const char* name;
    std::function<ReportPage()> page;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

// The order and number of the cases matter beyond this suite: the golden archive holds one page
// per case, matched by position. Adding, removing, reordering or changing a case means rewriting
// that archive. The picture case is also looked up by its exact name.
const PageCase kCases[] = {
    {"no items", [] { return pageOf({}, 7, QSizeF(297, 210)); }},
    {"a text", [] { return pageOf({text(QStringLiteral("EMPRESA X"))}); }},
    {"a null text", [] { return pageOf({text(QString())}); }},
    {"an empty text", [] { return pageOf({text(QStringLiteral(""))}); }},
    {"texts beyond Latin-1",
     [] {
         return pageOf({text(QStringLiteral("Cliente: 1003 - 北京食品有限公司")),
                        text(QStringLiteral("caixa 📦 \u0001 \uFFFD"))});
     }},
    {"each alignment",
     [] {
         QVector<PageItem> items;
         for (Qt::Alignment a :
              {Qt::Alignment(Qt::AlignLeft), Qt::Alignment(Qt::AlignRight),
               Qt::AlignHCenter | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignBottom}) {
             PageItem it = text(QStringLiteral("1.234,56"));
             it.alignment = a;
             items << it;
         }
         return pageOf(items);
     }},
    {"fonts alternating and repeating",
     [] {
         // Equal fonts come back both next to others and after a gap, so the reader must keep its
         // whole table of fonts and not just the last one.
         PageItem a = text(QStringLiteral("a"));
         PageItem b = text(QStringLiteral("b"));
         b.font = ReportFont::arial(7, true, true);
         PageItem c = text(QStringLiteral("c"));
         c.font.family = QStringLiteral("Liberation Serif");
         c.font.pointSize = 11.25;
         c.font.color = QColor::fromHsl(200, 120, 90);
         return pageOf({a, b, a, c, b, c, a});
     }},
    {"a line and a box",
     [] {
         PageItem line;
         line.kind = PageItem::Kind::Line;
         // The line starts left of the paper and has no height; both must survive, with no
         // clipping or normalizing of the rectangle.
         line.rect = QRectF(-1.5, 20, 284, 0);
         line.lineWeightPt = 0.5;
         PageItem box;
         box.kind = PageItem::Kind::Box;
         box.rect = QRectF(260, 5, 15, 6);
         box.fill = QColor(0xEE, 0xEE, 0xEE);
         box.lineWeightPt = 1.25;
         return pageOf({line, box, line});
     }},
    {"fills of every colour kind, repeated",
     [] {
         QVector<PageItem> items;
         // QColor keeps the model it was made in, and its equality compares that too, so
         // converting a fill to RGB would fail here. The list includes an invalid colour,
         // components outside 0 to 1, 16-bit components, and two hues one degree apart.
         const QColor fills[] = {QColor(),
                                 QColor(10, 20, 30),
                                 QColor(10, 20, 30, 40),
                                 QColor::fromHsv(300, 10, 250),
                                 QColor::fromHsv(301, 10, 250),
                                 QColor::fromHsl(120, 200, 100),
                                 QColor::fromHslF(0.33f, 0.78f, 0.39f),
                                 QColor::fromCmyk(1, 2, 3, 4),
                                 QColor::fromRgbF(1.25f, -0.5f, 0.5f),
                                 QColor::fromRgba64(1, 2, 3, 4)};
         // In the second round each fill returns after all the others have passed, not right after
         // itself.
         for (int round = 0; round < 2; ++round) {
             for (const QColor& fill : fills) {
                 PageItem box;
                 box.kind = PageItem::Kind::Box;
                 box.rect = QRectF(1, 2, 3, 4);
                 box.fill = fill;
                 items << box;
             }
         }
         return pageOf(items);
     }},
    {"a picture between texts",
     [] {
         PageItem image;
         image.kind = PageItem::Kind::Image;
         image.rect = QRectF(1, 1, 48, 14);
         image.image = picture();
         return pageOf({text(QStringLiteral("antes")), image, text(QStringLiteral("depois"))});
     }},
    {"a long page",
     [] {
         QVector<PageItem> items;
         for (int i = 0; i < 2000; ++i) {
             // The text is repeated one to seven times, so lengths vary: item 0 has one copy, item
             // 6 seven, item 7 one again.
             PageItem it = text(QStringLiteral("linha %1 ").arg(i).repeated(1 + i % 7));
             it.rect.translate(0, i * 0.1);
             // Two fonts alternate unevenly: items 0 and 1 store theirs in full, item 2 refers to
             // index 1 and item 3 to index 0.
             it.font.bold = i % 3 == 0;
             items << it;
         }
         return pageOf(items, 91);
     }},
};

class PackedPage : public ::testing::TestWithParam<PageCase> {};

TEST_P(PackedPage, ComesBackWholeInTheStreamsForm) {
    const ReportPage page = GetParam().page();
    // Taken before pack() runs, so that the second streamed() below can show whether packing
    // altered the page.
    const QByteArray expected = streamed(page);
    const QByteArray packed = page.pack();
    // Compared after inflating, so the zlib build or level does not matter. This also tells a null
    // text from an empty one, which QString's equality treats as the same but QDataStream writes
    // differently.
    EXPECT_EQ(qUncompress(packed), expected);
    EXPECT_EQ(streamed(page), expected) << "packing leaves the page as it was";
    EXPECT_EQ(packed.capacity(), packed.size()) << "a kept page holds only its own bytes";
    ReportPage back;
    ASSERT_TRUE(ReportPage::read(packed, back));
    EXPECT_TRUE(back == page) << back.toText().toStdString();
    EXPECT_EQ(back.toText(), page.toText());
}

INSTANTIATE_TEST_SUITE_P(Cases, PackedPage, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PageCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique: "a text" becomes "a_text", so two
                             // cases may not differ in punctuation alone.
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

/// The pages of golden/pages.raf, an archive written by the earlier page writer (a QDataStream
/// over a QBuffer, then qCompress). VELTA_UPDATE_GOLDEN=1 rewrites it with the current writer.
QVector<ReportPage> goldenPages() {
    QVector<ReportPage> pages;
    int number = 1;
    for (const PageCase& c : kCases) {
        ReportPage p = c.page();
        // Numbers follow the position, from 1, replacing the 7 and 91 that two cases set
        // themselves.
        p.pageNumber = number++;
        pages << p;
    }
    return pages;
}

TEST(PackedPageArchive, AnArchiveOfTheEarlierWriterStillReads) {
    const QString golden = QStringLiteral(VELTA_REPORT_GOLDEN_DIR "/pages.raf");
    const QVector<ReportPage> pages = goldenPages();
    // Unset, zero or not a number leaves the file alone. After a rewrite the checks below read
    // what the current writer has just made, so that run says nothing about older archives.
    if (qEnvironmentVariableIntValue("VELTA_UPDATE_GOLDEN")) {
        QVector<QByteArray> packed;
        for (const ReportPage& p : pages)
            packed << p.pack();
        ReportArchive::write(golden, packed);
    }
    const QVector<QByteArray> stored = ReportArchive::read(golden);
    // Stops the test on a mismatch, as the loop indexes stored, pages and kCases together.
    ASSERT_EQ(stored.size(), pages.size());
    for (qsizetype i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(kCases[i].name);
        EXPECT_TRUE(ReportPage::unpack(stored.at(i)) == pages.at(i));
        // A picture's PNG may be encoded differently elsewhere; the rest is byte for byte.
        if (qstrcmp(kCases[i].name, "a picture between texts") != 0) {
            EXPECT_EQ(qUncompress(stored.at(i)), qUncompress(pages.at(i).pack()));
        }
    }
    // Written again by this version, it reads as the same pages.
    QTemporaryDir dir;
    const QString again = dir.filePath(QStringLiteral("again.raf"));
    QVector<QByteArray> packed;
    for (const ReportPage& p : pages)
        packed << p.pack();
    ReportArchive::write(again, packed);
    const QVector<QByteArray> back = ReportArchive::read(again);
    ASSERT_EQ(back.size(), pages.size());
    for (qsizetype i = 0; i < pages.size(); ++i)
        EXPECT_TRUE(ReportPage::unpack(back.at(i)) == pages.at(i)) << kCases[i].name;
}

/// Pages of one to 200 texts each, every one different.
QVector<ReportPage> manyPages(int count, const QString& tag) {
    QVector<ReportPage> pages;
    for (int n = 1; n <= count; ++n) {
        QVector<PageItem> items;
        // Page 1 has 2 texts, page 199 has 200 and page 200 has 1, so the pages differ widely in
        // the work they take to compress.
        for (int i = 0; i < 1 + n % 200; ++i)
            items << text(QStringLiteral("%1 página %2 linha %3").arg(tag).arg(n).arg(i));
        pages << pageOf(items, n);
    }
    return pages;
}

// Pages handed over faster than the thread compresses them, then replaced while it works.
TEST(PackedPagesTest, KeepsEveryPageAsHandedOverWhileCompressingBeside) {
    PackedPages kept;
    const QVector<ReportPage> first = manyPages(3 * PackedPages::kBacklog, QStringLiteral("a"));
    for (const ReportPage& p : first)
        kept.append(p);
    ASSERT_EQ(kept.size(), first.size());
    for (qsizetype i = 0; i < first.size(); ++i)
        ASSERT_TRUE(kept.page(i) == first.at(i)) << "page " << i + 1;
    // These packed pages outlive the clear() below and are handed back through assign() at the
    // end.
    const QVector<QByteArray> packed = kept.packed(0, kept.size());
    for (qsizetype i = 0; i < first.size(); ++i)
        EXPECT_EQ(qUncompress(packed.at(i)), streamed(first.at(i))) << "page " << i + 1;

    kept.clear();
    const QVector<ReportPage> second = manyPages(PackedPages::kBacklog + 5, QStringLiteral("b"));
    for (const ReportPage& p : second)
        kept.append(p);
    ASSERT_EQ(kept.size(), second.size());
    // The arguments are a first index and a count, not an end: this asks for indexes 3 to 6, which
    // are pages 4 to 7.
    const QVector<QByteArray> again = kept.packed(3, 4);
    ASSERT_EQ(again.size(), 4);
    for (qsizetype i = 0; i < 4; ++i)
        EXPECT_TRUE(ReportPage::unpack(again.at(i)) == second.at(i + 3)) << "page " << i + 4;
    for (qsizetype i = 0; i < second.size(); ++i)
        EXPECT_TRUE(kept.page(i) == second.at(i)) << "page " << i + 1;

    // Already packed pages replace the second set; the size and the last page show that nothing of
    // that set remains in their place.
    kept.assign(packed);
    ASSERT_EQ(kept.size(), first.size());
    EXPECT_TRUE(kept.page(first.size() - 1) == first.last());
}

} // namespace
