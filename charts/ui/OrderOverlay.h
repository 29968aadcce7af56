#pragma once
// The trader's own orders painted over the price pane: each open order a line at its entry price
// from its entry to its close, an up or down mark at its start and a label with its live result
// and countdown at its end, in the colour of whether it wins at the last price; each order
// settled today a marker at its settle price and close with its result. GUI thread only.

#include "charts/ChartOrders.h"

#include <QRect>
#include <QRgb>
#include <QString>

#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

class QImage;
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
    QRgb Ground = 0;       // the label's ground: the order's colour
};

// The colours of the order grids' results: red for a gain, orange for none, light blue for a loss.
QRgb OrderColour(OrderState state);
QRgb SettledColour(double result);

// The labels' texts as last made, per order: made again only when what they read changes (the
// order's state at the last price, the countdown's second, the language), since a chart is
// repainted at every tick.
class OrderLabelCache {
public:
    const QString &Open(const ChartOrder &order, const QString &directionWord, double lastPrice, qint64 nowMilliseconds);
    const QString &Settled(const SettledChartOrder &order, const QString &resultWord);

private:
    struct Made {
        QString word;
        int state = 0;
        qint64 secondsLeft = 0;
        QString text;
    };
    Made &entry(qint64 id, bool settled);
    std::unordered_map<qint64, Made> m_open;
    std::unordered_map<qint64, Made> m_settled;
};

struct OrderScene {
    const std::vector<ChartOrder> &Open;
    const std::vector<SettledChartOrder> &Settled;  // empty when they are hidden
    const OrderTimeAxis &Axis;
    double LastPrice = 0;
    qint64 NowMilliseconds = 0;  // the server's wall clock
    int Digits = 0;
    OrderLabelCache *Labels = nullptr;  // without one, every label is made anew
    QRect Covered;  // a part of the price pane under a widget over the chart: labels keep left of it
};

// Paints the scene into the price pane as its last paint laid it out (`painted`); returns what it
// drew, orders wholly outside the plot left out.
std::vector<DrawnOrder> PaintOrders(QPainter &painter, TextStamps &texts, const PaneResults &painted,
                                    const OrderScene &scene);

// An order about to be placed: a dashed line at its entry price from its entry towards its close
// (as far as the plot reaches), its up or down mark, and a label at the line's end: "预览 买涨 100 ·
// 18:52:00", left of `covered` as the orders' labels. Returns the label's place; empty when the
// line lies outside the plot.
QRect PaintOrderPreview(QPainter &painter, TextStamps &texts, const PaneResults &painted, const OrderTimeAxis &axis,
                        const ChartOrder &preview, const QRect &covered = {});

// The details of a drawn order for the tooltip over its label, one fact a line; empty when the
// scene no longer holds it.
QString OrderDetails(const DrawnOrder &drawn, const OrderScene &scene);

// The labels of the last paint drawn again in `picture` once a countdown moved on (labels are
// opaque and drawn last, so they cover what they covered before). Returns the rectangles drawn
// again (none when no countdown moved on), or nothing when a label would not fit its place (its
// text grew or shrank), reaches out of the `plot`, or lies under one of `covering` (drawn after
// the orders): the chart must then be painted whole. The time is the only change it shows; the
// last price must be the painted one.
std::optional<std::vector<QRect>> RefreshCountdowns(QImage &picture, TextStamps &texts, std::vector<DrawnOrder> &drawn,
                                                    const OrderScene &scene, const QRect &plot,
                                                    std::span<const QRect> covering);
