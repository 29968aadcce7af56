#include "tests/charts/FramedPeer.h"

FramedPeer::FramedPeer(Script script)
    : m_script(std::move(script))
{
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
}

void FramedPeer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Held by shared_ptr so the readyRead lambda keeps the same Connection alive at a fixed
        // address while m_connections grows.
        auto connection = std::make_shared<Connection>(Connection{socket, {}});
        m_connections.append(connection);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, connection] { receive(*connection); });
    }
}

void FramedPeer::receive(Connection &connection)
{
    const QByteArray bytes = connection.socket->readAll();
    connection.received.append(bytes);
    connection.reader.append(bytes);
    while (const std::optional<QByteArray> request = connection.reader.takeMessage()) {
        m_requests.append(*request);
        if (!m_script)
            continue;
        if (const std::optional<QByteArray> reply = m_script(*request))
            connection.socket->write(framedlink::frame(*reply, true));
    }
}

void FramedPeer::sendToAll(const QByteArray &bytes)
{
    for (const std::shared_ptr<Connection> &connection : m_connections)
        connection->socket->write(bytes);
}

void FramedPeer::closeAll()
{
    for (const std::shared_ptr<Connection> &connection : m_connections)
        connection->socket->disconnectFromHost();
}

quint16 ClosedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    // The listening socket closes on return, leaving a port that was free a moment ago with
    // nothing listening on it.
    return server.serverPort();
}

SilentListener::SilentListener()
{
    // A backlog of 0 with accepting paused lets the filler's connection take the only queue place,
    // so a later connect does not complete.
    m_server.setListenBacklogSize(0);
    m_server.listen(QHostAddress::LocalHost, 0);
    m_server.pauseAccepting();
    m_filler.connectToHost(QHostAddress::LocalHost, m_server.serverPort());
    m_filler.waitForConnected(2000);
}
