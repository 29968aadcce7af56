#pragma once
// The history loader: on request, it fetches the ticks of the current hour (from two minutes
// before the hour's start to now, in server-clock seconds) of one product from the trading
// server (through the fetch its owner hands in) and adds them to the product's tick list, which
// is then ready to draw, whether or not the server answered. It checks for a request every 500 ms.

#include <QDateTime>
#include <QMutex>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class TickStore;

class TgetHisdata {
public:
    // The "time=price" entries of one feed symbol between two server-clock seconds; runs on the
    // loader's thread. Empty when the server has none or cannot answer.
    using HistoryFetch = std::function<QStringList(const QString &symbol, qint64 start, qint64 end)>;

    // Starts checking for requests at once.
    TgetHisdata(TickStore &store, HistoryFetch fetch, std::chrono::milliseconds poll = std::chrono::milliseconds(500));

    // Asks for the history of list `index`. False, and nothing asked, while a request is still
    // pending or when there is no such list.
    bool Request(int index);
    bool Requested() const { return m_requested; }

    // The range asked for at `serverTime`: the current hour's start minus 120 s, and now.
    struct Range {
        qint64 start = 0;
        qint64 end = 0;
    };
    static Range RangeAt(const QDateTime &serverTime);

private:
    void run(const std::stop_token &stop);
    void gethisdata();

    TickStore &m_store;
    const HistoryFetch m_fetch;
    const std::chrono::milliseconds m_poll;
    QMutex m_requestLock;  // guards the symbol and index of the request
    QString m_symbol;
    int m_index = -1;
    std::atomic_bool m_requested = false;
    std::mutex m_wakeLock;
    std::condition_variable_any m_wake;
    std::jthread m_thread;  // last: it runs on the members above
};
