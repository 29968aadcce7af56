/*
 * Implements each sysComm operation the same way: build a RemoteCall for the operation name, write
 * the parameters in a fixed order, dispatch over the channel, and read the answer's values into a
 * result struct with a lambda. The reads must follow the order of the values in the answer;
 * dataAnswer and errMsgAnswer hold two layouts that several operations share. GetSvrDataByID alone
 * is split into static write and read steps, so the asynchronous proxy can send the same bytes and
 * decode them the same way.
 */
#include "serverlink/SysCommProxy.h"

#include "serverlink/ClientChannel.h"
#include "serverlink/RemoteCall.h"

namespace {

// Answers of "Result", a variant and an error text.
auto dataAnswer(bool &Result, QVariant &data, QString &ErrMsg)
{
    // The lambda holds references into the caller's result fields, so it must run while those
    // exist; each operation uses it within its own dispatch.
    return [&Result, &data, &ErrMsg](BinMessageReader &answer) {
        Result = answer.readBoolean();
        data = answer.readVariant();
        ErrMsg = answer.readAnsiString();
    };
}

auto errMsgAnswer(SysCommProxy::ErrMsgResult &result)
{
    return [&result](BinMessageReader &answer) {
        result.Result = answer.readBoolean();
        result.ErrMsg = answer.readAnsiString();
    };
}

}  // namespace

SysCommProxy::SysCommProxy(ClientChannel &channel, const QUuid &clientId)
    : m_channel(channel)
    , m_clientId(clientId)
{
}

RemoteCall SysCommProxy::call(const char *operationName) const
{
    // Every call carries the proxy's client id and the service name sysComm.
    return RemoteCall(m_clientId, QLatin1String(kServiceName), QLatin1String(operationName));
}

SysCommProxy::GetDateTimeExtResult SysCommProxy::GetDateTimeExt(const QString &AGuid)
{
    const RemoteCall remote = call("GetDateTimeExt");
    GetDateTimeExtResult result;
    remote.dispatch(m_channel, remote.startRequest({AGuid}), [&result](BinMessageReader &answer) {
        result.Result = answer.readBoolean();
        result.ADateTime = answer.readDateTime();
    });
    return result;
}

SysCommProxy::GetSystemDataResult SysCommProxy::GetSystemData(const QString &AGUID, const QString &SQLID, const QString &FuncID,
                                                              const QVariant &AParam, const QString &ARightType)
{
    const RemoteCall remote = call("GetSystemData");
    // The string parameters go first through startRequest, and the variant and the right type
    // follow, in that order.
    BinMessageWriter request = remote.startRequest({AGUID, SQLID, FuncID});
    request.writeVariant(AParam);
    request.writeAnsiString(ARightType);
    GetSystemDataResult result;
    remote.dispatch(m_channel, request, dataAnswer(result.Result, result.AData, result.ErrMsg));
    return result;
}

SysCommProxy::GetUserInfoResult SysCommProxy::GetUserInfo(const QString &AGuid)
{
    const RemoteCall remote = call("GetUserInfo");
    GetUserInfoResult result;
    remote.dispatch(m_channel, remote.startRequest({AGuid}), dataAnswer(result.Result, result.AData, result.ErrMsg));
    return result;
}

SysCommProxy::GetAutoNumberIDResult SysCommProxy::GetAutoNumberID(const QString &AGuid, const QString &AutoID, qint32 ACount)
{
    const RemoteCall remote = call("GetAutoNumberID");
    BinMessageWriter request = remote.startRequest({AGuid, AutoID});
    // ACount goes after the two strings as a 32-bit integer.
    request.writeInt32(ACount);
    GetAutoNumberIDResult result;
    remote.dispatch(m_channel, request, [&result](BinMessageReader &answer) {
        result.Result = answer.readBoolean();
        // AID is read between Result and ErrMsg, where the data answers have a variant.
        result.AID = answer.readAnsiString();
        result.ErrMsg = answer.readAnsiString();
    });
    return result;
}

SysCommProxy::ErrMsgResult SysCommProxy::WriteAccessLog(const QString &AGuid, const QString &MenuID, const QString &AccessID)
{
    const RemoteCall remote = call("WriteAccessLog");
    ErrMsgResult result;
    remote.dispatch(m_channel, remote.startRequest({AGuid, MenuID, AccessID}), errMsgAnswer(result));
    return result;
}

SysCommProxy::UserCanAccessDataResult SysCommProxy::UserCanAccessData(const QString &AGuid, const QString &ARightType,
                                                                      const QString &AParamID)
{
    const RemoteCall remote = call("UserCanAccessData");
    UserCanAccessDataResult result;
    // Two booleans in a row, Result and then ACan, come before the error text.
    remote.dispatch(m_channel, remote.startRequest({AGuid, ARightType, AParamID}), [&result](BinMessageReader &answer) {
        result.Result = answer.readBoolean();
        result.ACan = answer.readBoolean();
        result.ErrMsg = answer.readAnsiString();
    });
    return result;
}

SysCommProxy::ErrMsgResult SysCommProxy::SaveSystemData(const QString &AGuid, const QString &ADefineID, const QVariant &ADelta)
{
    const RemoteCall remote = call("SaveSystemData");
    BinMessageWriter request = remote.startRequest({AGuid, ADefineID});
    // The delta goes as a variant after the two strings.
    request.writeVariant(ADelta);
    ErrMsgResult result;
    remote.dispatch(m_channel, request, errMsgAnswer(result));
    return result;
}

SysCommProxy::GetSvrDataByIDResult SysCommProxy::GetSvrDataByID(const QString &AGuid, const QString &AID, const QVariant &AParamList)
{
    const RemoteCall remote = call("GetSvrDataByID");
    // Dispatch returns the raw answer bytes, and readGetSvrDataByID decodes them. The asynchronous
    // proxy performs the same two steps on different threads.
    return readGetSvrDataByID(remote, m_channel.Dispatch(writeGetSvrDataByID(remote, AGuid, AID, AParamList).bytes()));
}

BinMessageWriter SysCommProxy::writeGetSvrDataByID(const RemoteCall &call, const QString &AGuid, const QString &AID,
                                                   const QVariant &AParamList)
{
    BinMessageWriter request = call.startRequest({AGuid, AID});
    request.writeVariant(AParamList);
    return request;
}

SysCommProxy::GetSvrDataByIDResult SysCommProxy::readGetSvrDataByID(const RemoteCall &call, const QByteArray &answer)
{
    GetSvrDataByIDResult result;
    // Decodes bytes already received, with the same layout as GetSystemData's answer.
    call.readAnswer(answer, dataAnswer(result.Result, result.ADataList, result.ErrMsg));
    return result;
}
