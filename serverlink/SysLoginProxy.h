#pragma once
// The synchronous proxy of service "SysLogin": each operation sends its request over the channel,
// waits for the answer and returns "Result" and the out parameters. Failures throw as in
// SysCommProxy.

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <QVariant>

class ClientChannel;
class RemoteCall;

class SysLoginProxy {
public:
    static constexpr const char *kServiceName = "SysLogin";

    struct LoginResult {
        bool Result = false;
        QVariant AData;  // the login reply's data packet
        QString AErrMsg;
    };
    struct GetSiteURLResult {
        bool Result = false;
        QString AURL;
    };
    struct GetDateTimeResult {
        bool Result = false;
        QDateTime ADateTime;
    };

    SysLoginProxy(ClientChannel &channel, const QUuid &clientId);

    LoginResult Login(const QString &AUserID, const QString &ApassWord, qint32 APort, bool Simulate, const QVariant &AParam);
    // Returns once the server has answered.
    void LogOut(const QString &AGuid);
    GetSiteURLResult GetSiteURL(const QString &ASiteID);
    GetDateTimeResult GetDateTime(const QString &AGuid);

private:
    RemoteCall call(const char *operationName) const;

    ClientChannel &m_channel;
    QUuid m_clientId;
};
