#include "formula/SeriesKernels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kernels {

namespace {

void zeros(int n, double *y)
{
    std::fill(y, y + n, 0.0);
}

// Indices of window candidates, oldest first; each bar enters once, so a flat array serves.
class MonotonicWindow {
public:
    explicit MonotonicWindow(int n)
        : m_indices(std::size_t(std::max(n, 1)))
    {
    }

    // `keepBack(back)` tells whether an older candidate survives the newcomer.
    template<typename KeepBack>
    void push(int index, KeepBack keepBack)
    {
        while (m_tail > m_head && !keepBack(m_indices[std::size_t(m_tail - 1)]))
            --m_tail;
        m_indices[std::size_t(m_tail++)] = index;
    }
    int front(int windowStart)
    {
        while (m_indices[std::size_t(m_head)] < windowStart)
            ++m_head;
        return m_indices[std::size_t(m_head)];
    }

private:
    std::vector<int> m_indices;
    int m_head = 0;
    int m_tail = 0;
};

// Values (or bar indices) of the best bar per window; `better(a, b)` is strict.
template<typename Better>
void extreme(const double *x, int n, int period, bool barIndex, double *y, Better better)
{
    MonotonicWindow window(n);
    for (int i = 0; i < n; ++i) {
        const double value = x[i];
        if (barIndex)
            window.push(i, [&](int back) { return !better(value, x[back]); });
        else
            window.push(i, [&](int back) { return better(x[back], value); });
        const int start = (barIndex ? period > 0 && i > period : i > period) ? i - period : 0;
        const int best = window.front(start);
        y[i] = barIndex ? double(best) : x[best];
    }
}

// The best value per window in blocks as wide as the window (van Herk, Gil and Werman): a window
// is the tail of one block and the head of the next, so the best from a bar to its block's end
// and the best from a block's start to a bar answer it without a data-dependent branch. Ties go
// to the later bar, as in the monotonic window; NaN breaks the order, so the caller keeps those.
template<typename Better>
void blockExtreme(const double *x, int n, int period, double *y, Better better)
{
    const auto pick = [&](double older, double newer) { return better(older, newer) ? older : newer; };
    const int width = std::min(period, n) + 1;
    std::vector<double> toBlockEnd(std::size_t(std::max(n, 1)));
    for (int blockStart = 0; blockStart < n; blockStart += width) {
        const int blockEnd = std::min(blockStart + width, n);
        double best = x[blockEnd - 1];
        for (int j = blockEnd - 1; j >= blockStart; --j)
            toBlockEnd[std::size_t(j)] = best = pick(x[j], best);
    }
    for (int blockStart = 0; blockStart < n; blockStart += width) {
        const int blockEnd = std::min(blockStart + width, n);
        double best = x[blockStart];
        for (int i = blockStart; i < blockEnd; ++i) {
            best = pick(best, x[i]);
            y[i] = i >= period ? pick(toBlockEnd[std::size_t(i - period)], best) : best;
        }
    }
}

template<typename Better>
void extremeValue(const double *x, int n, int period, double *y, Better better)
{
    if (std::any_of(x, x + n, [](double value) { return std::isnan(value); }))
        return extreme(x, n, period, false, y, better);
    blockExtreme(x, n, period, y, better);
}

// Stores `finish(next(i))` for the bars from `from` on, two bars per step: `next` is a running
// computation, a chain from bar to bar, while the two finishing divisions or roots are not, so
// they share one vector instruction and run beside the next bars' chain.
template<typename Next, typename Finish>
void finishedInPairs(int from, int n, double *y, Next next, Finish finish)
{
    int i = from;
    for (; i + 1 < n; i += 2) {
        const double first = next(i);
        const double second = next(i + 1);
        y[i] = finish(first);
        y[i + 1] = finish(second);
    }
    if (i < n)
        y[i] = finish(next(i));
}

// k times the sum of squared deviations from the mean over a window of k bars that slides one
// bar at a time. k times the sum updates without a division: adding e and removing l changes it
// by (e - l)(k(e + l) - sum before - sum after). Values count from a reference value taken in the
// window, so that prices far from zero keep their digits in the sums. The window is summed afresh
// at intervals, and as soon as the sum falls far below its peak since then (a spike or a jump has
// left the window): the rounding the larger values left behind would otherwise swamp it.
class SlidingSquares {
public:
    SlidingSquares(const double *x, int k)
        : m_x(x)
        , m_k(k)
        , m_size(k)
        , m_restartInterval(std::max(kRestartInterval, k))
    {
    }

    // The window of the bars up to `last`, summed afresh; 0 while it holds NaN.
    double restart(int last)
    {
        const double *window = m_x + last - m_k + 1;
        m_reference = window[m_k - 1];
        double sum = 0;
        for (int j = 0; j < m_k; ++j)
            sum += window[j] - m_reference;
        const double mean = sum / m_k;
        double squares = 0;
        for (int j = 0; j < m_k; ++j) {
            const double deviation = window[j] - m_reference - mean;
            squares += deviation * deviation;
        }
        m_sum = sum;
        m_scaled = m_size * squares;
        m_peak = std::bit_cast<std::uint64_t>(m_scaled);
        m_untilRestart = m_restartInterval;
        return std::isnan(m_scaled) ? 0.0 : m_scaled;
    }

    // The window after bar i enters and bar i - k leaves; never negative.
    double advance(int i)
    {
        const double entering = m_x[i] - m_reference;
        const double leaving = m_x[i - m_k] - m_reference;
        const double change = entering - leaving;
        const double before = m_sum;
        m_sum += change;
        m_scaled += change * (m_size * (entering + leaving) - before - m_sum);
        // Summed afresh once the sum is below 2^-20 of its peak, which keeps the rounding the peak
        // left at about a billionth of it. The peak and the checks run on the integer units and
        // leave the floating-point ones to the sums: non-negative doubles order as their bit
        // patterns do, adding 20 << 52 multiplies by 2^20, and negative values and NaN lie above
        // infinity.
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(m_scaled);
        m_peak = std::max(m_peak, bits);
        if (--m_untilRestart == 0 || bits > kInfinityBits || bits + kLossBits < m_peak) [[unlikely]]
            return restart(i);
        return m_scaled;
    }

private:
    // At least the window's length apart, so that summing afresh adds at most two steps per bar.
    static constexpr int kRestartInterval = 1024;
    static constexpr std::uint64_t kInfinityBits = 0x7ff0000000000000;
    static constexpr std::uint64_t kLossBits = std::uint64_t(20) << 52;

    const double *m_x;
    int m_k;
    double m_size;
    int m_restartInterval;
    int m_untilRestart = 0;
    double m_reference = 0;
    double m_sum = 0;  // of the window's values less the reference
    double m_scaled = 0;
    std::uint64_t m_peak = 0;
};

// The statistic `finish` makes of k times the sum of squared deviations, for bars k to n - 1.
template<typename Finish>
void slidingStatistic(const double *x, int n, int k, double *y, Finish finish)
{
    SlidingSquares window(x, k);
    y[k] = finish(window.restart(k));
    finishedInPairs(k + 1, n, y, [&](int i) { return window.advance(i); }, finish);
}

// Finishing steps that turn k times a sum of squared deviations into a statistic.
auto scaledBy(double factor)
{
    return [factor](double scaled) { return scaled * factor; };
}

auto rootScaledBy(double factor)
{
    return [factor](double scaled) { return std::sqrt(scaled * factor); };
}

double absoluteDeviations(const double *window, int k, double mean)
{
    double sum = 0;
    for (int j = 0; j < k; ++j)
        sum += std::abs(window[j] - mean);
    return sum;
}

void averageDeviations(const double *x, int n, int k, double *y)
{
    double sum = 0;
    for (int j = 1; j <= k; ++j)
        sum += x[j];
    y[k] = absoluteDeviations(x + 1, k, sum / k);
    for (int i = k + 1; i < n; ++i) {
        sum += x[i] - x[i - k];
        y[i] = absoluteDeviations(x + i - k + 1, k, sum / k);
    }
}

}  // namespace

void MovingAverage(const double *x, int n, int period, double *y)
{
    if (period < 1)
        return zeros(n, y);
    double sum = 0;
    const int head = std::min(n, period);
    for (int i = 0; i < head; ++i) {
        sum += x[i];
        y[i] = sum / (i + 1);
    }
    const double divisor = period;
    const auto runningSum = [&](int i) { return sum += x[i] - x[i - period]; };
    finishedInPairs(head, n, y, runningSum, [divisor](double s) { return s / divisor; });
}

void ExponentialAverage(const double *x, int n, int period, double *y)
{
    if (n == 0)
        return;
    if (period < 1)
        return zeros(n, y);
    y[0] = x[0];
    const int head = std::min(n, period);
    for (int i = 1; i < head; ++i)
        y[i] = (2 * x[i] + (i - 1) * y[i - 1]) / (i + 1);
    const double keep = double(period - 1) / (period + 1.0);  // in doubles: period may be INT_MAX
    const double take = 2.0 / (period + 1.0);
    double previous = y[std::max(head - 1, 0)];
    for (int i = std::max(head, 1); i < n; ++i) {
        previous = take * x[i] + keep * previous;
        y[i] = previous;
    }
}

void WeightedAverage(const double *x, int n, int period, double *y)
{
    if (period < 1)
        return zeros(n, y);
    double weighted = 0;  // sum of weight x value
    double sum = 0;       // plain sum of the same bars
    const int head = std::min(n, period);
    for (int i = 0; i < head; ++i) {
        weighted += (i + 1) * x[i];
        sum += x[i];
        y[i] = weighted / ((i + 1.0) * (i + 2.0) / 2);
    }
    const double divisor = period * (period + 1.0) / 2;
    for (int i = head; i < n; ++i) {
        weighted += period * x[i] - sum;  // every older weight drops by one, the oldest leaves
        sum += x[i] - x[i - period];
        y[i] = weighted / divisor;
    }
}

void SmoothedAverage(const double *x, int n, int period, int weight, double *y)
{
    if (n == 0)
        return;
    if (period == 0)
        return zeros(n, y);
    const double keep = (double(period) - weight) / period;  // in doubles: any two ints may come
    const double take = double(weight) / period;
    double previous = x[0] / period;
    y[0] = previous;
    for (int i = 1; i < n; ++i) {
        previous = take * x[i] + keep * previous;
        y[i] = previous;
    }
}

void WindowSum(const double *x, int n, int period, double *y)
{
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        sum += x[i];
        if (period > 0 && i >= period)
            sum -= x[i - period];
        y[i] = sum;
    }
}

void WindowCount(const double *x, int n, int period, double *y)
{
    int count = 0;
    for (int i = 0; i < n; ++i) {
        count += x[i] > 0;
        if (period > 0 && i >= period)
            count -= x[i - period] > 0;
        y[i] = count;
    }
}

void Highest(const double *x, int n, int period, double *y)
{
    extremeValue(x, n, std::max(period, 0), y, [](double a, double b) { return a > b; });
}

void Lowest(const double *x, int n, int period, double *y)
{
    extremeValue(x, n, std::max(period, 0), y, [](double a, double b) { return a < b; });
}

void HighestBar(const double *x, int n, int period, double *y)
{
    extreme(x, n, period, true, y, [](double a, double b) { return a > b; });
}

void LowestBar(const double *x, int n, int period, double *y)
{
    extreme(x, n, period, true, y, [](double a, double b) { return a < b; });
}

void WindowStatistic(const double *x, int n, int period, Statistic statistic, double *y)
{
    const bool sampleStatistic = statistic == Statistic::Std || statistic == Statistic::Var;
    if (period <= (sampleStatistic ? 2 : 1))  // checked before period - 1, which INT_MIN overflows
        return zeros(n, y);
    if (period > n)
        return;  // no bar is computed, so none is written
    const int k = period - 1;
    const double size = k;
    switch (statistic) {
    case Statistic::Std:
        slidingStatistic(x, n, k, y, rootScaledBy(1 / (size * (size - 1))));
        break;
    case Statistic::StdP:
        slidingStatistic(x, n, k, y, rootScaledBy(1 / (size * size)));
        break;
    case Statistic::Var:
        slidingStatistic(x, n, k, y, scaledBy(1 / (size * (size - 1))));
        break;
    case Statistic::VarP:
        slidingStatistic(x, n, k, y, scaledBy(1 / (size * size)));
        break;
    case Statistic::DevSq:
        slidingStatistic(x, n, k, y, scaledBy(1 / size));
        break;
    case Statistic::AveDev:
        averageDeviations(x, n, k, y);
        break;
    }
    std::fill(y, y + k, y[k]);
}

}  // namespace kernels
