/*
 * Walks a finished package once, entry by entry, and returns the first reason to refuse it, or an
 * empty string. Every part is read through one buffer: sheet parts go to a SheetScan, whose counts
 * are then compared with the caller's tallies, while other XML parts are gathered in memory and
 * parsed whole. Size and CRC are checked once a part is read to its end, before its content is
 * judged. A sheet that never turned up can only be told after the walk has ended.
 */
#include "XlsxPackageCheck.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <string_view>
#include <unzip.h>

namespace platform {

namespace {

// Counts the rows and cells of a sheet as it streams by. Text in the sheet is escaped ("<"
// is "&lt;"), so "<row " and "<c " only ever start those elements.
class SheetScan {
public:
    // Chunks may be cut anywhere, even inside a tag. Both counts run over the carried tail plus
    // the new data, so they must come before the window is trimmed and m_carried is set for the
    // next call.
    void feed(const char* data, size_t size) {
        m_window.append(data, size);
        count("<row ", m_rows);
        count("<c ", m_cells);
        // Keep just enough to find a tag that straddles two chunks, and the document's end.
        constexpr size_t keep = 64;
        if (m_window.size() > keep) {
            m_carried = keep;
            m_window.erase(0, m_window.size() - keep);
        } else {
            m_carried = m_window.size();
        }
    }
    qint64 rows() const { return m_rows; }
    qint64 cells() const { return m_cells; }
    // Meaningful only after the last feed(), since it looks at the tail left in the window. False
    // when nothing was fed.
    bool closed() const {
        std::string_view w(m_window);
        while (!w.empty() && (w.back() == '\n' || w.back() == '\r' || w.back() == ' '))
            w.remove_suffix(1);
        return w.ends_with("</worksheet>");
    }

private:
    // With 64 bytes carried, a "<c " found at 61 ends at 64 and was counted last time; one found
    // at 62 ends at 65, so its last byte is new and it counts now.
    void count(std::string_view tag, qint64& n) const {
        const std::string_view w(m_window);
        // Matches that end inside the carried part were counted with the chunk before.
        for (size_t at = w.find(tag); at != std::string_view::npos; at = w.find(tag, at + 1))
            n += at + tag.size() > m_carried;
    }

    std::string m_window;
    size_t m_carried = 0;
    qint64 m_rows = 0;
    qint64 m_cells = 0;
};

// Closes the package on every way out of verify(), which returns from many places.
struct Zip {
    unzFile file = nullptr;
    ~Zip() {
        if (file)
            unzClose(file);
    }
};

// Gives the parser's message, or an empty string for a well-formed document. It must read to the
// end: a cut shows only when the parser misses the closing tags.
QString checkXml(const QByteArray& xml) {
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    return reader.hasError() ? reader.errorString() : QString();
}

} // namespace

QString XlsxPackageCheck::verify(const QString& path, const std::vector<Tally>& sheets) {
    // Parts other than sheets are a few kB; a part this big is not one this writer makes.
    constexpr qint64 maxSmallPart = 64 * 1024 * 1024;
    // Sheet files are numbered from 1 and the tallies from 0, so sheet1.xml is checked against
    // sheets[0].
    static const QRegularExpression sheetName(QStringLiteral("^xl/worksheets/sheet(\\d+)\\.xml$"));

    Zip zip;
    zip.file = unzOpen64(QFile::encodeName(path).constData());
    if (!zip.file)
        return QStringLiteral("the file does not read back as a zip package");
    std::vector<char> seen(sheets.size(), 0);
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    int rc = unzGoToFirstFile(zip.file);
    while (rc == UNZ_OK) {
        unz_file_info64 info{};
        char rawName[512] = {};
        if (unzGetCurrentFileInfo64(zip.file, &info, rawName, sizeof rawName, nullptr, 0, nullptr,
                                    0) != UNZ_OK)
            return QStringLiteral("a part's entry does not read back");
        const QString name = QString::fromUtf8(rawName);
        if (unzOpenCurrentFile(zip.file) != UNZ_OK)
            return QStringLiteral("the part %1 does not open").arg(name);

        const QRegularExpressionMatch sheet = sheetName.match(name);
        const int sheetIndex = sheet.hasMatch() ? sheet.captured(1).toInt() - 1 : -1;
        const bool isXml =
            name.endsWith(QLatin1String(".xml")) || name.endsWith(QLatin1String(".rels"));
        SheetScan scan;
        QByteArray small;
        quint64 total = 0;
        for (;;) {
            const int n = unzReadCurrentFile(zip.file, buffer.data(), buffer.size());
            if (n < 0) {
                unzCloseCurrentFile(zip.file);
                return QStringLiteral("the part %1 does not read back").arg(name);
            }
            if (n == 0)
                break;
            total += static_cast<quint64>(n);
            if (sheetIndex >= 0)
                scan.feed(buffer.constData(), static_cast<size_t>(n));
            else if (isXml && small.size() + n <= maxSmallPart)
                small.append(buffer.constData(), n);
        }
        // minizip reports a CRC mismatch when a fully read part is closed, so the result of the
        // close is itself a check.
        if (unzCloseCurrentFile(zip.file) != UNZ_OK || total != info.uncompressed_size)
            return QStringLiteral("the part %1 reads back damaged").arg(name);

        if (sheetIndex >= 0) {
            // Must come before sheets is indexed: with two tallies, sheet3.xml gives index 2 and
            // stops here.
            if (sheetIndex >= static_cast<int>(sheets.size()))
                return QStringLiteral("the package holds a sheet too many (%1)").arg(name);
            const Tally& want = sheets[static_cast<size_t>(sheetIndex)];
            if (!scan.closed() || scan.rows() != want.rows || scan.cells() != want.cells)
                return QStringLiteral("sheet %1 was cut short: %2 of %3 rows, %4 of %5 cells")
                    .arg(sheetIndex + 1)
                    .arg(scan.rows())
                    .arg(want.rows)
                    .arg(scan.cells())
                    .arg(want.cells);
            seen[static_cast<size_t>(sheetIndex)] = 1;
        } else if (isXml) {
            // Tests total and not small.size(), because gathering stops at the limit and small
            // would then be incomplete.
            if (total > static_cast<quint64>(maxSmallPart))
                return QStringLiteral("the part %1 is unexpectedly large").arg(name);
            const QString why = checkXml(small);
            if (!why.isEmpty())
                return QStringLiteral("the part %1 was cut short: %2").arg(name, why);
        }
        rc = unzGoToNextFile(zip.file);
    }
    // The loop also ends when stepping to an entry fails; only this code means the whole list was
    // walked.
    if (rc != UNZ_END_OF_LIST_OF_FILE)
        return QStringLiteral("the package's directory does not read back");
    for (size_t i = 0; i < seen.size(); ++i)
        if (!seen[i])
            return QStringLiteral("sheet %1 is missing from the package").arg(i + 1);
    return {};
}

} // namespace platform
