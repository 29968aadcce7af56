/*
 * Accepts all pending connections on each newConnection signal, counting each open one until its
 * disconnected signal.
 */
#include "sandbox/CappedServer.h"

#include <QTcpSocket>

CappedServer::CappedServer(int maxConnections, Accepted accepted)
    : m_maxConnections(maxConnections)
    , m_accepted(std::move(accepted))
{
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { acceptConnections(); });
}

void CappedServer::acceptConnections()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // A socket over the cap is aborted and deleted and never reaches m_accepted.
        if (m_open >= m_maxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_open;
        QObject::connect(socket, &QTcpSocket::disconnected, &m_server, [this, socket] {
            --m_open;
            socket->deleteLater();
        });
        m_accepted(*socket);
    }
}
