// The client channels over real loopback connections, against a server that answers with
// canned bytes: answers, kept and closed connections, garbage, cut-off answers, silence and a
// refused connection.

#include "serverlink/HttpChannel.h"
#include "serverlink/SuperTcpChannel.h"
#include "serverlink/TcpChannel.h"
#include "tests/support/LoopbackServer.h"
#include "wire/ChannelError.h"
#include "wire/HttpFraming.h"
#include "wire/LengthPrefixedFraming.h"
#include "wire/SuperTcpFraming.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QSemaphore>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Tests the client channels (TcpChannel, HttpChannel, SuperTcpChannel) over real loopback
// connections. Each LoopbackServer runs a script: a function that gets the bytes received so far
// and returns nothing until a whole request is there. It then returns a Reply with how many bytes
// it consumed, what to send and whether to close. Dispatch sends one request and returns the
// answer's payload or throws ChannelError. Every failure is checked through the text errorOf
// captures. The SuperTCP tests also cover the handshake, frame ids, server-pushed events and
// keep-alive pings, using a server that records the client's frames under a mutex. The answer is
// over 5000 bytes so it cannot arrive in one small read.
const QByteArray kAnswer = QByteArray("answer of ") + QByteArray(5000, 'a');

QString errorOf(ClientChannel &channel, const QByteArray &request)
{
    try {
        // Returns the error text so tests can check its prefix or an error number. "no error"
        // makes a missing throw fail the check visibly.
        channel.Dispatch(request);
    } catch (const ChannelError &error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("no error");
}

// A port on 127.0.0.1 that nothing listens on.
quint16 closedPort()
{
    QTcpServer server;
    // Port 0 lets the system choose a free port. Closing the server leaves a port with no
    // listener, so connecting is refused.
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// Plain TCP: answers each whole request with `answer`, closing afterwards when asked.
LoopbackServer::Script tcpScript(const QByteArray &answer, bool close = false)
{
    return [answer, close](const QByteArray &received) -> std::optional<LoopbackServer::Reply> {
        lengthprefixed::FrameReader reader;
        reader.append(received);
        // Returns nothing until a whole length-prefixed request has arrived, so split reads wait
        // for more bytes.
        const std::optional<QByteArray> request = reader.takeMessage();
        if (!request)
            return std::nullopt;
        // Consumes the payload plus its 4-byte length prefix, so the next request on the same
        // connection starts clean.
        return LoopbackServer::Reply{request->size() + 4, answer, close};
    };
}

std::unique_ptr<TcpChannel> tcpChannelTo(quint16 port, std::chrono::milliseconds timeout = 5s)
{
    auto channel = std::make_unique<TcpChannel>(timeout);
    channel->setAddress(QStringLiteral("127.0.0.1"), port);
    return channel;
}

TEST(TcpChannel, KeepsTheConnectionForTheNextRequest)
{
    LoopbackServer server(tcpScript(lengthprefixed::frame(kAnswer)));
    auto channel = tcpChannelTo(server.port());
    EXPECT_FALSE(channel->Busy());
    EXPECT_EQ(channel->Dispatch("first"), kAnswer);
    EXPECT_EQ(channel->Dispatch("second"), kAnswer);
    // Two dispatches on one connection show the channel keeps the socket between requests.
    EXPECT_EQ(server.connectionCount(), 1);
}

TEST(TcpChannel, ConnectsAgainWhenTheServerClosedTheConnection)
{
    LoopbackServer server(tcpScript(lengthprefixed::frame(kAnswer), true));
    auto channel = tcpChannelTo(server.port());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(channel->Dispatch("request"), kAnswer);
    // The server closes after each answer, so each of three requests needs a new connection.
    EXPECT_EQ(server.connectionCount(), 3);
}

TEST(TcpChannel, WorksFromAnyThread)
{
    LoopbackServer server(tcpScript(lengthprefixed::frame(kAnswer)));
    auto channel = tcpChannelTo(server.port());
    QByteArray answers[2];
    std::unique_ptr<QThread> workers[2];
    for (int i = 0; i < 2; ++i) {
        // Both threads share one channel at once. Each must get the whole answer, so calls from
        // two threads must not mix up their replies.
        workers[i].reset(QThread::create([&, i] { answers[i] = channel->Dispatch("request"); }));
        workers[i]->start();
    }
    for (auto &worker : workers)
        ASSERT_TRUE(worker->wait(10000));
    EXPECT_EQ(answers[0], kAnswer);
    EXPECT_EQ(answers[1], kAnswer);
}

struct BadAnswer {
    const char *name;
    QByteArray bytes;
    bool close;
};

class TcpChannelBadAnswer : public testing::TestWithParam<BadAnswer> {};

TEST_P(TcpChannelBadAnswer, IsANetworkError)
{
    LoopbackServer server(tcpScript(GetParam().bytes, GetParam().close));
    auto channel = tcpChannelTo(server.port(), 500ms);
    // The streamed second errorOf runs only when the check fails, since gtest evaluates the
    // message only then.
    EXPECT_TRUE(errorOf(*channel, "request").startsWith(QStringLiteral("网络异常"))) << errorOf(*channel, "request").toStdString();
}

// Each bad answer must end in the 网络异常 prefix: a length far past any real answer, an answer cut
// off then closed, a close with no answer, and silence until the 500 ms time-out.
INSTANTIATE_TEST_SUITE_P(Table, TcpChannelBadAnswer,
                         testing::Values(BadAnswer{"HugeLength", QByteArray::fromHex("7fffffff") + "garbage", false},
                                         BadAnswer{"CutOff", lengthprefixed::frame(kAnswer).first(100), true},
                                         BadAnswer{"ClosedAtOnce", {}, true},
                                         BadAnswer{"Silence", {}, false}),
                         [](const testing::TestParamInfo<BadAnswer> &param) { return std::string(param.param.name); });

TEST(Channels, RefusedConnectionMentions10061)
{
    const quint16 port = closedPort();
    auto tcp = tcpChannelTo(port);
    // All three channel kinds must put 10061 in the text of a refused connection.
    EXPECT_TRUE(errorOf(*tcp, "request").contains("10061")) << errorOf(*tcp, "request").toStdString();
    HttpChannel http;
    http.setTargetUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/bin").arg(port)));
    EXPECT_TRUE(errorOf(http, "request").contains("10061"));
    SuperTcpChannel superTcp(QUuid::createUuid());
    superTcp.setAddress(QStringLiteral("127.0.0.1"), port);
    EXPECT_TRUE(errorOf(superTcp, "request").contains("10061"));
}

TEST(Channels, WithoutAnAddressIsANetworkError)
{
    TcpChannel channel;
    // A channel with no address fails on Dispatch with a network error rather than another
    // exception.
    EXPECT_TRUE(errorOf(channel, "request").startsWith(QStringLiteral("网络异常")));
    HttpChannel http;
    // HttpChannel rejects a non-http URL when the URL is set, before any request.
    EXPECT_THROW(http.setTargetUrl(QUrl("ftp://127.0.0.1:1/bin")), ChannelError);
}

// HTTP: checks the request line, the types and the body, then answers with `response`.
LoopbackServer::Script httpScript(const QByteArray &response, bool close = false)
{
    return [response, close](const QByteArray &received) -> std::optional<LoopbackServer::Reply> {
        http::MessageParser request(http::MessageParser::Kind::Request);
        request.append(received);
        if (!request.isComplete())
            return std::nullopt;
        // Any difference in method, path, headers or body gets a 404. The test then fails on a
        // wrong answer instead of passing silently.
        const bool expected = request.method() == "POST" && request.path() == "/bin" && request.header("Content-Type") == "text/html"
                              && request.header("Accept") == "text/html, */*" && request.body() == "request";
        // Counts only the bytes this request used, so bytes of a following request stay for the
        // next call.
        const qsizetype consumed = received.size() - request.takeRest().size();
        return LoopbackServer::Reply{consumed, expected ? response : http::response(404, {}, false), close};
    };
}

struct HttpCase {
    const char *name;
    QByteArray response;
    bool close;
    // Connections the server must have seen once both requests are done.
    int connections;  // after two requests
};

class HttpChannelAnswer : public testing::TestWithParam<HttpCase> {};

TEST_P(HttpChannelAnswer, IsTheBody)
{
    LoopbackServer server(httpScript(GetParam().response, GetParam().close));
    HttpChannel channel(5s);
    channel.setTargetUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/bin").arg(server.port())));
    EXPECT_EQ(channel.Dispatch("request"), kAnswer);
    EXPECT_EQ(channel.Dispatch("request"), kAnswer);
    // 1 when the connection was kept for the second request, 2 when the server closed it after the
    // first.
    EXPECT_EQ(server.connectionCount(), GetParam().connections);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HttpChannelAnswer,
    testing::Values(HttpCase{"KeptConnection", http::response(200, kAnswer, true), false, 1},
                    HttpCase{"ServerException", http::response(500, kAnswer, true), false, 1},
                    HttpCase{"ClosedConnection", http::response(200, kAnswer, false), true, 2},
                    HttpCase{"ClosedWithoutSaying", http::response(200, kAnswer, true), true, 2},
                    HttpCase{"BodyToTheEnd", "HTTP/1.0 200 OK\r\n\r\n" + kAnswer, true, 2}),
    [](const testing::TestParamInfo<HttpCase> &param) { return std::string(param.param.name); });

TEST(HttpChannel, GarbageAndErrorsWithoutMessageAreNetworkErrors)
{
    // A non-HTTP status line, a 503 with an empty body, and a response 10 bytes short must each
    // become network errors, unlike the 500 with a body above.
    for (const QByteArray &response : {QByteArray("RO107 no http\r\n\r\n"), http::response(503, {}, true),
                                       http::response(200, kAnswer, true).chopped(10)}) {
        LoopbackServer server(httpScript(response, true));
        HttpChannel channel(2s);
        channel.setTargetUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/bin").arg(server.port())));
        EXPECT_TRUE(errorOf(channel, "request").startsWith(QStringLiteral("网络异常"))) << response.left(30).constData();
    }
}

// Acknowledges a package and answers it, pinging the client first.
QByteArray answerPackage(const supertcp::Frame &frame)
{
    if (frame.command != supertcp::Command::Package)
        return {};
    // The ack and an unsolicited ping come before the answer, so the client must handle them and
    // still match the answer by id. The answer carries the frame id, and the tests expect 1 then
    // 2.
    return supertcp::Frame::ack(frame.id).toBytes() + supertcp::Frame{supertcp::Command::Ping, 77, {}, 0}.toBytes()
         + supertcp::Frame::package(frame.id, kAnswer + QByteArray::number(frame.id)).toBytes();
}

// SuperTCP: answers the handshake with `agreed`, then each whole frame of the client with what
// `answer` makes of it.
LoopbackServer::Script superTcpScript(const QUuid &agreed, std::function<QByteArray(const supertcp::Frame &)> answer = answerPackage)
{
    return [agreed, answer](const QByteArray &received) -> std::optional<LoopbackServer::Reply> {
        // A handshake is recognised by its opening bytes and answered only once all kHandshakeSize
        // bytes are in. It reports `agreed` as the client id.
        if (received.startsWith("ERSC10")) {
            if (received.size() < supertcp::kHandshakeSize)
                return std::nullopt;
            return LoopbackServer::Reply{supertcp::kHandshakeSize, supertcp::Handshake{agreed, 1 << 20}.toBytes(), false};
        }
        supertcp::FrameReader reader;
        reader.append(received);
        const std::optional<supertcp::Frame> frame = reader.takeFrame();
        if (!frame)
            return std::nullopt;
        // Consumes exactly the frame's encoded size, so later frames in the same read stay for the
        // next call.
        return LoopbackServer::Reply{frame->toBytes().size(), answer(*frame), false};
    };
}

TEST(SuperTcpChannel, AnswersComeByIdAndEventsReachTheHandler)
{
    const QUuid agreed = QUuid::createUuid();
    LoopbackServer server(superTcpScript(agreed));
    SuperTcpChannel channel(QUuid(), 5s);
    QList<QByteArray> events;
    QSemaphore eventArrived;
    channel.setEventHandler([&](const QByteArray &message) {
        events.append(message);
        eventArrived.release();
    });
    channel.setAddress(QStringLiteral("127.0.0.1"), server.port());
    EXPECT_EQ(channel.Dispatch("first"), kAnswer + "1");
    // The client was made with a null id, so it must take the id the server agreed.
    EXPECT_EQ(channel.agreedClientId(), agreed);

    // An event between calls.
    server.sendToAll(supertcp::Frame::package(-1, "event").toBytes());
    ASSERT_TRUE(eventArrived.tryAcquire(1, 5000));
    EXPECT_EQ(events, QList<QByteArray>{"event"});
    EXPECT_EQ(channel.Dispatch("second"), kAnswer + "2");
    // The event and both calls use one connection.
    EXPECT_EQ(server.connectionCount(), 1);
}

TEST(SuperTcpChannel, WrongHandshakeAndGarbageAreNetworkErrors)
{
    // A text refusal instead of a handshake, and a valid handshake followed by bytes that are no
    // frame, must both fail as network errors.
    for (const QByteArray &answer : {QByteArray("ERSC: Invalid connection string"), supertcp::Handshake{}.toBytes() + "\x09garbage"}) {
        LoopbackServer server([answer](const QByteArray &received) -> std::optional<LoopbackServer::Reply> {
            return LoopbackServer::Reply{received.size(), answer, false};
        });
        SuperTcpChannel channel(QUuid(), 1s);
        channel.setAddress(QStringLiteral("127.0.0.1"), server.port());
        EXPECT_TRUE(errorOf(channel, "request").startsWith(QStringLiteral("网络异常"))) << errorOf(channel, "request").toStdString();
    }
}

// Answers requests and keeps the client's other frames; answers its pings only when asked to.
class KeepAliveServer {
public:
    explicit KeepAliveServer(bool answersPings)
        : m_server(superTcpScript(QUuid(), [this, answersPings](const supertcp::Frame &frame) {
            keep(frame);
            const bool pong = answersPings && frame.command == supertcp::Command::Ping;
            return pong ? supertcp::Frame{supertcp::Command::Pong, frame.id, {}, 0}.toBytes() : answerPackage(frame);
        }))
    {
    }

    quint16 port() const { return m_server.port(); }
    int connectionCount() const { return m_server.connectionCount(); }
    QList<supertcp::Frame> framesOf(supertcp::Command command) const
    {
        // The script records frames from the server's side while tests read here, so both go
        // through m_lock, and callers get a copy.
        QMutexLocker lock(&m_lock);
        QList<supertcp::Frame> frames;
        std::copy_if(m_frames.begin(), m_frames.end(), std::back_inserter(frames),
                     [command](const supertcp::Frame &frame) { return frame.command == command; });
        return frames;
    }
    // Waits until the client has sent `count` frames of `command`.
    bool waitFor(supertcp::Command command, int count) const
    {
        const QDeadlineTimer deadline(10s);
        // Polls every 10 ms for up to 10 s, then reports whether the count was reached.
        while (framesOf(command).size() < count && !deadline.hasExpired())
            QThread::msleep(10);
        return framesOf(command).size() >= count;
    }

private:
    void keep(const supertcp::Frame &frame)
    {
        QMutexLocker lock(&m_lock);
        m_frames.append(frame);
    }

    mutable QMutex m_lock;
    QList<supertcp::Frame> m_frames;
    // Members are destroyed in reverse order, so the server stops before the mutex and list its
    // script uses are gone.
    LoopbackServer m_server;  // last: its script uses the members above
};

std::unique_ptr<SuperTcpChannel> keptAliveChannelTo(quint16 port)
{
    auto channel = std::make_unique<SuperTcpChannel>(QUuid(), 5s);
    // Short keep-alive times, so the idle phases below take under a second.
    channel->setKeepAlive(200ms, 500ms);
    channel->setAddress(QStringLiteral("127.0.0.1"), port);
    return channel;
}

TEST(SuperTcpChannelKeepAlive, PingsAnIdleServerAndKeepsTheConnectionWhileItAnswers)
{
    KeepAliveServer server(true);
    auto channel = keptAliveChannelTo(server.port());
    EXPECT_EQ(channel->Dispatch("first"), kAnswer + "1");
    // Idle for longer than the time-out, but the server answers every ping.
    ASSERT_TRUE(server.waitFor(supertcp::Command::Ping, 4));
    EXPECT_TRUE(server.framesOf(supertcp::Command::NoAck).isEmpty());
    EXPECT_EQ(channel->Dispatch("second"), kAnswer + "2");
    EXPECT_EQ(server.connectionCount(), 1);
}

TEST(SuperTcpChannelKeepAlive, GivesUpASilentServerAndConnectsAgainForTheNextRequest)
{
    KeepAliveServer server(false);
    auto channel = keptAliveChannelTo(server.port());
    EXPECT_EQ(channel->Dispatch("first"), kAnswer + "1");
    ASSERT_TRUE(server.waitFor(supertcp::Command::NoAck, 1));
    // Id 0, reason 1: a time-out.
    EXPECT_EQ(server.framesOf(supertcp::Command::NoAck).first(), (supertcp::Frame{supertcp::Command::NoAck, 0, {}, 1}));
    // The client pinged before giving up, and the second request has to open a new connection.
    EXPECT_FALSE(server.framesOf(supertcp::Command::Ping).isEmpty());
    EXPECT_EQ(channel->Dispatch("second"), kAnswer + "2");
    EXPECT_EQ(server.connectionCount(), 2);
}

}  // namespace
