#pragma once
// Which period of a chart a time falls in. Times are server-clock seconds (a wall clock without
// a time zone, so every day has 86,400 seconds); periods are in minutes: 1, 5, 15, 30, 60, 240,
// 1440 (a day), 10080 (a week, Sunday 00:00 to Saturday 24:00) and 43200 (a calendar month).
// Any other period has no rule: each time is a period of its own.

#include <QtGlobal>

namespace chartperiod {

// The start of the period that holds `time`.
qint64 PeriodStart(quint32 period, qint64 time);
// Whether a tick at `tickTime` belongs to the bar that starts at `barTime`. A daily bar takes
// the ticks from its start to the end of its day, none earlier.
bool SamePeriod(quint32 period, qint64 barTime, qint64 tickTime);

}  // namespace chartperiod
