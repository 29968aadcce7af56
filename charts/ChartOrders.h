#pragma once
// The trader's own orders on the chart of their product, without a widget: the open orders with
// their live result and countdown, the orders settled today with theirs, and where on the chart's
// time axis a time lands. Times are the server's wall clock, as the bars' "date" and "time" are,
// counted in seconds as if it were UTC. The chart paints what this computes.

#include <QDateTime>
#include <QString>

#include <span>
#include <vector>

struct ChartOrder {
    qint64 Id = 0;
    bool Up = true;            // "买涨"; false for "买跌"
    double Amount = 0;
    double EntryPrice = 0;
    double ExpectedGain = 0;   // what a winning order pays ("MTMPL")
    QString Period;            // the order's period as the desk lists it ("FrameData")
    qint64 Opened = 0;         // wall-clock seconds
    qint64 Closes = 0;
};

struct SettledChartOrder {
    qint64 Id = 0;
    bool Up = true;
    double Amount = 0;
    double SettlePrice = 0;
    qint64 Closed = 0;
    double Result = 0;
};

// The orders of one product, as its charts draw them.
struct ProductOrders {
    std::vector<ChartOrder> Open;
    std::vector<SettledChartOrder> Settled;
};

// The server's wall clock of `time` (its date and time of day) in seconds.
qint64 WallSeconds(const QDateTime &time);
qint64 WallMilliseconds(const QDateTime &time);
// A bar's start from its "date" (YYYYMMDD) and "time" (HHMM) values.
qint64 BarStartSeconds(double date, double time);

enum class OrderState { Winning, Level, Losing };

// Whether an order wins at `lastPrice`: above its entry for an up order, below for a down one.
OrderState StateAt(const ChartOrder &order, double lastPrice);
// What it would pay at `lastPrice`: the expected gain, nothing, or the amount lost.
double LiveResult(const ChartOrder &order, double lastPrice);
// The time left to the close in whole seconds, rounded up so that it never reads a second low:
// "00:42" for 41.001 s, "00:41" for 41.000 s, "00:00" once the close has passed; "1:02:03" for an
// hour and more.
QString CountdownText(qint64 millisecondsLeft);
// The whole seconds a countdown shows for the time left: rounded up, 0 once it has passed.
qint64 SecondsLeft(qint64 millisecondsLeft);
// "买涨 100 · +8.00 · 00:42": the direction word (in the language in use), the amount, the live
// result and the countdown.
QString OrderLabel(const ChartOrder &order, const QString &directionWord, double lastPrice, qint64 nowMilliseconds);

// The chart's time axis: the start of each bar, oldest first, and the bar length.
class OrderTimeAxis {
public:
    OrderTimeAxis(std::span<const qint64> barStarts, int periodMinutes);
    // Where `time` lands in bars: the bar that holds it plus the part of the bar gone by; past
    // the newest bar, bars of the period continue it; before the oldest, it lies before bar 0.
    double BarPosition(qint64 time) const;
    // The blank bars after the newest one that the latest close time needs to show (0 without
    // orders or when every close lies within the bars).
    int BarsAhead(std::span<const ChartOrder> orders) const;

private:
    std::span<const qint64> m_barStarts;
    qint64 m_barSeconds;
};

// The pixel column of a bar position in a plot whose left edge is `plotLeft` and whose first bar
// is `firstBar`, `barWidth` pixels a bar.
int ColumnOf(double barPosition, int plotLeft, int firstBar, double barWidth);
