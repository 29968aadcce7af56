/*
 * Maps a time to the start of its chart period and decides whether a tick joins a bar. Periods
 * that divide a day floor to multiples of their length counted from the epoch. Weeks floor from a
 * Sunday, and months go through a UTC calendar date. SamePeriod compares those starts, with its
 * own window for daily bars.
 */
#include "wire/ChartPeriods.h"

#include <QDateTime>

namespace chartperiod {

namespace {

constexpr qint64 kMinute = 60;
constexpr qint64 kDay = 86400;
constexpr qint64 kWeek = 7 * kDay;
constexpr qint64 kFirstSunday = 3 * kDay;  // 1970-01-04
constexpr quint32 kDayPeriod = 1440;
constexpr quint32 kWeekPeriod = 10080;
constexpr quint32 kMonthPeriod = 43200;

// Rounds toward minus infinity even for negative values: -30 with step 60 gives remainder -30 and
// returns -60, not 0.
qint64 floorToMultiple(qint64 value, qint64 step)
{
    const qint64 remainder = value % step;
    return remainder < 0 ? value - remainder - step : value - remainder;
}

// The periods that divide a day, so their starts count from midnight.
bool dividesDay(quint32 period)
{
    switch (period) {
    case 1:
    case 5:
    case 15:
    case 30:
    case 60:
    case 240:
    case kDayPeriod:
        return true;
    default:
        return false;
    }
}

bool hasRule(quint32 period)
{
    return dividesDay(period) || period == kWeekPeriod || period == kMonthPeriod;
}

qint64 monthStart(qint64 time)
{
    // Reading in UTC turns the server-clock seconds into a date with no zone shift.
    const QDate date = QDateTime::fromSecsSinceEpoch(time, Qt::UTC).date();
    return QDateTime(QDate(date.year(), date.month(), 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
}

}  // namespace

qint64 PeriodStart(quint32 period, qint64 time)
{
    if (dividesDay(period))
        return floorToMultiple(time, qint64(period) * kMinute);
    if (period == kWeekPeriod)
        return floorToMultiple(time - kFirstSunday, kWeek) + kFirstSunday;
    if (period == kMonthPeriod)
        return monthStart(time);
    return time;
}

bool SamePeriod(quint32 period, qint64 barTime, qint64 tickTime)
{
    if (period == kDayPeriod)
        return tickTime >= barTime && tickTime < PeriodStart(kDayPeriod, barTime) + kDay;
    // For a period without a rule, ticks never join a bar.
    return hasRule(period) && PeriodStart(period, barTime) == PeriodStart(period, tickTime);
}

}  // namespace chartperiod
