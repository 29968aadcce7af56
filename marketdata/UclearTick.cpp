#include "marketdata/UclearTick.h"

#include "marketdata/StoppableSleep.h"
#include "marketdata/TickStore.h"
#include "serverlink/USession.h"

TclearTick::TclearTick(TickStore &store, std::chrono::milliseconds pass)
    : m_store(store)
    , m_pass(pass)
{
}

void TclearTick::Start()
{
    if (!m_thread.joinable())
        m_thread = std::jthread([this](std::stop_token stop) { run(stop); });
}

bool TclearTick::IsPruneSecond(const QDateTime &serverTime)
{
    return serverTime.time().minute() == 59 && serverTime.time().second() == 59;
}

void TclearTick::run(const std::stop_token &stop)
{
    do {
        try {
            // Two passes' rest after pruning, so that the same second is not pruned twice.
            if (IsPruneSecond(ServerTime())) {
                m_store.PruneToNewest();
                SleepUnlessStopped(stop, 2 * m_pass);
            }
        } catch (const std::exception &) {
            // The next pass tries again.
        }
    } while (SleepUnlessStopped(stop, m_pass));
}
