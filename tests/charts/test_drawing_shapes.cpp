// The geometry of the chart's drawing tools: the bar and price a click takes, where a stored
// point lands as the view scrolls, zooms and resizes, and the lines and labels of each tool.
// Several meeting points differ by a pixel when the slope is held in a double instead of a float;
// those cases say so.

#include "charts/DrawingShapes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// These overloads sit at global scope, alongside QString and ShapePart, so googletest finds them.
// A failed comparison then prints the text and the coordinates of each part.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const ShapePart &part, std::ostream *out)
{
    const QLine &line = part.Line;
    const QPoint &at = part.TopLeft;
    // Each of the three part types prints and returns. A line prints its two ends, and a label
    // prints its text and top-left corner.
    switch (part.What) {
    case ShapePart::Type::SolidLine:
    case ShapePart::Type::DottedLine:
        *out << (part.What == ShapePart::Type::SolidLine ? "solid " : "dotted ") << '(' << line.x1() << ','
             << line.y1() << ")-(" << line.x2() << ',' << line.y2() << ')';
        return;
    case ShapePart::Type::Label:
        PrintTo(part.Text, out);
        *out << " at (" << at.x() << ',' << at.y() << ')';
        return;
    }
}

namespace {

using Parts = std::vector<ShapePart>;

// A plot of 400 by 300 pixels from the pane's origin, for the tools' lines.
constexpr DrawingView kPlot{0, 0, 400, 300, 5, 0, 2, 0};
// A plot from (50, 20) to (450, 220) over bars 100 and up, a tenth of a price unit per row.
constexpr DrawingView kPricePlot{50, 20, 450, 220, 6, 100, 30, 10};
// Labels go above their lines: a golden-section label's top is kTextHeight + 1 rows above its
// line.
constexpr int kTextHeight = 12;

// Changes only what scrolling and zooming change: the bar width and the first bar in view.
DrawingView With(DrawingView view, double barWidth, int firstBar)
{
    view.BarWidth = barWidth;
    view.FirstBar = firstBar;
    return view;
}

ShapePart Solid(QPoint from, QPoint to)
{
    return ShapePart::Solid(QLine(from, to));
}

ShapePart Dotted(QPoint from, QPoint to)
{
    return ShapePart::Dotted(QLine(from, to));
}

ShapePart Label(QPoint topLeft, const char *text)
{
    return ShapePart::Label(topLeft, QString::fromLatin1(text));
}

// Stored and Preview differ only in ShapeOf. "note" is what a text drawing shows once stored.
Parts Stored(qint32 kind, QPoint p1, QPoint p2, const DrawingView &view = kPlot)
{
    return DrawingShape(kind, p1, p2, view, ShapeOf::Stored, kTextHeight, QStringLiteral("note"));
}

Parts Preview(qint32 kind, QPoint p1, QPoint p2, const DrawingView &view = kPlot)
{
    return DrawingShape(kind, p1, p2, view, ShapeOf::Preview, kTextHeight, QStringLiteral("note"));
}

// Keeps the lines in their order, so that a preview can be compared with a stored drawing minus
// its labels.
Parts WithoutLabels(const Parts &parts)
{
    Parts lines;
    for (const ShapePart &part : parts)
        if (part.What != ShapePart::Type::Label)
            lines.push_back(part);
    return lines;
}

// Collects the label texts in order and drops their positions.
std::vector<QString> LabelTexts(const Parts &parts)
{
    std::vector<QString> texts;
    for (const ShapePart &part : parts)
        if (part.What == ShapePart::Type::Label)
            texts.push_back(part.Text);
    return texts;
}

TEST(DrawingPointTest, AClickTakesTheBarAndThePriceUnderIt)
{
    struct Case {
        const char *what;
        DrawingView view;
        int x;
        int y;
        qint32 bar;
        float price;
    };
    // Top and bottom are the same row, so this plot has no height.
    DrawingView flat = kPricePlot;
    flat.Bottom = flat.Top;
    // In kPricePlot a bar is 6 pixels and a row is 0.1 of price. So bar = 100 + (x - 50) / 6,
    // truncated towards zero, and price = 30 - (y - 20) / 10. x 56 gives bar 101 and y 120 gives
    // price 20. x 43 gives -7/6, truncated to -1, so bar 99, and y 0 gives 32. A zero bar width
    // reads each pixel as a bar, so x 53 gives 103. A plot without height reads every row as the
    // top price.
    const Case cases[] = {
        {"the plot's top-left corner", kPricePlot, 50, 20, 100, 30},
        {"the last pixel of the first bar, on the bottom edge", kPricePlot, 55, 220, 100, 10},
        {"the first pixel of the next bar, mid-plot", kPricePlot, 56, 120, 101, 20},
        {"under a bar width left of the plot, below it", kPricePlot, 47, 240, 100, 8},  // truncated towards zero
        {"further left, above the plot", kPricePlot, 43, 0, 99, 32},
        {"a real bar width", With(kPricePlot, 2.5, 100), 57, 20, 102, 30},
        {"no bar width", With(kPricePlot, 0, 100), 53, 20, 103, 30},
        {"a plot without height", flat, 50, 70, 100, 30},
    };
    for (const Case &c : cases) {
        const DrawingPoint point = TakePoint(c.x, c.y, c.view);
        EXPECT_EQ(point.Bar, c.bar) << c.what;
        EXPECT_FLOAT_EQ(point.Price, c.price) << c.what;
    }
}

TEST(DrawingPointTest, AStoredPointLandsOnItsBarsBodyCentreAndItsPricesRow)
{
    struct Case {
        const char *what;
        DrawingView view;
        qint32 bar;
        float price;
        QPoint pixel;
    };
    // The top and bottom of the scale are equal, so the scale has no range.
    DrawingView flat = kPricePlot;
    flat.Max = flat.Min = 20;
    // x = 50 + (bar - 100) * 6 plus the body's centre, and y = 220 - (price - 10) * 10. Bar 103
    // gives 50 + 18 + 2 = 70, and price 20 gives row 120. Prices 35 and 5 give rows -30 and 270,
    // outside the plot. A huge price stops a million rows above the bottom, and a scale without
    // range puts every price on the bottom row.
    const Case cases[] = {
        // Bodies 5 wide under a bar width of 6: the centre is 2 in.
        {"the first visible bar at the top of the scale", kPricePlot, 100, 30, {52, 20}},
        {"a later bar at the bottom", kPricePlot, 103, 10, {70, 220}},
        {"mid-scale", kPricePlot, 103, 20, {70, 120}},
        {"a bar width of 1", With(kPricePlot, 1, 100), 103, 20, {53, 120}},
        {"a bar width of 3, bodies 2 wide", With(kPricePlot, 3, 100), 103, 20, {60, 120}},
        {"a bar width of 10, bodies 8 wide", With(kPricePlot, 10, 100), 103, 20, {84, 120}},
        {"a real bar width, bodies 1 wide", With(kPricePlot, 2.5, 0), 3, 20, {58, 120}},
        // -12 + 2.5 truncated towards zero: one pixel right of the body's centre.
        {"a bar left of the view", kPricePlot, 98, 20, {41, 120}},
        {"a price above the scale", kPricePlot, 100, 35, {52, -30}},
        {"a price below the scale", kPricePlot, 100, 5, {52, 270}},
        {"a price far beyond any picture", kPricePlot, 100, 3e38F, {52, 220 - 1000000}},
        {"a scale without range", flat, 100, 30, {52, 220}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MapPoint(c.bar, c.price, c.view), c.pixel) << c.what;
}

TEST(DrawingPointTest, ADrawingStaysOnItsBarsWhenTheViewScrollsZoomsOrResizes)
{
    // The first click, 19 pixels into the plot at row 70, takes bar 103 and price 25. The second,
    // 65 pixels in at row 170, takes bar 110 and price 15.
    const DrawingPoint first = TakePoint(50 + 3 * 6 + 1, 70, kPricePlot);
    const DrawingPoint second = TakePoint(50 + 10 * 6 + 5, 170, kPricePlot);
    ASSERT_EQ(first.Bar, 103);
    ASSERT_EQ(second.Bar, 110);
    struct Case {
        const char *change;
        DrawingView view;
        QPoint first;
        QPoint second;
    };
    DrawingView taller = kPricePlot;
    taller.Bottom = 420;
    // Scrolling back 5 bars moves both points 30 pixels right, from 70 to 100 and from 112 to 142.
    // Scrolled on 7 bars, the first point sits at -24 + 2.5 truncated, which is x 29, left of the
    // plot. The taller pane has 400 rows for the same range, so a row is half the price and 25
    // lands on row 120, 15 on row 320.
    const Case cases[] = {
        {"none", kPricePlot, {70, 70}, {112, 170}},
        {"scrolled back 5 bars", With(kPricePlot, 6, 95), {100, 70}, {142, 170}},
        {"scrolled on 7 bars, the first point out of view", With(kPricePlot, 6, 107), {29, 70}, {70, 170}},
        {"zoomed in", With(kPricePlot, 12, 100), {91, 70}, {175, 170}},
        {"zoomed out", With(kPricePlot, 1, 100), {53, 70}, {60, 170}},
        {"intraday", With(kPricePlot, 2.5, 0), {308, 70}, {325, 170}},
        {"a taller pane", taller, {70, 120}, {112, 320}},
    };
    for (const Case &c : cases) {
        const QPoint mappedFirst = MapPoint(first.Bar, first.Price, c.view);
        const QPoint mappedSecond = MapPoint(second.Bar, second.Price, c.view);
        EXPECT_EQ(mappedFirst, c.first) << c.change;
        EXPECT_EQ(mappedSecond, c.second) << c.change;
        // A click on a drawn point takes that point again.
        const DrawingPoint retaken = TakePoint(mappedSecond.x(), mappedSecond.y(), c.view);
        EXPECT_EQ(retaken.Bar, second.Bar) << c.change;
        EXPECT_FLOAT_EQ(retaken.Price, second.Price) << c.change;
    }
}

TEST(DrawingShapeTest, ATrendLineCrossesThePlotFromEdgeToEdge)
{
    struct Case {
        const char *what;
        QPoint p1;
        QPoint p2;
        Parts parts;
    };
    // kPlot spans 0 to 400 across and 0 to 300 down. Through (100,200) and (200,100) the slope is
    // -1, so the line is y = 300 - x and meets the top at x 300 and the bottom at x 0. The falling
    // pair has slope 2 and meets the edges at x 50 and 200. Points that share an x or a y, and a
    // single point, give no line, in the preview and in the stored drawing alike.
    const Case cases[] = {
        {"meeting the top and bottom edges", {100, 200}, {200, 100}, {Solid({300, 0}, {0, 300})}},
        {"drawn right to left", {200, 100}, {100, 200}, {Solid({300, 0}, {0, 300})}},
        {"falling", {100, 100}, {150, 200}, {Solid({50, 0}, {200, 300})}},
        // A double slope puts the right end on row 120.
        {"ending on the right and left edges", {100, 150}, {200, 140}, {Solid({400, 119}, {0, 160})}},
        {"both points outside the plot", {-100, 400}, {-50, 350}, {Solid({300, 0}, {0, 300})}},
        {"sharing an x", {100, 100}, {100, 200}, {}},
        {"sharing a y", {100, 100}, {200, 100}, {}},
        {"one point", {100, 100}, {100, 100}, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Preview(kTrendLine, c.p1, c.p2), c.parts) << c.what;
        EXPECT_EQ(Stored(kTrendLine, c.p1, c.p2), c.parts) << c.what;
    }
}

TEST(DrawingShapeTest, SpeedResistanceLinesAreRaysThroughThirdsOfTheRise)
{
    struct Case {
        const char *what;
        QPoint p1;
        QPoint p2;
        Parts parts;
    };
    // For (100,200) to (160,110) the rise is 90, in thirds of 30. The rays run from P1 through
    // (160,170), (160,140) and P2, with slopes -0.5, -1 and -1.5, and end at (400,50), (300,0) and
    // (233,0). The labels sit on the two third points, and only the full ray is solid.
    const Case cases[] = {
        {"rising",
         {100, 200},
         {160, 110},
         {Dotted({100, 200}, {400, 50}), Dotted({100, 200}, {300, 0}), Solid({100, 200}, {233, 0}),
          Label({160, 170}, "3:1"), Label({160, 140}, "3:2")}},
        {"falling, every ray ending on the right edge",
         {100, 100},
         {200, 160},
         {Dotted({100, 100}, {400, 160}), Dotted({100, 100}, {400, 220}), Solid({100, 100}, {400, 280}),
          Label({200, 120}, "3:1"), Label({200, 140}, "3:2")}},
        // A rise of 2 has no third: those rays would be level with P1. A double slope ends the
        // last ray on row 190.
        {"a rise under three pixels",
         {100, 200},
         {160, 198},
         {Solid({100, 200}, {400, 189}), Label({160, 200}, "3:1"), Label({160, 200}, "3:2")}},
        {"second point left of the first", {160, 110}, {100, 200}, {}},
        {"second point above the first", {100, 200}, {100, 110}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Stored(kSpeedResistance, c.p1, c.p2), c.parts) << c.what;
}

TEST(DrawingShapeTest, GannAngleLinesFanOutThroughFractionsOfTheRiseAndTheRun)
{
    // From (100,200) to (180,120) the run and the rise are both 80, and the 1:1 line meets the top
    // at x 300. The fractions are whole-pixel steps: 80/2, 80/3 = 26, 80/4 and 80/8. They give
    // points at rows 160, 174, 180 and 190 on x 180, and at x 140, 126, 120 and 110 on row 120.
    // The ray through (180,174) ends on row 102, and the ray through (126,120) meets the top at x
    // 164.
    const Parts expected = {
        Solid({100, 200}, {100, 0}),
        Solid({100, 200}, {400, 200}),
        Solid({100, 200}, {300, 0}),
        Dotted({100, 200}, {400, 50}),
        Dotted({100, 200}, {400, 102}),
        Dotted({100, 200}, {400, 125}),
        Dotted({100, 200}, {400, 162}),
        Dotted({100, 200}, {200, 0}),
        Dotted({100, 200}, {164, 0}),  // 165 with a double slope
        Dotted({100, 200}, {150, 0}),
        Dotted({100, 200}, {125, 0}),
        Label({180, 160}, "2:1"),
        Label({180, 174}, "3:1"),
        Label({180, 180}, "4:1"),
        Label({180, 190}, "8:1"),
        Label({140, 120}, "2:1"),
        Label({126, 120}, "3:1"),
        Label({120, 120}, "4:1"),
        Label({110, 120}, "8:1"),
    };
    EXPECT_EQ(Stored(kGannAngles, {100, 200}, {180, 120}), expected);

    // With P2 below P1, the first two lines run down to the bottom edge and across to the right
    // edge.
    const Parts falling = Preview(kGannAngles, {100, 100}, {180, 140});
    ASSERT_GE(falling.size(), 2U);
    EXPECT_EQ(falling[0], Solid({100, 100}, {100, 300})) << "down to the bottom edge";
    EXPECT_EQ(falling[1], Solid({100, 100}, {400, 100}));

    EXPECT_EQ(Stored(kGannAngles, {180, 120}, {100, 200}), Parts{}) << "second point left of the first";
    EXPECT_EQ(Stored(kGannAngles, {100, 200}, {100, 120}), Parts{}) << "second point above the first";
}

TEST(DrawingShapeTest, APreviewIsTheStoredDrawingWithoutItsFigures)
{
    const QPoint p1(100, 200), p2(180, 120);
    // ASSERT_NE first proves that each stored drawing has labels, so the comparison that follows
    // tests that the preview leaves them out.
    for (const qint32 kind : {kSpeedResistance, kGannAngles}) {
        const Parts stored = Stored(kind, p1, p2);
        ASSERT_NE(WithoutLabels(stored), stored) << kind;
        EXPECT_EQ(Preview(kind, p1, p2), WithoutLabels(stored)) << kind;
    }
    EXPECT_EQ(Preview(kGoldenSection, p1, p2), Stored(kGoldenSection, p1, p2)) << "labelled in the preview too";
    // A stored text drawing is only its label, placed at P1; its preview is empty.
    EXPECT_EQ(Stored(kDrawingText, p1, p2), Parts{Label({100, 200}, "note")});
    EXPECT_EQ(Preview(kDrawingText, p1, p2), Parts{});
}

TEST(DrawingShapeTest, OnlyTheFiveToolsDrawAnything)
{
    // Each kind listed here, including 0 and a negative one, gives no parts for the same two
    // points that draw the other tools.
    for (const qint32 kind : {0, 1, 3, 9, 11, 21, 23, 25, -2})
        EXPECT_EQ(Stored(kind, {100, 200}, {180, 120}), Parts{}) << kind;
}

// The golden-section lines in a plot of 300 rows from the pane's top, with labels above them.
class GoldenSectionShapeTest : public testing::Test {
protected:
    // Builds a plot from x 10 to 410 with its top at row 0 and 5 pixels a bar, between the given
    // top and bottom prices.
    static DrawingView Scale(double max, double min, int bottom)
    {
        return {10, 0, 410, bottom, 5, 0, max, min};
    }
};

TEST_F(GoldenSectionShapeTest, TheTwoPricesAreLabelledAboveTheirLines)
{
    // With 0.6 of price over 300 rows, each row is 0.002, so row 150 reads 1.000 and row 100 reads
    // 1.100. The labels start 2 pixels in from the plot's left edge.
    const Parts parts = Stored(kGoldenSection, {30, 150}, {200, 100}, Scale(1.3, 0.7, 300));
    ASSERT_GE(parts.size(), 4U);
    const Parts expected = {
        Solid({10, 150}, {410, 150}),
        Solid({10, 100}, {410, 100}),
        Label({12, 150 - kTextHeight - 1}, "  Base  1.000"),
        Label({12, 100 - kTextHeight - 1}, "100.0%  1.100"),
    };
    EXPECT_EQ(Parts(parts.begin(), parts.begin() + 4), expected);
}

TEST_F(GoldenSectionShapeTest, EveryLevelInsideThePlotIsADottedLineLabelledWithItsPrice)
{
    struct Case {
        const char *what;
        DrawingView view;
        int y1;
        int y2;
        std::vector<QString> levels;
    };
    // Each level is base + ratio * (second - base), printed to three places. For example, 1 +
    // 0.236 * 0.1 = 1.0236 prints as 1.024.
    const std::vector<QString> toOnePointOne = {" 23.6%  1.024", " 38.2%  1.038", " 50.0%  1.050", " 61.8%  1.062",
                                                " 80.9%  1.081", "138.2%  1.138", "161.8%  1.162", "200.0%  1.200",
                                                "238.2%  1.238", "261.8%  1.262"};
    // Under a top of 1.25, the 261.8 % level is 1.262, above the plot, so it drops. In the 32nds
    // cases, 2 + 2 * 3 = 8 and 4 - 2 * 2 = 0 land exactly on the top and bottom edges, and the
    // levels past 200 % lie beyond them.
    const Case cases[] = {
        {"1.000 to 1.100, every level inside", Scale(1.3, 0.7, 300), 150, 100, toOnePointOne},
        {"1.000 to 1.100 under a top of 1.25", Scale(1.25, 0.75, 300), 150, 90,
         {toOnePointOne.begin(), toOnePointOne.end() - 1}},
        // Prices of whole 32nds of a unit a row, exact in binary, so that the 200 % level lands
        // exactly on an edge, which is not inside.
        {"2 to 5, 200 % on the top edge", Scale(8, 0, 256), 192, 96,
         {" 23.6%  2.708", " 38.2%  3.146", " 50.0%  3.500", " 61.8%  3.854", " 80.9%  4.427", "138.2%  6.146",
          "161.8%  6.854"}},
        {"4 down to 2, 200 % on the bottom edge", Scale(8, 0, 256), 128, 192,
         {" 23.6%  3.528", " 38.2%  3.236", " 50.0%  3.000", " 61.8%  2.764", " 80.9%  2.382", "138.2%  1.236",
          "161.8%  0.764"}},
    };
    for (const Case &c : cases) {
        const Parts parts = Stored(kGoldenSection, {30, c.y1}, {200, c.y2}, c.view);
        ASSERT_GE(parts.size(), 4U) << c.what;
        // The first four parts are the two price lines and their labels; the levels follow them.
        const Parts levels(parts.begin() + 4, parts.end());
        EXPECT_EQ(LabelTexts(levels), c.levels) << c.what;
        // Each level: its line across the plot, then its label above it.
        ASSERT_EQ(levels.size(), 2 * c.levels.size()) << c.what;
        // Each level must be a dotted line across the whole plot, strictly between its top and
        // bottom, with its label kTextHeight + 1 rows above it.
        for (std::size_t i = 0; i < levels.size(); i += 2) {
            const ShapePart &line = levels[i];
            ASSERT_EQ(line.What, ShapePart::Type::DottedLine) << c.what;
            const int row = line.Line.y1();
            EXPECT_EQ(line.Line, QLine(10, row, 410, row)) << c.what;
            EXPECT_GT(row, c.view.Top) << c.what;
            EXPECT_LT(row, c.view.Bottom) << c.what;
            EXPECT_EQ(levels[i + 1].TopLeft, QPoint(12, row - kTextHeight - 1)) << c.what;
        }
    }
}

TEST_F(GoldenSectionShapeTest, APlotWithoutRangeOrHeightHasNoLevels)
{
    // Equal top and bottom prices, or a bottom at row 0 like the top, leave no level inside the
    // plot. The two lines and their labels are still drawn.
    for (const DrawingView &view : {Scale(1, 1, 300), Scale(8, 0, 0)}) {
        const Parts parts = Stored(kGoldenSection, {30, 0}, {200, 0}, view);
        EXPECT_EQ(parts.size(), 4U) << "the two lines and their labels only";
    }
}

}  // namespace
