#include "charts/DrawingShapes.h"

#include <array>
#include <cmath>

namespace {

// Pixels this far outside the plot are off any picture, and no chart holds this many bars.
// Holding results there keeps what an int cannot hold, and NaN, out of the conversions.
constexpr double kFarOutside = 1e6;
constexpr double kBarLimit = 1e9;

int TruncatedWithin(double value, double limit)
{
    return int(value > limit ? limit : value >= -limit ? value : -limit);
}

int Pixel(double value)
{
    return TruncatedWithin(value, kFarOutside);
}

double UsableBarWidth(const DrawingView &view)
{
    return view.BarWidth > 0 ? view.BarWidth : 1;
}

// w, as the pane draws a body: u, u - 1 above 2, u - 2 above 8, truncated.
int BodyWidth(double barWidth)
{
    return int(barWidth > 8 ? barWidth - 2 : barWidth > 2 ? barWidth - 1 : barWidth);
}

// Held in a float: the chart's lines end on the pixels its rounding gives, and a double moves some
// meeting points by one.
float Slope(QPoint from, QPoint through)
{
    return float((double(through.y()) - from.y()) / (double(through.x()) - from.x()));
}

bool SharesAnAxis(QPoint a, QPoint b)
{
    return a.x() == b.x() || a.y() == b.y();
}

// Where the line through `from` meets the horizontal edge at `edgeY`; a meeting point beyond the
// plot's left or right edge moves along the line onto that edge.
QPoint MeetingPoint(QPoint from, float slope, int edgeY, const DrawingView &view)
{
    const double x = from.x() + (edgeY - from.y()) / double(slope);
    const auto onSide = [&](int sideX) { return QPoint(sideX, Pixel(from.y() + double(slope) * (sideX - from.x()))); };
    if (x < view.Left)
        return onSide(view.Left);
    if (x > view.Right)
        return onSide(view.Right);
    return {Pixel(x), edgeY};
}

using Parts = std::vector<ShapePart>;

// The ray from `from` through `through`, on to the top edge when it rises and the bottom edge
// when it falls; none when the two points share an x or a y.
void AddRay(Parts &parts, ShapePart::Type type, QPoint from, QPoint through, const DrawingView &view)
{
    if (SharesAnAxis(from, through))
        return;
    const int edgeY = through.y() < from.y() ? view.Top : view.Bottom;
    parts.push_back({type, QLine(from, MeetingPoint(from, Slope(from, through), edgeY, view)), {}, {}});
}

void AddAcross(Parts &parts, ShapePart::Type type, int y, const DrawingView &view)
{
    parts.push_back({type, QLine(view.Left, y, view.Right, y), {}, {}});
}

// A label over the line at row `y`, near the plot's left edge.
void AddLabelAbove(Parts &parts, int y, int textHeight, const QString &text, const DrawingView &view)
{
    parts.push_back(ShapePart::Label(QPoint(view.Left + 2, y - textHeight - 1), text));
}

Parts TrendLine(QPoint p1, QPoint p2, const DrawingView &view)
{
    if (SharesAnAxis(p1, p2))
        return {};
    const float slope = Slope(p1, p2);
    const QPoint top = MeetingPoint(p1, slope, view.Top, view);
    return {ShapePart::Solid(QLine(top, MeetingPoint(p1, slope, view.Bottom, view)))};
}

Parts SpeedResistanceLines(QPoint p1, QPoint p2, const DrawingView &view, ShapeOf use)
{
    if (p1.x() >= p2.x())
        return {};
    const int third = (p2.y() - p1.y()) / 3;
    const QPoint oneThird(p2.x(), p1.y() + third);
    const QPoint twoThirds(p2.x(), p1.y() + third * 2);
    Parts parts;
    AddRay(parts, ShapePart::Type::DottedLine, p1, oneThird, view);
    AddRay(parts, ShapePart::Type::DottedLine, p1, twoThirds, view);
    AddRay(parts, ShapePart::Type::SolidLine, p1, p2, view);
    if (use == ShapeOf::Stored) {
        parts.push_back(ShapePart::Label(oneThird, QStringLiteral("3:1")));
        parts.push_back(ShapePart::Label(twoThirds, QStringLiteral("3:2")));
    }
    return parts;
}

Parts GannAngleLines(QPoint p1, QPoint p2, const DrawingView &view, ShapeOf use)
{
    if (p1.x() >= p2.x())
        return {};
    Parts parts;
    parts.push_back(ShapePart::Solid(QLine(p1, QPoint(p1.x(), p2.y() < p1.y() ? view.Top : view.Bottom))));
    parts.push_back(ShapePart::Solid(QLine(p1, QPoint(view.Right, p1.y()))));
    AddRay(parts, ShapePart::Type::SolidLine, p1, p2, view);
    // The fractions of the rise at P2's x, then of the run at P2's y.
    constexpr std::array kDivisors{2, 3, 4, 8};
    Parts labels;
    const auto addFraction = [&](QPoint through, int divisor) {
        AddRay(parts, ShapePart::Type::DottedLine, p1, through, view);
        labels.push_back(ShapePart::Label(through, QStringLiteral("%1:1").arg(divisor)));
    };
    for (const int divisor : kDivisors)
        addFraction(QPoint(p2.x(), p1.y() + (p2.y() - p1.y()) / divisor), divisor);
    for (const int divisor : kDivisors)
        addFraction(QPoint(p1.x() + (p2.x() - p1.x()) / divisor, p2.y()), divisor);
    if (use == ShapeOf::Stored)
        parts.insert(parts.end(), labels.begin(), labels.end());
    return parts;
}

// The row of a golden-section level, counted down from the top edge. A scale without range or a
// plot without height has no row inside the plot.
int LevelRow(double price, const DrawingView &view)
{
    if (view.Max == view.Min || view.PlotHeight() <= 0)
        return view.Top;
    const double unitsPerPixel = (view.Max - view.Min) / view.PlotHeight();
    return view.Top + Pixel((view.Max - price) / unitsPerPixel);
}

Parts GoldenSectionLines(QPoint p1, QPoint p2, const DrawingView &view, int textHeight)
{
    const double base = view.PriceAt(p1.y());
    const double full = view.PriceAt(p2.y());
    Parts parts;
    AddAcross(parts, ShapePart::Type::SolidLine, p1.y(), view);
    AddAcross(parts, ShapePart::Type::SolidLine, p2.y(), view);
    AddLabelAbove(parts, p1.y(), textHeight, QString::asprintf("  Base %6.3f", base), view);
    AddLabelAbove(parts, p2.y(), textHeight, QString::asprintf("100.0%% %6.3f", full), view);
    constexpr std::array kRatios{0.236, 0.382, 0.5, 0.618, 0.809, 1.382, 1.618, 2.0, 2.382, 2.618};
    for (const double ratio : kRatios) {
        const double price = base + ratio * (full - base);
        const int row = LevelRow(price, view);
        if (row <= view.Top || row >= view.Bottom)
            continue;
        AddAcross(parts, ShapePart::Type::DottedLine, row, view);
        AddLabelAbove(parts, row, textHeight, QString::asprintf("%5.1f%% %6.3f", ratio * 100, price), view);
    }
    return parts;
}

}  // namespace

double DrawingView::PriceAt(int y) const
{
    if (PlotHeight() <= 0)
        return Max;
    return Max - (y - Top) * (Max - Min) / PlotHeight();
}

int DrawingView::Row(double price) const
{
    const double range = Max - Min;
    const double pixelsPerUnit = range == 0 ? 0 : PlotHeight() / range;
    return Bottom - Pixel((price - Min) * pixelsPerUnit);
}

DrawingPoint TakePoint(int x, int y, const DrawingView &view)
{
    const double bar = std::trunc((double(x) - view.Left) / UsableBarWidth(view)) + view.FirstBar;
    return {TruncatedWithin(bar, kBarLimit), float(view.PriceAt(y))};
}

QPoint MapPoint(qint32 bar, float price, const DrawingView &view)
{
    const double barWidth = UsableBarWidth(view);
    const double x = barWidth * (double(bar) - view.FirstBar) + BodyWidth(barWidth) / 2.0;
    return {view.Left + Pixel(x), view.Row(price)};
}

std::vector<ShapePart> DrawingShape(qint32 kind, QPoint p1, QPoint p2, const DrawingView &view, ShapeOf use,
                                    int textHeight, const QString &text)
{
    switch (kind) {
    case kTrendLine:
        return TrendLine(p1, p2, view);
    case kGoldenSection:
        return GoldenSectionLines(p1, p2, view, textHeight);
    case kSpeedResistance:
        return SpeedResistanceLines(p1, p2, view, use);
    case kGannAngles:
        return GannAngleLines(p1, p2, view, use);
    case kDrawingText:
        if (use == ShapeOf::Stored)
            return {ShapePart::Label(p1, text)};
        return {};
    default:
        return {};
    }
}
