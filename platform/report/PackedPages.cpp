/*
 * Keeps report pages as byte strings, compressing them on a background thread while the owner goes
 * on appending. The mutex guards the entries, the index of the next page to take and the
 * generation counter, and it is released around each compression. Readers accept an entry in
 * either form, so they never wait for the thread to catch up.
 */
#include "PackedPages.h"

#include "ReportError.h"

namespace platform {

// The flag is set under the mutex so the thread cannot miss it between testing its condition and
// going to sleep. Pages still waiting are dropped uncompressed.
PackedPages::~PackedPages() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

qsizetype PackedPages::size() const {
    const std::lock_guard lock(m_mutex);
    return qsizetype(m_entries.size());
}

void PackedPages::append(const ReportPage& page) {
    QByteArray stream = page.stream();
    std::unique_lock lock(m_mutex);
    if (qsizetype(m_entries.size()) - m_next >= kBacklog) {
        // The thread is behind (the machine is busy): this page waits for no one, and memory
        // stays bounded.
        lock.unlock();
        QByteArray packed = ReportPage::compress(stream);
        lock.lock();
        m_entries.push_back({std::move(packed), true});
        return;
    }
    // The entry goes in before the thread is first started, so the thread finds work at once.
    m_entries.push_back({std::move(stream), false});
    if (!m_thread.joinable())
        m_thread = std::thread([this] { compressInBackground(); });
    lock.unlock();
    m_wake.notify_one();
}

void PackedPages::assign(QVector<QByteArray> packed) {
    const std::lock_guard lock(m_mutex);
    // Tells the thread that a page it is compressing right now belongs to the old set and must be
    // discarded.
    ++m_generation;
    m_entries.clear();
    m_entries.reserve(size_t(packed.size()));
    for (QByteArray& p : packed)
        m_entries.push_back({std::move(p), true});
    // All entries are already packed, so the thread has nothing to take.
    m_next = qsizetype(m_entries.size());
}

void PackedPages::clear() {
    const std::lock_guard lock(m_mutex);
    ++m_generation;
    m_entries.clear();
    m_next = 0;
}

ReportPage PackedPages::page(qsizetype index) const {
    Entry e;
    {
        const std::lock_guard lock(m_mutex);
        // The copy shares its bytes with the entry, so the lock is short and decoding runs outside
        // it.
        e = m_entries.at(size_t(index));
    }
    if (e.compressed)
        return ReportPage::unpack(e.bytes);
    ReportPage page;
    if (!ReportPage::readStream(e.bytes, page))
        throw ReportError(QStringLiteral("Uma página guardada do relatório está danificada."));
    return page;
}

QVector<QByteArray> PackedPages::packed(qsizetype index, qsizetype count) const {
    QVector<QByteArray> out;
    out.reserve(count);
    for (qsizetype i = index; i < index + count; ++i) {
        std::unique_lock lock(m_mutex);
        Entry e = m_entries.at(size_t(i));
        if (!e.compressed) {
            lock.unlock();
            e.bytes = ReportPage::compress(e.bytes);
            lock.lock();
            // The thread may have finished it meanwhile: either copy is the same bytes.
            m_entries[size_t(i)] = {e.bytes, true};
        }
        out.append(e.bytes);
    }
    return out;
}

void PackedPages::compressInBackground() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_next < qsizetype(m_entries.size()); });
        if (m_stop)
            return;
        // The index is claimed before the lock is released, so a page is taken once, even when its
        // compression fails.
        const size_t i = size_t(m_next++);
        if (m_entries[i].compressed)
            continue;
        const QByteArray stream = m_entries[i].bytes;
        const quint64 generation = m_generation;
        lock.unlock();
        QByteArray packed;
        try {
            packed = ReportPage::compress(stream);
        } catch (...) {
            // Left as it is: reading it needs no compression, and packed() tries again.
            lock.lock();
            continue;
        }
        lock.lock();
        // The generation is tested first: if it is unchanged the entries were not cleared, and i
        // is still a valid index.
        if (generation == m_generation && !m_entries[i].compressed)
            m_entries[i] = {std::move(packed), true};
    }
}

} // namespace platform
