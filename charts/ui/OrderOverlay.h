#pragma once
// The trader's own orders painted over the price pane: each open order a line at its entry price
// from its entry to its close, an up or down mark at its start and a label with its live result
// and countdown at its end, in the colour of whether it wins at the last price; each order
// settled today a marker at its settle price and close with its result. GUI thread only.

#include "charts/ChartOrders.h"

#include <QRect>
#include <QRgb>
#include <QString>

#include <vector>

class QPainter;
class TextStamps;
struct PaneResults;

// What a repaint drew of one order, for the tooltip and for tools and tests.
struct DrawnOrder {
    qint64 Id = 0;
    bool Settled = false;
    int Row = 0;           // the pixel row of its entry (or settle) price
    int FirstColumn = 0;   // its line's first and last pixel column (the marker's for a settled one)
    int LastColumn = 0;
    QRect Label;
    QString Text;
    QString Details;       // the tooltip over its label, one fact a line
};

// The colours of the order grids' results: red for a gain, orange for none, light blue for a loss.
QRgb OrderColour(OrderState state);
QRgb SettledColour(double result);

struct OrderScene {
    const std::vector<ChartOrder> &Open;
    const std::vector<SettledChartOrder> &Settled;  // empty when they are hidden
    const OrderTimeAxis &Axis;
    double LastPrice = 0;
    qint64 NowMilliseconds = 0;  // the server's wall clock
    int Digits = 0;
};

// Paints the scene into the price pane as its last paint laid it out (`painted`); returns what it
// drew, orders wholly outside the plot left out.
std::vector<DrawnOrder> PaintOrders(QPainter &painter, TextStamps &texts, const PaneResults &painted,
                                    const OrderScene &scene);
