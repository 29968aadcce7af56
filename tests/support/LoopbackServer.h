#pragma once
// A TCP server on 127.0.0.1 (a free port) on its own thread that answers by a script: after
// each arrival the script sees what the connection sent and has not been consumed, and says
// what to send back.

#include <QByteArray>
#include <QThread>

#include <atomic>
#include <functional>
#include <optional>

class QTcpServer;

class LoopbackServer {
public:
    struct Reply {
        qsizetype consumed = 0;  // of the bytes received
        QByteArray bytes;
        bool close = false;      // after sending the bytes
    };
    // Nullopt: wait for more bytes.
    using Script = std::function<std::optional<Reply>(const QByteArray &received)>;

    explicit LoopbackServer(Script script);
    ~LoopbackServer();

    quint16 port() const { return m_port; }
    int connectionCount() const { return m_connections; }
    // Sends bytes on every open connection, as a server's push.
    void sendToAll(const QByteArray &bytes);

private:
    void serve();

    Script m_script;
    QThread m_thread;
    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;
    std::atomic_int m_connections = 0;
};
