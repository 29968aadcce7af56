#pragma once
// The terminal of a soak run without its windows: the data module and the trading desk with the
// ticker feed, logged in as a customer, placing an order at every beat on a random product and
// period, asking the chart-history service for a random chart now and then, and measuring how
// long the event loop of its thread is held up. Lives on the thread of the application object.

#include "charts/UChartData.h"
#include "marketdata/TickDispatcher.h"
#include "serverlink/UDM.h"
#include "soak/OrderLedger.h"
#include "trading/TradingDesk.h"

#include <QElapsedTimer>
#include <QObject>
#include <QRandomGenerator>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

// Every tick the feed hands on: how many, and the longest wait between two.
class TickCounter : public TickDispatcher {
public:
    void DispatchTick(const TickRecord &tick) override;
    qint64 Count() const { return m_count; }
    qint64 LongestGapMs() const { return m_longestGapMs; }
    qint64 MsSinceLastTick() const;

private:
    QElapsedTimer m_clock;
    std::atomic<qint64> m_count = 0;
    std::atomic<qint64> m_lastMs = -1;
    std::atomic<qint64> m_longestGapMs = 0;
};

struct HistoryCounts {
    int asked = 0;
    int loaded = 0;
    int failed = 0;
    int unanswered = 0;  // neither within the wait
    int answered() const { return loaded + failed + unanswered; }
};

class SoakTerminal : public QObject {
public:
    // How long a chart request may take before it counts as unanswered: the chart client's own
    // way to an answer or a failure after a dropped link, its keep-alive's reconnect and every
    // connect attempt waiting out its time, with a little to spare.
    static constexpr std::chrono::seconds kHistoryWait{
        std::chrono::duration_cast<std::chrono::seconds>(FramedClientTiming{}.keepAlive
                                                          + TChartDataContainer::kConnectAttempts * FramedClientTiming{}.connectWait)
        + std::chrono::seconds(5)};

    SoakTerminal(const QString &folder, quint32 seed);
    ~SoakTerminal() override;

    // Logs in on a thread of its own; back on this thread the session and the feed start and
    // `done` hears whether the login worked, and why not.
    void LogIn(const QString &user, const QString &password, std::function<void(bool ok, const QString &why)> done);
    void StartOrders(std::chrono::milliseconds every);
    void StopOrders();
    void StartHistoryRequests(std::chrono::milliseconds every, quint16 historyPort);
    void StopHistoryRequests();
    void StartStallMeter();

    const OrderLedger &Orders() const { return m_orders; }
    const HistoryCounts &History() const { return m_history; }
    const TickCounter &Ticks() const { return m_ticks; }
    qint64 LongestStallMs() const { return m_longestStallMs; }
    // How much of the longest hold-up this thread spent running: little means it waited for a
    // core (or in the kernel), not in a handler of its own.
    qint64 LongestStallRunMs() const { return m_longestStallRunMs; }
    TDM &DataModule() { return m_dm; }
    // Calls cease and the workers stop, as at the terminal's end.
    void End();

private:
    void startSession(const QByteArray &account);
    void placeOrder();
    void requestHistory();
    void measureStall();

    TDM m_dm;
    TradingDesk m_desk;
    TickCounter m_ticks;
    OrderLedger m_orders;
    HistoryCounts m_history;
    QRandomGenerator m_random;
    QList<int> m_periods;           // enabled order periods, minutes
    QTimer m_orderBeat;
    QTimer m_historyBeat;
    quint16 m_historyPort = 0;
    QTimer m_stallMeter;
    QElapsedTimer m_stallClock;
    qint64 m_lastBeatMs = -1;
    qint64 m_lastBeatRunUs = 0;  // the thread's processor time at the last beat
    qint64 m_longestStallMs = 0;
    qint64 m_longestStallRunMs = 0;
    std::jthread m_login;
};
