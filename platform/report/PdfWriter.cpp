#include "PdfWriter.h"

#include <QFileDevice>
#include <QIODevice>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <zlib.h>

namespace platform {

namespace {

constexpr qsizetype kFlushAt = 256 * 1024;

// Level 2 makes the content streams of a report's pages 7 to 9 % smaller than level 1 for
// 3 to 6 % more deflating, which the second thread does (level 3: 13 to 18 % smaller for 20 to
// 50 % more; the default level: 27 to 32 % smaller for three times the work). The font subsets
// and images are a few kilobytes in all.
constexpr int kDeflateLevel = 2;

} // namespace

struct PdfWriter::Deflater {
    z_stream z{};
    bool ready = false;

    ~Deflater() {
        if (ready)
            deflateEnd(&z);
    }

    /// Deflates `data` whole into `out`; zlib's Z_STREAM_END, or its error.
    int run(const QByteArray& data, QByteArray& out) {
        int rc = Z_OK;
        if (!ready) {
            rc = deflateInit(&z, kDeflateLevel);
            ready = rc == Z_OK;
        } else {
            rc = deflateReset(&z);
        }
        if (rc != Z_OK)
            return rc;
        out.resize(qsizetype(deflateBound(&z, uLong(data.size()))));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        z.avail_in = uInt(data.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        rc = ::deflate(&z, Z_FINISH);
        if (rc == Z_STREAM_END)
            out.resize(qsizetype(z.total_out));
        return rc;
    }
};

/// A thread that deflates one stream at a time. Only ever one stream is in it: the memory it
/// holds is that stream and its deflated form.
class PdfWriter::Background {
public:
    Background() : m_thread([this] { loop(); }) {}
    ~Background() {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void start(const QByteArray& data) {
        {
            std::lock_guard lock(m_mutex);
            m_in = data;
            m_busy = true;
        }
        m_wake.notify_all();
    }
    /// Waits for the stream; zlib's result, the deflated bytes in out().
    int wait() {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return !m_busy; });
        m_in = QByteArray(); // the caller's buffer is its own again
        return m_rc;
    }
    const QByteArray& out() const { return m_out; }

private:
    void loop() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_busy || m_quit; });
            if (m_quit)
                return;
            lock.unlock();
            const int rc = m_deflater.run(m_in, m_out);
            lock.lock();
            m_rc = rc;
            m_busy = false;
            m_wake.notify_all();
        }
    }

    Deflater m_deflater;
    QByteArray m_in;
    QByteArray m_out;
    int m_rc = Z_OK;
    bool m_busy = false;
    bool m_quit = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread; // last: it starts once everything above is in place
};

PdfWriter::PdfWriter(QIODevice& device)
    : m_device(device), m_offsets(1, 0), m_deflater(std::make_unique<Deflater>()) {
    m_buffer.reserve(kFlushAt + 64 * 1024);
    // A comment of high bytes on the second line marks the file as binary for transfer tools.
    m_buffer.append("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

PdfWriter::~PdfWriter() = default;

int PdfWriter::reserve() {
    m_offsets.push_back(-1);
    return int(m_offsets.size()) - 1;
}

void PdfWriter::beginObject(int number) {
    m_offsets[size_t(number)] = m_written + m_buffer.size();
    appendInt(m_buffer, number);
    m_buffer.append(" 0 obj\n");
}

void PdfWriter::endObject() {
    m_buffer.append("\nendobj\n");
    if (m_buffer.size() >= kFlushAt)
        flush();
}

void PdfWriter::streamObject(int number, const QByteArray& dict, const QByteArray& data,
                             bool deflate) {
    if (!deflate) {
        writeStream(number, dict, data, false);
        return;
    }
    if (failed())
        return;
    const int rc = m_deflater->run(data, m_deflated);
    if (rc != Z_STREAM_END) {
        fail(QStringLiteral("compression failed (zlib %1)").arg(rc));
        return;
    }
    writeStream(number, dict, m_deflated, true);
}

void PdfWriter::startStream(const QByteArray& data) {
    if (!m_background)
        m_background = std::make_unique<Background>();
    m_background->start(data);
    m_started = true;
}

void PdfWriter::finishStream(int number, const QByteArray& dict) {
    if (!m_started)
        return;
    m_started = false;
    const int rc = m_background->wait();
    if (failed())
        return;
    if (rc != Z_STREAM_END) {
        fail(QStringLiteral("compression failed (zlib %1)").arg(rc));
        return;
    }
    writeStream(number, dict, m_background->out(), true);
}

void PdfWriter::writeStream(int number, const QByteArray& dict, const QByteArray& body,
                            bool deflated) {
    beginObject(number);
    m_buffer.append("<<");
    m_buffer.append(dict);
    m_buffer.append("/Length ");
    appendInt(m_buffer, body.size());
    if (deflated)
        m_buffer.append("/Filter/FlateDecode");
    m_buffer.append(">>stream\n");
    if (body.size() > kFlushAt) {
        flush();
        errno = 0;
        if (!failed() && m_device.write(body) != body.size())
            failWrite(errno);
        m_written += body.size();
    } else {
        m_buffer.append(body);
    }
    m_buffer.append("\nendstream");
    endObject();
}

void PdfWriter::finish(int root, int info) {
    const qint64 xref = m_written + m_buffer.size();
    m_buffer.append("xref\n0 ");
    appendInt(m_buffer, qsizetype(m_offsets.size()));
    m_buffer.append("\n0000000000 65535 f \n");
    for (size_t i = 1; i < m_offsets.size(); ++i) {
        if (m_offsets[i] < 0) {
            fail(QStringLiteral("object %1 was never written").arg(i));
            return;
        }
        // Entries are exactly 20 bytes: ten digits of offset, generation, type, end of line.
        char line[20] = {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0',
                         ' ', '0', '0', '0', '0', '0', ' ', 'n', ' ', '\n'};
        qint64 v = m_offsets[i];
        for (int digit = 9; digit >= 0 && v > 0; --digit, v /= 10)
            line[digit] = char('0' + v % 10);
        m_buffer.append(line, 20);
        if (m_buffer.size() >= kFlushAt)
            flush();
    }
    m_buffer.append("trailer\n<</Size ");
    appendInt(m_buffer, qsizetype(m_offsets.size()));
    m_buffer.append("/Root ");
    appendInt(m_buffer, root);
    m_buffer.append(" 0 R/Info ");
    appendInt(m_buffer, info);
    m_buffer.append(" 0 R>>\nstartxref\n");
    appendInt(m_buffer, xref);
    m_buffer.append("\n%%EOF\n");
    flush();
}

void PdfWriter::flush() {
    errno = 0;
    if (!failed() && !m_buffer.isEmpty() && m_device.write(m_buffer) != m_buffer.size())
        failWrite(errno);
    m_written += m_buffer.size();
    m_buffer.clear();
}

void PdfWriter::fail(const QString& why) {
    if (!m_error.isEmpty())
        return;
    m_error = why.isEmpty() ? QStringLiteral("write error") : why;
    m_fault.kind = FileFault::Kind::Other;
    m_fault.systemText = m_error;
}

void PdfWriter::failWrite(int error) {
    if (!m_error.isEmpty())
        return;
    // Taken now: the errno of the write is the cause, and Qt's file loses it after a short
    // write ("Unknown error").
    if (const auto* file = qobject_cast<const QFileDevice*>(&m_device))
        m_fault = FileFault::ofWrite(error, file->fileName(), QString(), file->errorString());
    else if (error != 0)
        m_fault = FileFault::fromErrno(error, QString());
    else
        m_fault = {FileFault::Kind::Other, m_device.errorString(), -1, QString()};
    m_error = m_fault.systemText.isEmpty() ? QStringLiteral("write error") : m_fault.systemText;
    m_fault.systemText = m_error;
}

void PdfWriter::appendInt(QByteArray& out, long long value) {
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, r.ptr - digits);
}

void PdfWriter::appendReal(QByteArray& out, double value, int decimals) {
    static constexpr long long kScale[] = {1, 10, 100, 1000, 10000};
    decimals = std::clamp(decimals, 0, 4);
    if (!std::isfinite(value))
        value = 0;
    long long scaled = std::llround(value * double(kScale[decimals]));
    if (scaled < 0) {
        out.append('-');
        scaled = -scaled;
    }
    appendInt(out, scaled / kScale[decimals]);
    long long frac = scaled % kScale[decimals];
    if (frac == 0)
        return;
    int width = decimals;
    while (frac % 10 == 0) {
        frac /= 10;
        --width;
    }
    char digits[8];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = char('0' + frac % 10);
        frac /= 10;
    }
    out.append('.');
    out.append(digits, width);
}

} // namespace platform
