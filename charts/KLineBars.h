#pragma once
// The bars of a chart as the K-line chart's input series: "date" (YYYYMMDD) and "time" (HHMM)
// from each bar's start on the server clock, then its open, high, low and close.

#include "wire/ChartHistoryWire.h"

#include <QList>
#include <QString>

#include <array>
#include <vector>

struct KLineColumns {
    static inline const std::array<const char *, 6> kNames = {"date", "time", "open", "high", "low", "close"};
    std::array<std::vector<double>, 6> Values;  // in the order of kNames

    static KLineColumns Of(const QList<TChartData> &bars);
    int Count() const { return int(Values[0].size()); }
};
