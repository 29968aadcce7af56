#pragma once
// The hourly pruner: at minute 59, second 59 of the server clock it cuts every tick list without
// a live line drawer down to its newest entry, so that the lists hold about one hour. Created
// suspended; the feed starts it once it has connected.

#include <QDateTime>

#include <chrono>
#include <thread>

class TickStore;

class TclearTick {
public:
    explicit TclearTick(TickStore &store, std::chrono::milliseconds pass = std::chrono::milliseconds(1000));

    void Start();
    static bool IsPruneSecond(const QDateTime &serverTime);

private:
    void run(const std::stop_token &stop);

    TickStore &m_store;
    const std::chrono::milliseconds m_pass;
    std::jthread m_thread;
};
