/*
 * Builds values for the chart tests: UTC second counts from ISO text and back, bars, requests and
 * ticks.
 */
#include "tests/charts/ChartFixtures.h"

#include <QDateTime>

#include <cstring>

qint64 At(const char *text)
{
    const QDateTime parsed = QDateTime::fromString(QLatin1String(text), Qt::ISODate);
    // The parsed date and time are taken as UTC whatever the machine's zone, so
    // "1970-01-01T00:01:00" gives 60.
    return QDateTime(parsed.date(), parsed.time(), Qt::UTC).toSecsSinceEpoch();
}

std::string TextOf(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate).toStdString();
}

TChartData BarAt(qint64 time, double open, double low, double high, double close)
{
    TChartData bar;
    bar.Time = quint32(time);
    bar.Open = open;
    bar.Low = low;
    bar.High = high;
    bar.Close = close;
    return bar;
}

TChartRequest RequestFor(const QString &symbol, quint32 period)
{
    TChartRequest request;
    request.setSymbol(symbol);
    request.setPeriod(period);
    request.setDigits(2);
    request.setRequestValue(8);
    return request;
}

TickRecord TickAt(const char *symbol, qint64 time, double price, double secondValue)
{
    TickRecord tick{};
    // The tick is zeroed first, so a symbol shorter than kTickRecordSymbolLength stays NUL-ended.
    std::strncpy(tick.symbol, symbol, kTickRecordSymbolLength);
    tick.price = price;
    tick.secondValue = secondValue;
    tick.time = std::uint32_t(time);
    return tick;
}
