// HTTP/1.x answers read piece by piece: the body the framing says, nothing more and nothing
// less, and a clear failure for what is no answer or passes a bound.
#include "platform/soap/HttpResponseParser.h"

#include <gtest/gtest.h>

using namespace platform::soap;
using Failure = HttpResponseParser::Failure;

namespace {

// One row of the table: the bytes fed, whether the connection then closes, and the outcome to
// expect. The test reads status and body only in rows whose failure is None, and error only in the
// others, so the fields that do not apply hold 0 or "" as fillers.
struct ParseCase {
    const char* name;
    QByteArray bytes;
    bool closeAtEnd; ///< the connection ends after the bytes
    Failure failure;
    int status;        ///< when no failure
    QByteArray body;   ///< when no failure
    const char* error; ///< part of the error text, when there is a failure
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase. With it, a failing row is reported by its name instead of as a dump of the object's
// bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

// Ends after the status line, so a row appends its own fields and must also supply the blank line
// that closes the header.
const QByteArray kOk = "HTTP/1.1 200 OK\r\n";
// Must stay below kOk: objects at namespace scope in one file are initialised in the order of
// their definition. The header is already closed here, so rows go on directly with the first
// chunk-size line.
const QByteArray kChunked = kOk + "Transfer-Encoding: chunked\r\n\r\n";

// The lengths in the rows are chosen against smallLimits(). For example, "X: " plus 62 letters is
// a line of 65 bytes against 64, and two chunks of hex 40 hold 64 bytes each: either one fits in
// 100, but together they make 128. The line rows have no line end, so the bound has to act while
// the line is still incomplete.
std::vector<ParseCase> parseCases() {
    // Rows ending in AFTER send bytes beyond the end of the answer, which must neither reach the
    // body nor cause a failure. The size 0fff is 4095, so that row is refused from its size line
    // alone, before any chunk data.
    return {
        {"ContentLength", kOk + "Content-Length: 5\r\n\r\nhelloAFTER", false, Failure::None, 200,
         "hello", ""},
        {"ContentLengthRepeatedAlike", kOk + "Content-Length: 2\r\nContent-Length: 2\r\n\r\nab",
         false, Failure::None, 200, "ab", ""},
        {"ChunkedWithExtensionsAndTrailer",
         kChunked + "5;name=\"v\"\r\nhello\r\n1 ; x\r\n!\r\n0\r\nX-Sum: 1\r\n\r\nAFTER", false,
         Failure::None, 200, "hello!", ""},
        {"ChunkedUpperHexBareLf",
         "HTTP/1.1 200 OK\nTransfer-Encoding: Chunked\n\nA\n0123456789\n0\n\n", false,
         Failure::None, 200, "0123456789", ""},
        {"ChunkedWinsOverContentLength",
         kOk + "Content-Length: 1\r\nTransfer-Encoding: identity, "
               "chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
         false, Failure::None, 200, "abc", ""},
        {"BodyUntilTheClose", kOk + "Content-Type: text/xml\r\n\r\n<a/>", true, Failure::None, 200,
         "<a/>", ""},
        {"InterimAnswerFirst",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.0 500 Internal Server Error\r\nContent-Length: 2\r\n"
         "\r\nab",
         false, Failure::None, 500, "ab", ""},
        {"NoContent", "HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\n", false, Failure::None,
         204, "", ""},
        {"NoReasonPhrase", "HTTP/1.1 200\r\nContent-Length: 0\r\n\r\n", false, Failure::None, 200,
         "", ""},
        {"ContentLengthsDisagree", kOk + "Content-Length: 2\r\nContent-Length: 3\r\n\r\nabc", false,
         Failure::Protocol, 0, "", "Content-Length is not one number"},
        {"ContentLengthNegative", kOk + "Content-Length: -1\r\n\r\n", false, Failure::Protocol, 0,
         "", "Content-Length is not one number"},
        {"ContentLengthOverTheLimit", kOk + "Content-Length: 101\r\n\r\n", false, Failure::TooLarge,
         0, "", "the answer is larger than 100 bytes"},
        {"CutInTheBody", kOk + "Content-Length: 10\r\n\r\nhello", true, Failure::Protocol, 0, "",
         "closed in the middle of the answer"},
        {"CutInAChunk", kChunked + "a\r\nhello", true, Failure::Protocol, 0, "",
         "closed in the middle of the answer"},
        {"CutBeforeTheLastChunk", kChunked + "5\r\nhello\r\n", true, Failure::Protocol, 0, "",
         "closed in the middle of the answer"},
        {"CutInTheHeader", kOk + "Content-", true, Failure::Protocol, 0, "",
         "closed before a complete answer"},
        {"NoHttp", "<html>Service unavailable</html>\r\n", false, Failure::Protocol, 0, "",
         "no HTTP/1 response"},
        {"Http2", "HTTP/2 200\r\n\r\n", false, Failure::Protocol, 0, "", "no HTTP/1 response"},
        {"SwitchingProtocols", "HTTP/1.1 101 Switching Protocols\r\n\r\n", false, Failure::Protocol,
         0, "", "switches protocols"},
        {"OtherTransferCoding", kOk + "Transfer-Encoding: gzip, chunked\r\n\r\n", false,
         Failure::Protocol, 0, "", "transfer coding \"gzip, chunked\" is not supported"},
        {"ChunkLongerThanItsSize", kChunked + "3\r\nabcd\r\n0\r\n\r\n", false, Failure::Protocol, 0,
         "", "does not end where its size says"},
        {"ChunkSizeNotHex", kChunked + "x1\r\n", false, Failure::Protocol, 0, "",
         "broken chunk-size line"},
        {"ChunkOverTheLimit", kChunked + "0fff\r\n", false, Failure::TooLarge, 0, "",
         "the answer is larger than 100 bytes"},
        {"ChunksOverTheLimit",
         kChunked + "40\r\n" + QByteArray(64, 'a') + "\r\n40\r\n" + QByteArray(64, 'a'), false,
         Failure::TooLarge, 0, "", "the answer is larger than 100 bytes"},
        {"BodyUntilTheCloseOverTheLimit", kOk + "\r\n" + QByteArray(101, 'a'), false,
         Failure::TooLarge, 0, "", "the answer is larger than 100 bytes"},
        {"ChunkSizeLineTooLong", kChunked + QByteArray(17, '0'), false, Failure::TooLarge, 0, "",
         "a chunk-size line of the answer is longer than 16 bytes"},
        {"HeaderLineTooLong", kOk + "X: " + QByteArray(62, 'a'), false, Failure::TooLarge, 0, "",
         "a header line of the answer is longer than 64 bytes"},
        {"TooManyFields", kOk + QByteArray("X: 1\r\n").repeated(6), false, Failure::TooLarge, 0, "",
         "more than 5 header fields"},
        {"TooManyTrailerFields", kChunked + "0\r\n" + QByteArray("X: 1\r\n").repeated(6), false,
         Failure::TooLarge, 0, "", "more than 5 header fields"},
        {"HeadTooLarge", QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(11), false,
         Failure::TooLarge, 0, "", "the answer's header is larger than 256 bytes"},
        {"LineThatIsNoField", kOk + "Content-Length 5\r\n\r\n", false, Failure::Protocol, 0, "",
         "a header line that is no field"},
        {"SpaceBeforeTheColon", kOk + "Content-Length : 5\r\n\r\n", false, Failure::Protocol, 0, "",
         "a header line that is no field"},
    };
}

// Bounds small enough for a row to cross with a few bytes. The error texts in parseCases() quote
// 100, 64, 5, 256 and 16, so a change here has to be made there as well.
HttpResponseParser::Limits smallLimits() {
    HttpResponseParser::Limits limits;
    limits.maxBody = 100;
    limits.maxLine = 64;
    limits.maxFields = 5;
    // Counts over interim answers too. One "100 Continue" with its blank line is 25 bytes, so ten
    // make 250 and fit, while eleven make 275 and do not. Their lines are short and carry no
    // fields, so no other bound can stop that row first.
    limits.maxHead = 256;
    limits.maxChunkLine = 16;
    return limits;
}

class ParsedAnswers : public ::testing::TestWithParam<ParseCase> {};

// The same outcome whether the bytes come at once, one by one or in odd pieces.
TEST_P(ParsedAnswers, ReadTheSameInAnyPieces) {
    const ParseCase& c = GetParam();
    // Whole, then single bytes, then threes. Single bytes put a boundary inside each CR LF pair
    // and inside each number, so state that is not kept from one feed to the next shows up as a
    // different outcome.
    for (const qsizetype piece : {c.bytes.size(), qsizetype(1), qsizetype(3)}) {
        HttpResponseParser parser(smallLimits());
        QByteArray body;
        // Feeding stops at the first failure, but not when the answer is complete. In pieces of
        // one byte, the letters of AFTER therefore arrive in calls made after the parser is done,
        // and must leave the body as it was.
        for (qsizetype at = 0; at < c.bytes.size() && parser.failure() == Failure::None;
             at += piece)
            parser.feed(c.bytes.constData() + at, std::min(piece, c.bytes.size() - at), &body);
        // Comes after the last byte, since only the close completes a body without a declared
        // length, and only the close turns an unfinished answer into a failure.
        if (c.closeAtEnd)
            parser.closed();
        EXPECT_EQ(parser.failure(), c.failure)
            << "pieces of " << piece << ": " << qPrintable(parser.error());
        if (c.failure == Failure::None) {
            EXPECT_TRUE(parser.done()) << "pieces of " << piece;
            EXPECT_EQ(parser.status(), c.status);
            // Compared in full, so a missing byte fails the row just as a byte too many does.
            EXPECT_EQ(body, c.body) << "pieces of " << piece;
        } else {
            // A failed answer must not also count as done, or a caller that asks only done() would
            // take a partial body for a whole one.
            EXPECT_FALSE(parser.done());
            EXPECT_TRUE(parser.error().contains(QString::fromUtf8(c.error)))
                << qPrintable(parser.error());
        }
    }
}

// The row's name becomes part of the test's name, so names must be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Table, ParsedAnswers, ::testing::ValuesIn(parseCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HttpResponseParser, FieldsByNameInAnyCaseJoinedInOrder) {
    HttpResponseParser parser(smallLimits());
    // Content-Encoding comes twice, in different letter case and with uneven white space around
    // its values, and Content-Type is folded over two lines. With four fields and short lines the
    // answer stays below smallLimits().
    const QByteArray bytes =
        "HTTP/1.1 302 Found\r\ncontent-ENCODING: gzip\r\nContent-Type: text/xml;"
        "\r\n\tcharset=utf-8\r\nContent-Encoding:deflate \r\n"
        "Content-Length: 0\r\n\r\n";
    QByteArray body;
    ASSERT_TRUE(parser.feed(bytes.constData(), bytes.size(), &body));
    // Content-Length 0 completes the answer at the blank line, without waiting for a body byte or
    // a close.
    ASSERT_TRUE(parser.done());
    EXPECT_EQ(parser.status(), 302);
    EXPECT_EQ(parser.reason(), QByteArray("Found"));
    // The two values are joined by a comma and a space in the order they came. The missing space
    // before "deflate" and the extra one behind it leave no trace.
    EXPECT_EQ(parser.header("Content-Encoding"), QByteArray("gzip, deflate"));
    // The line break and the tab of the folded line become a single space.
    EXPECT_EQ(parser.header("content-type"), QByteArray("text/xml; charset=utf-8"));
    // QByteArray compares null and empty as equal, so this does not tell an absent field from one
    // with an empty value.
    EXPECT_EQ(parser.header("X-None"), QByteArray());
}

} // namespace
