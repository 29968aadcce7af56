#pragma once
// A listening socket that keeps at most so many connections open: a newcomer beyond them is
// dropped at once, so a flood of connections cannot starve the sandbox. Every accepted socket
// deletes itself when its peer goes.

#include <QHostAddress>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

class CappedServer {
public:
    using Accepted = std::function<void(QTcpSocket &socket)>;

    CappedServer(int maxConnections, Accepted accepted);

    // Port 0 takes a free port. False when the address cannot be bound.
    bool listen(const QHostAddress &address, quint16 port) { return m_server.listen(address, port); }
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }

private:
    void acceptConnections();

    const int m_maxConnections;
    Accepted m_accepted;
    QTcpServer m_server;
    int m_open = 0;
};
