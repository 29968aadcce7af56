#pragma once
// TIPClientBase: a TCP client that carries whole messages as frames of the framed link. With
// AutoReconnect it sends a keep-alive on an idle link every interval and connects again once the
// peer has dropped a link it had, in the background, telling OnConnected or OnConnectFailed as
// any background connect does. Used from one thread, its owner's: SetConnected waits for the
// connection at most the connect wait, while that thread's events keep being dispatched.
// Failures go to the debug log.

#include "wire/FramedLink.h"

#include <QAbstractSocket>
#include <QByteArrayView>
#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <functional>

// How often TIPClientBase keeps a link alive and how long it waits for a connection.
struct FramedClientTiming {
    std::chrono::milliseconds keepAlive{5000};
    std::chrono::milliseconds connectWait{5000};
};

class TIPClientBase : public QObject {
    Q_OBJECT

public:
    using Timing = FramedClientTiming;
    // Called once per received message, with the message's bytes (decompressed when Compress).
    using ReceiveHandler =
        std::function<void(TIPClientBase *sender, const QString &remoteHost, quint16 remotePort, QByteArrayView data)>;

    explicit TIPClientBase(QObject *owner = nullptr, Timing timing = {});

    QString RemoteHost;
    quint16 RemotePort = 0;
    QNetworkProxy Firewall{QNetworkProxy::NoProxy};
    bool Compress = false;
    bool AutoReconnect = false;
    ReceiveHandler OnReceive;

    bool Connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    // True: connects unless connected and waits for it; the link may still be down afterwards.
    // False: disconnects and stops the keep-alive.
    void SetConnected(bool connected);
    // Starts connecting and returns at once: the GUI thread goes on while the peer answers.
    // OnConnected or OnConnectFailed (refused, or no answer within the connect wait) follows, as
    // it does after the keep-alive's reconnects.
    void ConnectInBackground();
    std::function<void()> OnConnected;
    std::function<void()> OnConnectFailed;
    void Send(QByteArrayView data);

private:
    void connectToRemote();
    void waitForConnection();
    void backgroundConnected();
    void backgroundFailed();
    void keepAlive();
    void receive();
    void reportError(QAbstractSocket::SocketError error);

    Timing m_timing;
    QTcpSocket m_socket{this};
    QTimer m_keepAliveTimer{this};
    framedlink::FrameReader m_reader{false};
    bool m_wasConnected = false;
    bool m_errorSeen = false;
    bool m_connectingInBackground = false;
    QTimer m_connectDeadline{this};
};
