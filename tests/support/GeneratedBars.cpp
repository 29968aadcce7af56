/*
 * Builds a reproducible random walk of one-minute bars from a seeded mt19937 and hands its six
 * columns either to the formula engine or to a CSV file. Make fills the parallel vectors bar by
 * bar. LoadInto and WriteCsv only read them, both in the order date, time, open, high, low, close,
 * and both take the row count from close.
 */
#include "tests/support/GeneratedBars.h"

#include "formula/TGS.h"

#include <QDate>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <random>

// Each bar opens at the previous close and closes one normally distributed step (standard
// deviation 1.5) away, floored at 1. Each bar draws three times, in a fixed order: once for the
// close, once for the high, once for the low.
GeneratedBars GeneratedBars::Make(int count, unsigned seed)
{
    GeneratedBars bars;
    std::mt19937 random(seed);
    std::normal_distribution<double> step(0.0, 1.5);
    QDate day(2020, 1, 2);
    int minute = 0;
    double price = 3000;
    for (int i = 0; i < count; ++i) {
        // A day holds 240 bars. The 241st bar resets the minute and moves one calendar day on,
        // weekends included, so bar 240 is the next day's 09:30.
        if (minute == 240) {
            minute = 0;
            day = day.addDays(1);
        }
        // clock counts minutes since midnight from 09:30 (570). For example, minute 45 gives clock
        // 615, which is stored as time 1015.
        const int clock = 9 * 60 + 30 + minute++;
        const double open = price;
        price = std::max(1.0, price + step(random));
        // The date is stored as a YYYYMMDD number, for example 20200102 for the first day.
        bars.date.push_back(day.year() * 10000 + day.month() * 100 + day.day());
        bars.time.push_back(clock / 60 * 100 + clock % 60);
        bars.open.push_back(open);
        bars.close.push_back(price);
        // The high and the low each add a fresh absolute step beyond the bar's body. The low is
        // floored at 0.5, so it stays positive even when the body starts at the floor of 1.
        bars.high.push_back(std::max(open, price) + std::abs(step(random)));
        bars.low.push_back(std::max(0.5, std::min(open, price) - std::abs(step(random))));
    }
    return bars;
}

void GeneratedBars::LoadInto(TGS &engine) const
{
    // The count comes from close alone, so all six vectors must have the same length, as Make
    // leaves them.
    const int count = int(close.size());
    engine.LoadSeries(QStringLiteral("date"), date.data(), count);
    engine.LoadSeries(QStringLiteral("time"), time.data(), count);
    engine.LoadSeries(QStringLiteral("open"), open.data(), count);
    engine.LoadSeries(QStringLiteral("high"), high.data(), count);
    engine.LoadSeries(QStringLiteral("low"), low.data(), count);
    engine.LoadSeries(QStringLiteral("close"), close.data(), count);
}

void GeneratedBars::WriteCsv(const QString &path) const
{
    QFile file(path);
    // When the file cannot be opened, nothing is written and the caller is not told.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QTextStream out(&file);
    out << "date,time,open,high,low,close\n";
    for (std::size_t i = 0; i < close.size(); ++i) {
        // Date and time go out as integers. Prices use 17 significant digits, so each double reads
        // back as the same value.
        out << qint64(date[i]) << ',' << qint64(time[i]) << ',' << QString::number(open[i], 'g', 17) << ','
            << QString::number(high[i], 'g', 17) << ',' << QString::number(low[i], 'g', 17) << ','
            << QString::number(close[i], 'g', 17) << '\n';
    }
}
