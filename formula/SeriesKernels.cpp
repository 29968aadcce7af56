#include "formula/SeriesKernels.h"

#include <algorithm>
#include <cmath>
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

double statisticOf(Statistic statistic, double squares, double deviations, int k)
{
    switch (statistic) {
    case Statistic::Std:
        return std::sqrt(squares / (k - 1));
    case Statistic::StdP:
        return std::sqrt(squares / k);
    case Statistic::Var:
        return squares / (k - 1);
    case Statistic::VarP:
        return squares / k;
    case Statistic::DevSq:
        return squares;
    case Statistic::AveDev:
        return deviations;
    }
    return 0;
}

// The statistic of each running sum of squared deviations in `squares`, in place; never negative.
void finishStatistic(Statistic statistic, int k, double *squares, int count)
{
    const double samples = k - 1;
    const double population = k;
    switch (statistic) {
    case Statistic::Std:
        for (int i = 0; i < count; ++i)
            squares[i] = std::sqrt(squares[i] / samples);
        break;
    case Statistic::StdP:
        for (int i = 0; i < count; ++i)
            squares[i] = std::sqrt(squares[i] / population);
        break;
    case Statistic::Var:
        for (int i = 0; i < count; ++i)
            squares[i] /= samples;
        break;
    case Statistic::VarP:
        for (int i = 0; i < count; ++i)
            squares[i] /= population;
        break;
    case Statistic::DevSq:
    case Statistic::AveDev:
        break;
    }
}

double absoluteDeviations(const double *window, int k, double mean)
{
    double sum = 0;
    for (int j = 0; j < k; ++j)
        sum += std::abs(window[j] - mean);
    return sum;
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
    for (int i = head; i < n; ++i) {
        sum += x[i] - x[i - period];
        y[i] = sum / period;
    }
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
    if (period <= (sampleStatistic ? 2 : 1) || period > n)  // checked before period - 1, which INT_MIN overflows
        return zeros(n, y);
    const int k = period - 1;
    double sum = 0;
    for (int j = 1; j <= k; ++j)
        sum += x[j];
    double mean = sum / k;
    double squares = 0;
    for (int j = 1; j <= k; ++j)
        squares += (x[j] - mean) * (x[j] - mean);
    y[k] = statisticOf(statistic, squares, absoluteDeviations(x + 1, k, mean), k);
    std::fill(y, y + k, y[k]);
    if (statistic == Statistic::AveDev) {
        for (int i = k + 1; i < n; ++i) {
            sum += x[i] - x[i - k];
            y[i] = absoluteDeviations(x + i - k + 1, k, sum / k);
        }
        return;
    }
    // The running sum of squared deviations first, then the statistic of every bar in a pass of
    // its own: that pass has no chain from bar to bar, so its divisions and roots run side by side.
    for (int i = k + 1; i < n; ++i) {
        const double entering = x[i];
        const double leaving = x[i - k];
        const double previousMean = mean;
        sum += entering - leaving;
        mean = sum / k;
        squares = std::max(0.0, squares + (entering - leaving) * (entering - mean + leaving - previousMean));
        y[i] = squares;
    }
    finishStatistic(statistic, k, y + k + 1, n - k - 1);
}

}  // namespace kernels
