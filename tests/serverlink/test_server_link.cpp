/*
 * Checks how ServerLink picks and switches its server. ServerEntryFor maps a TSysInfoRecord's
 * channel type to its HTTP, super TCP or TCP entry, and ServerAddress builds the HTTP URL.
 * setchannel chooses the active channel that the sysComm and sysLogin proxies send through. A
 * LoopbackServer answers TCP requests with a canned GetDateTimeExt response, while a port with no
 * listener makes the HTTP request fail.
 */
#include "serverlink/ServerLink.h"
#include "tests/support/LoopbackServer.h"
#include "wire/BinMessageWriter.h"
#include "wire/ChannelError.h"
#include "wire/LengthPrefixedFraming.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The three entries get distinct addresses and ports, so each case shows which one was picked; all
// share eventPort 8092. Addresses are copied as four raw bytes.
TSysInfoRecord RecordWithServers(std::uint8_t channelType)
{
    TSysInfoRecord record{};
    record.channelType = channelType;
    const auto setEntry = [](TServerEntry &entry, std::array<std::uint8_t, 4> address, std::int32_t port) {
        std::memcpy(entry.address, address.data(), 4);
        entry.port = port;
    };
    setEntry(record.httpServer, {10, 0, 0, 7}, 8098);
    setEntry(record.superTcpServer, {127, 0, 0, 5}, 9001);
    setEntry(record.tcpServer, {192, 168, 1, 20}, 8085);
    record.eventPort = 8092;
    return record;
}

TEST(ServerEntry, TheChannelTypeChoosesTheServer)
{
    struct Case {
        std::uint8_t channelType;
        const char *host;
        int port;
    };
    // Types 0 and 3 pick the HTTP entry, 1 the super TCP entry and 2 the TCP entry. Types 4 and
    // 255 give an empty host and port 0, yet keep eventPort.
    for (const Case &expected : {Case{0, "10.0.0.7", 8098}, Case{3, "10.0.0.7", 8098}, Case{1, "127.0.0.5", 9001},
                                 Case{2, "192.168.1.20", 8085}, Case{4, "", 0}, Case{255, "", 0}}) {
        const ServerEntry entry = ServerEntryFor(RecordWithServers(expected.channelType));
        EXPECT_EQ(entry.host, QLatin1String(expected.host)) << int(expected.channelType);
        EXPECT_EQ(entry.port, expected.port) << int(expected.channelType);
        EXPECT_EQ(entry.eventPort, 8092) << int(expected.channelType);
    }
}

TEST(ServerEntry, HttpAddressHasNothingBetweenItsParts)
{
    EXPECT_EQ(ServerAddress(QStringLiteral("10.0.0.7"), 8098).toString(), QStringLiteral("http://10.0.0.7:8098/bin"));
}

TEST(ServerLink, WithoutAChosenChannelTheFirstRequestFailsAsANetworkError)
{
    ServerLink link;
    // Type 255 leaves no active channel; the first request must then throw a ChannelError whose
    // text starts with the network error prefix.
    link.setchannel(255, 0, 0, QString());
    EXPECT_EQ(link.ActiveChannel(), nullptr);
    try {
        link.sysComm().GetDateTimeExt(QStringLiteral("{guid}"));
        FAIL() << "a request without a channel succeeded";
    } catch (const ChannelError &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("网络异常"))) << error.what();
    }
}

// The probe listens on a free port and is destroyed on return, which closes it, so nothing listens
// there afterwards.
quint16 ClosedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

TEST(ServerLink, EveryLoginSwitchesToTheChannelItsRecordNames)
{
    const QDateTime serverTime(QDate(2026, 3, 1), QTime(9, 30));
    LoopbackServer tcpServer([&](const QByteArray &received) -> std::optional<LoopbackServer::Reply> {
        lengthprefixed::FrameReader reader;
        reader.append(received);
        const std::optional<QByteArray> request = reader.takeMessage();
        if (!request)
            return std::nullopt;
        BinMessageWriter answer({BinMessageType::Message, QUuid(), 0, QStringLiteral("sysComm"),
                                 QStringLiteral("GetDateTimeExtResponse")});
        answer.writeBoolean(true);
        answer.writeDateTime(serverTime);
        return LoopbackServer::Reply{request->size() + 4, lengthprefixed::frame(answer.bytes()), false};
    });

    ServerLink link;
    // Type 2 selects IndyTCPCh, and the loopback server's answer must come back through the
    // sysComm proxy.
    link.setchannel(2, tcpServer.port(), 8092, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(link.ActiveChannel(), &link.IndyTCPCh);
    const SysCommProxy::GetDateTimeExtResult clock = link.sysComm().GetDateTimeExt(QStringLiteral("{guid}"));
    EXPECT_TRUE(clock.Result);
    EXPECT_EQ(clock.ADateTime, serverTime);
    EXPECT_EQ(link.EventPort(), 8092);
    EXPECT_EQ(link.ServerHost(), QStringLiteral("127.0.0.1"));

    const quint16 closedPort = ClosedPort();
    // Type 3 switches to IndyHttpCh at the port with no listener. A failing request proves the
    // earlier TCP channel is no longer used.
    link.setchannel(3, closedPort, 8093, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(link.ActiveChannel(), &link.IndyHttpCh);
    EXPECT_EQ(link.HttpTarget().toString(), QStringLiteral("http://127.0.0.1:%1/bin").arg(closedPort));
    try {
        link.sysLogin().GetDateTime(QStringLiteral("{guid}"));
        FAIL() << "the old channel answered";
    } catch (const ChannelError &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("10061"))) << error.what();
    }

    link.setchannel(7, 1, 1, QStringLiteral("10.9.9.9"));  // an unknown type keeps the channel
    EXPECT_EQ(link.ActiveChannel(), &link.IndyHttpCh);
    // Exactly one connection reached the TCP server, so no request after the switch went to it.
    EXPECT_EQ(tcpServer.connectionCount(), 1);
}

}  // namespace
