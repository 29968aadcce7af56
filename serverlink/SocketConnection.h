#pragma once
// One TCP connection of a client channel, used on the channel's thread with blocking waits
// bounded by the call's deadline. The waits for the peer's bytes look every few milliseconds at
// whether the channel's calls were abandoned. Socket failures become ChannelError.

#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QString>
#include <QTcpSocket>

#include <atomic>

class SocketConnection {
public:
    // The socket is made a child of `parent`, which lives on the channel's thread; `abandoned`
    // outlives the connection.
    SocketConnection(QObject *parent, const std::atomic_bool &abandoned);

    void setAddress(const QString &host, quint16 port);
    bool isOpen() const { return m_socket->state() == QAbstractSocket::ConnectedState; }
    // Connects unless a connection is open; true when an open one is used again.
    bool open(const QDeadlineTimer &deadline);
    void write(QByteArrayView bytes, const QDeadlineTimer &deadline);
    // The bytes that have arrived, waiting for some when there are none.
    QByteArray read(const QDeadlineTimer &deadline);
    // Without waiting; empty when nothing has arrived.
    QByteArray readAvailable() { return m_socket->readAll(); }
    void close();
    QTcpSocket *socket() const { return m_socket; }

private:
    QString address() const;
    [[noreturn]] void failConnect(const QDeadlineTimer &deadline);
    [[noreturn]] void failTransfer(const QDeadlineTimer &deadline, const char *what);
    bool waitInSlices(bool (QAbstractSocket::*wait)(int), const QDeadlineTimer &deadline);

    QTcpSocket *m_socket;
    const std::atomic_bool &m_abandoned;
    QString m_host;
    quint16 m_port = 0;
};
