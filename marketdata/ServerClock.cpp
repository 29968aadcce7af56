/*
 * Turns the server clock into counts since the epoch by relabelling its date and time as UTC, so
 * no zone offset applies.
 */
#include "marketdata/ServerClock.h"

#include "serverlink/USession.h"

qint64 ServerClockSeconds(const QDateTime &serverTime)
{
    const QDateTime wallClock(serverTime.date(), serverTime.time(), Qt::UTC);
    // Rounds to the nearest second: 1234567 ms gives 1235, 1234499 ms gives 1234.
    return (wallClock.toMSecsSinceEpoch() + 500) / 1000;
}

qint64 ServerClockSeconds()
{
    return ServerClockSeconds(ServerTime());
}

qint64 ServerClockMilliseconds()
{
    const QDateTime now = ServerTime();
    return QDateTime(now.date(), now.time(), Qt::UTC).toMSecsSinceEpoch();
}
