/*
 * Writes and reads the file that keeps a report's packed pages: magic and version, each page after
 * its four-byte size, then the page count and a hash of all that precedes it. The Writer passes
 * everything but the hash through put(), which feeds the hash as it writes, and commit() must come
 * last to close the file and give it its name. read() walks the same layout and returns the pages
 * only once sizes, hash, count and page contents have all been checked.
 */
#include "ReportArchive.h"

#include "ReportError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <cerrno>

namespace platform {

namespace {

const QByteArray& magic() {
    static const QByteArray m = QByteArrayLiteral("VELTARAF");
    return m;
}

constexpr int kHashSize = 32;
// magic, version; page count and hash at the end
constexpr qint64 kHeaderSize = 8 + 4;
// The header takes 12 bytes and the trailer 36, so read() treats a file under 48 bytes as damaged.
constexpr qint64 kTrailerSize = 4 + kHashSize;

// Most significant byte first, whatever the machine: 258 becomes 00 00 01 02.
QByteArray be32(quint32 v) {
    QByteArray b(4, Qt::Uninitialized);
    qToBigEndian(v, b.data());
    return b;
}

quint32 readBe32(const char* p) {
    return qFromBigEndian<quint32>(p);
}

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

[[noreturn]] void damaged(const QString& path) {
    throw ReportError(QStringLiteral("O arquivo de relatório %1 está incompleto ou danificado.")
                          .arg(shown(path)));
}

/// A write of the archive at `path` that failed; `error` is the errno the failing call left.
[[noreturn]] void cannotWrite(int error, const QString& path, const QString& qtWords) {
    throw ReportError(FileFault::ofWrite(
        error, path,
        QStringLiteral("Não foi possível gravar o arquivo de relatório %1").arg(shown(path)),
        qtWords));
}

} // namespace

bool ReportArchive::isArchiveName(const QString& path) {
    // Only what follows the last dot counts, so "a.b.RAF" is an archive name and "a.raf.pdf" is
    // not.
    return QFileInfo(path).suffix().compare(QLatin1String("raf"), Qt::CaseInsensitive) == 0;
}

QVector<QByteArray> ReportArchive::read(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Não foi possível abrir o arquivo de relatório %1: %2")
                              .arg(shown(path), f.errorString()));
    auto readFailed = [&] {
        throw ReportError(QStringLiteral("Não foi possível ler o arquivo de relatório %1: %2")
                              .arg(shown(path), f.errorString()));
    };
    // Read piece by piece, each piece no larger than the bytes the file still has.
    auto take = [&](qint64 n) {
        // A device error and a short read are told apart: the first reports the system's reason,
        // the second means a damaged file.
        QByteArray b = f.read(n);
        if (f.error() != QFileDevice::NoError)
            readFailed();
        if (b.size() != n)
            damaged(path);
        return b;
    };
    const qint64 fileSize = f.size();
    // Read without take(), so that a short file of another kind is reported as not being an
    // archive rather than as a damaged one.
    const QByteArray head = f.read(kHeaderSize);
    if (f.error() != QFileDevice::NoError)
        readFailed();
    if (!head.startsWith(magic()))
        throw ReportError(
            QStringLiteral("O arquivo %1 não é um arquivo de relatório.").arg(shown(path)));
    if (head.size() < kHeaderSize || fileSize < kHeaderSize + kTrailerSize)
        damaged(path);
    const quint32 version = readBe32(head.constData() + magic().size());
    if (version != kVersion)
        throw ReportError(QStringLiteral("O arquivo de relatório %1 é da versão %2; este "
                                         "programa lê a versão %3.")
                              .arg(shown(path))
                              .arg(version)
                              .arg(kVersion));
    // The size shown is rounded up to whole MiB: 1048577 bytes show as 2.
    if (fileSize > kMaxFileBytes)
        throw ReportError(QStringLiteral("O arquivo de relatório %1 tem %2 MiB; este programa "
                                         "abre arquivos de até %3 MiB.")
                              .arg(shown(path))
                              .arg((fileSize + (1 << 20) - 1) >> 20)
                              .arg(kMaxFileBytes >> 20));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(head);
    // Pages fill the space from the header to here. With one page of 100 bytes the file has 152
    // bytes and end is 116; at goes from 12 to 16 after the size and to 116 after the page.
    const qint64 end = fileSize - kTrailerSize;
    QVector<QByteArray> pages;
    qint64 at = kHeaderSize;
    while (at < end) {
        if (end - at < 4)
            damaged(path);
        const QByteArray sizeBytes = take(4);
        hash.addData(sizeBytes);
        const quint32 size = readBe32(sizeBytes.constData());
        at += 4;
        // Checked before take() asks for the bytes, so a wrong size can neither reach into the
        // trailer nor request a huge buffer.
        if (size == 0 || qint64(size) > end - at || qint64(size) > kMaxPackedPageBytes)
            damaged(path);
        pages.append(take(size));
        hash.addData(pages.last());
        at += size;
    }
    const QByteArray countBytes = take(4);
    hash.addData(countBytes);
    // The count is part of the hash, but the hash is not part of itself. Bytes left over here mean
    // the file grew after its size was taken.
    if (hash.result() != take(kHashSize) || !f.atEnd())
        damaged(path);
    if (readBe32(countBytes.constData()) != quint32(pages.size()))
        damaged(path);
    if (pages.isEmpty())
        throw ReportError(
            QStringLiteral("O arquivo de relatório %1 não tem nenhuma página.").arg(shown(path)));
    // A checksum only says the file is as some program wrote it: each page is checked for
    // what this program can draw before any is shown.
    ReportPage page;
    for (const QByteArray& packed : std::as_const(pages))
        if (!ReportPage::read(packed, page))
            damaged(path);
    return pages;
}

ReportArchive::Writer::Writer(const QString& path)
    : m_path(path), m_file(std::make_unique<QSaveFile>(path)) {
    // Nothing is on disk yet, as the QSaveFile creates its file only in open().
    if (path.trimmed().isEmpty())
        throw ReportError(QStringLiteral("Não foi informado o arquivo de relatório."));
    // Cleared so that a failure that sets no errno is not blamed on an older one.
    errno = 0;
    if (!m_file->open(QIODevice::WriteOnly))
        cannotWrite(errno, path, m_file->errorString());
    put(magic());
    put(be32(kVersion));
}

ReportArchive::Writer::~Writer() {
    // After a successful commit() the file is closed and this does nothing. Otherwise the
    // temporary file is dropped, and a file already under the name stays as it was.
    if (m_file->isOpen())
        m_file->cancelWriting();
}

void ReportArchive::Writer::put(const QByteArray& bytes) {
    m_hash.addData(bytes);
    errno = 0;
    if (m_file->write(bytes) != bytes.size())
        cannotWrite(errno, m_path, m_file->errorString());
}

void ReportArchive::Writer::addPacked(const QByteArray& packed) {
    // The size goes through put() as well, so the hash covers it as read() expects.
    put(be32(quint32(packed.size())));
    put(packed);
    ++m_pages;
}

void ReportArchive::Writer::commit() {
    // The count must go in before the hash is taken; the hash is then written directly, since
    // put() would add it to itself.
    put(be32(m_pages));
    const QByteArray hash = m_hash.result();
    errno = 0;
    // The last buffered bytes go out here: QSaveFile's commit() takes a short write of them
    // for success, and would name a cut file as the archive.
    if (m_file->write(hash) != hash.size() || !m_file->flush() || !m_file->commit())
        cannotWrite(errno, m_path, m_file->errorString());
}

void ReportArchive::write(const QString& path, const QVector<QByteArray>& packedPages) {
    Writer w(path);
    for (const QByteArray& p : packedPages)
        w.addPacked(p);
    w.commit();
}

} // namespace platform
