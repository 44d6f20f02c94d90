#pragma once

#include "PageItem.h"

#include <QByteArray>
#include <QSizeF>
#include <QVector>

namespace platform {

/// A laid-out page: the paper size and the items to draw, device-independent.
struct ReportPage {
    int pageNumber = 0; ///< 1-based
    QSizeF sizeMm;      ///< paper in its orientation
    QVector<PageItem> items;

    bool operator==(const ReportPage&) const = default;

    /// One line per item, positions to 0.01 mm, for golden tests and diagnostics:
    /// `text 12.70 20.64 113.24x3.39 left "Arial 9 italic" "EMPRESA X"`.
    QString toText() const;

    /// The most memory one page may take unpacked, its pictures decoded included. A page
    /// of text takes a few hundred KiB at most; a packed page that would unpack to more is
    /// refused before anything that large is allocated.
    static constexpr qsizetype kMaxUnpackedBytes = 32 * 1024 * 1024;

    /// A compact copy for keeping many pages (the viewer keeps every page of a report); it
    /// keeps every field of every item, so unpack(pack()) draws exactly as the page itself.
    QByteArray pack() const;
    /// pack() in two steps: the page's stored form uncompressed (cheap), then compressed.
    /// compress() touches nothing but its argument, so it may run on any thread.
    QByteArray stream() const;
    static QByteArray compress(const QByteArray& stream);
    /// The page of pack(). Throws ReportError when the bytes are not a page that pack() can
    /// make (see read()).
    static ReportPage unpack(const QByteArray& packed);
    /// Reads packed bytes from outside (an archive file): every field is checked for its
    /// range (paper size, item kinds, font indices, finite positions, colours, pictures) and
    /// memory stays within kMaxUnpackedBytes. Returns false for anything pack() cannot have
    /// made, and `out` is then unspecified.
    static bool read(const QByteArray& packed, ReportPage& out);
    /// read() for the uncompressed form of stream().
    static bool readStream(const QByteArray& stream, ReportPage& out);
};

} // namespace platform
