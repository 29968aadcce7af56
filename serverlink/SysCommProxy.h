#pragma once
// The synchronous proxy of service "sysComm": each operation sends its request over the channel,
// waits for the answer and returns "Result" and the out parameters. A false "Result" is an
// answer like any other; transport failures throw ChannelError, the server's exceptions
// ServerException, unreadable answers BinMessageError.

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <QVariant>

class BinMessageWriter;
class ClientChannel;
class RemoteCall;

class SysCommProxy {
public:
    static constexpr const char *kServiceName = "sysComm";

    struct GetDateTimeExtResult {
        bool Result = false;
        QDateTime ADateTime;
    };
    struct GetSystemDataResult {
        bool Result = false;
        QVariant AData;
        QString ErrMsg;
    };
    using GetUserInfoResult = GetSystemDataResult;
    struct GetAutoNumberIDResult {
        bool Result = false;
        QString AID;
        QString ErrMsg;
    };
    // WriteAccessLog and SaveSystemData.
    struct ErrMsgResult {
        bool Result = false;
        QString ErrMsg;
    };
    struct UserCanAccessDataResult {
        bool Result = false;
        bool ACan = false;
        QString ErrMsg;
    };
    struct GetSvrDataByIDResult {
        bool Result = false;
        QVariant ADataList;  // a data packet as QByteArray, or null
        QString ErrMsg;
    };

    SysCommProxy(ClientChannel &channel, const QUuid &clientId);

    GetDateTimeExtResult GetDateTimeExt(const QString &AGuid);
    GetSystemDataResult GetSystemData(const QString &AGUID, const QString &SQLID, const QString &FuncID,
                                      const QVariant &AParam, const QString &ARightType);
    GetUserInfoResult GetUserInfo(const QString &AGuid);
    GetAutoNumberIDResult GetAutoNumberID(const QString &AGuid, const QString &AutoID, qint32 ACount);
    ErrMsgResult WriteAccessLog(const QString &AGuid, const QString &MenuID, const QString &AccessID);
    UserCanAccessDataResult UserCanAccessData(const QString &AGuid, const QString &ARightType, const QString &AParamID);
    ErrMsgResult SaveSystemData(const QString &AGuid, const QString &ADefineID, const QVariant &ADelta);
    // AParamList: null without parameters, else the parameter list; or a delta packet to store.
    GetSvrDataByIDResult GetSvrDataByID(const QString &AGuid, const QString &AID, const QVariant &AParamList);

    // The request and answer of GetSvrDataByID, shared with the asynchronous proxy.
    static BinMessageWriter writeGetSvrDataByID(const RemoteCall &call, const QString &AGuid, const QString &AID,
                                                const QVariant &AParamList);
    static GetSvrDataByIDResult readGetSvrDataByID(const RemoteCall &call, const QByteArray &answer);

private:
    RemoteCall call(const char *operationName) const;

    ClientChannel &m_channel;
    QUuid m_clientId;
};
