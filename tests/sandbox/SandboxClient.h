#pragma once
// The terminal's side of the sandbox tests: the real channels and proxies on one transport,
// with the calls the tests make most.

#include "dataset/ClientDataSet.h"
#include "serverlink/ServerLink.h"
#include "tests/sandbox/RunningSandbox.h"

#include <QString>

// A channel type of the record and the sandbox port it talks to.
struct Transport {
    const char *name;
    int channelType;
    quint16 (RunningSandbox::*port)() const;
};
inline const Transport kTransports[] = {
    {"Http", 0, &RunningSandbox::httpPort},
    {"SuperTcp", 1, &RunningSandbox::superTcpPort},
    {"Tcp", 2, &RunningSandbox::tcpPort},
};

class SandboxClient {
public:
    SandboxClient(const RunningSandbox &sandbox, const Transport &transport);

    QString guid() const;
    SysLoginProxy::LoginResult login(const QString &userId, const QString &password, bool simulate = false);
    SysCommProxy::GetSvrDataByIDResult query(const QString &queryNumber, const Params &params = {});
    // The table of a query that must succeed.
    ClientDataSet table(const QString &queryNumber, const Params &params = {});
    SysCommProxy::GetSvrDataByIDResult save(const QString &queryNumber, const QByteArray &delta);

    ServerLink link;
};

// The installation's record (SysInfo) with every server entry at the sandbox on loopback.
void PointSysInfoAt(const RunningSandbox &sandbox, int channelType);

// One parameter for a query: name, type and value.
Params MakeParams(std::initializer_list<std::tuple<const char *, FieldType, QVariant>> params);
