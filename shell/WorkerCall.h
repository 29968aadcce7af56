#pragma once
// Work that must not hold up the GUI thread: it runs on a worker thread, and its result is
// handed to the receiver's thread with a queued call. The worker is a member of the receiver
// (or lives no longer than it), so it is joined before the receiver goes and no hand-over
// reaches a receiver that is gone.

#include <QMetaObject>
#include <QObject>

#include <thread>
#include <utility>

// Waits for the worker's previous work, then runs `work()` on it and `take(result)` on the
// thread of `receiver`.
template<typename Work, typename Take>
void RunOnWorker(std::jthread &worker, QObject *receiver, Work work, Take take)
{
    if (worker.joinable())
        worker.join();
    worker = std::jthread([receiver, work = std::move(work), take = std::move(take)]() mutable {
        auto result = work();
        QMetaObject::invokeMethod(receiver, [take = std::move(take), result = std::move(result)]() mutable {
            take(std::move(result));
        });
    });
}
