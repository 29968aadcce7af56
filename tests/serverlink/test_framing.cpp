// The framing of the three transports, without sockets: the bytes each end writes and how
// the readers put messages together from pieces.

#include "wire/ChannelError.h"
#include "wire/HttpFraming.h"
#include "wire/LengthPrefixedFraming.h"
#include "wire/SuperTcpFraming.h"

#include <gtest/gtest.h>

namespace {

const QByteArray kSumCall = QByteArray(58, 'm');

QByteArray hex(const char *text)
{
    // Drops the spaces first, so the expected bytes can be written in groups.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

TEST(LengthPrefixedFraming, PutsTheBigEndianCountFirstAndReadsInPieces)
{
    const QByteArray framed = lengthprefixed::frame(kSumCall);
    EXPECT_EQ(framed.first(4), hex("00 00 00 3a"));
    lengthprefixed::FrameReader reader;
    const QByteArray twice = framed + framed;
    // Feeds two frames one byte at a time: a message comes out only when its last byte arrives,
    // and the final byte is held back until after the loop.
    for (qsizetype i = 0; i < twice.size() - 1; ++i) {
        reader.append(twice.sliced(i, 1));
        if (i == framed.size() - 1)
            EXPECT_EQ(reader.takeMessage(), kSumCall);
        else
            EXPECT_EQ(reader.takeMessage(), std::nullopt) << i;
    }
    reader.append(twice.last(1));
    EXPECT_EQ(reader.takeMessage(), kSumCall);
    // After both messages are taken, no bytes are left buffered.
    EXPECT_TRUE(reader.isEmpty());
}

TEST(LengthPrefixedFraming, RefusesACountNoMessageHas)
{
    lengthprefixed::FrameReader reader;
    reader.append(hex("7f ff ff ff 00"));
    // The count is far more than the bytes that follow, yet the reader throws instead of waiting
    // for more input.
    EXPECT_THROW(reader.takeMessage(), ChannelError);
}

TEST(SuperTcpFraming, PackageOfTheFirstRequest)
{
    // Package ids start at 1 and go up by one for each request, so the next call gives 2.
    supertcp::PackageIds ids;
    const QByteArray bytes = supertcp::Frame::package(ids.next(), kSumCall).toBytes();
    EXPECT_EQ(bytes.first(9).toHex(' '), "01 00 00 00 01 00 00 00 3a");
    EXPECT_EQ(ids.next(), 2);
}

TEST(SuperTcpFraming, HandshakeCarriesTheClientIdInTheWindowsLayout)
{
    const supertcp::Handshake handshake{QUuid("{01234567-89AB-CDEF-0123-456789ABCDEF}"), 0x00A00000};
    const QByteArray bytes = handshake.toBytes();
    EXPECT_EQ(bytes.toHex(' '), ("45 52 53 43 31 30 67 45 23 01 ab 89 ef cd 01 23 45 67 89 ab cd ef 00 a0 00 00"));
    // One byte short gives nullopt, meaning "wait for more"; a reply that isn't a handshake at all
    // throws instead.
    EXPECT_EQ(supertcp::Handshake::fromBytes(bytes.first(25)), std::nullopt);
    EXPECT_EQ(supertcp::Handshake::fromBytes(bytes), handshake);
    EXPECT_THROW(supertcp::Handshake::fromBytes("ERSC: Invalid connection string"), ChannelError);
}

TEST(SuperTcpFraming, EveryFrameComesBackFromPieces)
{
    using supertcp::Command;
    // Covers a negative id, an acknowledgement, commands without a payload, and an options frame
    // that carries text.
    const QList<supertcp::Frame> frames{
        supertcp::Frame::package(-3, kSumCall), supertcp::Frame::ack(7), {Command::NoAck, 8, {}, 1},
        {Command::Ping, 12345, {}, 0},          {Command::Pong, 12345, {}, 0}, {Command::Options, 0, "SKIPACK=ON", 0},
    };
    QByteArray stream;
    for (const supertcp::Frame &frame : frames)
        stream += frame.toBytes();
    supertcp::FrameReader reader;
    QList<supertcp::Frame> read;
    // Bytes are fed one at a time and taken in a loop, so every frame must come out whole whatever
    // the chunk boundaries.
    for (const char byte : stream) {
        reader.append(QByteArrayView(&byte, 1));
        while (std::optional<supertcp::Frame> frame = reader.takeFrame())
            read.append(*frame);
    }
    EXPECT_EQ(read, frames);
}

TEST(SuperTcpFraming, RefusesUnknownCommandsAndOversizedPackages)
{
    supertcp::FrameReader unknown;
    unknown.append(hex("09 00 00 00 01"));
    EXPECT_THROW(unknown.takeFrame(), ChannelError);
    // The reader is given a payload limit of 100; the header alone declares a larger payload, so
    // it throws before any payload bytes come.
    supertcp::FrameReader oversized(100);
    oversized.append(hex("01 00 00 00 01 00 00 00 65"));
    EXPECT_THROW(oversized.takeFrame(), ChannelError);
}

TEST(SuperTcpFraming, TakesAPackageOfExactlyTheMaximumAndRefusesOneByteMore)
{
    // A payload exactly at the limit of 16 is read back equal, and one of 17 is refused.
    const supertcp::Frame atMaximum = supertcp::Frame::package(1, QByteArray(16, 'm'));
    supertcp::FrameReader taking(16);
    taking.append(atMaximum.toBytes());
    EXPECT_EQ(taking.takeFrame(), atMaximum);
    supertcp::FrameReader refusing(16);
    refusing.append(supertcp::Frame::package(2, QByteArray(17, 'm')).toBytes());
    EXPECT_THROW(refusing.takeFrame(), ChannelError);
}

TEST(HttpFraming, PostsToTheTargetPathAsTextHtml)
{
    const QByteArray request = http::postRequest(QUrl("http://10.0.0.7:8098/bin"), "body");
    // The request line carries only the path, and Host carries host and port from the URL.
    EXPECT_EQ(request, "POST /bin HTTP/1.1\r\n"
                       "Host: 10.0.0.7:8098\r\n"
                       "Content-Type: text/html\r\n"
                       "Accept: text/html, */*\r\n"
                       "Content-Length: 4\r\n"
                       "Connection: keep-alive\r\n\r\n"
                       "body");

    http::MessageParser parser(http::MessageParser::Kind::Request);
    // Feeds the request one byte at a time with the start of a second request behind it; takeRest
    // hands those bytes back unread.
    for (const char byte : request + "POST")
        parser.append(QByteArrayView(&byte, 1));
    EXPECT_TRUE(parser.isComplete());
    EXPECT_EQ(parser.method(), "POST");
    EXPECT_EQ(parser.path(), "/bin");
    EXPECT_EQ(parser.body(), "body");
    EXPECT_EQ(parser.takeRest(), "POST");
}

TEST(HttpFraming, HeadersAreFoundInAnyLetterCaseWithTheirValuesAsSent)
{
    http::MessageParser parser(http::MessageParser::Kind::Request);
    parser.append("POST /fund/signin HTTP/1.1\r\nHost: x\r\ncookie:  fundsession=AbC1 \r\nCookie: second=1\r\n"
                  "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n\r\na=1");
    ASSERT_TRUE(parser.isComplete());
    // Header names match in any letter case; the first header of a name wins and its value is
    // trimmed.
    EXPECT_EQ(parser.header("Cookie"), "fundsession=AbC1") << "the first of its name, trimmed";
    EXPECT_EQ(parser.header("CONTENT-TYPE"), "application/x-www-form-urlencoded");
    // A missing header gives an empty value, not an error.
    EXPECT_EQ(parser.header("Referer"), QByteArray());
    EXPECT_EQ(parser.body(), "a=1");
}

TEST(HttpFraming, AResponseCarriesItsOwnHeadersAndOneContentType)
{
    // The extra Content-Type replaces the default one rather than being added as a second.
    const QByteArray bytes = http::response(303, {}, true, {{"Content-Type", "text/html; charset=utf-8"}, {"Location", "/fund"}});
    EXPECT_EQ(bytes.count("Content-Type"), 1) << bytes.constData();
    http::MessageParser parser(http::MessageParser::Kind::Response);
    parser.append(bytes);
    ASSERT_TRUE(parser.isComplete());
    EXPECT_EQ(parser.status(), 303);
    EXPECT_TRUE(bytes.startsWith("HTTP/1.1 303 See Other\r\n")) << bytes.constData();
    EXPECT_EQ(parser.header("location"), "/fund");
    EXPECT_EQ(parser.header("content-type"), "text/html; charset=utf-8");
    // An empty body is still sent with a Content-Length of 0.
    EXPECT_EQ(parser.header("content-length"), "0");
    EXPECT_TRUE(parser.keepAlive());
}

struct ResponseCase {
    const char *name;
    QByteArray bytes;
    bool closes;  // the body runs to the end of the connection
    int status;
    QByteArray body;
    bool keepAlive;
};

class HttpResponse : public testing::TestWithParam<ResponseCase> {};

TEST_P(HttpResponse, BodyIsReadWhateverTheStatus)
{
    const ResponseCase &c = GetParam();
    http::MessageParser parser(http::MessageParser::Kind::Response);
    parser.append(c.bytes);
    // A body that runs to the close is incomplete until finishAtClose is called; every other case
    // is complete as soon as it is appended.
    EXPECT_EQ(parser.isComplete(), !c.closes);
    if (c.closes)
        parser.finishAtClose();
    ASSERT_TRUE(parser.isComplete());
    EXPECT_EQ(parser.status(), c.status);
    EXPECT_EQ(parser.body(), c.body);
    EXPECT_EQ(parser.keepAlive(), c.keepAlive);
}

// The cases cover a response built by http::response, an error status without keep-alive, a
// chunked body with a chunk extension and a trailer, and an HTTP/1.0 body with no length.
INSTANTIATE_TEST_SUITE_P(
    Table, HttpResponse,
    testing::Values(ResponseCase{"Ours", http::response(200, "answer", true), false, 200, "answer", true},
                    ResponseCase{"ErrorStatus", http::response(500, "exception", false), false, 500, "exception", false},
                    ResponseCase{"Chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\n2\r\nde\r\n0\r\nX: 1\r\n\r\n", false, 200, "abcde", true},
                    ResponseCase{"ToTheEnd", "HTTP/1.0 200 OK\r\ncontent-type: text/html\r\n\r\nall of it", true, 200, "all of it", false}),
    [](const testing::TestParamInfo<ResponseCase> &param) { return std::string(param.param.name); });

TEST(HttpFraming, RefusesWhatIsNoHttp)
{
    // Each input must throw from append itself: a status line that isn't HTTP, a bad or huge
    // Content-Length, a chunk size that isn't hex, a long run with no line end, and a header block
    // of thousands of lines.
    for (const QByteArray &bytes : {QByteArray("RO107 garbage\r\n"), QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n"),
                                    QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n"),
                                    QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"), QByteArray(9000, 'x'),
                                    "HTTP/1.1 200 OK\r\n" + QByteArray("X-Filler: 1234567890\r\n").repeated(4000)}) {
        http::MessageParser parser(http::MessageParser::Kind::Response);
        EXPECT_THROW(parser.append(bytes), ChannelError) << bytes.left(60).constData();
    }
}

}  // namespace
