#pragma once
// One listening port of the sandbox, speaking one transport: HTTP (a request per POST body, and
// the fund page under /fund), plain TCP (length-prefixed messages) or SuperTCP (handshake,
// numbered packages, acknowledged, pings answered). On the event port, SuperTCP clients also get
// their events pushed. A peer that breaks its transport's framing loses its connection; other
// clients never notice.

#include "sandbox/CappedServer.h"

#include <QObject>

class EventHub;
class FundPage;
class QTcpSocket;
class RemoteService;

class SandboxListener : public QObject {
    Q_OBJECT

public:
    enum class Transport { Http, Tcp, SuperTcp };
    static constexpr int kMaxConnections = 256;

    // An HTTP listener given `fundPage` serves it under /fund as well.
    SandboxListener(Transport transport, bool pushesEvents, RemoteService &service, EventHub &events,
                    FundPage *fundPage = nullptr, QObject *parent = nullptr);

    // Port 0 takes a free port. False when the address cannot be bound.
    bool listen(const QHostAddress &address, quint16 port) { return m_server.listen(address, port); }
    quint16 port() const { return m_server.port(); }
    QString errorString() const { return m_server.errorString(); }

private:
    void serve(QTcpSocket &socket);

    Transport m_transport;
    bool m_pushesEvents;
    RemoteService &m_service;
    EventHub &m_events;
    FundPage *m_fundPage;
    CappedServer m_server;
};
