// The spreadsheet writer: cells read back by an independent reader, sheet names and order,
// and the failures that must never leave a partial file under the final name.
#include "TestFiles.h"
#include "tests/support/XlsxReadBack.h"

#include "platform/xlsx/Workbook.h"
#include "platform/xlsx/Worksheet.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

using platform::Workbook;
using printtest::entries;
using printtest::readFile;
using printtest::readXlsx;
using printtest::writeFile;

// Takes a Workbook through its life: sheets are named and added, the file name is set, begin opens
// the write, cells go through sheet(0), and save or discard ends it. Good files are judged by
// reading them back with a separate reader. Failures are judged by the returned false, by
// errorString and fault, and by a folder listing that includes hidden entries. Throughout, a file
// already under the final name keeps its content until a save succeeds, and one refused cell is
// enough to make that save fail.
TEST(WorkbookTest, SheetNamesAccumulateAndTheFirstCanBeRenamed) {
    Workbook book;
    EXPECT_EQ(book.sheetCount(), 1);
    EXPECT_EQ(book.sheetName(0), QStringLiteral("Sheet1"));
    book.appendSheet();
    book.setSheetName(0, QStringLiteral("Relatório"));
    book.appendSheet();
    EXPECT_EQ(book.sheetCount(), 3);
    // A default name carries the sheet's position, so the third is Sheet3 even though the first no
    // longer has its default name.
    EXPECT_EQ(book.sheetName(1), QStringLiteral("Sheet2"));
    EXPECT_EQ(book.sheetName(2), QStringLiteral("Sheet3"));
}

TEST(WorkbookTest, TypedCellsReadBackAsWritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tipos.xlsx"));
    Workbook book;
    book.setSheetName(0, QStringLiteral("Relatório"));
    book.appendSheet();
    book.setFileName(path);
    ASSERT_TRUE(book.begin()) << book.errorString().toStdString();
    platform::Worksheet& ws = *book.sheet(0);
    // Holds the characters that XML must escape as well as an accented letter, so both escaping
    // and encoding have to survive the round trip.
    EXPECT_TRUE(ws.writeText(0, 0, QStringLiteral("Razão Social <&> \"x\"")));
    EXPECT_TRUE(ws.writeNumber(0, 1, 1234.5));
    EXPECT_TRUE(ws.writeInteger(0, 2, 4000000000LL));
    // The time decides the cell's format: midnight gives the date alone, dd/mm/yyyy, while the
    // next cell's 13:45:30 adds hh:mm:ss.
    EXPECT_TRUE(ws.writeDateTime(1, 0, QDateTime(QDate(2024, 3, 15), QTime(0, 0))));
    EXPECT_TRUE(ws.writeDateTime(1, 1, QDateTime(QDate(2024, 3, 15), QTime(13, 45, 30))));
    EXPECT_TRUE(ws.writeDateTimeSerial(1, 2, 0.0));
    EXPECT_TRUE(ws.writeText(1, 3, QString()));
    EXPECT_TRUE(ws.setColumnWidth(3, 17.0));
    EXPECT_EQ(ws.columnWidth(3), 17.0);
    EXPECT_EQ(ws.columnWidth(4), 8.43) << "the spreadsheet's default width";
    ASSERT_TRUE(book.save()) << book.errorString().toStdString();
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("tipos.xlsx")})
        << "nothing but the file is left";

    QString why;
    const auto sheets = readXlsx(path, &why);
    ASSERT_EQ(sheets.size(), 2) << why.toStdString();
    EXPECT_EQ(printtest::sheetNames(sheets),
              (QStringList{QStringLiteral("Relatório"), QStringLiteral("Sheet2")}));
    // The reader's rows and columns count from 0 like the writer's, so at(1, 2) is the cell
    // written with (1, 2).
    const auto& s = sheets.at(0);
    EXPECT_EQ(s.at(0, 0).type, QStringLiteral("s"));
    EXPECT_EQ(s.at(0, 0).value.toString(), QStringLiteral("Razão Social <&> \"x\""));
    EXPECT_EQ(s.at(0, 1).type, QStringLiteral("n"));
    EXPECT_EQ(s.at(0, 1).value.toDouble(), 1234.5);
    // Cut to a signed 32-bit integer, the value would read as -294967296.
    EXPECT_EQ(s.at(0, 2).value.toLongLong(), 4000000000LL) << "no 32-bit wrap";
    EXPECT_EQ(s.at(1, 0).type, QStringLiteral("d"));
    EXPECT_EQ(s.at(1, 0).value.toString(), QStringLiteral("2024-03-15T00:00:00"));
    EXPECT_EQ(s.at(1, 0).format, QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(s.at(1, 1).value.toString(), QStringLiteral("2024-03-15T13:45:30"));
    EXPECT_EQ(s.at(1, 1).format, QStringLiteral("dd/mm/yyyy hh:mm:ss"));
    EXPECT_EQ(s.at(1, 2).type, QStringLiteral("d")) << "serial 0 is still a date cell";
    EXPECT_EQ(s.at(1, 2).serial, 0.0);
    EXPECT_EQ(s.at(1, 2).format, QStringLiteral("dd/mm/yyyy"));
    EXPECT_FALSE(s.has(1, 3)) << "an empty text is an empty cell";
    // Column 3 is D. Its width is compared through storedWidth because the number in the file need
    // not be the 17.0 that was set.
    EXPECT_NEAR(s.widths.value(QStringLiteral("D")), printtest::storedWidth(17.0), 0.01);
    // The appended sheet was never written to, yet it is in the file, empty.
    EXPECT_TRUE(sheets.at(1).cells.isEmpty());
}

TEST(WorkbookTest, ReplacesAnExistingFileAndKeepsItsPermissions) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velho.xlsx"));
    writeFile(path, "old");
    // Mode 0640, set on purpose so that a replacement which did not take over the old file's
    // permissions would stand out.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    Workbook book;
    book.setFileName(path);
    ASSERT_TRUE(book.begin());
    book.sheet(0)->writeText(0, 0, QStringLiteral("novo"));
    ASSERT_TRUE(book.save()) << book.errorString().toStdString();
    // Qt reports the owner's rights a second time as the current user's, here the same person, so
    // the User flags belong to the expected value although they were not set above.
    EXPECT_EQ(QFile::permissions(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                            QFile::WriteUser | QFile::ReadGroup);
    const auto sheets = readXlsx(path);
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets.at(0).at(0, 0).value.toString(), QStringLiteral("novo"));
}

TEST(WorkbookTest, TheSameWorkbookWritesAgainWithFreshCells) {
    QTemporaryDir dir;
    Workbook book;
    book.setFileName(dir.filePath(QStringLiteral("a.xlsx")));
    ASSERT_TRUE(book.begin());
    // Placed at row 5 so that it would not be overwritten at row 0 below: if cells were carried
    // over, the second file would hold two.
    book.sheet(0)->writeText(5, 0, QStringLiteral("primeiro"));
    ASSERT_TRUE(book.save());
    // A finished save frees the workbook for another round. The new name is set before the next
    // begin, so it applies to the second file only.
    book.setFileName(dir.filePath(QStringLiteral("b.xlsx")));
    ASSERT_TRUE(book.begin());
    book.sheet(0)->writeText(0, 0, QStringLiteral("segundo"));
    ASSERT_TRUE(book.save());
    const auto sheets = readXlsx(dir.filePath(QStringLiteral("b.xlsx")));
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets.at(0).cells.size(), 1);
}

namespace {

using Kind = platform::FileFault::Kind;

struct BadTarget {
    const char* name;
    // Given the test's own folder, it returns the path to try and first puts any obstacle there.
    // The lambdas capture nothing, so they convert to a plain function pointer.
    QString (*path)(const QTemporaryDir& dir);
    const char* why;
    Kind kind; ///< the cause as a value; None: no fault of a file
};

// A missing folder, a file in a folder's place and a path under /proc all count as NotFound; a
// folder under the target's own name is Other. An empty name fails as well, but with Kind::None,
// as no file is involved.
const BadTarget kBadTargets[] = {
    {"MissingFolder",
     [](const QTemporaryDir& d) { return d.filePath(QStringLiteral("nao/existe/x.xlsx")); },
     "the folder is not created on the user's behalf", Kind::NotFound},
    {"FolderIsAFile",
     [](const QTemporaryDir& d) {
         writeFile(d.filePath(QStringLiteral("arquivo")), "x");
         return d.filePath(QStringLiteral("arquivo/x.xlsx"));
     },
     "a file where the folder should be", Kind::NotFound},
    {"TargetIsAFolder",
     [](const QTemporaryDir& d) {
         QDir(d.path()).mkdir(QStringLiteral("pasta.xlsx"));
         return d.filePath(QStringLiteral("pasta.xlsx"));
     },
     "a folder cannot be replaced by a file", Kind::Other},
    {"ReadOnlyFileSystem", [](const QTemporaryDir&) { return QStringLiteral("/proc/x.xlsx"); },
     "nobody, not even root, creates files there", Kind::NotFound},
    {"EmptyName", [](const QTemporaryDir&) { return QString(); }, "no file name", Kind::None},
};

class WorkbookBadTargetTest : public ::testing::TestWithParam<BadTarget> {};

} // namespace

TEST_P(WorkbookBadTargetTest, BeginFailsWithAReasonAndLeavesNothing) {
    QTemporaryDir dir;
    const QString path = GetParam().path(dir);
    // Listed after the path is built, since building it may create the obstacle; that entry must
    // count as there before.
    const QStringList before = entries(dir.path());
    Workbook book;
    book.setFileName(path);
    EXPECT_FALSE(book.begin()) << GetParam().why;
    EXPECT_FALSE(book.errorString().isEmpty());
    EXPECT_EQ(book.fault().kind, GetParam().kind) << book.errorString().toStdString();
    // For a file's fault the message opens with the fault's own text. For the empty name there is
    // no such text, and only a non-empty message is required.
    if (book.fault().isFault()) {
        EXPECT_TRUE(book.errorString().startsWith(book.fault().message()))
            << book.errorString().toStdString();
    }
    EXPECT_FALSE(book.writing());
    // After a failed begin there is no sheet to write to, so a caller must look at begin's result
    // before dereferencing this pointer. A save is still allowed and just returns false.
    EXPECT_EQ(book.sheet(0), nullptr);
    EXPECT_FALSE(book.save());
    EXPECT_EQ(entries(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Table, WorkbookBadTargetTest, ::testing::ValuesIn(kBadTargets),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WorkbookTest, ARefusedSheetNameFailsTheStart) {
    QTemporaryDir dir;
    Workbook book;
    // A slash is not allowed in a sheet's name. Setting it reports nothing here; the refusal comes
    // from begin, whose message quotes the name.
    book.setSheetName(0, QStringLiteral("a/b"));
    book.setFileName(dir.filePath(QStringLiteral("x.xlsx")));
    EXPECT_FALSE(book.begin());
    EXPECT_TRUE(book.errorString().contains(QStringLiteral("a/b")));
    EXPECT_FALSE(book.fault().isFault()) << "a sheet name is no fault of the file";
    EXPECT_TRUE(entries(dir.path()).isEmpty());
}

TEST(WorkbookTest, AFailedCellFailsTheSaveAndTheOldFileStays) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.xlsx"));
    writeFile(path, "old");
    Workbook book;
    book.setFileName(path);
    ASSERT_TRUE(book.begin());
    platform::Worksheet& ws = *book.sheet(0);
    EXPECT_TRUE(ws.writeText(0, 0, QStringLiteral("ok")));
    // Excel's limit is 32767 characters in a cell.
    EXPECT_FALSE(ws.writeText(1, 0, QString(40000, QLatin1Char('x'))))
        << "longer than a cell holds: refused, not cut";
    // Later writes are still accepted after a refusal. The failure is remembered and comes out at
    // save, so a caller that ignores a write's result still learns of it.
    EXPECT_TRUE(ws.writeText(2, 0, QStringLiteral("later")));
    EXPECT_FALSE(book.save());
    EXPECT_FALSE(book.errorString().isEmpty());
    EXPECT_EQ(readFile(path), QByteArray("old"));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("x.xlsx")});
}

TEST(WorkbookTest, RowsBeyondTheSheetAreRefused) {
    QTemporaryDir dir;
    Workbook book;
    book.setFileName(dir.filePath(QStringLiteral("x.xlsx")));
    ASSERT_TRUE(book.begin());
    // A sheet has 1048576 rows, counted from 0, so this is the first index past the last row,
    // 1048575.
    EXPECT_FALSE(book.sheet(0)->writeNumber(1048576, 0, 1.0));
    EXPECT_FALSE(book.save());
    EXPECT_TRUE(entries(dir.path()).isEmpty());
}

TEST(WorkbookTest, DiscardLeavesNothing) {
    QTemporaryDir dir;
    Workbook book;
    book.setFileName(dir.filePath(QStringLiteral("x.xlsx")));
    ASSERT_TRUE(book.begin());
    // Asks only for the final name, not for an empty folder, because a working file may be there
    // while the write is open.
    EXPECT_FALSE(entries(dir.path()).contains(QStringLiteral("x.xlsx")))
        << "nothing under the final name while writing";
    book.sheet(0)->writeText(0, 0, QStringLiteral("a"));
    // Ends the write without a save. The folder is checked while the workbook still exists, so the
    // clean-up cannot be left to its destructor.
    book.discard();
    EXPECT_FALSE(book.writing());
    EXPECT_TRUE(entries(dir.path()).isEmpty());
}

TEST(WorkbookTest, ASecondBeginWhileWritingIsRefused) {
    QTemporaryDir dir;
    Workbook book;
    book.setFileName(dir.filePath(QStringLiteral("x.xlsx")));
    ASSERT_TRUE(book.begin());
    // One write at a time: it has to be ended by save or discard before begin is accepted again.
    EXPECT_FALSE(book.begin());
    book.discard();
}

namespace {

using testsupport::FileSizeLimit;

} // namespace

TEST(WorkbookTest, AFullDiskFailsTheSaveAndLeavesNoPartialFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cheio.xlsx"));
    writeFile(path, "old");
    Workbook book;
    book.setFileName(path);
    // Declared outside the block so that the result outlives the limit, and the file checks run
    // once the limit object is gone.
    bool saved = true;
    {
        // 64 KiB against 20000 rows whose texts alone have at least 35 characters, some 700000
        // bytes in all, so the limit is reached long before the last row.
        FileSizeLimit limit(64 * 1024);
        ASSERT_TRUE(book.begin());
        platform::Worksheet& ws = *book.sheet(0);
        for (int r = 0; r < 20000; ++r) {
            // The results are ignored here as a careless caller would do; the save has to report
            // the rows that were lost.
            ws.writeText(r, 0, QStringLiteral("linha %1 com algum texto para encher").arg(r));
            ws.writeNumber(r, 1, r * 1.5);
        }
        saved = book.save();
    }
    EXPECT_FALSE(saved) << "the rows that did not fit must not vanish quietly";
    // Named as the PDF's failures are, with the system's words for the cause.
    EXPECT_TRUE(book.errorString().startsWith(
        QStringLiteral("Não foi possível gravar o arquivo \"%1\": ").arg(path)))
        << book.errorString().toStdString();
    // strerror answers in the encoding of the locale, so its text is converted from that before it
    // is looked for in the message.
    EXPECT_TRUE(book.errorString().contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
        << book.errorString().toStdString();
    // The cause as a value too, for a caller that acts on it.
    EXPECT_EQ(book.fault().kind, Kind::FileTooLarge);
    // The limit is given in bytes, here 65536, so a caller can name it without taking the message
    // apart.
    EXPECT_EQ(book.fault().sizeLimit, 64 * 1024);
    EXPECT_EQ(readFile(path), QByteArray("old"));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("cheio.xlsx")});
}
