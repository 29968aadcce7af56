// The running window kernels against each window computed directly, on data that strains a
// running computation: prices far from zero with tiny moves, a jump, a spike, flat stretches, NaN.

#include "formula/SeriesKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks kernels::WindowStatistic for five statistics and three periods against a two-pass
// recomputation of each window in long double, over six series built to strain a running sum. It
// also checks kernels::MovingAverage against the plain mean of each window. Every series is built
// from a generator with a fixed seed, so each run, and each call to randomWalk, yields the same
// numbers. The window test is parameterised by series, and PrintTo and the name generator make
// failures and test names show the series name.
constexpr int kBars = 6000;  // several times the interval at which the statistics re-sum a window

std::vector<double> noise(double centre, double spread)
{
    // A fresh generator with seed 3 on each call makes every noise vector with the same arguments
    // identical.
    std::mt19937 random(3);
    std::normal_distribution<double> step(0.0, spread);
    std::vector<double> values(kBars);
    for (double &value : values)
        value = centre + step(random);
    return values;
}

std::vector<double> randomWalk()
{
    std::vector<double> values = noise(0, 1.5);
    double price = 3000;
    for (double &value : values)
        value = price += value;
    return values;
}

struct Series {
    const char *name;
    std::vector<double> values;
};

void PrintTo(const Series &series, std::ostream *os)
{
    *os << series.name;
}

std::vector<Series> strainingSeries()
{
    std::vector<double> jump = noise(1e5, 1e-3);
    // The second half is raised by 1e5, so windows that straddle bar 3000 span a gap a hundred
    // million times larger than the moves.
    for (std::size_t i = jump.size() / 2; i < jump.size(); ++i)
        jump[i] += 1e5;
    std::vector<double> spike = noise(3000, 1e-2);
    spike[2000] = 1e9;
    std::vector<double> flatStretch = randomWalk();
    // Bars 1000 to 2999 are set to 2500, so long windows there hold all equal values and a
    // deviation of exactly 0.
    std::fill(flatStretch.begin() + 1000, flatStretch.begin() + 3000, 2500.0);
    std::vector<double> withNaN = randomWalk();
    withNaN[1500] = std::numeric_limits<double>::quiet_NaN();
    return {
        {"RandomWalk", randomWalk()},     {"TinyMovesFarFromZero", noise(1e5, 1e-3)},
        {"JumpBetweenLevels", jump},      {"SpikeInCalmPrices", spike},
        {"FlatStretch", flatStretch},     {"NaNBar", withNaN},
    };
}

// Sum of squared deviations from the window's mean, in two passes in extended precision, whose
// rounding of the mean stays far below the tiny moves; 0 for a window holding NaN.
double directSquares(const double *window, int k)
{
    if (std::any_of(window, window + k, [](double value) { return std::isnan(value); }))
        return 0;
    long double sum = 0;
    for (int j = 0; j < k; ++j)
        sum += window[j];
    const long double mean = sum / k;
    long double squares = 0;
    for (int j = 0; j < k; ++j)
        squares += (window[j] - mean) * (window[j] - mean);
    return double(squares);
}

double directStatistic(Statistic statistic, const double *window, int k)
{
    const double squares = directSquares(window, k);
    switch (statistic) {
    case Statistic::Std:
        return std::sqrt(squares / (k - 1));
    case Statistic::StdP:
        return std::sqrt(squares / k);
    case Statistic::Var:
        return squares / (k - 1);
    case Statistic::VarP:
        return squares / k;
    default:
        return squares;
    }
}

class WindowStatisticTest : public testing::TestWithParam<Series> {};

TEST_P(WindowStatisticTest, MatchesEachWindowComputedDirectly)
{
    const std::vector<double> &x = GetParam().values;
    std::vector<double> y(x.size());
    for (const Statistic statistic : {Statistic::Std, Statistic::StdP, Statistic::Var, Statistic::VarP, Statistic::DevSq}) {
        for (const int period : {3, 20, 250}) {
            SCOPED_TRACE("statistic " + std::to_string(int(statistic)) + ", period " + std::to_string(period));
            kernels::WindowStatistic(x.data(), kBars, period, statistic, y.data());
            // Each compared window holds k = period - 1 values ending at bar i; for period 20 at
            // bar 100 that means bars 82 to 100.
            const int k = period - 1;
            int mismatches = 0;
            // Reporting stops after five mismatches per statistic and period, so a broken kernel
            // does not flood the output.
            for (int i = 0; i < kBars && mismatches < 5; ++i) {
                const double expected = directStatistic(statistic, x.data() + std::max(i, k) - k + 1, k);
                // The tolerance is relative to the expected value, so where directSquares returns
                // 0, as in a flat or NaN window, the kernel must return exactly 0, and a NaN
                // result always fails.
                if (std::abs(y[std::size_t(i)] - expected) > 1e-8 * expected || std::isnan(y[std::size_t(i)])) {
                    ADD_FAILURE() << "bar " << i << ": " << y[std::size_t(i)] << " instead of " << expected;
                    ++mismatches;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Data, WindowStatisticTest, testing::ValuesIn(strainingSeries()),
                         [](const testing::TestParamInfo<Series> &series) { return std::string(series.param.name); });

TEST(MovingAverage, MatchesTheMeanOfEachWindow)
{
    const std::vector<double> x = randomWalk();
    // Periods up to 20 on only 10 bars mean that early bars average only what exists: bar 3 with
    // period 20 is the mean of bars 0 to 3.
    for (const int bars : {10, 11, 1000}) {
        for (const int period : {1, 2, 3, 20}) {
            SCOPED_TRACE(std::to_string(bars) + " bars, period " + std::to_string(period));
            // Every output starts at -1, so a bar the kernel never writes fails the comparison.
            std::vector<double> y(std::size_t(bars), -1.0);
            kernels::MovingAverage(x.data(), bars, period, y.data());
            for (int i = 0; i < bars; ++i) {
                const int first = std::max(0, i - period + 1);
                double sum = 0;
                for (int j = first; j <= i; ++j)
                    sum += x[std::size_t(j)];
                EXPECT_NEAR(y[std::size_t(i)], sum / (i - first + 1), 1e-9) << "bar " << i;
            }
        }
    }
}

}  // namespace
