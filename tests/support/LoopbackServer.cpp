/*
 * Runs a QTcpServer on a private QThread. The constructor starts the thread and blocks until
 * serve() has the server listening, so port() is valid once construction ends. The destructor
 * deletes the server on that thread before quitting it. Each connection collects its arrivals in
 * its own buffer and hands them to the script until the script returns nullopt.
 */
#include "tests/support/LoopbackServer.h"

#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>

LoopbackServer::LoopbackServer(Script script)
    : m_script(std::move(script))
{
    m_thread.start();
    // invokeMethod on a temporary QObject moved to the thread runs the lambda there.
    // BlockingQueuedConnection waits for it to finish, so m_port is set before the constructor
    // returns.
    QObject context;
    context.moveToThread(&m_thread);
    QMetaObject::invokeMethod(&context, [this] { serve(); }, Qt::BlockingQueuedConnection);
}

LoopbackServer::~LoopbackServer()
{
    QObject context;
    context.moveToThread(&m_thread);
    // The server, and the sockets it owns as children, are deleted on their own thread, before the
    // thread stops.
    QMetaObject::invokeMethod(&context, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void LoopbackServer::serve()
{
    m_server = new QTcpServer;
    // Port 0 lets the system pick a free port, which serverPort() then reports.
    m_server->listen(QHostAddress::LocalHost, 0);
    m_port = m_server->serverPort();
    QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            ++m_connections;
            auto received = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
                received->append(socket->readAll());
                // The loop lets one arrival that holds several requests get several replies. A
                // reply that consumes nothing ends the loop, because the unchanged buffer would
                // give the same reply again.
                while (std::optional<Reply> reply = m_script(*received)) {
                    received->remove(0, reply->consumed);
                    socket->write(reply->bytes);
                    if (reply->close) {
                        socket->disconnectFromHost();
                        return;
                    }
                    if (reply->consumed == 0)
                        return;
                }
            });
        }
    });
}

void LoopbackServer::sendToAll(const QByteArray &bytes)
{
    QMetaObject::invokeMethod(
        m_server, [this, bytes] {
            // The accepted sockets are found as the server's children. The caller blocks until
            // every write has been queued on the server thread.
            for (QTcpSocket *socket : m_server->findChildren<QTcpSocket *>())
                socket->write(bytes);
        },
        Qt::BlockingQueuedConnection);
}
