#pragma once
// Server-clock seconds: whole seconds from 1970-01-01 00:00:00 to the session's server clock,
// read as the wall clock it shows, without a time-zone conversion. The unit of every time of
// the feed, the tick store and the charts.

#include <QDateTime>

qint64 ServerClockSeconds(const QDateTime &serverTime);
// Of ServerTime() now.
qint64 ServerClockSeconds();
// Of ServerTime() now, in milliseconds.
qint64 ServerClockMilliseconds();
