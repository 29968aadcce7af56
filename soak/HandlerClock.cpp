/*
 * Wraps QCoreApplication::notify to time each outermost event delivered on the application's
 * thread once Start has been called, and keeps the slowest one together with its receiver's class,
 * object name and event type.
 */
#include "soak/HandlerClock.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QMetaEnum>
#include <QThread>

HandlerClock::HandlerClock(int &argc, char **argv)
    : QCoreApplication(argc, argv)
{
}

void HandlerClock::Start()
{
    m_timing = true;
}

bool HandlerClock::notify(QObject *receiver, QEvent *event)
{
    // Nested deliveries and events on other threads pass through untimed; a nested event's time
    // counts towards the handler around it.
    if (!m_timing || m_depth > 0 || QThread::currentThread() != thread())
        return QCoreApplication::notify(receiver, event);
    QElapsedTimer clock;
    clock.start();
    ++m_depth;
    // What names the handler is taken before it runs: it may delete its receiver or the event.
    const char *className = receiver->metaObject()->className();
    const QString objectName = receiver->objectName();
    const QEvent::Type type = event->type();
    const bool handled = QCoreApplication::notify(receiver, event);
    --m_depth;
    const qint64 microseconds = clock.nsecsElapsed() / 1000;
    // A tie keeps the first of the longest handlers.
    if (microseconds > m_longest.microseconds)
        m_longest = {microseconds, nameOf(className, objectName, type)};
    return handled;
}

QString HandlerClock::nameOf(const char *className, const QString &objectName, QEvent::Type type)
{
    QString name = QString::fromLatin1(className);
    if (!objectName.isEmpty())
        name += QStringLiteral(" \"%1\"").arg(objectName);
    // valueToKey returns null for an event type without a name, such as a user type, and the
    // number is shown instead.
    const char *kind = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    return name + QStringLiteral(" (%1)").arg(kind ? QString::fromLatin1(kind) : QString::number(type));
}
