#pragma once
// One listening port of the sandbox, speaking one transport: HTTP (a request per POST body),
// plain TCP (length-prefixed messages) or SuperTCP (handshake, numbered packages, acknowledged,
// pings answered). On the event port, SuperTCP clients also get their events pushed. A peer
// that breaks its transport's framing loses its connection; other clients never notice.

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

class EventHub;
class RemoteService;

class SandboxListener : public QObject {
    Q_OBJECT

public:
    enum class Transport { Http, Tcp, SuperTcp };
    static constexpr int kMaxConnections = 256;

    SandboxListener(Transport transport, bool pushesEvents, RemoteService &service, EventHub &events, QObject *parent = nullptr);

    // Port 0 takes a free port. False when the address cannot be bound.
    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }

private:
    void acceptConnections();

    Transport m_transport;
    bool m_pushesEvents;
    RemoteService &m_service;
    EventHub &m_events;
    QTcpServer m_server;
    int m_connections = 0;
};
