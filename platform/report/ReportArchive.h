#pragma once

#include "ReportPage.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <QVector>
#include <memory>

class QSaveFile;

namespace platform {

/// A report archive: the laid-out pages of a report kept in a file, to be shown and printed
/// again without its data.
///
/// The file holds the magic "VELTARAF", a format version, the pages as ReportPage::pack()
/// makes them (each preceded by its size), then the page count and a SHA-256 of everything
/// before it. A file that is not an archive, of another version, cut short or altered is
/// refused as a whole: no part of it is shown as if it were the report.
class ReportArchive {
public:
    /// The version this program writes and reads.
    static constexpr quint32 kVersion = 1;
    /// The suffix that names an archive ("raf") where a printer may also write a PDF file.
    static bool isArchiveName(const QString& path);

    /// The largest archive read: its pages stay in memory packed, about as large as the file.
    static constexpr qint64 kMaxFileBytes = qint64(512) * 1024 * 1024;
    /// The largest packed page read (a page unpacks to at most ReportPage::kMaxUnpackedBytes).
    static constexpr qint64 kMaxPackedPageBytes = ReportPage::kMaxUnpackedBytes + 4096;

    /// Reads every page of an archive, the file in pieces, and checks every page's fields.
    /// Throws ReportError naming the file and the fault; an archive without pages, larger than
    /// kMaxFileBytes or with any page that this program would not write is refused whole.
    static QVector<QByteArray> read(const QString& path);

    /// Writes an archive page by page; the file appears under its name only by commit(), and
    /// a writer dropped before commit() leaves any earlier file of that name as it was.
    class Writer {
    public:
        /// Throws ReportError when the file cannot be created.
        explicit Writer(const QString& path);
        ~Writer();
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;

        void addPage(const ReportPage& page) { addPacked(page.pack()); }
        void addPacked(const QByteArray& packed);
        /// Finishes the file; throws ReportError when it cannot be written.
        void commit();
        int pageCount() const { return m_pages; }

    private:
        void put(const QByteArray& bytes);
        QString m_path;
        std::unique_ptr<QSaveFile> m_file;
        QCryptographicHash m_hash{QCryptographicHash::Sha256};
        quint32 m_pages = 0;
    };

    /// Writes the pages (packed) to an archive in one go.
    static void write(const QString& path, const QVector<QByteArray>& packedPages);
};

} // namespace platform
