#include "serverlink/ClientChannel.h"

#include "wire/ChannelError.h"

#include <QMetaObject>
#include <QScopeGuard>

#include <exception>
#include <mutex>

ClientChannel::ClientChannel(std::chrono::milliseconds timeout)
    : m_timeout(timeout)
    , m_context(new QObject)
{
    m_thread.setObjectName(QStringLiteral("client channel"));
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

ClientChannel::~ClientChannel()
{
    shutdown();
}

void ClientChannel::shutdown()
{
    if (!m_thread.isRunning())
        return;
    runOnChannelThread([this] {
        delete m_context;
        m_context = nullptr;
    });
    m_thread.quit();
    m_thread.wait();
}

void ClientChannel::runOnChannelThread(const std::function<void()> &work) const
{
    if (QThread::currentThread() == &m_thread) {
        work();
        return;
    }
    std::exception_ptr failure;
    const bool ran = QMetaObject::invokeMethod(
        m_context,
        [&work, &failure] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (!ran)
        throw ChannelError::network(QStringLiteral("the channel's thread does not run"));
    if (failure)
        std::rethrow_exception(failure);
}

QByteArray ClientChannel::Dispatch(const QByteArray &request)
{
    const std::chrono::milliseconds timeout = m_timeout;
    const QDeadlineTimer deadline(timeout);
    if (!m_callLock.tryLock(int(timeout.count())))
        throw ChannelError::network(QStringLiteral("the channel stayed busy with another call for %1 ms").arg(timeout.count()));
    const std::unique_lock<QMutex> lock(m_callLock, std::adopt_lock);
    m_busy = true;
    const auto notBusy = qScopeGuard([this] { m_busy = false; });
    QByteArray answer;
    runOnChannelThread([&] { answer = exchange(request, deadline); });
    return answer;
}

void ClientChannel::Disconnect()
{
    runOnChannelThread([this] { closeConnection(); });
}
