#pragma once
// The sandbox trading server: its database, clock, market and services, the four listening
// ports of the services (the HTTP one serves the fund page as well), the ticker feed, and the
// timer that settles due orders and carries out the operator's commands (which the operator
// subcommands leave in the database).

#include "sandbox/ChartHistoryService.h"
#include "sandbox/EventHub.h"
#include "sandbox/FundPage.h"
#include "sandbox/RemoteService.h"
#include "sandbox/SandboxClock.h"
#include "sandbox/SandboxDatabase.h"
#include "sandbox/SandboxListener.h"
#include "sandbox/SandboxMarket.h"
#include "sandbox/SandboxSettings.h"
#include "sandbox/TickerFeedServer.h"

#include <QObject>
#include <QTimer>

#include <memory>

class SandboxServer : public QObject {
    Q_OBJECT

public:
    // Throws SandboxError when the database cannot be opened or a port cannot be bound.
    explicit SandboxServer(const SandboxSettings &settings, QObject *parent = nullptr);

    quint16 superTcpPort() const { return m_superTcp.port(); }
    quint16 tcpPort() const { return m_tcp.port(); }
    quint16 httpPort() const { return m_http.port(); }
    quint16 eventPort() const { return m_events.port(); }
    quint16 tickerPort() const { return m_ticker.port(); }
    quint16 chartHistoryPort() const { return m_chartHistory.port(); }

    SandboxClock &clock() { return m_clock; }
    // Moves the clock (kept across restarts) and settles what became due.
    void advanceClock(qint64 seconds);
    // Right after the start, starts the clock of a database that no server has run on at
    // `wallClock`, its demo history dated just behind it. A database that a server has run on
    // keeps its own clock, so that no time it recorded lies ahead of the clock: false, and the
    // clock is left alone.
    bool startClockAt(const QDateTime &wallClock);
    RemoteService &service() { return m_service; }
    const SandboxMarket &market() const { return m_market; }
    SandboxDatabase &database() { return m_database; }
    const EventHub &eventHub() const { return m_hub; }
    TickerFeedServer &tickerFeed() { return m_ticker; }

    // Settles due orders and runs pending operator commands; the timer calls it every 250 ms.
    void tick();

private:
    template <class Listener>
    void listenOn(Listener &listener, const QString &host, int port);
    void catchUpWithDatabase();
    void runOperatorCommands();
    void runOperatorCommand(const QString &command, const QString &argument, const QString &argument2);

    SandboxDatabase m_database;
    SandboxClock m_clock;
    SandboxMarket m_market;
    EventHub m_hub;
    RemoteService m_service;
    FundPage m_fundPage;
    SandboxListener m_superTcp;
    SandboxListener m_tcp;
    SandboxListener m_http;
    SandboxListener m_events;
    TickerFeedServer m_ticker;
    ChartHistoryService m_chartHistory;
    QTimer m_timer;
    bool m_clockPlaceable = false;
};

// What the operator subcommands leave for the running server.
namespace operatorcommand {
void Broadcast(SandboxDatabase &database, const QString &subject, const QString &content);
void ShutDown(SandboxDatabase &database, const QString &clientId, const QString &reason);
void AdvanceClock(SandboxDatabase &database, qint64 seconds);
}  // namespace operatorcommand
