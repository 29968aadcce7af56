/*
 * Derives the sandbox time from the machine's local wall clock plus a stored offset; setNow()
 * stores whatever offset makes now() show the wanted time.
 */
#include "sandbox/SandboxClock.h"

namespace {

QDateTime machineWallClock()
{
    const QDateTime local = QDateTime::currentDateTime();
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

}  // namespace

QDateTime SandboxClock::now() const
{
    return machineWallClock().addMSecs(m_offsetMs);
}

void SandboxClock::setNow(const QDateTime &wallClock)
{
    const QDateTime wanted(wallClock.date(), wallClock.time(), Qt::UTC);
    m_offsetMs = machineWallClock().msecsTo(wanted);
}
