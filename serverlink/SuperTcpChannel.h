#pragma once
// The SuperTCP channel: after the handshake, requests go as numbered packages and each answer
// comes back as a package with its request's id; every package is acknowledged. The server may
// push packages of its own (negative ids, each an event message) at any time, also between
// calls: they are acknowledged and handed to the event handler on the channel's thread. The
// server's pings are answered.
//
// Keep-alive: when nothing has gone either way on an open connection for the ping frequency, the
// channel pings the server, which answers; when nothing at all has come from the server for the
// ping time-out, the channel refuses with reason "time-out" and closes the connection. The next
// request opens a new one.

#include "serverlink/ClientChannel.h"
#include "serverlink/SocketConnection.h"
#include "wire/SuperTcpFraming.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>

class QTimer;

class SuperTcpChannel : public ClientChannel {
public:
    using EventHandler = std::function<void(const QByteArray &message)>;

    explicit SuperTcpChannel(const QUuid &clientId, std::chrono::milliseconds timeout = std::chrono::milliseconds(6000));
    ~SuperTcpChannel() override;

    void setAddress(const QString &host, quint16 port);
    // Called on the channel's thread; set it before the first request.
    void setEventHandler(EventHandler handler);
    // The client identifier the server agreed to in the last handshake.
    QUuid agreedClientId() const;
    // 60 s and 90 s unless set.
    void setKeepAlive(std::chrono::milliseconds pingFrequency, std::chrono::milliseconds pingTimeout);

protected:
    QByteArray exchange(const QByteArray &request, const QDeadlineTimer &deadline) override;
    void closeConnection() override;

private:
    void open(const QDeadlineTimer &deadline);
    void readHandshake(const QDeadlineTimer &deadline);
    void receive(const QByteArray &bytes);
    void processArrivedBytes();
    void handleFrame(const supertcp::Frame &frame);
    void send(const supertcp::Frame &frame);
    void keepAlive();
    void scheduleKeepAlive();
    void dropSilentConnection();

    using Clock = std::chrono::steady_clock;

    std::unique_ptr<SocketConnection> m_connection;  // made on the channel's thread
    QUuid m_clientId;
    QUuid m_agreedClientId;
    EventHandler m_eventHandler;
    supertcp::FrameReader m_reader;
    supertcp::PackageIds m_ids;
    bool m_handshakeDone = false;
    QByteArray m_handshakeBytes;
    QHash<qint32, QByteArray> m_answers;
    QHash<qint32, quint8> m_refusals;
    QString m_failure;  // of the connection, found while reading between calls

    QTimer *m_keepAliveTimer = nullptr;  // on the channel's thread
    std::chrono::milliseconds m_pingFrequency = std::chrono::seconds(60);
    std::chrono::milliseconds m_pingTimeout = std::chrono::seconds(90);
    Clock::time_point m_lastExchange;  // anything sent or received
    Clock::time_point m_lastArrival;
    qint32 m_pingNumber = 0;
};
