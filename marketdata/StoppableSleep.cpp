/*
 * Waits on a local condition variable that nothing notifies; only the stop token's request or the
 * timeout wakes it.
 */
#include "marketdata/StoppableSleep.h"

#include <condition_variable>
#include <mutex>

bool SleepUnlessStopped(const std::stop_token &stop, std::chrono::milliseconds pause)
{
    std::mutex lock;
    std::condition_variable_any sleeper;
    std::unique_lock locked(lock);
    return !sleeper.wait_for(locked, stop, pause, [&stop] { return stop.stop_requested(); });
}
