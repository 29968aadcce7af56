#pragma once
// The asynchronous proxy of service "sysComm": an invoke sends the request on a thread of its own
// and returns at once, so that a timer on the GUI thread can ask AnswerReceived and retrieve the
// answer without ever waiting on the network. Every invoke keeps its own answer: answers are
// taken one by one in the order of the invokes, so a second invoke made before the first answer
// was taken loses nothing. Any thread may invoke and retrieve.

#include "serverlink/SysCommProxy.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <deque>
#include <future>

class ClientChannel;

class SysCommAsyncProxy {
public:
    SysCommAsyncProxy(ClientChannel &channel, const QUuid &clientId);
    // Waits for the outstanding answers, as the channel outlives neither.
    ~SysCommAsyncProxy();

    void InvokeGetSvrDataByID(const QString &AGuid, const QString &AID, const QVariant &AParamList);
    // The answer of the oldest invoke not yet retrieved; throws what the synchronous call would,
    // and std::logic_error without an invoke whose answer is still to be taken.
    SysCommProxy::GetSvrDataByIDResult RetrieveGetSvrDataByID();
    // Whether the answer RetrieveGetSvrDataByID would take has arrived.
    bool AnswerReceived() const;
    // Invokes whose answers have not been retrieved yet, arrived or not.
    int Outstanding() const;
    // Until every outstanding answer has arrived.
    void WaitForAnswers() const;

private:
    ClientChannel &m_channel;
    QUuid m_clientId;
    mutable QMutex m_lock;
    std::deque<std::future<QByteArray>> m_answers;  // guarded by m_lock, oldest first
};
