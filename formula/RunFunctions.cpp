// Functions that follow runs of bars: EXIST, EVERY, LAST, UPNDAY, DOWNNDAY, NDAY, BARSLASTCOUNT.

#include "formula/FunctionCall.h"
#include "formula/FunctionHandlers.h"

namespace {

// A series argument and a number argument, with the failure texts of the run functions.
struct SeriesAndPeriod {
    const Tbian *series = nullptr;
    int period = 0;
};

// Reports the first argument that fails through Undefined and returns nothing. With needsPeriod
// false, argument 1 is never read and the period stays 0.
std::optional<SeriesAndPeriod> seriesAndPeriod(FunctionCall &call, bool needsPeriod)
{
    const Tbian *series = call.Series(0);
    if (!series) {
        call.Undefined(0);
        return std::nullopt;
    }
    if (!needsPeriod)
        return SeriesAndPeriod{series, 0};
    const std::optional<int> period = call.Integer(1);
    if (!period) {
        call.Undefined(1);
        return std::nullopt;
    }
    return SeriesAndPeriod{series, *period};
}

}  // namespace

namespace functions {

bool Exist(TGS &engine, const QString &result, const QString &function, const QStringList &arguments)
{
    FunctionCall call(engine, result, function, arguments);
    const std::optional<SeriesAndPeriod> a = seriesAndPeriod(call, true);
    if (!a)
        return false;
    if (a->period < 1)
        return call.Fail(QStringLiteral("EXIST(X,N) N不能小于1!"));
    Tbian &output = call.Result(a->series->Count);
    const double *x = call.Stable(*a->series, output);
    const int count = call.BarCount();
    // This is a sliding float sum over the last N bars; x[i - N] leaves once i reaches N. Example:
    // N 3 and x 0,1,0,0,0 give sums 0,1,1,1,0, so the outputs are 0,1,1,1,0.
    float sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += float(x[i]);
        if (i >= a->period)
            sum -= float(x[i - a->period]);
        output.Values[std::size_t(i)] = sum > 0 ? 1 : 0;
    }
    return true;
}

bool Run(TGS &engine, const QString &result, const QString &function, const QStringList &arguments)
{
    FunctionCall call(engine, result, function, arguments);
    // One handler serves several names. Any name other than "barslastcount", "every" and "upnday"
    // counts falling steps.
    const bool countOnly = function == u"barslastcount";
    const bool every = function == u"every";
    const bool rising = function == u"upnday";
    const std::optional<SeriesAndPeriod> a = seriesAndPeriod(call, !countOnly);
    if (!a)
        return false;
    Tbian &output = call.Result(a->series->Count);
    const double *x = call.Stable(*a->series, output);
    double *y = output.Values.data();
    const int count = call.BarCount();
    int run = 0;
    // run counts consecutive qualifying bars and resets to 0 on the first bar that does not
    // qualify.
    for (int i = 0; i < count; ++i) {
        if (countOnly) {
            run = x[i] != 0 ? run + 1 : 0;
            y[i] = run;
        } else if (every) {
            run = x[i] == 1 ? run + 1 : 0;
            // The output is 1 only where the run counted so far equals N exactly, and only from
            // bar N on. Example: N 2 and x 0,1,1 give 0,0,1.
            y[i] = i >= a->period && run == a->period ? 1 : 0;
        } else if (i >= 1) {
            const bool step = rising ? x[i] > x[i - 1] : x[i] < x[i - 1];
            run = step ? run + 1 : 0;
            // Example: UPNDAY with N 2 and x 1,2,3,4 gives runs 1,2,3 from bar 1 on. The output is
            // 1 from bar 2 while the rise lasts.
            y[i] = run >= a->period ? 1 : 0;
        }
    }
    return true;
}

bool Last(TGS &engine, const QString &result, const QString &function, const QStringList &arguments)
{
    FunctionCall call(engine, result, function, arguments);
    const Tbian *series = call.Series(0);
    if (!series)
        return call.Undefined(0);
    const std::optional<int> from = call.Integer(1);
    if (!from)
        return call.Undefined(1);
    const std::optional<int> to = call.Integer(2);
    if (!to)
        return call.Undefined(2);
    Tbian &output = call.Result(series->Count);
    // Unless from > to > 0, the result stays as Result created it, and the call still succeeds.
    if (!(*from > *to && *to > 0))
        return true;
    const double *x = call.Stable(*series, output);
    const int count = call.BarCount();
    int run = 0;
    for (int i = 0; i < count; ++i) {
        run = x[i] == 1 ? run + 1 : 0;
        // Example: LAST(X,5,2) is 1 where the current run of ones is exactly 3 long, from bar 5
        // on.
        output.Values[std::size_t(i)] = i >= *from && run == *from - *to ? 1 : 0;
    }
    return true;
}

bool Nday(TGS &engine, const QString &result, const QString &function, const QStringList &arguments)
{
    FunctionCall call(engine, result, function, arguments);
    const Tbian *first = call.Series(0);
    if (!first)
        return call.Undefined(0);
    const Tbian *second = call.Series(1);
    if (!second)
        return call.Undefined(1);
    const std::optional<int> period = call.Integer(2);
    if (!period)
        return call.Undefined(2);
    Tbian &output = call.Result(first->Count);
    const double *x = call.Stable(*first, output);
    const double *z = call.Stable(*second, output);
    const int bars = call.BarCount();
    int count = 0;
    for (int i = 0; i < bars; ++i) {
        // count is the number of bars among the last N where x > z, so the output is 1 when all N
        // qualify. With N <= 0 nothing is dropped, so N 0 reads 1 only until the first bar where x
        // > z.
        count += x[i] > z[i];
        if (*period > 0 && i >= *period)
            count -= x[i - *period] > z[i - *period];
        output.Values[std::size_t(i)] = count == *period ? 1 : 0;
    }
    return true;
}

}  // namespace functions
