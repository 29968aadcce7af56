#pragma once
// Server events on their way to the clients. A client that registered for events gets them
// pushed at once while it holds a SuperTCP connection on the event port, and otherwise queued
// until its next poll. Queues are bounded: a client that stopped polling loses its oldest
// events, never the server its memory.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QUuid>

#include <functional>

class EventHub {
public:
    static constexpr qsizetype kMaxQueuedEvents = 1000;

    // Sends one complete event message on a connection; false when the connection is gone.
    using Pusher = std::function<bool(const QByteArray &eventMessage)>;

    void registerClient(const QUuid &client);
    void unregisterClient(const QUuid &client);
    bool isRegistered(const QUuid &client) const { return m_queues.contains(client); }
    QList<QUuid> registeredClients() const { return m_queues.keys(); }

    // `connection` identifies the pusher so that a closing connection can take it back.
    void attachPusher(const QUuid &client, const void *connection, Pusher pusher);
    void detachPusher(const void *connection);

    // Pushes or queues the event for a registered client; an unregistered one gets nothing.
    void send(const QUuid &client, const QByteArray &eventMessage);
    QList<QByteArray> takeQueued(const QUuid &client);

private:
    struct AttachedPusher {
        const void *connection = nullptr;
        Pusher push;
    };

    QHash<QUuid, QList<QByteArray>> m_queues;
    QHash<QUuid, AttachedPusher> m_pushers;
};
