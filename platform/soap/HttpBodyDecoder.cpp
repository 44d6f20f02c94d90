/*
 * Runs the pieces of an HTTP body through one zlib stream whose state lasts from call to call. The
 * constructor picks the wrapper to expect, decode() replaces *out with what each piece yields, and
 * complete() then tells whether the compressed data reached its end. With no coding there is no
 * stream, and pieces are copied unchanged.
 */
#include "HttpBodyDecoder.h"

#include <zlib.h>

namespace platform::soap {

struct HttpBodyDecoder::Stream {
    z_stream z{};
    bool open = false;
    ~Stream() {
        if (open)
            inflateEnd(&z);
    }
    // May run a second time for the raw retry: the old stream is ended first, or its zlib memory
    // would leak. open keeps the destructor from ending a stream that never started.
    bool init(int windowBits) {
        if (open)
            inflateEnd(&z);
        z = z_stream{};
        open = inflateInit2(&z, windowBits) == Z_OK;
        return open;
    }
};

HttpBodyDecoder::HttpBodyDecoder(const QByteArray& contentEncoding) {
    const QByteArray e = contentEncoding.trimmed().toLower();
    if (e.isEmpty() || e == "identity")
        return;
    m_stream = std::make_unique<Stream>();
    // For zlib, adding 16 to the window bits means a gzip wrapper, the plain value a zlib wrapper
    // and a negative one raw data.
    if (e == "gzip" || e == "x-gzip")
        m_valid = m_stream->init(16 + MAX_WBITS);
    else if (e == "deflate")
        m_valid = m_stream->init(MAX_WBITS);
    else
        m_valid = false;
}

HttpBodyDecoder::~HttpBodyDecoder() = default;

bool HttpBodyDecoder::complete() const {
    return !m_stream || m_ended;
}

bool HttpBodyDecoder::decode(const QByteArray& in, QByteArray* out) {
    out->clear();
    if (!m_stream) {
        *out = in;
        return true;
    }
    if (!m_valid)
        return false;
    if (m_ended)
        return in.isEmpty();
    if (!m_triedRaw && m_seen.size() < 64)
        m_seen += in;
    z_stream& z = m_stream->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    char buffer[16384];
    while (z.avail_in > 0 && !m_ended) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        const int rc = inflate(&z, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(sizeof buffer - z.avail_out);
        m_output += produced;
        // Checked before the append, against the total of all calls: with a limit of 20000, a
        // first full buffer of 16384 passes and a second, making 32768, fails without being kept.
        if (m_output > m_maxOutput) {
            m_tooLarge = true;
            return false;
        }
        out->append(buffer, produced);
        if (rc == Z_STREAM_END) {
            m_ended = true;
            // Bytes after the end of the stream are no part of the answer.
            return z.avail_in == 0;
        }
        if (rc == Z_DATA_ERROR && !m_triedRaw && z.total_out == 0 && z.total_in <= 64) {
            // Some servers send "deflate" without the zlib wrapper: start again as raw.
            m_triedRaw = true;
            const QByteArray again = m_seen;
            if (!m_stream->init(-MAX_WBITS))
                return false;
            return decode(again, out);
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            return false;
        if (rc == Z_BUF_ERROR && z.avail_out != 0)
            break;
    }
    m_triedRaw = true;
    return true;
}

} // namespace platform::soap
