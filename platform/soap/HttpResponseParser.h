#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace platform::soap {

/// Reads one HTTP/1.x response as its bytes arrive: status line, header fields, and a body
/// framed by Content-Length, by chunked transfer coding or by the end of the connection. It
/// holds no more than one line of the head at a time, within fixed bounds, and hands the body
/// on as it comes, so what a server sends costs memory only where the caller keeps it.
class HttpResponseParser {
public:
    struct Limits {
        qint64 maxBody = 16 * 1024 * 1024; ///< body bytes as sent (before any content coding)
        qsizetype maxLine = 16 * 1024;     ///< a status line or header field, its CR counted
        int maxFields = 100;               ///< header and trailer fields together
        qint64 maxHead = 64 * 1024;    ///< status lines, fields and trailers of the whole response
        qsizetype maxChunkLine = 1024; ///< a chunk-size line with its extensions
    };

    enum class Failure {
        None,
        Protocol, ///< bytes that are no HTTP/1.x response, or one cut off
        TooLarge, ///< a limit was passed
    };

    explicit HttpResponseParser(const Limits& limits) : m_limits(limits) {}

    /// Reads the next bytes; body bytes are appended to *body. False once the response failed;
    /// bytes after a complete response are ignored.
    bool feed(const char* data, qsizetype size, QByteArray* body);
    /// The connection ended: completes a body that runs until then, fails any other unfinished
    /// response. Returns done().
    bool closed();

    bool headComplete() const { return m_state > State::Head; }
    bool done() const { return m_state == State::Done; }
    Failure failure() const { return m_failure; }
    QString error() const { return m_error; }

    /// The final response's status and reason phrase (not those of a 1xx interim answer);
    /// 0 and empty before its status line.
    int status() const { return m_status; }
    QByteArray reason() const { return m_reason; }
    /// The values of every field of that name (case-insensitive), in order, joined by ", ";
    /// empty when there is none.
    QByteArray header(const QByteArray& name) const;

private:
    enum class State { StatusLine, Head, ChunkSize, ChunkData, ChunkEnd, Trailer, Body, Done };

    bool fail(Failure failure, const QString& why);
    bool takeLine(const char*& p, const char* end, qsizetype max, const QString& what,
                  QByteArray* line);
    bool statusLine(const QByteArray& line);
    bool fieldLine(const QByteArray& line, bool trailer);
    bool headEnded();
    bool chunkSize(const QByteArray& line);
    bool bodyBytes(qint64 count);

    Limits m_limits;
    State m_state = State::StatusLine;
    Failure m_failure = Failure::None;
    QString m_error;
    QByteArray m_line; ///< the unfinished line
    bool m_lineEnded = false;
    qint64 m_headBytes = 0;
    int m_fields = 0;
    int m_status = 0;
    QByteArray m_reason;
    QList<std::pair<QByteArray, QByteArray>> m_headers; ///< names in lower case
    qint64 m_remaining = -1; ///< of a Content-Length body or of a chunk; -1 until the close
    qint64 m_bodyBytes = 0;
};

} // namespace platform::soap
