#pragma once
// An event sink for tests: keeps every event it gets, for the test thread to wait on.

#include "wire/NotifyEvent.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <chrono>
#include <condition_variable>
#include <mutex>

class RecordingSink : public NotifyEventSink {
public:
    struct Event {
        QString name;
        QString clientId;
        QString message;
        QString type;
        QVariant data;
    };

    void OnSendMessage(const QString &aClientID, const QString &aMessage, const QString &aType, const QVariant &Adata) override
    {
        record({QStringLiteral("OnSendMessage"), aClientID, aMessage, aType, Adata});
    }
    void OnShutDown(const QString &aClientID, const QString &aReason) override
    {
        record({QStringLiteral("OnShutDown"), aClientID, aReason, {}, {}});
    }
    void OnTickerBroad(const QString &AClientID, const QString &, const QString &, const QVariant &, const QVariant &) override
    {
        record({QStringLiteral("OnTickerBroad"), AClientID, {}, {}, {}});
    }

    // The events so far once `count` have arrived, or after ten seconds.
    QList<Event> waitFor(qsizetype count)
    {
        std::unique_lock lock(m_lock);
        m_arrived.wait_for(lock, std::chrono::seconds(10), [&] { return m_events.size() >= count; });
        return m_events;
    }

private:
    void record(const Event &event)
    {
        std::lock_guard lock(m_lock);
        m_events.append(event);
        m_arrived.notify_all();
    }

    std::mutex m_lock;
    std::condition_variable m_arrived;
    QList<Event> m_events;
};
