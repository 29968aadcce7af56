/*
 * Polls for events on a worker jthread. run hooks the SuperTCP push handler, then alternates two
 * steps. runRound registers the client when needed and polls "GetEventsData". waitForNextRound
 * waits out the interval while dispatching the events that the channel's thread queues in m_pushed
 * under m_pushedLock. On stop the same thread unregisters and unhooks the handler. Polled and
 * pushed events alike go through dispatch, which decodes them and delivers them to the sink on the
 * worker thread.
 */
#include "serverlink/EventReceiver.h"

#include "serverlink/RemoteCall.h"
#include "serverlink/SuperTcpChannel.h"
#include "shell/RunLog.h"
#include "wire/BinMessageError.h"
#include "wire/NotifyEvent.h"

#include <optional>

EventReceiver::EventReceiver(ClientChannel &channel, const QUuid &clientId, NotifyEventSink &sink, const QString &serviceName,
                             std::chrono::milliseconds interval)
    : m_channel(channel)
    , m_clientId(clientId)
    , m_clientIdText(clientId.toString(QUuid::WithBraces).toUpper())
    , m_sink(sink)
    , m_serviceName(serviceName)
    , m_interval(interval)
{
}

EventReceiver::~EventReceiver()
{
    Deactivate();
}

void EventReceiver::Activate()
{
    if (Active())
        return;
    {
        const std::lock_guard lock(m_pushedLock);
        // A message pushed before the last deactivation ended must not be delivered in the new
        // one.
        m_pushed.clear();  // left over from the last activation
    }
    // The jthread hands its stop token to run; Deactivate's request_stop ends the loop through it.
    m_worker = std::jthread([this](std::stop_token stop) { run(stop); });
}

void EventReceiver::Deactivate()
{
    if (!Active())
        return;
    // The stop request also wakes the condition wait in waitForNextRound, so the worker does not
    // sleep out the interval.
    m_worker.request_stop();
    m_worker.join();
}

void EventReceiver::run(std::stop_token stop)
{
    listenForPushedEvents(true);
    // Each activation starts with no remembered failure, so the first failed registration is
    // logged again.
    m_registrationFailure.clear();
    bool registered = false;
    while (!stop.stop_requested()) {
        registered = runRound(registered);
        waitForNextRound(stop);
    }
    // Here rather than in Deactivate: the owner may be the GUI thread, which makes no calls itself.
    attempt("unregistration", [this] { callSubscription("UnregisterEventClient"); });
    listenForPushedEvents(false);
}

// Whether the client is still registered after the round; a failed poll may mean it is not.
bool EventReceiver::runRound(bool registered)
{
    if (!registered)
        registered = registerClient();
    // The poll runs even when registration failed. The round counts as registered only if both
    // succeed: registered plus a failed poll gives false, so the next round registers again.
    return attempt("polling", [this] { pollEvents(); }) && registered;
}

bool EventReceiver::registerClient()
{
    try {
        callSubscription("RegisterEventClient");
        m_registrationFailure.clear();
        return true;
    } catch (const std::exception &error) {
        const QString failure = ErrorText(error);
        // A failure with the same text as the last one is not logged again. A server refusing
        // every round is logged once, until the text changes or a registration succeeds.
        if (failure != m_registrationFailure)
            logFailure("registration", failure);
        m_registrationFailure = failure;
        return false;
    }
}

bool EventReceiver::attempt(const char *what, const std::function<void()> &step) const
{
    try {
        step();
        return true;
    } catch (const std::exception &error) {
        logFailure(what, ErrorText(error));
        return false;
    }
}

void EventReceiver::logFailure(const char *what, const QString &failure) const
{
    WriteDebugLog(QStringLiteral("Event receiver: %1 at %2 failed: %3").arg(QLatin1String(what), m_serviceName, failure));
}

void EventReceiver::callSubscription(const char *operationName) const
{
    const RemoteCall remote(m_clientId, m_serviceName, QLatin1String(operationName));
    // The answer carries no values; RemoteCall still checks that nothing is left in it.
    remote.dispatch(m_channel, remote.startRequest({m_clientIdText, QLatin1String(notifyevent::kSinkName)}), [](BinMessageReader &) {});
}

void EventReceiver::pollEvents()
{
    const RemoteCall remote(m_clientId, m_serviceName, QStringLiteral("GetEventsData"));
    std::optional<QByteArray> eventsData;
    remote.dispatch(m_channel, remote.startRequest({m_clientIdText}), [&eventsData](BinMessageReader &answer) {
        answer.readInt32();  // the number of events, which the data tells as well
        eventsData = answer.readBinary();
    });
    // eventsData is set only by the reader callback; value_or covers an answer that never reached
    // it.
    for (const QByteArray &message : notifyevent::splitEventsData(eventsData.value_or(QByteArray())))
        dispatch(message);
}

// Dispatches the pushed events as they come until the interval is over or the receiver stops.
void EventReceiver::waitForNextRound(std::stop_token stop)
{
    // The deadline is fixed on entry, so time spent dispatching pushed events does not stretch the
    // interval.
    const auto nextRound = std::chrono::steady_clock::now() + m_interval;
    while (true) {
        QList<QByteArray> pushed;
        {
            std::unique_lock lock(m_pushedLock);
            // This is false when the deadline passes or a stop is requested with the queue empty.
            // Events queued before a stop are still dispatched, and the next wait then returns at
            // once.
            if (!m_pushedOrStopped.wait_until(lock, stop, nextRound, [this] { return !m_pushed.isEmpty(); }))
                return;
            // Taking the whole batch lets the messages be dispatched outside the lock while the
            // channel's thread keeps queueing.
            pushed.swap(m_pushed);
        }
        for (const QByteArray &message : pushed)
            dispatch(message);
    }
}

void EventReceiver::listenForPushedEvents(bool listen)
{
    // Only the SuperTCP channel pushes events; over other channels the polls alone deliver them.
    auto *superTcp = dynamic_cast<SuperTcpChannel *>(&m_channel);
    if (!superTcp)
        return;
    if (listen)
        superTcp->setEventHandler([this](const QByteArray &message) { queuePushedEvent(message); });
    else
        superTcp->setEventHandler({});
}

// On the channel's thread.
void EventReceiver::queuePushedEvent(const QByteArray &message)
{
    {
        const std::lock_guard lock(m_pushedLock);
        m_pushed.append(message);
    }
    m_pushedOrStopped.notify_one();
}

void EventReceiver::dispatch(const QByteArray &message)
{
    std::optional<notifyevent::Event> event;
    try {
        // An undecodable message is dropped alone; the other messages of the same batch are still
        // dispatched.
        event = notifyevent::decode(message);
    } catch (const BinMessageError &error) {
        WriteDebugLog(QStringLiteral("Event receiver: dropped an event: %1").arg(ErrorText(error)));
        return;
    }
    try {
        notifyevent::deliver(*event, m_sink);
    } catch (...) {
        // The sink's failures are its own; the next event is still delivered.
    }
}
