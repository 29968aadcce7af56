#pragma once
// The asynchronous proxy of service "sysComm": an invoke sends the request on a thread of its own
// and returns at once, so that a timer on the GUI thread can ask AnswerReceived and retrieve the
// answer without ever waiting on the network. One call at a time: an invoke while an answer is
// outstanding waits for it and drops it.

#include "serverlink/SysCommProxy.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <future>

class ClientChannel;

class SysCommAsyncProxy {
public:
    SysCommAsyncProxy(ClientChannel &channel, const QUuid &clientId);
    // Waits for an outstanding answer, as the channel outlives neither.
    ~SysCommAsyncProxy();

    void InvokeGetSvrDataByID(const QString &AGuid, const QString &AID, const QVariant &AParamList);
    // The answer of the last invoke; throws what the synchronous call would, and std::logic_error
    // without an invoke whose answer is still to be taken.
    SysCommProxy::GetSvrDataByIDResult RetrieveGetSvrDataByID();
    bool AnswerReceived() const;

private:
    ClientChannel &m_channel;
    QUuid m_clientId;
    std::future<QByteArray> m_answer;
};
