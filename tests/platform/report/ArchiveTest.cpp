// The report archive: every page comes back as it was laid out; a file that is not a whole
// archive of this version is refused as a whole; a failed write leaves no file behind.
#include "ReportTestSupport.h"

#include "platform/report/PageViewer.h"
#include "platform/report/ReportArchive.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportGenerator.h"
#include "platform/ui/Prompts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sys/resource.h>

using platform::ReportArchive;
using platform::ReportError;
using platform::ReportPage;

namespace {

// A file that cannot be opened gives the same empty array as an empty one, so callers compare the
// result with content they expect to find.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_* may only stand in a function returning void, and on failure it leaves this helper, not
// the test that called it; the failure is still recorded against that test.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

/// The message ReportArchive::read() refuses a file with; empty when it reads it.
QString refusal(const QString& path) {
    // Only ReportError is turned into text. Another exception type passes through and fails the
    // test, so a refusal counts only when it arrives as the archive's own error.
    try {
        ReportArchive::read(path);
        return QString();
    } catch (const ReportError& e) {
        return e.message();
    }
}

/// A page's stored bytes as a program other than this one may have made them: `fill` writes
/// the unpacked stream, which is then packed as pack() packs.
QByteArray forged(const std::function<void(QDataStream&)>& fill) {
    QByteArray raw;
    {
        // The stream lives in its own block, so it is finished with raw before the bytes are
        // compressed.
        QDataStream s(&raw, QIODevice::WriteOnly);
        fill(s);
    }
    return qCompress(raw, 1);
}

/// One text item as pack() writes it, its font given in full (index -1) or by `fontIndex`.
void textItem(QDataStream& s, qint32 fontIndex = -1, quint8 kind = 0,
              QRectF rect = QRectF(10, 10, 50, 4), double widthMm = 20, quint32 align = 1) {
    // Order and integer widths are the stored format: a field written as another type would shift
    // what follows it. The defaults make an item that is accepted, so a caller overriding one
    // argument tests that field alone.
    s << fontIndex;
    if (fontIndex == -1)
        s << QStringLiteral("Liberation Sans") << 8.0 << false << false << QColor(Qt::black);
    s << kind << rect << QStringLiteral("texto") << widthMm << align << 0.0 << QColor() << false;
}

/// A page head: number 1, A4, then `count` items to follow.
void pageHead(QDataStream& s, qint32 count, QSizeF paper = QSizeF(210, 297)) {
    // The count is what the head claims, not what follows. It is signed and written unchecked,
    // which lets a test claim -1 items, or 2 and then write one.
    s << qint32(1) << paper << count;
}

// The tests draw on the fixture's report, data and temporary directory. pages() lays the report
// out without touching an archive and so gives the expected value; packed() turns it into the byte
// arrays that write() takes.
class ArchiveTest : public reporttest::SampleReportTest {
protected:
    QVector<ReportPage> pages() {
        platform::ReportGenerator g(m_report);
        QVector<ReportPage> out;
        // One page object is filled again on each call; appending copies it, so earlier entries
        // keep their content.
        ReportPage p;
        while (g.nextPage(p))
            out << p;
        return out;
    }

    static QVector<QByteArray> packed(const QVector<ReportPage>& pages) {
        QVector<QByteArray> out;
        for (const ReportPage& p : pages)
            out << p.pack();
        return out;
    }
};

TEST_P(ArchiveTest, EveryPageComesBackAsItWasLaidOut) {
    const QVector<ReportPage> laidOut = pages();
    // More than one page is needed for the comparison below to notice pages stored in the wrong
    // order.
    ASSERT_GT(laidOut.size(), 1);
    const QString path = m_dir.filePath(QStringLiteral("ReportArchive.raf"));
    ReportArchive::write(path, packed(laidOut));
    const QVector<QByteArray> back = ReportArchive::read(path);
    ASSERT_EQ(back.size(), laidOut.size());
    for (int i = 0; i < laidOut.size(); ++i)
        EXPECT_TRUE(ReportPage::unpack(back.at(i)) == laidOut.at(i)) << "page " << i + 1;
    // Hidden files are listed too, so a temporary file left beside the archive under a dotted name
    // would show up here.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("ReportArchive.raf")});
}

TEST_P(ArchiveTest, PrinterFileNamedAsAnArchiveGetsTheArchive) {
    // The upper-case extension checks that the archive is chosen whatever the case of the name,
    // even though the printer is set to PDF.
    const QString path = m_dir.filePath(QStringLiteral("copia.RAF"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    m_report.printToPrinter(printer);
    EXPECT_TRUE(readAll(path).startsWith("VELTARAF"));
    const QVector<QByteArray> back = ReportArchive::read(path);
    // Printing has already gone through the first query, so a fresh one is opened for the second
    // layout. setDataSet() must follow directly, because the report holds a plain pointer and the
    // assignment has replaced the query it pointed to.
    m_query = m_data->openItems();
    m_report.setDataSet(m_query.get());
    const QVector<ReportPage> laidOut = pages();
    ASSERT_EQ(back.size(), laidOut.size());
    for (int i = 0; i < laidOut.size(); ++i)
        EXPECT_EQ(ReportPage::unpack(back.at(i)).items.size(), laidOut.at(i).items.size());
}

TEST_P(ArchiveTest, ViewerOpensAnArchiveAndPrintsItToAnotherArchive) {
    const QVector<ReportPage> laidOut = pages();
    const QString path = m_dir.filePath(QStringLiteral("ReportArchive.raf"));
    ReportArchive::write(path, packed(laidOut));
    platform::PageViewer viewer;
    viewer.resize(600, 500);
    viewer.openArchive(path);
    // The pages come from the file, so the viewer has no report behind it and must page and print
    // from what it read.
    EXPECT_EQ(viewer.report(), nullptr);
    ASSERT_EQ(viewer.pageCount(), laidOut.size());
    EXPECT_EQ(viewer.absolutePageNo(), 1);
    EXPECT_EQ(viewer.status(), QStringLiteral("Página 1 de %1").arg(laidOut.size()));
    viewer.lastPage();
    EXPECT_TRUE(viewer.currentPage() == laidOut.last());
    // Printed from the archive to a file named as an archive: the same pages again.
    const QString copy = m_dir.filePath(QStringLiteral("copia.raf"));
    // The answer, accepted with this file name, has to be queued before print() asks for it.
    platform::Prompts::enqueue(platform::Prompts::Answer{true, copy});
    ASSERT_TRUE(viewer.print());
    // This compares the packed bytes, which is stricter than comparing unpacked pages: printing
    // from an archive must reproduce each page's stored form exactly.
    EXPECT_EQ(ReportArchive::read(copy), ReportArchive::read(path));
    // A damaged file is refused and what was shown stays.
    const QString bad = m_dir.filePath(QStringLiteral("ruim.raf"));
    writeAll(bad, readAll(path).chopped(1));
    EXPECT_THROW(viewer.openArchive(bad), ReportError);
    EXPECT_EQ(viewer.pageCount(), laidOut.size());
}

TEST_P(ArchiveTest, DamagedOrForeignFilesAreRefusedWhole) {
    const QString good = m_dir.filePath(QStringLiteral("bom.raf"));
    ReportArchive::write(good, packed(pages()));
    const QByteArray bytes = readAll(good);
    // The file must be well longer than its 12-byte head and 32-byte checksum, so that half of it
    // still ends among the pages.
    ASSERT_GT(bytes.size(), 200);
    // Version 2 with a checksum that matches it: refused for its version, not as damaged.
    QByteArray v2 = bytes.left(bytes.size() - 32);
    // The version is a big-endian 32-bit number at offset 8, straight after the eight letters
    // VELTARAF. The last 32 bytes, dropped above, are the SHA-256 of what precedes them, so the
    // hash is taken again after this change.
    qToBigEndian<quint32>(2, v2.data() + 8);
    v2 += QCryptographicHash::hash(v2, QCryptographicHash::Sha256);
    QByteArray flipped = bytes;
    // One bit is changed and the length stays the same, so a check of sizes alone would not notice
    // it.
    flipped[bytes.size() / 2] = char(flipped[bytes.size() / 2] ^ 0x01);
    QByteArray extra = bytes;
    extra.insert(12, QByteArray(4, '\0'));
    struct Case {
        const char* name;
        QByteArray content;
        const char* says;
    };
    // The expected text also fixes the order of the checks: without the leading letters a file is
    // foreign, while 12 correct bytes with nothing after them are a damaged archive.
    const Case cases[] = {
        {"empty", QByteArray(), "não é um arquivo de relatório"},
        {"a PDF", QByteArray("%PDF-1.4\n"), "não é um arquivo de relatório"},
        {"header only", bytes.left(12), "incompleto ou danificado"},
        {"cut in a page", bytes.left(bytes.size() / 2), "incompleto ou danificado"},
        {"last byte missing", bytes.chopped(1), "incompleto ou danificado"},
        {"one bit changed", flipped, "incompleto ou danificado"},
        {"bytes added", extra, "incompleto ou danificado"},
        {"version 2", v2, "versão 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = m_dir.filePath(QStringLiteral("caso.raf"));
        writeAll(path, c.content);
        // An accepted file gives an empty refusal, which contains none of these texts, so wrongly
        // reading a file fails here as well.
        EXPECT_TRUE(refusal(path).contains(QString::fromUtf8(c.says)))
            << refusal(path).toStdString();
    }
    EXPECT_TRUE(refusal(m_dir.filePath(QStringLiteral("nenhum.raf")))
                    .contains(QStringLiteral("Não foi possível abrir")));
    // The untouched file is still read, so the refusals above come from the changes and not from
    // the way the file was made.
    EXPECT_EQ(refusal(good), QString());
}

// Pages whose checksum is right but whose content this program never writes: each is refused
// whole, never shown as a blank or partial page.
TEST_P(ArchiveTest, AlteredPagesWithAGoodChecksumAreRefusedWhole) {
    const QByteArray good = pages().first().pack();
    QByteArray declaresAGibibyte = good;
    // qCompress() puts the unpacked length in the first four bytes, big-endian. Overwriting them
    // claims 1,073,741,824 bytes while the compressed data stays that of a real page, so the claim
    // must not be trusted for an allocation.
    qToBigEndian<quint32>(1u << 30, declaresAGibibyte.data());
    QByteArray inflatesBeyond = qCompress(QByteArray(1 << 20, 'x'));
    // The opposite lie: 1,048,576 bytes are packed but only 1000 are declared.
    qToBigEndian<quint32>(1000, inflatesBeyond.data());
    // A fixed seed gives the same noise on each run. The 4000 bytes are filled as 1000 32-bit
    // numbers, and they unpack without error, so it is the page reading that has to refuse them.
    QRandomGenerator random(7);
    QByteArray noise(4000, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    // Being constexpr, it can be used in the lambdas below without a capture, which they need to
    // stay free of.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        QByteArray page;
    };
    // The forged cases start from accepted values and spoil one thing each, so a case that is read
    // points to the one check that did not act.
    const Case cases[] = {
        {"random bytes, packed", qCompress(noise, 1)},
        {"unpacks to 1 GiB", declaresAGibibyte},
        {"inflates beyond its stated size", inflatesBeyond},
        {"item count 2^31-1", forged([](QDataStream& s) { pageHead(s, 0x7fffffff); })},
        {"negative item count", forged([](QDataStream& s) { pageHead(s, -1); })},
        {"more items than written", forged([](QDataStream& s) {
             // The head promises two items and one follows, so the stream ends where the second
             // should begin.
             pageHead(s, 2);
             textItem(s);
         })},
        {"bytes after the last item", forged([](QDataStream& s) {
             pageHead(s, 1);
             textItem(s);
             // Four bytes remain after the promised item. Reading the items alone would succeed,
             // so the end of the stream has to be checked too.
             s << qint32(0);
         })},
        {"page number 0", forged([](QDataStream& s) { s << qint32(0) << QSizeF(210, 297) << 0; })},
        {"paper of no size", forged([](QDataStream& s) { pageHead(s, 0, QSizeF(0, 0)); })},
        {"paper of NaN", forged([](QDataStream& s) { pageHead(s, 0, QSizeF(nan, 297)); })},
        {"font index of no font", forged([](QDataStream& s) {
             pageHead(s, 1);
             // No font has been given in full before this item, so index 3 refers to nothing.
             textItem(s, 3);
         })},
        {"unknown kind", forged([](QDataStream& s) {
             pageHead(s, 1);
             textItem(s, -1, 9);
         })},
        {"position NaN", forged([](QDataStream& s) {
             pageHead(s, 1);
             textItem(s, -1, 0, QRectF(nan, 10, 50, 4));
         })},
        {"position 1e300 mm", forged([](QDataStream& s) {
             pageHead(s, 1);
             // The number is finite, so a test for NaN or infinity lets it through; only a limit
             // on the range refuses it.
             textItem(s, -1, 0, QRectF(10, 1e300, 50, 4));
         })},
        {"negative text width", forged([](QDataStream& s) {
             pageHead(s, 1);
             textItem(s, -1, 0, QRectF(10, 10, 50, 4), -5);
         })},
        {"unknown alignment bits", forged([](QDataStream& s) {
             pageHead(s, 1);
             textItem(s, -1, 0, QRectF(10, 10, 50, 4), 20, 0x80000000u);
         })},
    };
    const QString path = m_dir.filePath(QStringLiteral("alterado.raf"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // write() stores packed pages without judging them and adds a correct checksum. The sound
        // page comes first, so refusal means one bad page rejects its good neighbour as well.
        ReportArchive::write(path, {good, c.page});
        // refusal() calls read() and nothing more, so the content of the pages has to be checked
        // there, before a caller unpacks one.
        EXPECT_TRUE(refusal(path).contains(QStringLiteral("incompleto ou danificado")))
            << refusal(path).toStdString();
    }
    // The forging itself is sound: a forged page with sane fields is read.
    ReportArchive::write(path, {forged([](QDataStream& s) {
                             // The second item uses index 0, the font the first gave in full. If
                             // this page were refused, the cases above could be passing merely
                             // because the helpers write a wrong layout.
                             pageHead(s, 2);
                             textItem(s);
                             textItem(s, 0);
                         })});
    EXPECT_EQ(refusal(path), QString());
}

TEST_P(ArchiveTest, AnArchiveOfNoPagesIsRefused) {
    const QString path = m_dir.filePath(QStringLiteral("vazio.raf"));
    ReportArchive::write(path, {});
    // An empty list can be written; it is reading that refuses it, with a message of its own
    // rather than the one for damage.
    EXPECT_TRUE(refusal(path).contains(QStringLiteral("não tem nenhuma página")))
        << refusal(path).toStdString();
    platform::PageViewer viewer;
    EXPECT_THROW(viewer.openArchive(path), ReportError);
}

TEST_P(ArchiveTest, AFileBeyondTheLimitIsRefusedBeforeItIsRead) {
    const QString path = m_dir.filePath(QStringLiteral("enorme.raf"));
    {
        // The block closes the file, so its head is on disk before refusal() opens it by name.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray head("VELTARAF");
        head += QByteArray(4, '\0');
        // With the right letters and the current version, neither of those checks can be the
        // reason for the refusal.
        qToBigEndian<quint32>(ReportArchive::kVersion, head.data() + 8);
        f.write(head);
        // Sparse: no disk is used for the gap.
        ASSERT_TRUE(f.resize(ReportArchive::kMaxFileBytes + 1));
    }
    // The file is one byte over the limit and ends in zeros instead of a checksum. Getting the
    // size message, not the damage one, shows that the size is judged first.
    EXPECT_TRUE(refusal(path).contains(QStringLiteral("arquivos de até 512 MiB")))
        << refusal(path).toStdString();
}

/// Pages of every item kind, a picture included, as a report lays them out.
QVector<QByteArray> samplePacked() {
    QVector<QByteArray> out;
    QImage logo(40, 16, QImage::Format_ARGB32);
    logo.fill(QColor(20, 60, 140));
    for (int n = 1; n <= 3; ++n) {
        ReportPage page{n, QSizeF(297, 210), {}};
        platform::PageItem text;
        text.rect = QRectF(10, 10, 80, 4);
        text.text = QStringLiteral("Relatório página %1").arg(n);
        text.textWidthMm = 30;
        page.items << text;
        // The same object is changed and appended again, so the second text keeps the first one's
        // rectangle and 30 mm width but has another font. Each page thus stores two fonts.
        text.font = platform::ReportFont::arial(7, true);
        text.text = QStringLiteral("1.234,56");
        text.alignment = Qt::AlignRight;
        page.items << text;
        platform::PageItem line;
        line.kind = platform::PageItem::Kind::Line;
        line.rect = QRectF(0, 20, 284, 0);
        line.lineWeightPt = 0.5;
        page.items << line;
        platform::PageItem box;
        box.kind = platform::PageItem::Kind::Box;
        box.rect = QRectF(260, 5, 15, 6);
        box.fill = QColor(0xEE, 0xEE, 0xEE);
        page.items << box;
        platform::PageItem picture;
        picture.kind = platform::PageItem::Kind::Image;
        picture.rect = QRectF(1, 1, 48, 14);
        picture.image = logo;
        page.items << picture;
        out << page.pack();
    }
    return out;
}

/// Seeded changes to the unpacked bytes of the pages, packed and signed again as a forger
/// would; returns how many of the files were refused. Every file is either read whole or
/// refused with ReportError.
int mutationRun(const QString& path, int rounds) {
    QVector<QByteArray> raws;
    for (const QByteArray& packed : samplePacked())
        raws << qUncompress(packed);
    QRandomGenerator random(2026);
    int refused = 0;
    for (int round = 0; round < rounds; ++round) {
        QVector<QByteArray> packed;
        // raw is a copy, so each round starts from the unchanged pages and changes do not pile up.
        for (QByteArray raw : raws) {
            // The upper bound is exclusive: each page gets one to four changes.
            for (int n = int(random.bounded(1, 5)); n > 0; --n) {
                const int at = int(random.bounded(int(raw.size())));
                // About half the changes write 0xff, which drives counts and lengths to extremes.
                // An item count of 5 is stored as 00 00 00 05; with its first byte changed it
                // reads as -16777211. The other half write a value from 0 to 255, which may equal
                // the old one.
                raw[at] = char(random.bounded(2) ? 0xff : random.bounded(256));
            }
            packed << qCompress(raw, 1);
        }
        ReportArchive::write(path, packed);
        try {
            // Pages that read() lets through are unpacked as well. Only ReportError counts as a
            // refusal; another exception leaves the function and ends the run.
            for (const QByteArray& p : ReportArchive::read(path))
                ReportPage::unpack(p);
        } catch (const ReportError&) {
            ++refused;
        }
    }
    return refused;
}

/// Caps this process's address space at what it uses now plus `bytes`: an allocation beyond
/// fails (and, unchecked, ends the process).
void capMemory(rlim_t bytes) {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return;
    // The first field of statm is the total virtual size in pages, taken here as 4096 bytes each:
    // 50,000 pages make 204,800,000 bytes.
    const rlim_t used = statm.readAll().split(' ').value(0).toULongLong() * 4096;
    rlimit cap{};
    getrlimit(RLIMIT_AS, &cap);
    // Only the soft limit is lowered; the hard limit is put back as it was read.
    cap.rlim_cur = used + bytes;
    setrlimit(RLIMIT_AS, &cap);
}

// In a child whose memory is capped, so that any unbounded allocation ends it.
TEST(ArchiveMutation, MutatedArchivesAreReadOrRefusedWithinTheirMemory) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mutante.raf"));
    ReportArchive::write(path, samplePacked());
    ASSERT_EQ(refusal(path), QString()) << "the unchanged pages are read";
    // In this style the child starts the test program anew and runs this test from its beginning,
    // so it makes its own directory and archive. The memory cap is set in the child alone, and
    // later tests are not affected.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child must exit by itself with 0, which it does only after all 300 rounds and at least
    // one refusal. An allocation that breaks the cap ends it another way and fails the test.
    EXPECT_EXIT(
        {
            capMemory(rlim_t(256) << 20);
            const int refused = mutationRun(path, 300);
            std::fprintf(stderr, "refused %d of 300\n", refused);
            std::exit(refused > 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "refused");
}

TEST_P(ArchiveTest, FailedArchiveLeavesTheOldFileAlone) {
    const QString path = m_dir.filePath(QStringLiteral("ReportArchive.raf"));
    writeAll(path, "old");
    m_report.detail()->setHeight(500); // taller than the page: the layout fails
    // The layout fails on the way to the archive, so the old content must not have been truncated
    // or replaced by then.
    EXPECT_THROW(m_report.printToArchive(path), ReportError);
    EXPECT_EQ(readAll(path), QByteArray("old"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("ReportArchive.raf")});
    // The directory "falta" does not exist and write() must not create it. An empty page list is
    // accepted elsewhere, so the error here comes from the path.
    EXPECT_THROW(ReportArchive::write(m_dir.filePath(QStringLiteral("falta/a.raf")), {}),
                 ReportError);
}

// Runs the TEST_P cases once per database backend. The mutation test is a plain TEST and runs
// once, as its pages are built by hand.
INSTANTIATE_TEST_SUITE_P(Backends, ArchiveTest, testsupport::allBackends(),
                         testsupport::backendName);

} // namespace
