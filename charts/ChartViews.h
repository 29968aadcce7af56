#pragma once
// What the user made of each chart, kept across restarts: per product and period its indicators,
// candle style, bar width and drawings, in one JSON file of the installation ("charts.json").

#include "charts/DrawingShapes.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

// A drawing as it is kept between runs: its points by the start time of their bars (server-clock
// seconds), since the bars loaded next time begin elsewhere. The line's bar fields are unused.
struct SavedDrawing {
    XXLine Line;
    std::array<qint64, 3> Times{};

    // The line's bar fields take no part: the times stand for them.
    bool operator==(const SavedDrawing &other) const;
};

struct ChartView {
    QStringList Indicators;
    int CandleStyle = 0;  // 0 candles, 1 open-high-low-close bars
    int BarWidth = 6;
    std::vector<SavedDrawing> Drawings;
    bool DataWindow = true;  // the data window over the price pane
    bool SettledOrders = true;  // the markers of the orders settled today
    QHash<QString, QHash<QString, double>> Parameters;  // the chart's own indicator parameters

    bool operator==(const ChartView &) const = default;
};

class ChartViews {
public:
    // "XAUUSD,5": the feed symbol and the period in minutes.
    static QString KeyOf(const QString &feedSymbol, int period);

    // Reads the file; a missing or unreadable one leaves no views, and a damaged entry is skipped.
    void Load(const QString &path);
    // Writes every view; false when the file cannot be written.
    bool Save(const QString &path) const;

    std::optional<ChartView> Find(const QString &key) const;
    void Put(const QString &key, const ChartView &view) { m_views.insert(key, view); }

private:
    QHash<QString, ChartView> m_views;
};
