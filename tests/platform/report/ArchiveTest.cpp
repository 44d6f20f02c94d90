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
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using platform::ReportArchive;
using platform::ReportError;
using platform::ReportPage;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

/// The message ReportArchive::read() refuses a file with; empty when it reads it.
QString refusal(const QString& path) {
    try {
        ReportArchive::read(path);
        return QString();
    } catch (const ReportError& e) {
        return e.message();
    }
}

class ArchiveTest : public reporttest::SampleReportTest {
protected:
    QVector<ReportPage> pages() {
        platform::ReportGenerator g(m_report);
        QVector<ReportPage> out;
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
    ASSERT_GT(laidOut.size(), 1);
    const QString path = m_dir.filePath(QStringLiteral("ReportArchive.raf"));
    ReportArchive::write(path, packed(laidOut));
    const QVector<QByteArray> back = ReportArchive::read(path);
    ASSERT_EQ(back.size(), laidOut.size());
    for (int i = 0; i < laidOut.size(); ++i)
        EXPECT_TRUE(ReportPage::unpack(back.at(i)) == laidOut.at(i)) << "page " << i + 1;
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("ReportArchive.raf")});
}

TEST_P(ArchiveTest, PrinterFileNamedAsAnArchiveGetsTheArchive) {
    const QString path = m_dir.filePath(QStringLiteral("copia.RAF"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    m_report.printToPrinter(printer);
    EXPECT_TRUE(readAll(path).startsWith("VELTARAF"));
    const QVector<QByteArray> back = ReportArchive::read(path);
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
    EXPECT_EQ(viewer.report(), nullptr);
    ASSERT_EQ(viewer.pageCount(), laidOut.size());
    EXPECT_EQ(viewer.absolutePageNo(), 1);
    EXPECT_EQ(viewer.status(), QStringLiteral("Página 1 de %1").arg(laidOut.size()));
    viewer.lastPage();
    EXPECT_TRUE(viewer.currentPage() == laidOut.last());
    // Printed from the archive to a file named as an archive: the same pages again.
    const QString copy = m_dir.filePath(QStringLiteral("copia.raf"));
    platform::Prompts::enqueue(platform::Prompts::Answer{true, copy});
    ASSERT_TRUE(viewer.print());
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
    ASSERT_GT(bytes.size(), 200);
    // Version 2 with a checksum that matches it: refused for its version, not as damaged.
    QByteArray v2 = bytes.left(bytes.size() - 32);
    qToBigEndian<quint32>(2, v2.data() + 8);
    v2 += QCryptographicHash::hash(v2, QCryptographicHash::Sha256);
    QByteArray flipped = bytes;
    flipped[bytes.size() / 2] = char(flipped[bytes.size() / 2] ^ 0x01);
    QByteArray extra = bytes;
    extra.insert(12, QByteArray(4, '\0'));
    struct Case {
        const char* name;
        QByteArray content;
        const char* says;
    };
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
        EXPECT_TRUE(refusal(path).contains(QString::fromUtf8(c.says)))
            << refusal(path).toStdString();
    }
    EXPECT_TRUE(refusal(m_dir.filePath(QStringLiteral("nenhum.raf")))
                    .contains(QStringLiteral("Não foi possível abrir")));
    EXPECT_EQ(refusal(good), QString());
}

TEST_P(ArchiveTest, FailedArchiveLeavesTheOldFileAlone) {
    const QString path = m_dir.filePath(QStringLiteral("ReportArchive.raf"));
    writeAll(path, "old");
    m_report.detail()->setHeight(500); // taller than the page: the layout fails
    EXPECT_THROW(m_report.printToArchive(path), ReportError);
    EXPECT_EQ(readAll(path), QByteArray("old"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("ReportArchive.raf")});
    EXPECT_THROW(ReportArchive::write(m_dir.filePath(QStringLiteral("falta/a.raf")), {}),
                 ReportError);
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveTest, testsupport::allBackends(),
                         testsupport::backendName);

} // namespace
