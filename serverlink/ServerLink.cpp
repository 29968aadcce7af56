/*
 * Turns the information record's server entries into a host, port and event port. Channel type 0
 * or 3 uses the HTTP entry and channel, 1 the SuperTCP ones and 2 the plain TCP ones. setchannel
 * points the chosen channel at the server, makes it active and rebuilds the three proxies over it.
 * The accessors throw while no proxy is built. AbandonCalls and AcceptLastCalls drive the
 * channels' abandonment at the program's end.
 */
#include "serverlink/ServerLink.h"

#include "shell/RunLog.h"
#include "wire/ChannelError.h"

#include <exception>

namespace {

QString HostText(const TServerEntry &entry)
{
    return QStringLiteral("%1.%2.%3.%4").arg(entry.address[0]).arg(entry.address[1]).arg(entry.address[2]).arg(entry.address[3]);
}

ServerEntry EntryOf(const TServerEntry &entry, int eventPort)
{
    const std::int32_t port = entry.port;  // a copy: the packed field cannot bind to a reference
    return ServerEntry{HostText(entry), port, eventPort};
}

// A port the record cannot really mean leaves the channel without one: its first request fails.
quint16 PortOrNone(int port)
{
    // A port of 0, -1 or 70000 gives 0.
    return port > 0 && port <= 0xFFFF ? quint16(port) : 0;
}

template <typename Proxy>
Proxy &Built(const std::unique_ptr<Proxy> &proxy)
{
    if (!proxy)
        throw ChannelError::network(QStringLiteral("no server channel is chosen"));
    return *proxy;
}

}  // namespace

ServerEntry ServerEntryFor(const TSysInfoRecord &record)
{
    const std::int32_t eventPort = record.eventPort;
    switch (record.channelType) {
    case 0:
    case 3:
        return EntryOf(record.httpServer, eventPort);
    case 1:
        return EntryOf(record.superTcpServer, eventPort);
    case 2:
        return EntryOf(record.tcpServer, eventPort);
    default:
        // An unknown type gives an empty host and port 0 but keeps the event port.
        return ServerEntry{QString(), 0, eventPort};
    }
}

QUrl ServerAddress(const QString &host, int port)
{
    return QUrl(QStringLiteral("http://") + host + QLatin1Char(':') + QString::number(port) + QStringLiteral("/bin"));
}

ServerLink::ServerLink()
    : terminalId(QUuid::createUuid())
    , SuperTCPCh(terminalId)
    , SupertCPChTick(terminalId)
{
}

ServerLink::~ServerLink() = default;

void ServerLink::setchannel(int channelType, int port, int eventPortOfServer, const QString &host)
{
    try {
        // A throw from the target check or a channel leaves the active channel, the proxies, the
        // event port and the host as they were. An unknown type keeps the previous active channel,
        // and the proxies are rebuilt over it.
        httpTarget = ServerAddress(host, port);
        if (ClientChannel *chosen = ChannelOfType(channelType, port, host))
            activeChannel = chosen;
        RebuildProxies();
        eventPort = eventPortOfServer;
        serverHost = host;
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("DM.setchannel创建失败") + ErrorText(error));
    }
}

ClientChannel *ServerLink::ChannelOfType(int channelType, int port, const QString &host)
{
    switch (channelType) {
    case 0:
    case 3:
        IndyHttpCh.setTargetUrl(httpTarget);
        return &IndyHttpCh;
    case 1:
        SuperTCPCh.setAddress(host, PortOrNone(port));
        return &SuperTCPCh;
    case 2:
        IndyTCPCh.setAddress(host, PortOrNone(port));
        return &IndyTCPCh;
    default:
        return nullptr;
    }
}

void ServerLink::RebuildProxies()
{
    // All three are dropped first, so with no active channel every accessor throws.
    sysCommAsyncProxy.reset();
    sysLoginProxy.reset();
    sysCommProxy.reset();
    if (!activeChannel)
        return;
    sysCommProxy = std::make_unique<SysCommProxy>(*activeChannel, terminalId);
    sysLoginProxy = std::make_unique<SysLoginProxy>(*activeChannel, terminalId);
    sysCommAsyncProxy = std::make_unique<SysCommAsyncProxy>(*activeChannel, terminalId);
}

void ServerLink::AbandonCalls()
{
    for (ClientChannel *channel : std::initializer_list<ClientChannel *>{&IndyHttpCh, &IndyTCPCh, &SuperTCPCh, &SupertCPChTick})
        channel->AbandonCalls();
    // Every channel is flagged first, so the async proxy's outstanding calls fail within moments
    // instead of holding up the wait.
    if (sysCommAsyncProxy)
        sysCommAsyncProxy->WaitForAnswers();
}

void ServerLink::AcceptLastCalls(std::chrono::milliseconds timeout)
{
    if (!activeChannel)
        return;
    // Only the active channel takes calls again, with the given time-out; the other three stay
    // abandoned.
    activeChannel->setTimeout(timeout);
    activeChannel->AcceptCalls();
}

SysCommProxy &ServerLink::sysComm()
{
    return Built(sysCommProxy);
}

SysLoginProxy &ServerLink::sysLogin()
{
    return Built(sysLoginProxy);
}

SysCommAsyncProxy &ServerLink::sysCommAsync()
{
    return Built(sysCommAsyncProxy);
}
