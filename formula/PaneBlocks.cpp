#include "formula/PaneBlocks.h"

#include <algorithm>

namespace {

constexpr quint32 kRed = 0x0000FF;
constexpr quint32 kGreen = 0x00FF00;

// The highest (or lowest) of the window around `bar`, clipped to first .. end - 1.
double windowExtreme(const double *values, int bar, int reach, int first, int end, bool highest)
{
    const int from = std::max(first, bar - reach);
    const int to = std::min(end, bar + reach + 1);
    const double *begin = values + from;
    return highest ? *std::max_element(begin, values + to) : *std::min_element(begin, values + to);
}

}  // namespace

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

std::vector<TurningPoint> TurningPointsOf(const double *high, const double *low, int first, int end)
{
    std::vector<TurningPoint> points;
    const int reach = std::max(10, (end - first) / 20);
    for (int bar = first; bar < end; ++bar) {
        if (high[bar] == windowExtreme(high, bar, reach, first, end, true))
            points.push_back({bar, true});
        else if (low[bar] == windowExtreme(low, bar, reach, first, end, false))
            points.push_back({bar, false});
    }
    return points;
}
