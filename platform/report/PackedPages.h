#pragma once

#include "ReportPage.h"

#include <QByteArray>
#include <QVector>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

/// The pages a viewer keeps, packed as ReportPage::pack() packs them. A page handed over has its
/// stored form written at once and is compressed on a thread of this object's, so the layout
/// that hands over page after page does not wait for zlib; only the last few pages wait
/// uncompressed at any time. Every member is called from the owner's thread.
class PackedPages {
public:
    PackedPages() = default;
    ~PackedPages();
    PackedPages(const PackedPages&) = delete;
    PackedPages& operator=(const PackedPages&) = delete;

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    void append(const ReportPage& page);
    /// Pages read from an archive (ReportArchive::read() has checked them).
    void assign(QVector<QByteArray> packed);
    void clear();
    /// The page at `index` (from 0). Throws ReportError when its bytes are damaged.
    ReportPage page(qsizetype index) const;
    /// `count` pages from `index`, packed.
    QVector<QByteArray> packed(qsizetype index, qsizetype count) const;

    /// Pages that may wait uncompressed before a page handed over is compressed at once.
    static constexpr qsizetype kBacklog = 32;

private:
    struct Entry {
        QByteArray bytes;
        bool compressed = false;
    };
    void compressInBackground();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    mutable std::vector<Entry> m_entries;
    qsizetype m_next = 0;     ///< the first page the thread has not taken yet
    quint64 m_generation = 0; ///< changes when the pages are replaced
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace platform
