/*
 * Test-side wrappers over a ServerLink. The constructor picks the link's channel and port through
 * the Transport's member-function pointer. login hashes the password before sending it, and query,
 * table and save go through the sysComm proxy under the client's braced, upper-case id. Two free
 * helpers build parameter lists and reset the global SysInfo record so that it points at the
 * sandbox on loopback.
 */
#include "tests/sandbox/SandboxClient.h"

#include "dataset/ParamList.h"
#include "shell/Installation.h"
#include "sysinfo/SysInfo.h"

#include <gtest/gtest.h>

#include <cstring>

SandboxClient::SandboxClient(const RunningSandbox &sandbox, const Transport &transport)
{
    // (sandbox.*transport.port)() calls the getter named in the Transport entry, e.g.
    // superTcpPort() for kTransports[1]; the event port is the same for every transport.
    link.setchannel(transport.channelType, (sandbox.*transport.port)(), sandbox.eventPort(), QStringLiteral("127.0.0.1"));
}

QString SandboxClient::guid() const
{
    return link.clientId().toString(QUuid::WithBraces).toUpper();
}

SysLoginProxy::LoginResult SandboxClient::login(const QString &userId, const QString &password, bool simulate)
{
    return link.sysLogin().Login(userId, HashPassword(password), 0, simulate, 1);
}

SysCommProxy::GetSvrDataByIDResult SandboxClient::query(const QString &queryNumber, const Params &params)
{
    // The parameters are packed into one blob; save below sends its delta bytes unpacked.
    return link.sysComm().GetSvrDataByID(guid(), queryNumber, PackParamList(params));
}

ClientDataSet SandboxClient::table(const QString &queryNumber, const Params &params)
{
    const SysCommProxy::GetSvrDataByIDResult result = query(queryNumber, params);
    // EXPECT rather than ASSERT, so the test goes on with the empty data set returned below.
    EXPECT_TRUE(result.Result) << qPrintable(queryNumber) << ": " << qPrintable(result.ErrMsg);
    ClientDataSet dataSet;
    if (result.Result)
        dataSet.SetData(result.ADataList.toByteArray());
    return dataSet;
}

SysCommProxy::GetSvrDataByIDResult SandboxClient::save(const QString &queryNumber, const QByteArray &delta)
{
    return link.sysComm().GetSvrDataByID(guid(), queryNumber, delta);
}

Params MakeParams(std::initializer_list<std::tuple<const char *, FieldType, QVariant>> params)
{
    Params made;
    for (const auto &[name, type, value] : params)
        made.CreateParam(type, QString::fromUtf8(name)).value = value;
    return made;
}

void PointSysInfoAt(const RunningSandbox &sandbox, int channelType)
{
    // The whole record is reset first, so no entry set by an earlier test stays behind.
    SysInfo = TSysInfoRecord{};
    SysInfo.channelType = std::uint8_t(channelType);
    const auto setEntry = [](TServerEntry &entry, quint16 port) {
        const std::uint8_t loopback[4] = {127, 0, 0, 1};
        // The address is stored as four raw bytes, not as text.
        std::memcpy(entry.address, loopback, 4);
        entry.port = port;
    };
    setEntry(SysInfo.httpServer, sandbox.httpPort());
    setEntry(SysInfo.tcpServer, sandbox.tcpPort());
    setEntry(SysInfo.superTcpServer, sandbox.superTcpPort());
    SysInfo.eventPort = sandbox.eventPort();
}
