// TIPClientBase over real loopback connections: the bytes of its frames and keep-alives, what
// it receives, reconnecting after the peer dropped the link, and connecting to nobody.

#include "marketdata/UIPClientBase.h"
#include "tests/charts/DebugLogCapture.h"
#include "tests/charts/FramedPeer.h"
#include "tests/support/EventWait.h"
#include "wire/ZlibStream.h"

#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const FramedClientTiming kQuickTiming{30ms, 2000ms};

class FramedClientTest : public testing::Test {
protected:
    // Connected to the peer, with the keep-alive on when `autoReconnect`.
    void connectClient(bool compress, bool autoReconnect)
    {
        client.RemoteHost = QStringLiteral("127.0.0.1");
        client.RemotePort = peer.port();
        client.Compress = compress;
        client.AutoReconnect = autoReconnect;
        // SetConnected(true) has connected by the time it returns, as the assert after it
        // requires; the peer may register the connection a little later, hence the wait.
        client.SetConnected(true);
        ASSERT_TRUE(client.Connected());
        ASSERT_TRUE(WaitUntil([&] { return peer.connectionCount() == 1; }));
    }

    // Runs the events of this thread for a while, for what must not happen.
    static void idle(std::chrono::milliseconds time) { WaitUntil([] { return false; }, int(time.count())); }

    // Captures debug log lines; several tests expect it to stay empty.
    DebugLogCapture log;
    FramedPeer peer;
    // Declared last, so it is destroyed first, while the peer and the log capture still exist.
    TIPClientBase client{nullptr, kQuickTiming};
};

TEST_F(FramedClientTest, ACompressedFrameIsTheCountTheZlibStreamAndTheEndMarker)
{
    connectClient(true, false);
    // 15 bytes of text plus 300 repeated bytes, 315 in all.
    const QByteArray message = QByteArray("bars of XAUUSD ") + QByteArray(300, 'x');
    client.Send(message);
    ASSERT_TRUE(WaitUntil([&] { return peer.received(0).endsWith("SendOK"); }));
    const QByteArray frame = peer.received(0);
    // The first 4 bytes hold the uncompressed length, little-endian, here 315, not the compressed
    // size.
    EXPECT_EQ(qFromLittleEndian<quint32>(frame.constData()), quint32(message.size()));
    // The zlib stream lies between the 4-byte count and the 6-byte SendOK marker, so it is the
    // frame less 10 bytes.
    const QByteArrayView stream = QByteArrayView(frame).sliced(4, frame.size() - 4 - 6);
    EXPECT_EQ(stream.first(2).toByteArray().toHex(), "789c") << "zlib's header for its default level";
    EXPECT_EQ(zlibstream::inflate(stream, message.size()), message);
}

TEST_F(FramedClientTest, AnUncompressedFrameIsTheMessageAndTheEndMarker)
{
    connectClient(false, false);
    client.Send("plain");
    // 11 bytes are the 5 of "plain" and the 6 of SendOK: no length count precedes an uncompressed
    // message.
    ASSERT_TRUE(WaitUntil([&] { return peer.received(0).size() == 11; }));
    EXPECT_EQ(peer.received(0), QByteArray("plainSendOK"));
}

TEST_F(FramedClientTest, AnIdleLinkGetsKeepAlivesOfSevenBytes)
{
    connectClient(true, true);
    // 21 bytes are three keep-alives of 7 bytes each.
    ASSERT_TRUE(WaitUntil([&] { return peer.received(0).size() >= 21; }));
    const QByteArray received = peer.received(0);
    // Comparing with whole repeats of the 7-byte keep-alive also catches a trailing partial one,
    // since size / 7 rounds down.
    EXPECT_EQ(received, QByteArray("\rSendOK").repeated(received.size() / 7)) << received.toStdString();
    EXPECT_TRUE(peer.requests().isEmpty()) << "a keep-alive is no message";
}

TEST_F(FramedClientTest, ConnectingWhenConnectedChangesNothing)
{
    connectClient(true, true);
    // A second SetConnected(true) on an open link must open no second connection and log nothing.
    client.SetConnected(true);
    EXPECT_TRUE(client.Connected());
    // Gives a stray second connection 100 ms of events to show up.
    idle(100ms);
    EXPECT_EQ(peer.connectionCount(), 1);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join('\n').toStdString();
}

TEST_F(FramedClientTest, EachReceivedFrameReachesOnReceiveWhole)
{
    QList<QByteArray> messages;
    // data is a view, so it is copied into messages before the callback returns.
    client.OnReceive = [&](TIPClientBase *sender, const QString &host, quint16 port, QByteArrayView data) {
        EXPECT_EQ(sender, &client);
        EXPECT_EQ(host, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(port, peer.port());
        messages.append(data.toByteArray());
    };
    connectClient(true, false);
    // A 5000-byte frame cut in half checks that a partial frame is held until the rest arrives.
    const QByteArray last = framedlink::frame(QByteArray(5000, 'c'), true);
    // Two frames with a keep-alive between them and half of the third go out in one write.
    peer.sendToAll(framedlink::frame("first", true) + framedlink::keepAlive() + framedlink::frame("second", true) +
                   last.first(last.size() / 2));
    // Exactly two messages: the keep-alive reaches no callback and the half frame waits for its
    // rest.
    ASSERT_TRUE(WaitUntil([&] { return messages.size() == 2; }));
    peer.sendToAll(last.sliced(last.size() / 2));
    ASSERT_TRUE(WaitUntil([&] { return messages.size() == 3; }));
    EXPECT_EQ(messages, (QList<QByteArray>{"first", "second", QByteArray(5000, 'c')}));
}

TEST_F(FramedClientTest, ConnectsAgainAfterThePeerDroppedTheLink)
{
    connectClient(true, true);
    peer.closeAll();
    // A second connection at the peer with the client connected again means it reconnected by
    // itself, without a further SetConnected.
    ASSERT_TRUE(WaitUntil([&] { return peer.connectionCount() == 2 && client.Connected(); }));
    client.Send("after the drop");
    ASSERT_TRUE(WaitUntil([&] { return peer.requests().size() == 1; }));
    EXPECT_EQ(peer.requests().first(), QByteArray("after the drop"));
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join('\n').toStdString();
}

TEST_F(FramedClientTest, DisconnectingStopsTheKeepAliveForGood)
{
    connectClient(true, true);
    client.SetConnected(false);
    ASSERT_TRUE(WaitUntil([&] { return !client.Connected(); }));
    // Ten keep-alive periods pass with neither a new connection nor a single byte on the first
    // one.
    idle(10 * kQuickTiming.keepAlive);
    EXPECT_EQ(peer.connectionCount(), 1);
    EXPECT_TRUE(peer.received(0).isEmpty()) << "no keep-alive after the link was closed";
}

// Closing a link that the peer had dropped ends the reconnecting too: the owner's word holds.
TEST(FramedClientClosing, ALinkClosedAfterThePeerDroppedItStaysClosed)
{
    FramedPeer peer;
    const FramedClientTiming timing{300ms, 2000ms};
    TIPClientBase client(nullptr, timing);
    client.RemoteHost = QStringLiteral("127.0.0.1");
    client.RemotePort = peer.port();
    client.AutoReconnect = true;
    client.SetConnected(true);
    ASSERT_TRUE(WaitUntil([&] { return peer.connectionCount() == 1; }));
    peer.closeAll();
    // Up to 200 ms for the client to notice that the peer closed the link.
    ASSERT_TRUE(WaitUntil([&] { return !client.Connected(); }, 200));
    client.SetConnected(false);
    // Three keep-alive periods of events, in which any reconnect still pending would reach the
    // peer as a second connection.
    WaitUntil([] { return false; }, int(3 * timing.keepAlive.count()));
    EXPECT_EQ(peer.connectionCount(), 1);
}

TEST_F(FramedClientTest, ARefusedConnectionIsLoggedAndSendingFails)
{
    client.RemoteHost = QStringLiteral("127.0.0.1");
    // The test expects the connection to ClosedPort to be refused.
    client.RemotePort = ClosedPort();
    client.SetConnected(true);
    EXPECT_FALSE(client.Connected());
    client.Send("lost");
    const QStringList messages = log.messages();
    // Exactly two lines: the connection error with its code and description, then the failed send.
    ASSERT_EQ(messages.size(), 2) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("!!Error: 10061"))) << messages[0].toStdString();
    EXPECT_GT(messages[0].size(), QStringLiteral("!!Error: 10061").size()) << "the description follows the code";
    EXPECT_EQ(messages[1], QStringLiteral("Send Data failed"));
}

TEST(FramedClientConnectWait, KeepsTheThreadsEventsFlowingAndGivesUpAtItsEnd)
{
    SilentListener listener;
    TIPClientBase client(nullptr, FramedClientTiming{30ms, 500ms});
    client.RemoteHost = QStringLiteral("127.0.0.1");
    client.RemotePort = listener.port();
    bool timerFired = false;
    // Due after 20 ms.
    QTimer::singleShot(20ms, [&] { timerFired = true; });
    client.SetConnected(true);
    // No event loop runs between SetConnected returning and this check, so the timer can only have
    // fired while SetConnected was waiting to connect.
    EXPECT_TRUE(timerFired);
    EXPECT_FALSE(client.Connected());
}

}  // namespace
