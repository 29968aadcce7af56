#pragma once
// Small makers for the chart tests: wall-clock seconds from text, bars and requests.

#include "marketdata/TickRecord.h"
#include "wire/ChartHistoryWire.h"

#include <string>

// Seconds of a wall-clock time given as "yyyy-MM-ddTHH:mm:ss" (no time zone).
qint64 At(const char *text);
std::string TextOf(qint64 seconds);

TChartData BarAt(qint64 time, double open = 1.5, double low = 1.0, double high = 2.0, double close = 1.75);
// With digits 2 and the request value 8.
TChartRequest RequestFor(const QString &symbol, quint32 period);
// As the feed makes it: the symbol cut to 7 characters.
TickRecord TickAt(const char *symbol, qint64 time, double price, double secondValue = 0);
