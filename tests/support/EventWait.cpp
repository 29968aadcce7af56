/*
 * Pumps the event loop until a condition holds or the time runs out, returning the condition's
 * final value.
 */
#include "tests/support/EventWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

bool WaitUntil(const std::function<bool()> &condition, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Checked once more, so a condition met during the last pass still counts.
    return condition();
}
