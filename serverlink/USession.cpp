/*
 * Defines the session globals and keeps both session clocks behind one mutex, so each read, set or
 * advance sees them together. An advance skips any clock not yet set, so an invalid QDateTime
 * stays invalid.
 */
#include "serverlink/USession.h"

#include <QMutex>

std::atomic<quint8> SessionAlive = 0;
QString SessionGuid;
std::atomic<qint32> CustID = 0;
QString LoginUserID;
QString LoginPasswordHash;
std::atomic<qint32> LoginPort = 0;
std::atomic<quint8> LoginSimulate = 0;

namespace {

QMutex clockLock;  // guards both clocks
QDateTime serverTime;
QDateTime clockTime;

}  // namespace

QDateTime ServerTime()
{
    QMutexLocker locker(&clockLock);
    return serverTime;
}

QDateTime ClockTime()
{
    QMutexLocker locker(&clockLock);
    return clockTime;
}

void SetServerTime(const QDateTime &time)
{
    QMutexLocker locker(&clockLock);
    serverTime = time;
}

void SetClockTime(const QDateTime &time)
{
    QMutexLocker locker(&clockLock);
    clockTime = time;
}

void AdvanceSessionClocks(int seconds)
{
    QMutexLocker locker(&clockLock);
    if (serverTime.isValid())
        serverTime = serverTime.addSecs(seconds);
    if (clockTime.isValid())
        clockTime = clockTime.addSecs(seconds);
}
