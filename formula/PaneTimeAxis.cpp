/*
 * Decides tick marks from the bar index alone. Labels are built from a bar's YYYYMMDD date and
 * HHMM time, truncated to integers and split by division.
 */
#include "formula/PaneTimeAxis.h"

#include <cmath>

TimeAxisMark TimeAxisMarkOf(int barIndex)
{
    // Multiples of 8 are tested first, since they are also multiples of 4.
    if (barIndex % 8 == 0)
        return TimeAxisMark::LabelledTick;
    return barIndex % 4 == 0 ? TimeAxisMark::Tick : TimeAxisMark::None;
}

QString TimeAxisLabel(double date, double time, TWeekStyle kind)
{
    const auto day = qint64(std::trunc(date));
    const auto clock = qint64(std::trunc(time));
    const int year = int(day / 10000);
    const int month = int(day / 100 % 100);
    const int dayOfMonth = int(day % 100);
    switch (kind) {
    case TWeekStyle::wsDay:
    case TWeekStyle::wsWeek:
        return QString::asprintf("%d.%.2d.%.2d", year, month, dayOfMonth);
    case TWeekStyle::wsMonth:
        return QString::asprintf("%d.%.2d", year, month);
    default:
        // Example: date 20240307 and time 930 give "7/3 09:30".
        return QString::asprintf("%d/%d %.2d:%.2d", dayOfMonth, month, int(clock / 100), int(clock % 100));
    }
}
