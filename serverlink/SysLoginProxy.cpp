/*
 * Implements the sysLogin operations the same way as the sysComm proxy. Each builds a RemoteCall
 * for its operation name with the proxy's client id, writes the parameters in a fixed order,
 * dispatches over the channel and reads the answer's values into its result struct.
 */
#include "serverlink/SysLoginProxy.h"

#include "serverlink/RemoteCall.h"

SysLoginProxy::SysLoginProxy(ClientChannel &channel, const QUuid &clientId)
    : m_channel(channel)
    , m_clientId(clientId)
{
}

RemoteCall SysLoginProxy::call(const char *operationName) const
{
    return RemoteCall(m_clientId, QLatin1String(kServiceName), QLatin1String(operationName));
}

SysLoginProxy::LoginResult SysLoginProxy::Login(const QString &AUserID, const QString &ApassWord, qint32 APort, bool Simulate,
                                                const QVariant &AParam)
{
    const RemoteCall remote = call("Login");
    BinMessageWriter request = remote.startRequest({AUserID, ApassWord});
    // After the user id and password come the port as a 32-bit integer, the Simulate flag and the
    // extra parameter as a variant, in this fixed order.
    request.writeInt32(APort);
    request.writeBoolean(Simulate);
    request.writeVariant(AParam);
    LoginResult result;
    remote.dispatch(m_channel, request, [&result](BinMessageReader &answer) {
        result.Result = answer.readBoolean();
        // The login data comes as a variant between Result and the error text.
        result.AData = answer.readVariant();
        result.AErrMsg = answer.readAnsiString();
    });
    return result;
}

void SysLoginProxy::LogOut(const QString &AGuid)
{
    const RemoteCall remote = call("LogOut");
    // LogOut returns nothing, so the reader takes no values from the answer.
    remote.dispatch(m_channel, remote.startRequest({AGuid}), [](BinMessageReader &) {});
}

SysLoginProxy::GetSiteURLResult SysLoginProxy::GetSiteURL(const QString &ASiteID)
{
    const RemoteCall remote = call("GetSiteURL");
    GetSiteURLResult result;
    remote.dispatch(m_channel, remote.startRequest({ASiteID}), [&result](BinMessageReader &answer) {
        result.Result = answer.readBoolean();
        result.AURL = answer.readAnsiString();
    });
    return result;
}

SysLoginProxy::GetDateTimeResult SysLoginProxy::GetDateTime(const QString &AGuid)
{
    const RemoteCall remote = call("GetDateTime");
    GetDateTimeResult result;
    remote.dispatch(m_channel, remote.startRequest({AGuid}), [&result](BinMessageReader &answer) {
        // Same answer layout as sysComm's GetDateTimeExt: a boolean, then a date-time.
        result.Result = answer.readBoolean();
        result.ADateTime = answer.readDateTime();
    });
    return result;
}
