/*
 * Runs each GetSvrDataByID request on a std::async thread and keeps the futures in a deque under
 * m_lock, oldest first. Retrieve pops the front future and decodes its bytes with the synchronous
 * proxy's reader. Both proxies therefore encode and decode the call the same way.
 */
#include "serverlink/SysCommAsyncProxy.h"

#include "serverlink/ClientChannel.h"
#include "serverlink/RemoteCall.h"

#include <chrono>
#include <stdexcept>

namespace {

RemoteCall getSvrDataByIDCall(const QUuid &clientId)
{
    return RemoteCall(clientId, QLatin1String(SysCommProxy::kServiceName), QStringLiteral("GetSvrDataByID"));
}

}  // namespace

SysCommAsyncProxy::SysCommAsyncProxy(ClientChannel &channel, const QUuid &clientId)
    : m_channel(channel)
    , m_clientId(clientId)
{
}

SysCommAsyncProxy::~SysCommAsyncProxy()
{
    // The dispatch lambdas hold a reference to the channel, so they must finish before this object
    // goes.
    for (const std::future<QByteArray> &answer : m_answers)
        answer.wait();
}

void SysCommAsyncProxy::InvokeGetSvrDataByID(const QString &AGuid, const QString &AID, const QVariant &AParamList)
{
    // The request is encoded on the caller's thread, and the worker gets its own copy of the
    // bytes.
    const QByteArray request = SysCommProxy::writeGetSvrDataByID(getSvrDataByIDCall(m_clientId), AGuid, AID, AParamList).bytes();
    std::future<QByteArray> answer = std::async(std::launch::async, [&channel = m_channel, request] { return channel.Dispatch(request); });
    QMutexLocker locker(&m_lock);
    m_answers.push_back(std::move(answer));
}

SysCommProxy::GetSvrDataByIDResult SysCommAsyncProxy::RetrieveGetSvrDataByID()
{
    std::future<QByteArray> answer;
    {
        QMutexLocker locker(&m_lock);
        if (m_answers.empty())
            throw std::logic_error("sysComm.GetSvrDataByID: no invoked call to retrieve");
        answer = std::move(m_answers.front());
        m_answers.pop_front();
    }
    // get runs outside the lock, so waiting for this answer does not hold up invokes on other
    // threads. It rethrows whatever Dispatch threw.
    return SysCommProxy::readGetSvrDataByID(getSvrDataByIDCall(m_clientId), answer.get());
}

bool SysCommAsyncProxy::AnswerReceived() const
{
    QMutexLocker locker(&m_lock);
    // Only the front answer counts, since that is the one retrieve takes. A later answer that is
    // ready still gives false.
    return !m_answers.empty() && m_answers.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void SysCommAsyncProxy::WaitForAnswers() const
{
    QMutexLocker locker(&m_lock);
    for (const std::future<QByteArray> &answer : m_answers)
        answer.wait();
}

int SysCommAsyncProxy::Outstanding() const
{
    QMutexLocker locker(&m_lock);
    return int(m_answers.size());
}
