#pragma once
// The sandbox's ticker feed on the ticker port. A client gets a banner line, sends its user and
// its password as two lines, and from then on receives, several times a second, a line
// "SYMBOL time price second" for every product: the sandbox clock's second and the market's
// price at it, with the product's digits (the second value a spread above the price). Wrong
// credentials are told so and disconnected; whatever a client sends after its login is
// ignored. Every line the server says of its own holds ">", which the terminal skips.

#include "sandbox/CappedServer.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>

class QTcpSocket;
class SandboxClock;
class SandboxMarket;

class TickerFeedServer : public QObject {
    Q_OBJECT

public:
    struct Account {
        QString user;
        QString password;
    };
    static constexpr int kMaxConnections = 64;
    // A login of more bytes than this without its two lines is refused.
    static constexpr qsizetype kMaxLoginBytes = 512;
    // A client that lets this much pile up unread is dropped.
    static constexpr qint64 kMaxBacklogBytes = 1 << 20;

    TickerFeedServer(const SandboxMarket &market, const SandboxClock &clock, const Account &account, int ticksPerSecond,
                     QObject *parent = nullptr);

    // Port 0 takes a free port. False when the address cannot be bound.
    bool listen(const QHostAddress &address, quint16 port) { return m_server.listen(address, port); }
    quint16 port() const { return m_server.port(); }
    QString errorString() const { return m_server.errorString(); }

    // A silent feed keeps its connections and sends nothing, as a stalled server does. Any thread.
    void setStreaming(bool streaming) { m_streaming = streaming; }
    // Logins accepted and refused so far. Any thread.
    int loginCount() const { return m_logins; }
    int refusedCount() const { return m_refusals; }

    // Every product's line at `second`.
    QByteArray tickLines(qint64 second) const;

private:
    struct Client {
        QByteArray login;  // what came before the two lines were complete
        bool loggedIn = false;
    };

    void accept(QTcpSocket &socket);
    void received(QTcpSocket *socket);
    void checkLogin(QTcpSocket *socket, Client &client);
    void streamTicks();

    const SandboxMarket &m_market;
    const SandboxClock &m_clock;
    const Account m_account;
    // Before the server: the sockets it frees say they are gone to this.
    QHash<QTcpSocket *, Client> m_clients;
    CappedServer m_server;
    QTimer m_timer;
    std::atomic_bool m_streaming = true;
    std::atomic_int m_logins = 0;
    std::atomic_int m_refusals = 0;
};
