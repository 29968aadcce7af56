// Bytes that are no request, on every port of the sandbox: each gets the server's exception or
// a closed connection, and the server goes on serving everyone else.

#include "sandbox/CappedServer.h"
#include "sandbox/SandboxSeed.h"
#include "tests/sandbox/RunningSandbox.h"
#include "tests/sandbox/SandboxClient.h"
#include "tests/support/EventWait.h"
#include "wire/BinMessageReader.h"
#include "wire/BinMessageWriter.h"
#include "wire/HttpFraming.h"
#include "wire/LengthPrefixedFraming.h"
#include "wire/SuperTcpFraming.h"

#include <QTcpSocket>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

// What one raw connection brought back: every byte read, and whether the socket was no longer
// connected when reading stopped.
struct Exchange {
    QByteArray received;
    bool closed = false;
};

// Sends the bytes and collects what comes back until the server closes or falls silent.
Exchange SendRaw(quint16 port, const QByteArray &bytes)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    EXPECT_TRUE(socket.waitForConnected(3000));
    socket.write(bytes);
    socket.waitForBytesWritten(3000);
    Exchange exchange;
    // Reading stops after 500 ms without new data, and the final readAll picks up bytes that came
    // with the close. closed is judged only after that, so a server that answers but keeps the
    // connection open counts as not closed.
    while (socket.waitForReadyRead(500))
        exchange.received += socket.readAll();
    exchange.received += socket.readAll();
    exchange.closed = socket.state() != QAbstractSocket::ConnectedState;
    return exchange;
}

// The message of an answer: the server's exception for everything these tests send.
BinMessage AnswerIn(QByteArrayView message)
{
    // Reads the first message in the answer's bytes; callers check only its type.
    return BinMessageReader(message).message();
}

const QByteArray kNoise = QByteArray::fromHex("deadbeef00112233445566778899aabbccddeeff");

QByteArray TruncatedLogin()
{
    // A well-formed login request with its last three bytes cut off. The transport framing the
    // tests wrap around it is built for the shortened bytes, so only the message inside is broken.
    BinMessageWriter request({BinMessageType::Message, QUuid::createUuid(), 0, "SysLogin", "Login"});
    request.writeAnsiString(demo::kRealUser);
    return request.bytes().chopped(3);
}

QByteArray HttpPost(const QByteArray &body)
{
    // Wraps the body in a well-formed POST to /bin, so the HTTP layer is sound and only the body
    // is bad.
    return http::postRequest(QUrl(QStringLiteral("http://127.0.0.1/bin")), body);
}

QByteArray HttpBody(const QByteArray &response)
{
    // The reply must parse as one complete HTTP response with status 200. A bad message inside a
    // good request still gets a normal reply that carries the exception.
    http::MessageParser parser(http::MessageParser::Kind::Response);
    parser.append(response);
    EXPECT_TRUE(parser.isComplete());
    EXPECT_EQ(parser.status(), 200);
    return parser.body();
}

class SandboxGarbage : public testing::Test {
protected:
    // Runs after every test in this fixture. A login over each transport shows that garbage on one
    // port left all of them serving.
    void TearDown() override
    {
        for (const Transport &transport : kTransports) {
            SandboxClient client(sandbox, transport);
            EXPECT_TRUE(client.login(demo::kRealUser, demo::kPassword).Result) << "still serving over " << transport.name;
        }
    }

    RunningSandbox sandbox;
};

TEST_F(SandboxGarbage, HttpAnswersBadMessagesWithTheServersExceptionAndDropsBadRequests)
{
    // Three bodies, including an empty one. Each must come back as an exception message inside a
    // 200 reply.
    for (const QByteArray &body : {kNoise, TruncatedLogin(), QByteArray()}) {
        const Exchange exchange = SendRaw(sandbox.httpPort(), HttpPost(body));
        EXPECT_EQ(AnswerIn(HttpBody(exchange.received)).type, BinMessageType::Exception) << body.toHex().constData();
    }
    // Text that is not HTTP, and a Content-Length this large, are checked only for a closed
    // connection, not for any reply.
    EXPECT_TRUE(SendRaw(sandbox.httpPort(), "NOT HTTP AT ALL\r\n\r\n").closed);
    EXPECT_TRUE(SendRaw(sandbox.httpPort(), "POST /bin HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n").closed);
    // A GET is answered with 405 and then the connection is closed.
    const Exchange get = SendRaw(sandbox.httpPort(), "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(get.received.startsWith("HTTP/1.1 405")) << get.received.constData();
    EXPECT_TRUE(get.closed);
}

TEST_F(SandboxGarbage, TcpAnswersBadMessagesAndClosesOnBadFraming)
{
    // Each bad message goes inside a proper length-prefixed frame, and the answer is unpacked with
    // the same framing.
    for (const QByteArray &message : {kNoise, TruncatedLogin()}) {
        lengthprefixed::FrameReader reader;
        reader.append(SendRaw(sandbox.tcpPort(), lengthprefixed::frame(message)).received);
        const std::optional<QByteArray> answer = reader.takeMessage();
        ASSERT_TRUE(answer) << message.toHex().constData();
        EXPECT_EQ(AnswerIn(*answer).type, BinMessageType::Exception);
    }
    // Bad framing gets a close rather than an answer.
    EXPECT_TRUE(SendRaw(sandbox.tcpPort(), QByteArray::fromHex("ffffffff") + kNoise).closed);
}

TEST_F(SandboxGarbage, SuperTcpRefusesABadHandshakeAndAnswersABadPackage)
{
    // The event port speaks the same SuperTCP handshake and framing as the request port, so both
    // ports get the same three checks.
    for (const quint16 port : {sandbox.superTcpPort(), sandbox.eventPort()}) {
        // An invalid handshake gets this literal error text and then a close.
        const Exchange refused = SendRaw(port, "HELLO!" + kNoise);
        EXPECT_EQ(refused.received, QByteArray("ERSC: Invalid connection string"));
        EXPECT_TRUE(refused.closed);

        // A valid handshake with a fresh id, followed by package 1 carrying noise. The reply
        // begins with kHandshakeSize bytes of the server's own handshake, then frames.
        const QByteArray handshake = supertcp::Handshake{QUuid::createUuid(), supertcp::kMaxPackageSize}.toBytes();
        const Exchange answered = SendRaw(port, handshake + supertcp::Frame::package(1, kNoise).toBytes());
        ASSERT_GE(answered.received.size(), supertcp::kHandshakeSize);
        supertcp::FrameReader reader;
        // After the handshake is skipped, the first frame must be an Ack and the second the answer
        // to package 1, carrying an exception.
        reader.append(QByteArrayView(answered.received).sliced(supertcp::kHandshakeSize));
        const std::optional<supertcp::Frame> ack = reader.takeFrame();
        const std::optional<supertcp::Frame> answer = reader.takeFrame();
        ASSERT_TRUE(ack && answer);
        EXPECT_EQ(ack->command, supertcp::Command::Ack);
        EXPECT_EQ(answer->id, 1);
        EXPECT_EQ(AnswerIn(answer->payload).type, BinMessageType::Exception);

        // After a valid handshake, a byte the server does not know as a command closes the
        // connection.
        EXPECT_TRUE(SendRaw(port, handshake + QByteArray(1, char(9)) + kNoise).closed) << "an unknown command";
    }
}

// A flood of connections cannot starve a port: beyond its cap a newcomer is closed at once,
// and a place that is freed is taken again.
TEST(CappedServer, ClosesNewcomersBeyondItsCapAndReusesFreedPlaces)
{
    int accepted = 0;
    // The cap is 2. The callback counts each connection the server hands on.
    CappedServer server(2, [&accepted](QTcpSocket &) { ++accepted; });
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    const auto connectOne = [&] {
        clients.push_back(std::make_unique<QTcpSocket>());
        clients.back()->connectToHost(QHostAddress::LocalHost, server.port());
        return clients.back().get();
    };

    connectOne();
    connectOne();
    // Two connections fill the cap. The third must end up unconnected without the callback
    // running, so accepted stays at 2.
    ASSERT_TRUE(WaitUntil([&] { return accepted == 2; }));
    QTcpSocket *refused = connectOne();
    EXPECT_TRUE(WaitUntil([&] { return refused->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(accepted, 2);

    // The server sees the freed place only once the disconnect reaches it, so the next connection
    // may still be refused.
    clients.front()->disconnectFromHost();
    QTcpSocket *latecomer = nullptr;
    EXPECT_TRUE(WaitUntil([&] {
        // A new socket is opened whenever the previous try has been closed. Tries made before the
        // server noticed the freed place get refused, and the loop keeps going until the callback
        // has run a third time.
        if (!latecomer || latecomer->state() == QAbstractSocket::UnconnectedState)
            latecomer = connectOne();  // until the server has seen the place freed
        return accepted == 3;
    }));
    EXPECT_EQ(latecomer->state(), QAbstractSocket::ConnectedState);
}

}  // namespace
