/*
 * Loads one product's history at a time. Request, on the caller's thread, stores the symbol and
 * index under m_requestLock, then sets m_requested under m_wakeLock and notifies. The loader
 * thread waits at most one poll for that flag, fetches the hour's range, and hands the entries to
 * the store. Only then does it clear the flag, so the next request can be taken.
 */
#include "marketdata/UgetHisdata.h"

#include "marketdata/ServerClock.h"
#include "marketdata/TickStore.h"
#include "serverlink/USession.h"
#include "shell/RunLog.h"

namespace {

// Two minutes of history before the hour's start.
constexpr qint64 kSecondsBeforeTheHour = 120;

}  // namespace

TgetHisdata::TgetHisdata(TickStore &store, HistoryFetch fetch, std::chrono::milliseconds poll)
    : m_store(store)
    , m_fetch(std::move(fetch))
    , m_poll(poll)
    , m_thread([this](std::stop_token stop) { run(stop); })
{
}

bool TgetHisdata::Request(int index)
{
    const ThashSL *list = m_store.TickList(index);
    if (!list || m_requested)
        return false;
    {
        QMutexLocker locker(&m_requestLock);
        m_symbol = list->dsymbol;
        m_index = index;
    }
    {
        std::lock_guard locked(m_wakeLock);  // so that the loader cannot miss the wake-up
        m_requested = true;
    }
    m_wake.notify_all();
    return true;
}

TgetHisdata::Range TgetHisdata::RangeAt(const QDateTime &serverTime)
{
    // Example: at 14:37:05 the hour starts at 14:00:00 (taken as UTC), so the range is 13:58:00 to
    // 14:37:05 in server-clock seconds.
    const QDateTime hourStart(serverTime.date(), QTime(serverTime.time().hour(), 0), Qt::UTC);
    return {ServerClockSeconds(hourStart) - kSecondsBeforeTheHour, ServerClockSeconds(serverTime)};
}

void TgetHisdata::run(const std::stop_token &stop)
{
    while (!stop.stop_requested()) {
        {
            std::unique_lock locked(m_wakeLock);
            // Wakes on a request or a stop, or after m_poll at the latest.
            m_wake.wait_for(locked, stop, m_poll, [this] { return bool(m_requested); });
        }
        if (m_requested && !stop.stop_requested())
            gethisdata();
    }
}

void TgetHisdata::gethisdata()
{
    try {
        QString symbol;
        int index = -1;
        {
            QMutexLocker locker(&m_requestLock);
            symbol = m_symbol;
            index = m_index;
        }
        const Range range = RangeAt(ServerTime());
        const QStringList entries = m_fetch ? m_fetch(symbol, range.start, range.end) : QStringList();
        // Called even with no entries, so the list becomes ready to draw anyway.
        m_store.AddHistory(index, entries);
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TgetHisdata.gethisdata") + ErrorText(error));
    }
    // Cleared only after the load, and also after an error, so Request refuses new requests until
    // then.
    m_requested = false;
}
