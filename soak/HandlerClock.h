#pragma once
// The application object of a soak run, which times every event its own thread hands to a
// receiver (a timer's timeout, a queued call, a socket's readiness) and keeps the longest: how
// long it ran and who handled it. The event loop's longest hold-up names its culprit this way,
// or shows that no handler was to blame (the thread was waiting for a core).

#include <QCoreApplication>
#include <QEvent>
#include <QString>

class HandlerClock : public QCoreApplication {
public:
    HandlerClock(int &argc, char **argv);

    struct Handler {
        qint64 microseconds = 0;
        QString name;  // the receiver's class and object name, and the kind of event
    };
    // From now on, events on the application's thread are timed.
    void Start();
    // The longest handler timed so far; read on the application's thread.
    Handler Longest() const { return m_longest; }

    bool notify(QObject *receiver, QEvent *event) override;

private:
    static QString nameOf(const char *className, const QString &objectName, QEvent::Type type);

    bool m_timing = false;
    int m_depth = 0;  // events handled inside a handler count towards it
    Handler m_longest;
};
