#pragma once

#include <QByteArray>

#include <limits>
#include <memory>

namespace platform::soap {

/// Undoes the Content-Encoding of an HTTP body as its bytes arrive (gzip, deflate in its zlib
/// or raw form, or none), and says whether the compressed stream came to its end: a body cut
/// off in the middle must not pass for a shorter answer.
class HttpBodyDecoder {
public:
    /// contentEncoding: the header's value; an encoding it does not know makes valid() false.
    explicit HttpBodyDecoder(const QByteArray& contentEncoding);
    ~HttpBodyDecoder();
    HttpBodyDecoder(const HttpBodyDecoder&) = delete;
    HttpBodyDecoder& operator=(const HttpBodyDecoder&) = delete;

    bool valid() const { return m_valid; }
    /// Decoded bytes beyond this make decode() fail with tooLarge() set: a small compressed
    /// body must not unfold into more than the reader would accept.
    void setMaxOutput(qint64 bytes) { m_maxOutput = bytes; }
    bool tooLarge() const { return m_tooLarge; }
    /// The decoded bytes; false when the bytes are no stream of the encoding.
    bool decode(const QByteArray& in, QByteArray* out);
    /// True when nothing was compressed or the compressed stream reached its end.
    bool complete() const;

private:
    struct Stream;
    std::unique_ptr<Stream> m_stream;
    bool m_valid = true;
    bool m_ended = false;
    bool m_triedRaw = false;
    bool m_tooLarge = false;
    qint64 m_maxOutput = std::numeric_limits<qint64>::max();
    qint64 m_output = 0;
    QByteArray m_seen; ///< the first bytes, to retry a deflate body as a raw stream
};

} // namespace platform::soap
