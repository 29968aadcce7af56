/*
 * Derives what a price pane draws from series values: value blocks at one bar, the highest and
 * lowest prices of a bar range with their bars, turning points, and the placement of high and low
 * marks. Mark placement first picks a side of the price point with markSide, keeps each text
 * rectangle inside the plot with keptInside, and moves a text off the rectangle already covered.
 */
#include "formula/PaneBlocks.h"

#include <algorithm>

namespace {

constexpr quint32 kRed = 0x0000FF;
constexpr quint32 kGreen = 0x00FF00;

// The highest (or lowest) of the window around `bar`, clipped to first .. end - 1.
double windowExtreme(const double *values, int bar, int reach, int first, int end, bool highest)
{
    // The window spans reach bars on each side of bar, clipped to first .. end - 1; it always
    // holds bar itself when first <= bar < end.
    const int from = std::max(first, bar - reach);
    const int to = std::min(end, bar + reach + 1);
    const double *begin = values + from;
    return highest ? *std::max_element(begin, values + to) : *std::min_element(begin, values + to);
}

}  // namespace

// Reads bars i - 4 through i, so i must be at least 4. Each condition compares the last values
// with H and L, the highest and lowest of the last four; several can hold at once, giving up to
// six blocks, or none.
std::vector<ValueBlock> BtxBlocks(const double *x, int i)
{
    const double a0 = x[i], a1 = x[i - 1], a2 = x[i - 2], a3 = x[i - 3], a4 = x[i - 4];
    const double H = std::max({a0, a1, a2, a3});
    const double L = std::min({a0, a1, a2, a3});
    std::vector<ValueBlock> blocks;
    if ((a0 == H && (a1 >= a2 || a1 >= a3)) || (a1 == H && (a2 == L || a3 == L) && a0 >= a2)
        || (a2 == H && a3 == L && a0 >= a1) || (a3 == H && a0 >= a1 && a0 >= a2))
        blocks.push_back({a1, a0, 0x0221F7});
    if (a1 == H && a0 == L)
        blocks.push_back({a2, a0, 0x009900});
    if (a0 == H && a1 == L)
        blocks.push_back({a2, a0, 0xEE00EE});
    if ((a0 == L && (a1 < a2 || a1 < a3)) || (a1 == L && (a2 == L || a3 == L) && a0 < a2)
        || (a2 == L && a3 == L && a0 < a1) || (a3 == L && a0 < a1 && a0 < a2))
        blocks.push_back({a1, a0, 0x03F163});
    if ((a1 == L && a0 >= a2) || (((a2 == L && a1 <= a3) || (a3 == L && a1 <= a2)) && a2 < a4 && a0 >= a1))
        blocks.push_back({a1, a2, 0xFCFCFC});
    if ((a1 == H && a0 < a2) || (((a2 == H && a1 > a3) || (a3 == H && a1 > a2)) && a2 >= a4 && a0 < a1))
        blocks.push_back({a1, a2, 0x00FFFF});
    return blocks;
}

ValueBlock TwrBlock(const double *x, int i)
{
    // The block spans the previous and current values and takes kRed when the value did not fall,
    // else kGreen.
    return {x[i - 1], x[i], x[i] >= x[i - 1] ? kRed : kGreen};
}

PriceExtremes ExtremesOf(const double *high, const double *low, int first, int end)
{
    PriceExtremes extremes;
    if (first >= end)
        return extremes;
    const double *highest = std::max_element(high + first, high + end);  // the first of equals
    const double *lowest = std::min_element(low + first, low + end);
    extremes.High = *highest;
    extremes.HighBar = int(highest - high);
    extremes.Low = *lowest;
    extremes.LowBar = int(lowest - low);
    return extremes;
}

namespace {

constexpr int kLeaderLength = 60;
constexpr int kHighTextGap = 17;  // from the high's price to its text

// +1 when a leader of `reach` pixels and the text after it fit right of x inside the plot, -1
// when they fit to the left, else the side with more room.
int markSide(int x, int reach, const QRect &plot)
{
    const int right = plot.x() + plot.width();
    if (x + reach <= right)
        return 1;
    if (x - reach >= plot.x())
        return -1;
    return right - x >= x - plot.x() ? 1 : -1;
}

QRect keptInside(QRect text, const QRect &plot)
{
    const int right = plot.x() + plot.width(), bottom = plot.y() + plot.height();
    text.moveLeft(std::max(plot.x(), std::min(text.x(), right - text.width())));
    text.moveTop(std::max(plot.y(), std::min(text.y(), bottom - text.height())));
    return text;
}

// The high's mark with its leader and text `drop` pixels further down than in the open.
ExtremeMark highMarkDropped(QPoint price, QSize text, const QRect &plot, int side, int drop)
{
    constexpr int kElbow = 15, kDrop = 20, kTextDrop = 5;
    // The elbow sits kDrop plus drop pixels below the price but never below the plot's last row;
    // the leader then runs level to kLeaderLength pixels from the price.
    const int elbowY = std::min(price.y() + kDrop + drop, plot.y() + plot.height() - 1);
    ExtremeMark mark;
    mark.Leader = {price, QPoint(price.x() + side * kElbow, elbowY), QPoint(price.x() + side * kLeaderLength, elbowY)};
    mark.LeaderPoints = 3;
    const int left = side > 0 ? price.x() + kHighTextGap : price.x() - kHighTextGap - text.width();
    mark.Text = keptInside(QRect(QPoint(left, price.y() + kTextDrop + drop), text), plot);
    return mark;
}

}  // namespace

ExtremeMark HighMarkAt(QPoint price, QSize text, const QRect &plot, const QRect &covered)
{
    constexpr int kCoveredGap = 2;
    // The reach is the wider of the leader and the text with its gap, so the chosen side has room
    // for both.
    const int side = markSide(price.x(), std::max(kLeaderLength, kHighTextGap + text.width()), plot);
    const ExtremeMark mark = highMarkDropped(price, text, plot, side, 0);
    if (!mark.Text.intersects(covered))
        return mark;
    // The second try lowers leader and text by the distance from the text's top to kCoveredGap
    // pixels under covered: text top 100 and covered bottom 110 give a drop of 13.
    return highMarkDropped(price, text, plot, side, covered.bottom() + 1 + kCoveredGap - mark.Text.top());
}

ExtremeMark LowMarkAt(QPoint price, QSize text, const QRect &plot, const QRect &covered)
{
    constexpr int kTextGap = 2, kTextRise = 2;
    const int side = markSide(price.x(), std::max(kLeaderLength, kTextGap + text.width()), plot);
    ExtremeMark mark;
    mark.Leader = {price, QPoint(price.x() + side * kLeaderLength, price.y()), QPoint()};
    mark.LeaderPoints = 2;
    const int left = side > 0 ? price.x() + kTextGap : price.x() - kTextGap - text.width();
    mark.Text = keptInside(QRect(QPoint(left, price.y() - kTextRise - text.height()), text), plot);
    // The text goes above the price first and below it only when that meets covered; it is not
    // checked again after moving.
    if (mark.Text.intersects(covered))
        mark.Text = keptInside(QRect(QPoint(left, price.y() + kTextRise), text), plot);
    return mark;
}

std::vector<TurningPoint> TurningPointsOf(const double *high, const double *low, int first, int end)
{
    std::vector<TurningPoint> points;
    // The window reaches a twentieth of the range each way but at least 10 bars; 400 bars give 20.
    const int reach = std::max(10, (end - first) / 20);
    for (int bar = first; bar < end; ++bar) {
        // A bar whose high equals its window's highest is a high point; only otherwise can it be a
        // low point, so one bar never yields both.
        if (high[bar] == windowExtreme(high, bar, reach, first, end, true))
            points.push_back({bar, true});
        else if (low[bar] == windowExtreme(low, bar, reach, first, end, false))
            points.push_back({bar, false});
    }
    return points;
}
