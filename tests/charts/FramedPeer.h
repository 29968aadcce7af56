#pragma once
// The other end of a framed link for tests: a server on 127.0.0.1 (a free port) run by the
// test's own thread while it waits. It keeps the bytes each connection sent and, given a script,
// answers each whole compressed frame with a compressed frame of the script's reply. Also a
// listener that never lets a connection finish.

#include "wire/FramedLink.h"

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <optional>

class FramedPeer {
public:
    // The reply to a request message; nullopt sends nothing.
    using Script = std::function<std::optional<QByteArray>(const QByteArray &request)>;

    explicit FramedPeer(Script script = {});

    quint16 port() const { return m_server.serverPort(); }
    // Connections accepted so far.
    int connectionCount() const { return int(m_connections.size()); }
    QByteArray received(int connection) const { return m_connections[connection]->received; }
    // Whole messages that arrived on any connection, in order.
    const QList<QByteArray> &requests() const { return m_requests; }
    void sendToAll(const QByteArray &bytes);
    void closeAll();

private:
    struct Connection {
        QTcpSocket *socket;
        QByteArray received;
        framedlink::FrameReader reader{true};
    };

    void accept();
    void receive(Connection &connection);

    Script m_script;
    QTcpServer m_server;
    QList<std::shared_ptr<Connection>> m_connections;
    QList<QByteArray> m_requests;
};

// A port on 127.0.0.1 that nothing listens on.
quint16 ClosedPort();

// A listener on 127.0.0.1 whose queue of unaccepted connections is full: a connect to it hangs.
class SilentListener {
public:
    SilentListener();
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    QTcpSocket m_filler;
};
