/*
 * Keeps a bounded queue of event messages for each registered client, plus at most one pusher per
 * client. send tries the pusher first and queues the message only when no pusher is attached or
 * the push fails. takeQueued hands the whole queue over and leaves it empty.
 */
#include "sandbox/EventHub.h"

void EventHub::registerClient(const QUuid &client)
{
    // Registering again keeps the events already queued.
    if (!m_queues.contains(client))
        m_queues.insert(client, {});
}

void EventHub::unregisterClient(const QUuid &client)
{
    m_queues.remove(client);
}

void EventHub::attachPusher(const QUuid &client, const void *connection, Pusher pusher)
{
    m_pushers.insert(client, AttachedPusher{connection, std::move(pusher)});
}

void EventHub::detachPusher(const void *connection)
{
    m_pushers.removeIf([connection](const auto &entry) { return entry.value().connection == connection; });
}

void EventHub::send(const QUuid &client, const QByteArray &eventMessage)
{
    const auto queue = m_queues.find(client);
    if (queue == m_queues.end())
        return;
    const auto pusher = m_pushers.constFind(client);
    if (pusher != m_pushers.constEnd() && pusher->push(eventMessage))
        return;
    // At the bound the oldest message is dropped, so the queue never exceeds kMaxQueuedEvents.
    if (queue->size() >= kMaxQueuedEvents)
        queue->removeFirst();
    queue->append(eventMessage);
}

QList<QByteArray> EventHub::takeQueued(const QUuid &client)
{
    const auto queue = m_queues.find(client);
    if (queue == m_queues.end())
        return {};
    return std::exchange(*queue, {});
}
