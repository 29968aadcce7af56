#include "charts/ChartOrders.h"

#include "shell/TextFormat.h"

#include <algorithm>
#include <cmath>

qint64 WallSeconds(const QDateTime &time)
{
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
    const QDate calendar(day / 10000, day / 100 % 100, day % 100);
    return QDateTime(calendar, QTime(clock / 100, clock % 100), Qt::UTC).toSecsSinceEpoch();
}

OrderState StateAt(const ChartOrder &order, double lastPrice)
{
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
    return 0;
}

// The order grids' format (two decimals, a plus sign before a gain, never -0.00), written again
// here because the charts do not reach the trading library.
QString CountdownText(qint64 millisecondsLeft)
{
    constexpr qint64 kSecond = 1000;
    const qint64 seconds = millisecondsLeft <= 0 ? 0 : (millisecondsLeft + kSecond - 1) / kSecond;
    const qint64 hours = seconds / 3600;
    if (hours > 0)
        return QString::asprintf("%lld:%02lld:%02lld", hours, seconds / 60 % 60, seconds % 60);
    return QString::asprintf("%02lld:%02lld", seconds / 60, seconds % 60);
}

QString OrderLabel(const ChartOrder &order, const QString &directionWord, double lastPrice, qint64 nowMilliseconds)
{
    static const QString separator = QStringLiteral(" · ");
    return directionWord + u' ' + QString::number(order.Amount, 'g', 12) + separator
         + ResultText(LiveResult(order, lastPrice)) + separator
         + CountdownText(order.Closes * 1000 - nowMilliseconds);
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
    if (time < m_barStarts.front())
        return double(time - m_barStarts.front()) / double(m_barSeconds);
    const auto after = std::upper_bound(m_barStarts.begin(), m_barStarts.end(), time);
    const auto bar = after - m_barStarts.begin() - 1;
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
    return std::max(0, int(std::floor(position)) - int(m_barStarts.size()) + 1);
}

int ColumnOf(double barPosition, int plotLeft, int firstBar, double barWidth)
{
    return plotLeft + int(std::lround((barPosition - firstBar) * barWidth));
}
