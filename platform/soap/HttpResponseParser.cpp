/*
 * Parses an HTTP/1.x response as a state machine that can stop at any byte and go on with the next
 * feed(). feed() collects head and chunk lines through takeLine() and passes each whole line to
 * the handler of the current state, which checks it and sets the next state. headEnded() decides
 * how the body is framed; body bytes skip the line buffer and go straight to the caller. The first
 * failure is recorded by fail() and stops the loop for good, while closed() settles a response
 * whose end is the end of the connection.
 */
#include "HttpResponseParser.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace platform::soap {

namespace {

// Space and colon are not in the set, so a field line such as "Name : x" is refused by
// fieldLine().
bool isTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArray("!#$%&'*+-.^_`|~").contains(c);
}

// The -1 for other characters is what ends the digit loop in chunkSize().
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Returns false so that a check can fail and return in one statement. The state stays where it
// was; it is m_failure that keeps feed() from reading on.
bool HttpResponseParser::fail(Failure failure, const QString& why) {
    m_failure = failure;
    m_error = why;
    m_line.clear();
    return false;
}

// Takes bytes up to the next LF into m_line; true with *line set (without CR LF) when the line
// is whole. A line that would pass max fails before its bytes are kept.
bool HttpResponseParser::takeLine(const char*& p, const char* end, qsizetype max,
                                  const QString& what, QByteArray* line) {
    const char* lf = std::find(p, end, '\n');
    const qsizetype taken = lf - p + (lf < end ? 1 : 0);
    // The part kept from earlier calls counts too, so a line sent in small pieces meets the same
    // bound. A CR before the LF is counted, the LF is not.
    if (m_line.size() + (lf - p) > max)
        return fail(Failure::TooLarge,
                    QStringLiteral("%1 is longer than %2 bytes").arg(what).arg(max));
    const bool head =
        m_state == State::StatusLine || m_state == State::Head || m_state == State::Trailer;
    // This total is never reset, so it bounds many short lines together, including those of
    // interim answers and trailers. Chunk-size lines are left out of it.
    if (head && (m_headBytes += taken) > m_limits.maxHead)
        return fail(
            Failure::TooLarge,
            QStringLiteral("the answer's header is larger than %1 bytes").arg(m_limits.maxHead));
    m_line.append(p, lf - p);
    p += taken;
    // No LF yet: the input is used up and the partial line waits in m_line for the next call.
    if (lf == end)
        return false;
    // The CR is optional, so lines ending in a bare LF are accepted as well.
    if (m_line.endsWith('\r'))
        m_line.chop(1);
    *line = std::exchange(m_line, QByteArray());
    return true;
}

bool HttpResponseParser::statusLine(const QByteArray& line) {
    // HTTP-version SP 3DIGIT SP reason-phrase; some servers leave out the space before an
    // empty reason.
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || !std::isdigit(uchar(line[7])) ||
        line[8] != ' ' ||
        !std::all_of(line.begin() + 9, line.begin() + 12,
                     [](char c) { return std::isdigit(uchar(c)); }) ||
        (line.size() > 12 && line[12] != ' '))
        return fail(Failure::Protocol, QStringLiteral("the answer is no HTTP/1 response"));
    // In "HTTP/1.1 200 OK" the digits are at 9 to 11 and the reason starts at 13. For a line of
    // just 12 characters mid(13) gives an empty reason.
    m_status = line.mid(9, 3).toInt();
    m_reason = line.mid(13);
    m_headers.clear();
    m_state = State::Head;
    return true;
}

bool HttpResponseParser::fieldLine(const QByteArray& line, bool trailer) {
    // Continuation lines and trailer fields raise the count too, so neither gets round the bound.
    if (++m_fields > m_limits.maxFields)
        return fail(
            Failure::TooLarge,
            QStringLiteral("the answer has more than %1 header fields").arg(m_limits.maxFields));
    if (line.startsWith(' ') || line.startsWith('\t')) {
        // An obsolete continuation of the field before.
        if (trailer)
            return true;
        if (m_headers.isEmpty())
            return fail(Failure::Protocol, QStringLiteral("the answer's header starts with a "
                                                          "continuation line"));
        // The folded text joins the previous value with one space: "a" followed by a line "   b"
        // becomes "a b".
        m_headers.last().second += ' ' + line.trimmed();
        return true;
    }
    const qsizetype colon = line.indexOf(':');
    const QByteArray name = line.left(colon);
    // A line without a colon gives -1 and one with an empty name gives 0; both are refused here.
    if (colon <= 0 || !std::all_of(name.begin(), name.end(), isTokenChar))
        return fail(Failure::Protocol,
                    QStringLiteral("the answer has a header line that is no field"));
    // Trailer fields are checked for form but dropped, so they cannot change what header()
    // reports. Names are stored in lower case because header() compares them that way.
    if (!trailer)
        m_headers.append({name.toLower(), line.mid(colon + 1).trimmed()});
    return true;
}

QByteArray HttpResponseParser::header(const QByteArray& name) const {
    const QByteArray lower = name.toLower();
    QByteArray joined;
    for (const auto& [n, v] : m_headers) {
        if (n != lower)
            continue;
        if (!joined.isEmpty())
            joined += ", ";
        joined += v;
    }
    return joined;
}

// Chooses the body's framing once the empty line after the fields is read. The order matters:
// interim answers first, then statuses without a body, then Transfer-Encoding, Content-Length, and
// last the close of the connection.
bool HttpResponseParser::headEnded() {
    if (m_status >= 100 && m_status < 200) {
        // An interim answer; the final one follows. Its lines count toward the head's bounds.
        if (m_status == 101)
            return fail(Failure::Protocol, QStringLiteral("the answer switches protocols"));
        m_status = 0;
        m_reason.clear();
        m_headers.clear();
        m_state = State::StatusLine;
        return true;
    }
    // These statuses never carry a body, whatever length their fields announce.
    if (m_status == 204 || m_status == 304) {
        m_state = State::Done;
        return true;
    }
    const QByteArray te = header("transfer-encoding");
    if (!te.isEmpty()) {
        QList<QByteArray> codings;
        for (const QByteArray& c : te.split(',')) {
            const QByteArray t = c.trimmed().toLower();
            if (!t.isEmpty() && t != "identity")
                codings.append(t);
        }
        // Chunked framing returns before Content-Length is looked at, so it wins when both are
        // present. A list such as "gzip, chunked" does not match and fails below; "identity" alone
        // leaves the list empty and falls through.
        if (codings == QList<QByteArray>{"chunked"}) {
            m_state = State::ChunkSize;
            return true;
        }
        if (!codings.isEmpty())
            return fail(Failure::Protocol, QStringLiteral("the answer's transfer coding \"%1\" "
                                                          "is not supported")
                                               .arg(QString::fromLatin1(te.left(100))));
    }
    const QByteArray cl = header("content-length");
    if (!cl.isEmpty()) {
        // Repeated fields (or a list) must agree: otherwise where the body ends is a guess.
        qint64 length = -1;
        for (const QByteArray& v : cl.split(',')) {
            const QByteArray t = v.trimmed();
            // At most 18 digits always fit in a qint64, so the conversion cannot overflow. "42,
            // 42" gives 42, while "42, 43" fails on the second value.
            if (t.isEmpty() || t.size() > 18 ||
                !std::all_of(t.begin(), t.end(), [](char c) { return std::isdigit(uchar(c)); }) ||
                (length >= 0 && t.toLongLong() != length))
                return fail(Failure::Protocol,
                            QStringLiteral("the answer's Content-Length is not one number"));
            length = t.toLongLong();
        }
        if (length > m_limits.maxBody)
            return fail(Failure::TooLarge,
                        QStringLiteral("the answer is larger than %1 bytes").arg(m_limits.maxBody));
        m_remaining = length;
        // A zero length must finish here: feed() leaves the Body state only when a positive
        // m_remaining is counted down to zero.
        m_state = length == 0 ? State::Done : State::Body;
        return true;
    }
    // With no framing given, -1 makes feed() take whatever arrives until closed() ends the body.
    m_remaining = -1;
    m_state = State::Body;
    return true;
}

bool HttpResponseParser::chunkSize(const QByteArray& line) {
    qint64 size = 0;
    qsizetype i = 0;
    for (; i < line.size() && hexValue(line[i]) >= 0; ++i) {
        // "1A;x" gives 1, then 1 * 16 + 10 = 26, and stops at the semicolon. Testing the limit
        // after each digit refuses a long run of digits before the number can grow far past it.
        size = size * 16 + hexValue(line[i]);
        if (size > m_limits.maxBody)
            return fail(Failure::TooLarge,
                        QStringLiteral("the answer is larger than %1 bytes").arg(m_limits.maxBody));
    }
    const QByteArray rest = line.mid(i).trimmed();
    if (i == 0 || !(rest.isEmpty() || rest.startsWith(';')))
        return fail(Failure::Protocol, QStringLiteral("the answer has a broken chunk-size line"));
    // A zero size marks the last chunk; trailer lines up to an empty line follow, not data.
    if (size == 0) {
        m_state = State::Trailer;
    } else {
        m_remaining = size;
        m_state = State::ChunkData;
    }
    return true;
}

// Keeps the running total over all chunks, which chunkSize() does not see as it tests one size at
// a time. It also bounds a body that runs until the close.
bool HttpResponseParser::bodyBytes(qint64 count) {
    m_bodyBytes += count;
    if (m_bodyBytes > m_limits.maxBody)
        return fail(Failure::TooLarge,
                    QStringLiteral("the answer is larger than %1 bytes").arg(m_limits.maxBody));
    return true;
}

bool HttpResponseParser::feed(const char* data, qsizetype size, QByteArray* body) {
    const char* p = data;
    const char* const end = data + size;
    QByteArray line;
    // The handlers' results are ignored in the switch, so the test of m_failure here is what stops
    // after an error. The test for Done leaves any surplus bytes unread.
    while (p < end && m_failure == Failure::None && m_state != State::Done) {
        switch (m_state) {
        case State::StatusLine:
            if (takeLine(p, end, m_limits.maxLine, QStringLiteral("the answer's status line"),
                         &line) &&
                !line.isEmpty()) // empty lines before it are left over from a previous message
                statusLine(line);
            break;
        case State::Head:
            if (takeLine(p, end, m_limits.maxLine, QStringLiteral("a header line of the answer"),
                         &line))
                line.isEmpty() ? headEnded() : fieldLine(line, false);
            break;
        case State::Trailer:
            if (takeLine(p, end, m_limits.maxLine, QStringLiteral("a trailer line of the answer"),
                         &line)) {
                if (line.isEmpty())
                    m_state = State::Done;
                else
                    fieldLine(line, true);
            }
            break;
        case State::ChunkSize:
            if (takeLine(p, end, m_limits.maxChunkLine,
                         QStringLiteral("a chunk-size line of the answer"), &line))
                chunkSize(line);
            break;
        case State::ChunkEnd:
            if (takeLine(p, end, m_limits.maxChunkLine,
                         QStringLiteral("the end of a chunk of the answer"), &line)) {
                if (line.isEmpty())
                    m_state = State::ChunkSize;
                else
                    fail(Failure::Protocol,
                         QStringLiteral("a chunk of the answer does not end where its size says"));
            }
            break;
        case State::Body:
        case State::ChunkData: {
            // Takes no more than belongs to the body or chunk: with 10 bytes remaining and 14 at
            // hand, n is 10 and the other 4 are read in the next state.
            const qint64 n = m_remaining < 0 ? end - p : std::min<qint64>(end - p, m_remaining);
            // Counted before the append, so a piece that passes the limit never reaches the
            // caller.
            if (!bodyBytes(n))
                break;
            body->append(p, n);
            p += n;
            // An until-close body keeps its -1 and stays in this state. A finished chunk goes to
            // ChunkEnd, where an empty line must follow its data.
            if (m_remaining > 0 && (m_remaining -= n) == 0)
                m_state = m_state == State::Body ? State::Done : State::ChunkEnd;
            break;
        }
        case State::Done:
            break;
        }
    }
    return m_failure == Failure::None;
}

bool HttpResponseParser::closed() {
    if (m_failure != Failure::None || m_state == State::Done)
        return done();
    // Only a body with no announced length may end this way; with a length or a chunk still open,
    // the close means the answer was cut off.
    if (m_state == State::Body && m_remaining < 0) {
        m_state = State::Done;
        return true;
    }
    fail(Failure::Protocol,
         headComplete() ? QStringLiteral("the connection closed in the middle of the answer")
                        : QStringLiteral("the connection closed before a complete answer"));
    return false;
}

} // namespace platform::soap
