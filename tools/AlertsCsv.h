#pragma once
// The price alerts chart-render draws over a chart: CSV lines of a price and a direction ("up",
// "down" or "either"; a first line that is not numeric is a header), and the JSON of what the
// chart drew of them.

#include "charts/PriceAlerts.h"

#include <QJsonArray>
#include <QString>

#include <vector>

class KLineChart;

// Reads the file into armed one-shot alerts at prices of `digits` decimals; on failure `error`
// names the file and line.
bool ReadAlertsCsv(const QString &path, int digits, std::vector<PriceAlert> &alerts, QString &error);
// Gives each pane of `panes` (as chart-render reports them) the alerts it drew: the price pane
// each drawn alert's row, first and last pixel column and label; the other panes none.
void AddDrawnAlerts(QJsonArray &panes, const KLineChart &chart);
