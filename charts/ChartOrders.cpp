/*
 * Computes what the chart draws for the trader's orders. It turns server wall times into seconds
 * treated as UTC, builds bar starts from numeric date and time values, and gives an order's state,
 * live result, countdown and label. OrderTimeAxis maps a time to a fractional bar position over
 * ascending bar starts and counts the blank bars that later closes need. ColumnOf then turns such
 * a position into a pixel column. The bar starts the axis spans are expected to be built with
 * BarStartSeconds so that they share units with order times.
 */
#include "charts/ChartOrders.h"

#include "shell/TextFormat.h"

#include <algorithm>
#include <cmath>

qint64 WallSeconds(const QDateTime &time)
{
    // Rebuilding the date and time as UTC drops any zone, so a wall time counts the same seconds
    // as a bar's start.
    return QDateTime(time.date(), time.time(), Qt::UTC).toSecsSinceEpoch();
}

qint64 WallMilliseconds(const QDateTime &time)
{
    return QDateTime(time.date(), time.time(), Qt::UTC).toMSecsSinceEpoch();
}

qint64 BarStartSeconds(double date, double time)
{
    const int day = int(date);
    const int clock = int(time);
    // Day arithmetic, not a QDateTime: a chart reads every bar's start at each repaint.
    constexpr qint64 kEpochJulianDay = 2440588;
    // For example, date 20261214 gives year 2026, month 12 and day 14. Subtracting the epoch's
    // Julian day counts days since 1970-01-01.
    const qint64 days = QDate(day / 10000, day / 100 % 100, day % 100).toJulianDay() - kEpochJulianDay;
    // For example, time 1005 gives 10 × 3600 + 5 × 60 = 36,300 seconds. Any fractional part of
    // date or time was already dropped by int().
    return days * 86400 + (clock / 100) * 3600 + (clock % 100) * 60;
}

OrderState StateAt(const ChartOrder &order, double lastPrice)
{
    // Only an exact price equality counts as level. Anything else is won or lost by direction.
    if (lastPrice == order.EntryPrice)
        return OrderState::Level;
    const bool won = order.Up ? lastPrice > order.EntryPrice : lastPrice < order.EntryPrice;
    return won ? OrderState::Winning : OrderState::Losing;
}

double LiveResult(const ChartOrder &order, double lastPrice)
{
    switch (StateAt(order, lastPrice)) {
    case OrderState::Winning:
        return order.ExpectedGain;
    case OrderState::Losing:
        return -order.Amount;
    case OrderState::Level:
        break;
    }
    // The level case pays nothing.
    return 0;
}

// The order grids' format (two decimals, a plus sign before a gain, never -0.00), written again
// here because the charts do not reach the trading library.
qint64 SecondsLeft(qint64 millisecondsLeft)
{
    constexpr qint64 kSecond = 1000;
    // For example, 41,001 ms gives (41,001 + 999) / 1000 = 42 and 41,000 ms gives 41, while 0 or
    // less gives 0.
    return millisecondsLeft <= 0 ? 0 : (millisecondsLeft + kSecond - 1) / kSecond;
}

QString CountdownText(qint64 millisecondsLeft)
{
    const qint64 seconds = SecondsLeft(millisecondsLeft);
    const qint64 hours = seconds / 3600;
    const auto twoDigits = [](qint64 value) {
        // Expects a value from 0 to 99. Both callers pass minutes or seconds below 60, because
        // whole hours are split off first. For example, 3,723 s reads "1:02:03".
        const QChar digits[] = {QChar(u'0' + int(value / 10)), QChar(u'0' + int(value % 10))};
        return QString(digits, 2);
    };
    if (hours > 0)
        return QString::number(hours) + u':' + twoDigits(seconds / 60 % 60) + u':' + twoDigits(seconds % 60);
    return twoDigits(seconds / 60) + u':' + twoDigits(seconds % 60);
}

QString OrderLabel(const ChartOrder &order, const QString &directionWord, double lastPrice, qint64 nowMilliseconds)
{
    static const QString separator = QStringLiteral(" · ");
    // A whole amount prints as "100" rather than "100.0". The 1e15 bound keeps the qint64
    // conversion in range, and other amounts get 12 significant digits.
    const bool whole = order.Amount == std::floor(order.Amount) && std::abs(order.Amount) < 1e15;
    const QString amount = whole ? QString::number(qint64(order.Amount)) : QString::number(order.Amount, 'g', 12);
    const QString result = ResultText(LiveResult(order, lastPrice));
    // Closes is in seconds, so it is scaled to milliseconds before the current time is subtracted.
    const QString countdown = CountdownText(order.Closes * 1000 - nowMilliseconds);
    QString label;
    // The reserved size is the label's exact length: the extra 1 is the space after the direction
    // word.
    label.reserve(directionWord.size() + amount.size() + result.size() + countdown.size() + 2 * separator.size() + 1);
    label.append(directionWord).append(u' ').append(amount).append(separator).append(result).append(separator).append(countdown);
    return label;
}

OrderTimeAxis::OrderTimeAxis(std::span<const qint64> barStarts, int periodMinutes)
    : m_barStarts(barStarts)
    , m_barSeconds(std::max(periodMinutes, 1) * qint64(60))
{
}

double OrderTimeAxis::BarPosition(qint64 time) const
{
    if (m_barStarts.empty())
        return 0;
    // Before the first bar the position is negative: with 60 s bars, 90 s early gives -1.5.
    if (time < m_barStarts.front())
        return double(time - m_barStarts.front()) / double(m_barSeconds);
    // upper_bound gives the first start later than time, so the bar before it is the last start at
    // or before time. This requires the bar starts in ascending order.
    const auto after = std::upper_bound(m_barStarts.begin(), m_barStarts.end(), time);
    const auto bar = after - m_barStarts.begin() - 1;
    // Past the newest bar this fraction is not capped: 150 s past its start with 60 s bars adds
    // 2.5.
    const double gone = double(time - m_barStarts[std::size_t(bar)]) / double(m_barSeconds);
    // Within the bars, a time in a gap (a closed market) stays at the end of the bar before it.
    return double(bar) + (after == m_barStarts.end() ? gone : std::min(gone, 1.0));
}

int OrderTimeAxis::BarsAhead(std::span<const ChartOrder> orders) const
{
    if (orders.empty() || m_barStarts.empty())
        return 0;
    qint64 latest = orders.front().Closes;
    for (const ChartOrder &order : orders)
        latest = std::max(latest, order.Closes);
    const double position = BarPosition(latest);
    // For example, with 100 bars, a latest close at position 102.3 gives 102 − 100 + 1 = 3 blank
    // bars. A close within the newest bar gives floor 99 and so 0.
    return std::max(0, int(std::floor(position)) - int(m_barStarts.size()) + 1);
}

int ColumnOf(double barPosition, int plotLeft, int firstBar, double barWidth)
{
    // Rounds to the nearest pixel: position 12.5, first bar 10 and 6 pixels a bar give plotLeft +
    // 15.
    return plotLeft + int(std::lround((barPosition - firstBar) * barWidth));
}
