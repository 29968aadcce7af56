#pragma once
// The session globals: what the terminal knows of its login. The login thread writes them
// before it sets SessionAlive; everyone else reads them after. SessionAlive itself is written by
// several threads (login, reconnect, events, GUI) and read by all.

#include <QDateTime>
#include <QString>

#include <atomic>

extern std::atomic<quint8> SessionAlive;  // 1 while logged in and no network failure seen
extern QString SessionGuid;               // "{XXXXXXXX-...}", the request message's client id
extern std::atomic<qint32> CustID;
extern QString LoginUserID;                // trimmed, upper-case
extern QString LoginPasswordHash;
extern std::atomic<qint32> LoginPort;
extern std::atomic<quint8> LoginSimulate;

// The server clock as last read, advanced a second per second, and the clock shown from it.
// Wall-clock values of the server (Qt::UTC showing the server's local time); any thread may
// read and set them.
QDateTime ServerTime();
QDateTime ClockTime();
void SetServerTime(const QDateTime &serverTime);
void SetClockTime(const QDateTime &clockTime);
// Both advance by `seconds` at once.
void AdvanceSessionClocks(int seconds);
