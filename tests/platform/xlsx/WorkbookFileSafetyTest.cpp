// The spreadsheet writer against its surroundings: the users' locale, a disk that fills up
// part-way, a writer killed in the middle, and the leftovers of one killed before.
#include "TestFiles.h"
#include "tests/support/XlsxReadBack.h"

#include "platform/xlsx/Workbook.h"
#include "platform/xlsx/Worksheet.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::Workbook;
using printtest::entries;
using printtest::readFile;
using printtest::readXlsx;
using printtest::writeFile;

namespace {

/// One member of a zip package, read by an independent reader (Python's zipfile).
QByteArray zipMember(const QString& path, const QString& member) {
    QProcess p;
    // The arguments go to Python as a list, with no shell between, so a path with spaces arrives
    // whole. The script writes to the binary stdout, which leaves the member's bytes unchanged.
    p.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, zipfile; "
                        "sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))"),
         path, member});
    p.waitForFinished(60000);
    // A missing member or a broken package ends the script with an error code and gives an empty
    // result, so callers check for empty before they compare.
    return p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray();
}

/// The process locale for the lifetime of the object (as a user's LC_ALL would set it).
class ProcessLocale {
public:
    // The name is copied into a string before the body switches the locale, because setlocale may
    // reuse the buffer it returned.
    explicit ProcessLocale(const char* name) : m_old(std::setlocale(LC_ALL, nullptr)) {
        m_ok = std::setlocale(LC_ALL, name) != nullptr;
    }
    // A failed switch leaves the locale as it was, so restoring it then changes nothing.
    ~ProcessLocale() { std::setlocale(LC_ALL, m_old.c_str()); }
    // To be checked before relying on the locale: after a failed switch the code would run under
    // the old one and prove nothing.
    bool ok() const { return m_ok; }

private:
    std::string m_old;
    bool m_ok = false;
};

// ---- numbers whatever the locale ----------------------------------------------------------

struct LocaleCase {
    const char* name;
    const char* locale;
};

class WorkbookLocaleTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(WorkbookLocaleTest, NumbersAreWrittenInTheFormatsOwnNotation) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("numeros.xlsx"));
    Workbook book;
    book.setFileName(path);
    {
        // The whole write, from begin to save, happens under this locale. The block ends before
        // the file is read, so the checks below run under the former one.
        ProcessLocale locale(GetParam().locale);
        ASSERT_TRUE(locale.ok()) << GetParam().locale
                                 << " is not generated here (scripts/deps.sh generates it)";
        char printed[32];
        std::snprintf(printed, sizeof printed, "%g", 8.801);
        ASSERT_STREQ(printed, "8,801") << "the locale writes a decimal comma, so the case can fail";
        ASSERT_TRUE(book.begin()) << book.errorString().toStdString();
        platform::Worksheet& ws = *book.sheet(0);
        EXPECT_TRUE(ws.writeNumber(0, 0, 8.801));
        EXPECT_TRUE(ws.writeNumber(0, 1, -1234567.125));
        EXPECT_TRUE(ws.writeNumber(0, 2, 1.5e-7));
        // Noon is half a day, so the cell should hold 45366.5, a fraction that a decimal comma
        // could spoil.
        EXPECT_TRUE(ws.writeDateTime(0, 3, QDate(2024, 3, 15), QTime(12, 0)));
        EXPECT_TRUE(ws.setColumnWidth(0, 12.0));
        ASSERT_TRUE(book.save()) << book.errorString().toStdString();
    }

    const QString xml =
        QString::fromUtf8(zipMember(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    ASSERT_FALSE(xml.isEmpty());
    EXPECT_TRUE(xml.contains(QStringLiteral("<v>8.801</v>"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<v>-1234567.125</v>"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<v>45366.5</v>"))) << "the date-time's day count";
    // Looks for a comma only inside a cell value or a width attribute, the places where this sheet
    // holds fractions. Excluding < and the quote keeps a match from running on into the next
    // element or attribute.
    static const QRegularExpression comma(QStringLiteral("<v>[^<]*,|width=\"[^\"]*,"));
    EXPECT_FALSE(xml.contains(comma)) << xml.toStdString();

    QString why;
    const auto sheets = readXlsx(path, &why);
    ASSERT_EQ(sheets.size(), 1) << why.toStdString();
    EXPECT_DOUBLE_EQ(sheets.at(0).at(0, 0).value.toDouble(), 8.801);
    EXPECT_DOUBLE_EQ(sheets.at(0).at(0, 2).value.toDouble(), 1.5e-7);
    // The width is compared with what storedWidth makes of 12.0, not with 12.0 itself, and with a
    // small tolerance for rounding.
    EXPECT_NEAR(sheets.at(0).widths.value(QStringLiteral("A")), printtest::storedWidth(12.0), 0.01);
}

// Both locales write a decimal comma, which the test confirms with snprintf before it writes a
// cell.
const LocaleCase kLocales[] = {
    {"Brazil", "pt_BR.UTF-8"},
    {"Turkey", "tr_TR.UTF-8"},
};

INSTANTIATE_TEST_SUITE_P(Locales, WorkbookLocaleTest, ::testing::ValuesIn(kLocales),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a disk that fills up part-way --------------------------------------------------------

constexpr int kRows = 3000;

// The content depends only on the row number, so two runs give the same sheet and can be compared
// byte for byte. The results of the writes are dropped here; callers learn of a failure from save.
// The dates repeat after 365 rows, from 1 January to 30 December 2024.
void fill(platform::Worksheet& ws, int rows) {
    for (int r = 0; r < rows; ++r) {
        ws.writeText(r, 0, QStringLiteral("linha %1 com algum texto").arg(r));
        ws.writeNumber(r, 1, r * 1.25);
        ws.writeDateTime(r, 2, QDate(2024, 1, 1).addDays(r % 365), QTime(0, 0));
    }
}

/// Writes the rows in a child process whose files may grow to `limit` bytes (a write beyond
/// fails with EFBIG, as on a full disk). 0: the save succeeded; 1: it failed; else a crash.
int writeUnderLimit(const QString& path, rlim_t limit) {
    // The limit and the ignored signal belong to the whole process, so they are set in a child and
    // the test runner keeps its own.
    const pid_t pid = ::fork();
    if (pid == 0) {
        rlimit lim{};
        ::getrlimit(RLIMIT_FSIZE, &lim);
        // Only the soft limit is lowered; the hard one keeps the value just read. The limit holds
        // for each file on its own, not for their sum.
        lim.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &lim);
        // By default this signal kills a process that writes past the limit. Ignored, it lets the
        // write return EFBIG, which the workbook can then report.
        std::signal(SIGXFSZ, SIG_IGN);
        Workbook book;
        book.setFileName(path);
        bool ok = book.begin();
        if (ok)
            fill(*book.sheet(0), kRows);
        // The save is skipped when begin failed. The child then leaves through _exit, which runs
        // no destructors or exit handlers, so the parent finds the folder just as the save left
        // it.
        ok = ok && book.save();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A death by signal is moved above 100, for instance 111 for signal 11, so it cannot be taken
    // for the 0 or 1 of a normal end.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(WorkbookFullDiskTest, ASheetThatDoesNotFitIsNeverDeliveredShort) {
    QTemporaryDir dir;
    // Written without a limit, this file supplies both the sizes that the limits are derived from
    // and the bytes that a successful save must reproduce.
    const QString reference = dir.filePath(QStringLiteral("referencia.xlsx"));
    {
        Workbook book;
        book.setFileName(reference);
        ASSERT_TRUE(book.begin());
        fill(*book.sheet(0), kRows);
        ASSERT_TRUE(book.save()) << book.errorString().toStdString();
    }
    const QByteArray sheet = zipMember(reference, QStringLiteral("xl/worksheets/sheet1.xml"));
    ASSERT_FALSE(sheet.isEmpty());
    // The library keeps the rows in one temporary file (`rows` bytes) and copies them, with the
    // sheet's head and tail, into a second one (`whole` bytes): a limit between the two used
    // to let the copy fail unseen.
    const qsizetype begin = sheet.indexOf("<sheetData>") + qsizetype(sizeof("<sheetData>") - 1);
    const qsizetype end = sheet.indexOf("</sheetData>");
    ASSERT_GT(end, begin);
    // Both sizes are of the unpacked XML. If the rows took 300000 bytes and the whole sheet
    // 300700, the limits tried would be 150000, 299999, 300001, 300350, 300699 and 601400.
    const rlim_t rows = static_cast<rlim_t>(end - begin);
    const rlim_t whole = static_cast<rlim_t>(sheet.size());

    struct Limit {
        rlim_t bytes;
        bool mustFit;
        const char* why;
    };
    const Limit limits[] = {
        {rows / 2, false, "the rows themselves do not fit"},
        {rows - 1, false, "one byte short for the rows"},
        {rows + 1, false, "the rows fit, their copy into the sheet does not"},
        {(rows + whole) / 2, false, "half-way through the copy"},
        {whole - 1, false, "the sheet's last byte does not fit"},
        {whole * 2, true, "room for everything"},
    };
    for (const Limit& l : limits) {
        SCOPED_TRACE(l.why);
        const QString path = dir.filePath(QStringLiteral("cheio.xlsx"));
        // The target exists before each round, so a failed save can be told from one that replaced
        // or removed the file.
        writeFile(path, "old");
        const int result = writeUnderLimit(path, l.bytes);
        ASSERT_TRUE(result == 0 || result == 1) << "the writer crashed: " << result;
        if (l.mustFit)
            EXPECT_EQ(result, 0) << "with room the write succeeds";
        else
            EXPECT_EQ(result, 1) << "the sheet cannot be whole, so the save must fail";
        // Either the new sheet equals the reference in full or the old content is untouched; no
        // third outcome passes.
        if (result == 0)
            EXPECT_EQ(zipMember(path, QStringLiteral("xl/worksheets/sheet1.xml")), sheet)
                << "a file reported written holds every row";
        else
            EXPECT_EQ(readFile(path), QByteArray("old")) << "the old file stays";
        EXPECT_EQ(entries(dir.path()),
                  (QStringList{QStringLiteral("cheio.xlsx"), QStringLiteral("referencia.xlsx")}))
            << "nothing is left behind";
        QFile::remove(path);
    }
}

// ---- nothing left behind -------------------------------------------------------------------

TEST(WorkbookLeftoversTest, AWriterKilledMidWayLeavesNothingBehind) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("morto.xlsx"));
    writeFile(path, "old");
    // The pipe tells the parent when the child is well into its rows, so the kill does not depend
    // on a guessed delay.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        Workbook book;
        book.setFileName(path);
        if (!book.begin())
            ::_exit(1);
        platform::Worksheet& ws = *book.sheet(0);
        // Far more rows than the parent waits for, so the kill lands in the middle of writing. The
        // child never calls save.
        for (int r = 0; r < 1000000; ++r) {
            ws.writeText(r, 0, QStringLiteral("linha %1").arg(r));
            if (r == 2000) {
                const char byte = 1;
                (void)!::write(ready[1], &byte, 1);
            }
        }
        ::_exit(2);
    }
    ::close(ready[1]);
    char byte = 0;
    // Blocks until row 2000 is written. The parent has closed its own write end, so a child that
    // ends early makes this return 0 and the test fails instead of hanging.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the writer got under way";
    ::close(ready[0]);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Shows that the child was still writing when killed and had not reached its own exit.
    ASSERT_TRUE(WIFSIGNALED(status));
    // SIGKILL lets no destructor or handler run, so a working file with a name in this folder
    // would still be listed.
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("morto.xlsx")});
    EXPECT_EQ(readFile(path), QByteArray("old"));
}

// Sets the access and modification times back by the given seconds. A failed assertion here ends
// only this function, not the calling test.
void age(const QString& path, int seconds) {
    const qint64 when = QDateTime::currentSecsSinceEpoch() - seconds;
    timeval times[2] = {{static_cast<time_t>(when), 0}, {static_cast<time_t>(when), 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
}

TEST(WorkbookLeftoversTest, TheNextWriteRemovesOnlyItsOwnStaleLeftovers) {
    QTemporaryDir dir;
    const auto at = [&](const char* name) { return dir.filePath(QString::fromUtf8(name)); };
    struct Entry {
        const char* name;
        int ageSeconds;
        bool removed;
        const char* why;
    };
    // Only the first entry meets every condition: a dot, the target's name, a dot and six letters
    // or digits, old enough and not locked. Each other entry breaks one of them. The table puts
    // the age limit somewhere between 5 seconds and an hour.
    const Entry files[] = {
        {".dados.xlsx.Ab3xZ9", 3600, true, "an hour-old leftover of this name: a dead writer's"},
        {".dados.xlsx.Qw12er", 5, false, "too fresh to be sure its writer is gone"},
        {".dados.xlsx.Lock12", 3600, false, "locked: its writer is alive"},
        {".dados.xlsx.abc", 3600, false, "not the pattern"},
        {".dados.xlsx.Ab3xZ9.bak", 3600, false, "not the pattern"},
        {".outro.xlsx.Ab3xZ9", 3600, false, "another file's"},
        {"dados.xlsx.Ab3xZ9", 3600, false, "not hidden: not ours"},
    };
    for (const Entry& e : files) {
        writeFile(at(e.name), "leftover");
        age(at(e.name), e.ageSeconds);
    }
    // A flock belongs to the open file, not to the process, so this descriptor counts as a foreign
    // lock even though the workbook runs in the same process. It stays open until after the save.
    const int held = ::open(QFile::encodeName(at(".dados.xlsx.Lock12")).constData(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    Workbook book;
    book.setFileName(at("dados.xlsx"));
    ASSERT_TRUE(book.begin());
    book.sheet(0)->writeNumber(0, 0, 1.0);
    ASSERT_TRUE(book.save()) << book.errorString().toStdString();
    ::close(held);

    for (const Entry& e : files)
        EXPECT_EQ(QFile::exists(at(e.name)), !e.removed) << e.name << ": " << e.why;
    EXPECT_TRUE(QFile::exists(at("dados.xlsx")));
}

} // namespace
