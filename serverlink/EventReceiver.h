#pragma once
// Receives the server's events for one client over any client channel. Once active it registers
// the client for the "NotifyEvent" sink, then asks the service for the queued events every
// interval and hands them to the sink in order; over a SuperTCP channel it also takes the events
// the server pushes between polls. All of this, the sink's handlers included, runs on a thread
// the receiver owns; an exception from a handler is dropped.
//
// The poll goes out whether or not the registration succeeded: a server that refuses or lacks the
// registration may still deliver. Until a registration succeeds, each round tries it again, and
// after a failed poll too: a restarted server has forgotten the client. A failed poll (no
// connection, the server's exception, an unreadable answer) is written to the debug log; a
// registration that keeps failing the same way only once. An event that cannot be read is logged
// and dropped.
//
// Activate, Deactivate and Active belong to the owner's thread. The channel and the sink must
// outlive the receiver.

#include "serverlink/SysLoginProxy.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class ClientChannel;
class NotifyEventSink;

class EventReceiver {
public:
    static constexpr std::chrono::milliseconds kDefaultInterval{2000};

    EventReceiver(ClientChannel &channel, const QUuid &clientId, NotifyEventSink &sink,
                  const QString &serviceName = QLatin1String(SysLoginProxy::kServiceName),
                  std::chrono::milliseconds interval = kDefaultInterval);
    ~EventReceiver();
    EventReceiver(const EventReceiver &) = delete;
    EventReceiver &operator=(const EventReceiver &) = delete;

    void Activate();
    // Stops at once between rounds; a call in flight ends first. The receiver's thread then
    // unregisters the client, ignoring failures, so Deactivate waits for that call too, within
    // the channel's time-out.
    void Deactivate();
    bool Active() const { return m_worker.joinable(); }

private:
    void run(std::stop_token stop);
    bool runRound(bool registered);
    bool registerClient();
    bool attempt(const char *what, const std::function<void()> &step) const;
    void logFailure(const char *what, const QString &failure) const;
    // "RegisterEventClient" or "UnregisterEventClient" for this client and the sink.
    void callSubscription(const char *operationName) const;
    void pollEvents();
    void waitForNextRound(std::stop_token stop);
    void listenForPushedEvents(bool listen);
    void queuePushedEvent(const QByteArray &message);
    void dispatch(const QByteArray &message);

    ClientChannel &m_channel;
    QUuid m_clientId;
    QString m_clientIdText;  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case
    NotifyEventSink &m_sink;
    QString m_serviceName;
    std::chrono::milliseconds m_interval;
    QString m_registrationFailure;  // the one logged last; the receiver's thread only

    std::mutex m_pushedLock;  // guards m_pushed
    std::condition_variable_any m_pushedOrStopped;
    QList<QByteArray> m_pushed;
    std::jthread m_worker;
};
