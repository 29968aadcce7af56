// Functions of a series over a window of bars: averages, sums, extremes and the like.

#include "formula/FunctionCall.h"
#include "formula/FunctionHandlers.h"
#include "formula/SafeNumbers.h"
#include "formula/SeriesKernels.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using Kernel = void (*)(const double *x, int n, int period, double *y);

// The inputs shared by the routines that are not kernels: n source and result bars, the period
// truncated to an integer, and the chart's bar count for routines that reach past n.
struct WindowArguments {
    const double *x;
    int n;
    int period;
    double number;  // the second argument untruncated
    double *y;
    int barCount;
};

// Three times the weighted average less twice the simple one, e.g. 3 × 10 − 2 × 8 = 14. The
// weighted result is written straight into y; the simple one goes to a scratch buffer of at least
// one element, so its data() is valid even when n is 0.
void forecast(const double *x, int n, int period, double *y)
{
    std::vector<double> average(std::size_t(std::max(n, 1)));
    kernels::WeightedAverage(x, n, period, y);
    kernels::MovingAverage(x, n, period, average.data());
    for (int i = 0; i < n; ++i)
        y[i] = 3 * y[i] - 2 * average[std::size_t(i)];
}

// The value `period` bars back: the first bar's before there is one; for a negative period the
// value that many bars ahead, 0 past the last bar.
void reference(const double *x, int n, int period, double *y)
{
    // Nothing is written for no bars, which also keeps x[0] from being read.
    if (n <= 0)
        return;
    if (period >= 0) {
        // Example n = 5, period = 2: y = x0, x0, x0, x1, x2.
        const int head = std::min(n, period);
        std::fill(y, y + head, x[0]);
        std::copy(x, x + (n - head), y + head);
    } else {
        // Negated in 64 bits so that INT_MIN does not overflow; n = 5, period = −2 gives y = x2,
        // x3, x4, 0, 0.
        const int ahead = int(std::min<qint64>(n, -qint64(period)));
        std::copy(x + ahead, x + n, y);
        std::fill(y + (n - ahead), y + n, 0.0);
    }
}

// A dozen names compared in turn cost less than hashing the name at every call.
Kernel kernelOf(const QString &function)
{
    static const std::array<std::pair<QString, Kernel>, 12> kKernels = {{
        {QStringLiteral("ma"), kernels::MovingAverage},   {QStringLiteral("ema"), kernels::ExponentialAverage},
        {QStringLiteral("expma"), kernels::ExponentialAverage}, {QStringLiteral("wma"), kernels::WeightedAverage},
        {QStringLiteral("sum"), kernels::WindowSum},      {QStringLiteral("count"), kernels::WindowCount},
        {QStringLiteral("ref"), reference},               {QStringLiteral("hhv"), kernels::Highest},
        {QStringLiteral("llv"), kernels::Lowest},         {QStringLiteral("hhvbars"), kernels::HighestBar},
        {QStringLiteral("llvbars"), kernels::LowestBar},  {QStringLiteral("forecast"), forecast},
    }};
    // Case-sensitive exact comparison; an unlisted name gives null, and Window then chooses
    // another routine.
    for (const auto &[name, kernel] : kKernels) {
        if (name == function)
            return kernel;
    }
    return nullptr;
}

// Centred mean; bars up to the last bar of the chart are read.
void centredMean(const WindowArguments &a)
{
    // Period 5 gives half 3 and reach 2, so the window is i−2 … i+2; period 4 gives reach 1 and
    // three bars; period 0 gives reach −1, an empty window and 0.
    const int half = a.period / 2 + 1;
    const int reach = a.period - half;
    const int readable = std::max(a.n, a.barCount);
    // prefix[k] is the sum of x[0 … k−1], so each window sum is a single subtraction.
    std::vector<double> prefix(std::size_t(readable) + 1, 0.0);
    for (int i = 0; i < readable; ++i)
        prefix[std::size_t(i) + 1] = prefix[std::size_t(i)] + a.x[i];
    for (int i = 0; i < a.n; ++i) {
        // The window is cut at bar 0 and at the last readable bar, and the mean divides by the
        // bars actually in it.
        const int first = std::max(0, i - reach);
        const int last = std::min(readable - 1, i + reach);
        a.y[i] = last < first ? 0 : (prefix[std::size_t(last) + 1] - prefix[std::size_t(first)]) / (last - first + 1);
    }
}

// Uses the untruncated number as the weight; with weight 0.5 and x = 10, 20 the result is 10, 15.
// Window only calls this with n ≥ 1, since x[0] is read.
void dynamicAverage(const WindowArguments &a)
{
    double previous = a.x[0];
    a.y[0] = previous;
    for (int i = 1; i < a.n; ++i) {
        previous = a.number * a.x[i] + (1 - a.number) * previous;
        a.y[i] = previous;
    }
}

// For each bar, sums backwards until the total exceeds the number and gives how many bars back
// that happened (0 when x[i] alone exceeds it); if it never does, the result is i. Example x = 1,
// 2, 3 and number 4: at bar 2, 3 then 5 > 4 at bar 1, giving 1. The cost is quadratic in the worst
// case.
void barsToExceed(const WindowArguments &a)
{
    for (int i = 0; i < a.n; ++i) {
        double sum = 0;
        int j = i;
        for (; j >= 0; --j) {
            sum += a.x[j];
            if (sum > a.number)
                break;
        }
        a.y[i] = j >= 0 ? i - j : i;
    }
}

// A bar with a positive value gets 1, and the next span bars are set to 0 and skipped, e.g. period
// 2 and x = 1, 1, 1, 1 give 1, 0, 0, 1. The zeroing may reach past n up to the chart's last bar.
// Bars neither signalled nor blocked are not written, and 64-bit sums keep i + span from
// overflowing.
void filter(const WindowArguments &a)
{
    const int span = std::max(a.period, 0);
    for (int i = 0; i < a.n;) {
        if (a.x[i] <= 0) {
            ++i;
            continue;
        }
        a.y[i] = 1;
        const int last = int(std::min<qint64>(std::max(a.barCount, a.n) - 1, qint64(i) + span));
        std::fill(a.y + i + 1, a.y + std::max(last + 1, i + 1), 0.0);
        i = int(std::min<qint64>(a.n, qint64(i) + span + 1));
    }
}

// Scanning from the end, each bar equal to 1 lowers the marked boundary to period bars before it,
// and every bar from that boundary up to the highest signal is set to 1. Example: period 2 with
// x[5] = 1 marks bars 3, 4 and 5. Unmarked bars are not written.
void backSet(const WindowArguments &a)
{
    qint64 lowest = a.n;
    for (int i = a.n - 1; i >= 0; --i) {
        if (a.x[i] == 1)
            lowest = std::min(lowest, std::max<qint64>(0, qint64(i) - a.period));
        if (i >= lowest)
            a.y[i] = 1;
    }
}

// Sums of squares of (f - j) for j in [from, to], exact in integers.
qint64 squaredDistances(qint64 f, qint64 from, qint64 to)
{
    qint64 sum = 0;
    for (qint64 j = from; j <= to; ++j)
        sum += (f - j) * (f - j);
    return sum;
}

void slope(const WindowArguments &a)
{
    const int period = a.period;
    // A period below 1 gives zeros at every bar.
    if (period < 1) {
        std::fill(a.y, a.y + a.n, 0.0);
        return;
    }
    double sum = 0;
    const int head = std::clamp(period, 0, a.n);
    for (int i = 0; i < head; ++i) {
        sum += a.x[i];
        // For the first bars the window is the i + 1 bars so far. c equals the sum of (f − j)² for
        // j in 0 … i in closed form, e.g. i = 2: f = 2, c = 12 − 12 + 5 = 5, so y = 2 × sum / 5.
        const qint64 f = (i + 2) / 2;
        const qint64 c = (i + 1) * f * f - f * qint64(i) * (i + 1) + qint64(i) * (i + 1) * (2 * i + 1) / 6;
        a.y[i] = c == 0 ? 0 : f * sum / double(c);
    }
    if (head >= a.n)
        return;
    // The full-window factor, e.g. period 3: f = 2, c = 1 + 0 + 1 = 2.
    const qint64 f = (period + 1) / 2;
    const qint64 c = squaredDistances(f, 1, period);
    double window = 0;
    for (int k = 1; k <= period; ++k)
        window += a.x[head - k];
    // The window sum slides one bar per step by adding x[i] and dropping x[i − period], so each
    // bar costs constant time.
    for (int i = head; i < a.n; ++i) {
        a.y[i] = c == 0 ? 0 : f * window / double(c);
        window += a.x[i] - a.x[i - period];
    }
}

}  // namespace

namespace functions {

bool Window(TGS &engine, const QString &result, const QString &function, const QStringList &arguments)
{
    FunctionCall call(engine, result, function, arguments);
    // The number is checked before the series, so an undefined number is the error reported when
    // both are missing.
    const std::optional<double> number = call.Number(1);
    if (!number)
        return call.Undefined(1);
    const Tbian *series = call.Series(0);
    if (!series)
        return call.Undefined(0);
    const Kernel kernel = kernelOf(function);
    Tbian &output = call.Result(series->Count);
    // The period is the number truncated; dma and sumbars read the untruncated number.
    const WindowArguments a{call.Stable(*series, output), series->Count, safe::truncatedInt(*number), *number,
                            output.Values.data(), call.BarCount()};
    // Kernels run even for zero bars; the other routines need at least one, so zero bars end here.
    // Any name not matched below falls to slope.
    if (kernel)
        kernel(a.x, a.n, a.period, a.y);
    else if (a.n == 0)
        return true;
    else if (function == u"xma")
        centredMean(a);
    else if (function == u"dma")
        dynamicAverage(a);
    else if (function == u"sumbars")
        barsToExceed(a);
    else if (function == u"filter")
        filter(a);
    else if (function == u"backset")
        backSet(a);
    else
        slope(a);
    return true;
}

bool Sma(TGS &engine, const QString &result, const QString &function, const QStringList &arguments)
{
    FunctionCall call(engine, result, function, arguments);
    // Unlike Window, a missing series returns false with no message of its own; an undefined
    // period or weight fails with that argument's text and a fixed message.
    const Tbian *series = call.Series(0);
    if (!series)
        return false;
    const std::optional<int> period = call.Integer(1);
    if (!period)
        return call.Fail(call.Argument(1) + QStringLiteral("没有定义!"));
    const std::optional<int> weight = call.Integer(2);
    if (!weight)
        return call.Fail(call.Argument(2) + QStringLiteral("没有定义!"));
    Tbian &output = call.Result(series->Count);
    kernels::SmoothedAverage(call.Stable(*series, output), series->Count, *period, *weight, output.Values.data());
    return true;
}

bool Statistics(TGS &engine, const QString &result, const QString &function, const QStringList &arguments)
{
    static const QHash<QString, Statistic> kStatistics = {
        {QStringLiteral("std"), Statistic::Std},     {QStringLiteral("stdp"), Statistic::StdP},
        {QStringLiteral("var"), Statistic::Var},     {QStringLiteral("varp"), Statistic::VarP},
        {QStringLiteral("devsq"), Statistic::DevSq}, {QStringLiteral("avedev"), Statistic::AveDev},
    };
    FunctionCall call(engine, result, function, arguments);
    const std::optional<int> period = call.Integer(1);
    if (!period)
        return call.Undefined(1);
    const Tbian *series = call.Series(0);
    if (!series)
        return call.Undefined(0);
    // QHash::value gives a default-constructed Statistic for a name that is not in the table.
    const Statistic statistic = kStatistics.value(function);
    Tbian &output = call.Result(series->Count);
    kernels::WindowStatistic(call.Stable(*series, output), series->Count, *period, statistic, output.Values.data());
    return true;
}

}  // namespace functions
