#pragma once
// The rules behind the block outputs and the price pane's labels: which blocks BTX and TWR fill
// at a bar, where the highest and lowest price in view stand, and which bars are turning points.
// Pure functions over the series values, so the rules are tested without a picture.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtGlobal>

#include <array>
#include <span>
#include <vector>

// A filled block between two values, of one colour (0x00BBGGRR).
struct ValueBlock {
    double From = 0;
    double To = 0;
    quint32 Colour = 0;

    bool operator==(const ValueBlock &) const = default;
};

// The blocks BTX fills at bar `i` (i >= 4) of `x`, in drawing order; at most six.
std::vector<ValueBlock> BtxBlocks(const double *x, int i);
// The block TWR fills at bar `i` (i >= 1): up in red, down in green.
ValueBlock TwrBlock(const double *x, int i);

// The highest high and the lowest low among bars first .. end - 1, each with the first bar
// holding it.
struct PriceExtremes {
    double High = 0;
    int HighBar = -1;
    double Low = 0;
    int LowBar = -1;
};
PriceExtremes ExtremesOf(const double *high, const double *low, int first, int end);

// Where the mark of the highest or lowest price goes: a leader from the bar's price to the
// right (to the left where the right has no room before the value axis) and the price's text
// beside it. The text stays wholly inside the plot, clear of the axes and their labels, and of
// `covered`, a part of the plot under a widget over the chart: the high's leader drops below
// it, the low's text goes under its leader instead of over it.
struct ExtremeMark {
    std::array<QPoint, 3> Leader{};  // the high's leader bends once; the low's is straight
    int LeaderPoints = 0;
    QRect Text;
};
ExtremeMark HighMarkAt(QPoint price, QSize text, const QRect &plot, const QRect &covered = {});
ExtremeMark LowMarkAt(QPoint price, QSize text, const QRect &plot, const QRect &covered = {});

// Bars whose high is the highest (a peak) or, failing that, whose low is the lowest (a trough)
// of the bars within a window either side: max(10, bars / 20), clipped to the bars in view.
struct TurningPoint {
    int Bar = 0;
    bool Peak = true;

    bool operator==(const TurningPoint &) const = default;
};
std::vector<TurningPoint> TurningPointsOf(const double *high, const double *low, int first, int end);
