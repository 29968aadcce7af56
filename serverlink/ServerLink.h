#pragma once
// The transport objects of the data module: the three request channels, of which the record's
// channel type makes one active, the channel for server events, and the service proxies bound
// to the active channel, rebuilt for every login.

#include "serverlink/HttpChannel.h"
#include "serverlink/SuperTcpChannel.h"
#include "serverlink/SysCommAsyncProxy.h"
#include "serverlink/SysCommProxy.h"
#include "serverlink/SysLoginProxy.h"
#include "serverlink/TcpChannel.h"
#include "sysinfo/URecord.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <memory>

// Where the record's channel type says the trading server is.
struct ServerEntry {
    QString host;  // empty for an unknown channel type
    int port = 0;
    int eventPort = 0;
};
ServerEntry ServerEntryFor(const TSysInfoRecord &record);

// "http://" + host + ":" + port + "/bin"
QUrl ServerAddress(const QString &host, int port);

class ServerLink {
    // First, so that the channels can be made with it.
    QUuid terminalId;

public:
    ServerLink();
    ~ServerLink();
    ServerLink(const ServerLink &) = delete;
    ServerLink &operator=(const ServerLink &) = delete;

    // Channel type 0 or 3: HTTP, 1: SuperTCP, 2: plain TCP; any other type changes nothing.
    // Never raises: a failure is written to the run log.
    void setchannel(int channelType, int port, int eventPort, const QString &host);

    // The proxies on the active channel. Without one, the call raises a network error, as a
    // request on a channel without an address would.
    SysCommProxy &sysComm();
    SysLoginProxy &sysLogin();
    SysCommAsyncProxy &sysCommAsync();

    // The program's end: every channel abandons its calls (see ClientChannel), and the
    // asynchronous answers under way, which then come at once, are waited for.
    void AbandonCalls();
    // A last call after that: the active channel takes calls again, each within `timeout`.
    void AcceptLastCalls(std::chrono::milliseconds timeout);

    ClientChannel *ActiveChannel() const { return activeChannel; }
    const QUuid &clientId() const { return terminalId; }
    int EventPort() const { return eventPort; }
    const QString &ServerHost() const { return serverHost; }
    const QUrl &HttpTarget() const { return httpTarget; }

    HttpChannel IndyHttpCh;
    TcpChannel IndyTCPCh;
    SuperTcpChannel SuperTCPCh;
    // Server events arrive here, under the same client identifier as the requests.
    SuperTcpChannel SupertCPChTick;

private:
    ClientChannel *ChannelOfType(int channelType, int port, const QString &host);
    void RebuildProxies();

    ClientChannel *activeChannel = nullptr;
    std::unique_ptr<SysCommProxy> sysCommProxy;
    std::unique_ptr<SysLoginProxy> sysLoginProxy;
    std::unique_ptr<SysCommAsyncProxy> sysCommAsyncProxy;
    int eventPort = 0;
    QString serverHost;
    QUrl httpTarget;
};
