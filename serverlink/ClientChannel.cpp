/*
 * Runs every request on the channel's own thread. Dispatch takes the call lock in short slices and
 * marks the channel busy. It then hands exchange to that thread through runOnChannelThread, which
 * blocks the caller and carries any exception back to it. The context object is moved to that
 * thread, so work queued on it runs there, and shutdown deletes it there before stopping the
 * thread.
 */
#include "serverlink/ClientChannel.h"

#include "wire/ChannelError.h"

#include <QMetaObject>
#include <QScopeGuard>

#include <algorithm>
#include <exception>
#include <mutex>

ClientChannel::ClientChannel(std::chrono::milliseconds timeout)
    : m_timeout(timeout)
    , m_context(new QObject)
{
    m_thread.setObjectName(QStringLiteral("client channel"));
    // Queued work posted to m_context runs on m_thread once the context lives there.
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
    // The sockets are parented to the context, so deleting it on its own thread destroys them
    // there.
    runOnChannelThread([this] {
        delete m_context;
        m_context = nullptr;
    });
    m_thread.quit();
    m_thread.wait();
}

void ClientChannel::runOnChannelThread(const std::function<void()> &work) const
{
    // On the channel's own thread a blocking queued call would wait for itself, so the work runs
    // directly.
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
                // An exception cannot cross the queued call, so it is kept here and rethrown in
                // the caller's thread.
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (!ran)
        throw ChannelError::network(QStringLiteral("the channel's thread does not run"));
    if (failure)
        std::rethrow_exception(failure);
}

namespace {

constexpr int kLockSliceMs = 25;

ChannelError abandonedCall()
{
    return ChannelError::abandoned(QStringLiteral("the program ends"));
}

}  // namespace

// The call lock is tried in slices too, so that a caller queued behind a stalled call notices
// the abandonment.
void ClientChannel::takeCallLock(const QDeadlineTimer &deadline, std::chrono::milliseconds timeout)
{
    // Each try waits for the remaining time, at most 25 ms and at least 0. With 60 ms left the
    // tries wait 25, 25, 10 and then 0 ms, and the expired deadline throws.
    while (!m_callLock.tryLock(int(std::min<qint64>(std::max<qint64>(deadline.remainingTime(), 0), kLockSliceMs)))) {
        if (m_abandoned)
            throw abandonedCall();
        if (deadline.hasExpired())
            throw ChannelError::network(QStringLiteral("the channel stayed busy with another call for %1 ms").arg(timeout.count()));
    }
}

QByteArray ClientChannel::Dispatch(const QByteArray &request)
{
    if (m_abandoned)
        throw abandonedCall();
    // Read once, so a setTimeout from another thread cannot change this call's deadline or its
    // error text halfway.
    const std::chrono::milliseconds timeout = m_timeout;
    const QDeadlineTimer deadline(timeout);
    takeCallLock(deadline, timeout);
    // takeCallLock already holds the mutex; adopting it releases it on return and on any
    // exception.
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
