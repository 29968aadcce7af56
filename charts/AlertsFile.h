#pragma once
// The price alerts kept across restarts: one JSON file of the installation ("alerts.json"), an
// object with one array of alerts per product, keyed by the product's feed symbol (as the charts'
// views are). Times are written as the server's wall clock ("2026-12-14 10:05:00"). Written
// whole and atomically; a file that cannot be read as such is logged and set aside beside itself
// ("alerts.json.damaged"), and what of it is sound is kept.

#include "charts/PriceAlerts.h"

#include <QString>

#include <vector>

inline constexpr char kAlertsFileName[] = "alerts.json";

// The alerts of the file; none when it is missing or damaged through and through.
std::vector<PriceAlert> LoadAlerts(const QString &path);
// False (and a line in the run log) when the file cannot be written; the old one then stays.
bool SaveAlerts(const QString &path, const std::vector<PriceAlert> &alerts);

// "up", "down", "either": the direction's word in the file and in chart-render's CSV.
QString DirectionWord(AlertDirection direction);
// False for a word that names no direction.
bool DirectionOfWord(const QString &word, AlertDirection &direction);
