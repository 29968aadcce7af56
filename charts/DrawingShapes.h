#pragma once
// The geometry of the K-line chart's drawing tools without a painter: a drawing is kept as bars
// and prices, taken from the pixels the user clicks and mapped back to pixels at every repaint,
// and each tool turns its two points into the lines and labels the pane strokes and writes. The
// preview under the mouse and a stored drawing share the same shapes, apart from the labels that
// only a stored drawing writes.

#include <QLine>
#include <QPoint>
#include <QString>

#include <vector>

// The tools, by the number a stored drawing keeps.
enum DrawingKind : qint32 {
    kTrendLine = 2,
    kGoldenSection = 10,
    kSpeedResistance = 19,
    kGannAngles = 20,
    kDrawingText = 24,
};

// A drawing as the chart keeps it: its tool, its look and up to three points in bar and price
// terms, so that it stays on its bars when the view scrolls, zooms or resizes.
struct XXLine {
    qint32 Kind = 0;
    QString Name;
    quint32 Colour = 0;  // 0x00BBGGRR
    qint32 PointsRequired = 0;
    quint8 PenStyle = 0;  // 0: solid
    qint32 PenWidth = 1;
    qint32 FontSize = 0;  // the text tool's
    QString Text;         // the text tool's
    qint32 Bar1 = 0;
    qint32 Bar2 = 0;
    qint32 Bar3 = 0;
    float Price1 = 0;
    float Price2 = 0;
    float Price3 = 0;

    bool operator==(const XXLine &) const = default;
};

// The price pane as its last paint left it: the plot rectangle by its edges, the bars across it
// and the scale down it. Every mapping between pixels and bars or prices goes through it. From a
// pane's layout and scale: the plot's edges, its bar width and first bar, the scale's Max and Min.
struct DrawingView {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    double BarWidth = 1;  // u: pixels per bar, a real number in intraday mode
    int FirstBar = 0;     // the first visible bar
    double Max = 0;
    double Min = 0;

    int PlotHeight() const { return Bottom - Top; }
    // The price at row `y`: Max on the plot's top edge, Min on its bottom edge.
    double PriceAt(int y) const;
    // The row of `price` as the pane draws its values: counted up from the bottom edge. A scale
    // without range puts every price on the bottom edge.
    int Row(double price) const;
};

struct DrawingPoint {
    qint32 Bar = 0;
    float Price = 0;
};

// The bar and price under the pixel (x, y). A bar width that is not positive counts as 1.
DrawingPoint TakePoint(int x, int y, const DrawingView &view);
// Where a stored point lands: the centre of its bar's body and its price's row. Bars outside the
// view land outside the plot the same way.
QPoint MapPoint(qint32 bar, float price, const DrawingView &view);

// One thing the pane strokes or writes for a drawing.
struct ShapePart {
    enum class Type { SolidLine, DottedLine, Label };

    Type What = Type::SolidLine;
    QLine Line;      // the lines'
    QPoint TopLeft;  // the label's
    QString Text;

    static ShapePart Solid(QLine line) { return {Type::SolidLine, line, {}, {}}; }
    static ShapePart Dotted(QLine line) { return {Type::DottedLine, line, {}, {}}; }
    static ShapePart Label(QPoint topLeft, const QString &text) { return {Type::Label, {}, topLeft, text}; }
    bool operator==(const ShapePart &) const = default;
};

enum class ShapeOf { Preview, Stored };

// The parts of a drawing of `kind` from `p1` to `p2` (pixels in the pane), in stroking order.
// The golden-section labels stand `textHeight` plus one pixel above their lines; `text` is the
// text tool's. A kind that is not a tool gives nothing.
std::vector<ShapePart> DrawingShape(qint32 kind, QPoint p1, QPoint p2, const DrawingView &view, ShapeOf use,
                                    int textHeight, const QString &text = {});
