#pragma once
// The trader's orders for chart-render from a CSV file, one order a line:
//   id, up|down, amount, entry time (YYYYMMDD HHMMSS), entry price, close time[, settle price, result]
// An order with a settle price and result is a settled one (drawn as its marker at the close);
// the others are open. Blank lines and lines starting with '#' are skipped.

#include "charts/ChartOrders.h"

#include <QString>

#include <optional>

// The orders of the file; nothing, with `error` naming the line, when one does not read.
// `ratePercent` gives open orders their expected gain.
std::optional<ProductOrders> ReadOrdersCsv(const QString &path, double ratePercent, QString &error);
// "20261214 093000" as wall-clock seconds; nothing when it is not such a time.
std::optional<qint64> WallTimeOf(const QString &text);
