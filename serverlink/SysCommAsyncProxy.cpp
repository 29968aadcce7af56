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
    if (m_answer.valid())
        m_answer.wait();
}

void SysCommAsyncProxy::InvokeGetSvrDataByID(const QString &AGuid, const QString &AID, const QVariant &AParamList)
{
    const QByteArray request = SysCommProxy::writeGetSvrDataByID(getSvrDataByIDCall(m_clientId), AGuid, AID, AParamList).bytes();
    m_answer = std::async(std::launch::async, [&channel = m_channel, request] { return channel.Dispatch(request); });
}

SysCommProxy::GetSvrDataByIDResult SysCommAsyncProxy::RetrieveGetSvrDataByID()
{
    if (!m_answer.valid())
        throw std::logic_error("sysComm.GetSvrDataByID: no invoked call to retrieve");
    return SysCommProxy::readGetSvrDataByID(getSvrDataByIDCall(m_clientId), m_answer.get());
}

bool SysCommAsyncProxy::AnswerReceived() const
{
    return m_answer.valid() && m_answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}
