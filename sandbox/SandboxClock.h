#pragma once
// The sandbox's clock: the machine's local wall-clock time moved by an offset, so that tests and
// demonstrations can run at any hour and jump ahead to a settlement without waiting. Times are
// wall-clock values without a time zone: QDateTime in Qt::UTC showing the server's local time,
// and whole seconds from 1970-01-01 00:00:00 of that wall clock.

#include <QDateTime>

#include <atomic>

class SandboxClock {
public:
    QDateTime now() const;
    qint64 nowSeconds() const { return now().toSecsSinceEpoch(); }

    qint64 offsetMs() const { return m_offsetMs; }
    void setOffsetMs(qint64 offset) { m_offsetMs = offset; }
    void advance(qint64 seconds) { m_offsetMs += seconds * 1000; }
    // Moves the clock so that it shows `wallClock` now.
    void setNow(const QDateTime &wallClock);

    static QDateTime fromSeconds(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC); }

private:
    std::atomic<qint64> m_offsetMs = 0;
};
