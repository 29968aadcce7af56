#pragma once
// A client channel: sends one request message and waits for its answer. Dispatch may be called
// from any thread but the GUI thread, which must never wait on the network; the connection
// itself lives on the channel's own thread, opens with the first request and opens again when
// the server has closed it. One call at a time: a second caller waits for the first, up to the
// time-out. Failures throw ChannelError. Needs the application object (QCoreApplication).
//
// At the program's end the calls are abandoned: the one under way and those waiting for it fail
// within moments instead of waiting for a server that stalls, and new ones fail at once, until
// calls are accepted again.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>

class ClientChannel {
public:
    explicit ClientChannel(std::chrono::milliseconds timeout);
    virtual ~ClientChannel();
    ClientChannel(const ClientChannel &) = delete;
    ClientChannel &operator=(const ClientChannel &) = delete;

    QByteArray Dispatch(const QByteArray &request);
    bool Busy() const { return m_busy; }
    // Closes the connection; the next request opens a new one.
    void Disconnect();
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    void AbandonCalls() { m_abandoned = true; }
    void AcceptCalls() { m_abandoned = false; }

protected:
    // On the channel's thread: one request and its answer, within the deadline.
    virtual QByteArray exchange(const QByteArray &request, const QDeadlineTimer &deadline) = 0;
    virtual void closeConnection() = 0;
    // The parent of the channel's sockets; it lives on the channel's thread.
    QObject *context() const { return m_context; }
    const std::atomic_bool &abandonedFlag() const { return m_abandoned; }
    void runOnChannelThread(const std::function<void()> &work) const;
    // Stops the thread after deleting the sockets there; the concrete channel's destructor calls
    // it so that no socket signal reaches a half-destroyed channel.
    void shutdown();

private:
    void takeCallLock(const QDeadlineTimer &deadline, std::chrono::milliseconds timeout);

    std::atomic<std::chrono::milliseconds> m_timeout;
    std::atomic_bool m_busy = false;
    std::atomic_bool m_abandoned = false;
    QMutex m_callLock;
    mutable QThread m_thread;
    QObject *m_context = nullptr;
};
