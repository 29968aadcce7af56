/*
 * Builds the texts of the data window for one bar. valueAt turns a missing series, a bar out of
 * range, kNoValue or a non-finite number into no value, and fixed writes that as kNoReadout.
 * ReadBar needs a close at the bar; the change is measured against the previous close or, at bar
 * 0, against a reference price. ReadPane keeps only the pane's named lines and reads each one from
 * a series or, failing that, from a scalar.
 */
#include "formula/BarReadout.h"

#include "formula/PaneOutputs.h"
#include "formula/PaneScale.h"
#include "formula/PaneStyle.h"
#include "formula/TGS.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr int kLeastIndicatorDecimals = 2;  // as the pane's legend writes them

std::optional<double> valueAt(const Tbian *series, int bar)
{
    if (!series || bar < 0 || bar >= series->Count)
        return std::nullopt;
    const double value = series->Values[std::size_t(bar)];
    if (value == kNoValue || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString fixed(std::optional<double> value, int decimals)
{
    return value ? QString::number(*value, 'f', decimals) : kNoReadout;
}

// A change that rounds to nothing shows no sign, so that "+0.00" and "-0.00" never show.
QString signedFixed(double value, int decimals, const QString &suffix = {})
{
    const QString digits = QString::number(std::abs(value), 'f', decimals);
    if (digits.toDouble() == 0)
        return digits + suffix;
    return (value > 0 ? u'+' : u'-') + digits + suffix;
}

// The percent needs a previous price above 0. Direction follows the sign of the rounded text, so a
// change that rounds to zero leaves it at 0. Close 10.25 against 10 with 2 digits gives "+0.25"
// and "+2.50%".
void readChange(BarReadout &readout, double close, std::optional<double> previous, int digits)
{
    if (!previous) {
        readout.Change = readout.ChangePercent = kNoReadout;
        return;
    }
    const double change = close - *previous;
    readout.Change = signedFixed(change, digits);
    readout.ChangePercent = *previous > 0 ? signedFixed(change / *previous * 100, 2, QStringLiteral("%")) : kNoReadout;
    if (readout.Change.startsWith(u'+'))
        readout.Direction = 1;
    else if (readout.Change.startsWith(u'-'))
        readout.Direction = -1;
}

// The lines the pane's legend names: line outputs and colour sticks of one series.
bool isNamedLine(const PaneOutput &output)
{
    return output.Kind == OutputKind::Line || (output.Kind == OutputKind::ColorStick && output.Arguments.size() == 1);
}

}  // namespace

// The date is a yyyymmdd number and the time an hhmm number, and any fraction is dropped: 20240307
// and 930 give "2024.03.07 09:30".
QString ReadoutTime(double date, double time, TWeekStyle period)
{
    const int day = int(date);
    const QString calendar = QString::asprintf("%04d.%02d", day / 10000, day / 100 % 100);
    if (period == TWeekStyle::wsMonth)
        return calendar;
    const QString dated = calendar + QString::asprintf(".%02d", day % 100);
    if (period == TWeekStyle::wsDay || period == TWeekStyle::wsWeek)
        return dated;
    const int clock = int(time);
    return dated + QString::asprintf(" %02d:%02d", clock / 100, clock % 100);
}

BarReadout ReadBar(const TGS &data, int bar, int digits, TWeekStyle period, double refPrice)
{
    BarReadout readout;
    const Tbian *close = data.FindStored(QStringLiteral("close"));
    const std::optional<double> closeValue = valueAt(close, bar);
    // Without a close the readout keeps Bar -1 and empty texts.
    if (!closeValue)
        return readout;
    readout.Bar = bar;
    const auto price = [&](const char *name) { return fixed(valueAt(data.FindStored(QString::fromLatin1(name)), bar), digits); };
    readout.Open = price("open");
    readout.High = price("high");
    readout.Low = price("low");
    readout.Close = fixed(closeValue, digits);
    const std::optional<double> date = valueAt(data.FindStored(QStringLiteral("date")), bar);
    const std::optional<double> time = valueAt(data.FindStored(QStringLiteral("time")), bar);
    readout.Time = date ? ReadoutTime(*date, time.value_or(0), period) : kNoReadout;
    // valueAt gives nothing for bar -1, so the reference price applies only at bar 0. A price of 0
    // passes the check, but then no percent is shown.
    std::optional<double> previous = valueAt(close, bar - 1);
    if (bar == 0 && refPrice != TGS::kNoRefPrice && refPrice >= 0)
        previous = refPrice;
    readChange(readout, *closeValue, previous, digits);
    return readout;
}

PaneReadout ReadPane(TGS &pane, const QString &title, int bar, int digits)
{
    PaneReadout readout{title, {}};
    // Indicators show at least two decimals, more when the prices have more.
    const int decimals = std::max(kLeastIndicatorDecimals, digits);
    for (const QString &descriptor : pane.Outputs()) {
        const PaneOutput output = PaneOutput::Parse(descriptor);
        if (!isNamedLine(output))
            continue;
        // The line is named by its first argument. A series of that name comes first, then a
        // scalar looked up in lower case, and the name is shown in upper case.
        const QString name = output.Arguments.value(0).trimmed();
        std::optional<double> value;
        if (const Tbian *series = pane.FindSeries(name))
            value = valueAt(series, bar);
        else
            value = pane.ScalarValue(name.toLower());
        readout.Values.push_back({name.toUpper(), LineAttributes(output.Attributes, pane.Constants()).colour,
                                  fixed(value, decimals)});
    }
    return readout;
}
