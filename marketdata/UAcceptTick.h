#pragma once
// The live price feed client. On a thread of its own it connects to the ticker server, sends a
// user and a password line, turns the streamed lines into ticks for the tick store and the chart
// tabs, and connects again whenever a once-a-second pass finds the connection gone or the
// stream silent for 60 server-clock seconds (a stall: the store's FeedAlive false, the
// connection dropped; every fifth stall is logged). It owns the tick store, the hourly pruner,
// the history loader and the resynchronisation of the server clock every 20 seconds. What it
// needs of the trading server comes in as FeedServices. Made once, after the first successful
// login; it never gives up until it is destroyed.

#include "marketdata/TickDataIn.h"
#include "marketdata/TickStore.h"
#include "marketdata/UclearTick.h"
#include "marketdata/UgetHisdata.h"

#include <QByteArrayView>
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

class ClientDataSet;
class QTcpSocket;
class QTimer;
class TickDispatcher;
struct TSysInfoRecord;

struct TickerEndpoint {
    QString host;
    quint16 port = 0;
    QString user;
    QString password;

    // The ticker fields of an installation's record. Texts that do not decode are logged and
    // left empty; a port outside 1..65535 becomes 0. Either way the connects fail and are logged.
    static TickerEndpoint FromSysInfo(const TSysInfoRecord &record);
};

// What the feed asks of the trading server, handed in by its owner; any may be empty.
struct FeedServices {
    // Reads the server clock again; on a thread of the feed, every FeedTimings::clockResync.
    std::function<void()> syncServerClock;
    // The history loader's fetch of one product's ticks.
    TgetHisdata::HistoryFetch fetchHistory;
    // The feed thread has started: broadcasts that arrived before may now be shown.
    std::function<void()> started;
};

struct FeedTimings {
    std::chrono::milliseconds pass{1000};            // the watchdog's pass
    std::chrono::milliseconds clockResync{20000};    // FeedServices::syncServerClock
    std::chrono::milliseconds connectTimeout{60000};
};

class TAcceptTick {
public:
    // Builds the tick store from the product dataset and starts connecting at once. The
    // dispatcher (null: ticks reach only the store) must outlive the feed.
    TAcceptTick(const TickerEndpoint &endpoint, const ClientDataSet &products, TickDispatcher *dispatcher,
                FeedServices services, const FeedTimings &timings = {});
    ~TAcceptTick();

    TickStore &Store() { return m_store; }
    TgetHisdata &History() { return m_history; }
    // Stalls since the last report of five.
    int TimeoutCount() const { return m_timeoutCount; }

private:
    void startFeedThread();
    // The feed thread's part: its start, the passes and the socket's notifications.
    void Execute();
    void connect();
    void watchdogPass();
    void checkConnection();
    void dropConnection();
    void onConnected();
    void onConnectFailed(const QString &reason);
    void ipwIPPortDataIn(QByteArrayView chunk);
    void resyncClock(const std::stop_token &stop);

    const TickerEndpoint m_endpoint;
    const FeedServices m_services;
    const FeedTimings m_timings;
    TickStore m_store;
    TickDataIn m_dataIn;
    TclearTick m_pruner;
    TgetHisdata m_history;
    std::atomic_int m_timeoutCount = 0;
    // The feed thread's own.
    qint64 m_lastDataTime = 0;
    bool m_connecting = false;
    QTcpSocket *m_socket = nullptr;
    QTimer *m_passTimer = nullptr;
    QTimer *m_connectTimer = nullptr;

    QThread m_thread;
    std::jthread m_clockResync;
};
