#pragma once
// The window computations of the formula functions over plain arrays: `x` holds n values and
// `y` receives n values. Running forms keep every kernel linear in n whatever the window.

enum class Statistic { Std, StdP, Var, VarP, DevSq, AveDev };

namespace kernels {

// Mean of the bars so far until `period` bars exist, then of the last `period` bars.
void MovingAverage(const double *x, int n, int period, double *y);
void ExponentialAverage(const double *x, int n, int period, double *y);
void WeightedAverage(const double *x, int n, int period, double *y);
void SmoothedAverage(const double *x, int n, int period, int weight, double *y);
// Sum (or count of positive values) of the last `period` bars; cumulative when period <= 0.
void WindowSum(const double *x, int n, int period, double *y);
void WindowCount(const double *x, int n, int period, double *y);
// Highest (lowest) value of bars max(0, i - period) to i.
void Highest(const double *x, int n, int period, double *y);
void Lowest(const double *x, int n, int period, double *y);
// Index of the highest (lowest) value, earliest on ties; cumulative when period <= 0.
void HighestBar(const double *x, int n, int period, double *y);
void LowestBar(const double *x, int n, int period, double *y);
// Over windows of period - 1 bars; the first computed bar, period - 1, is copied to the bars before
// it, and with fewer bars than period no bar of `y` is written. All but AveDev give 0 for a window
// holding NaN.
void WindowStatistic(const double *x, int n, int period, Statistic statistic, double *y);

}  // namespace kernels
