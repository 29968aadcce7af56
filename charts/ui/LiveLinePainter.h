#pragma once
// The picture of one pass of the live line: frame and grid, price labels, captions, time labels,
// the current-price line while the feed is alive, and the red line through the ticks.

#include "charts/ChartOrders.h"
#include "charts/LiveLine.h"
#include "charts/PriceAlerts.h"

#include <QColor>
#include <QList>
#include <QPoint>

#include <vector>

class QImage;

struct LiveLineColors {
    QColor back;
    QColor font;
};

inline constexpr QColor kLiveLineFrameColor(0x00, 0x5A, 0xB5);
inline constexpr QColor kLiveLineGridColor(0xA6, 0xCA, 0xF0);
inline constexpr QColor kLiveLineCurrentPriceColor(0x00, 0x80, 0x00);
inline constexpr QColor kLiveLineColor(0xFF, 0x00, 0x00);

// The trader's open orders and price alerts of the line's product, and the server clock of the
// countdowns and the alerts' states.
struct LiveLineOrders {
    std::vector<ChartOrder> open;
    qint64 nowMilliseconds = 0;
    std::vector<PriceAlert> alerts;
};

// Paints over the whole of `picture`, which has the layout's size: the line; each alert whose price
// lies within the prices shown as a line across the grid with its label, in the look of its state;
// then each order within the prices shown as a line at its entry price from its entry to its close
// (within the window), its up or down mark and its label ("买涨 100 · +8.00 · 00:42") in the colour
// of whether it wins at the last price.
void PaintLiveLine(QImage &picture, const LiveLineColors &colors, const LiveLine &line, const QList<QPoint> &points,
                   const LiveLineLayout &layout, bool feedAlive, const LiveLineOrders &orders = {});
