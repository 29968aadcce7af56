// Where things go in a pane without drawing it: the plot inside the title row and axes, the bars'
// positions and widths, the cursor and its read-outs, the outputs a run leaves, and the rules of
// the block outputs and price labels.

#include "formula/PaneBlocks.h"
#include "formula/PaneLayout.h"
#include "formula/PaneOutputs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The comment's h = 16 is the title row this height gives; the cases below also use a bottom axis
// of 18 and a margin of 8.
constexpr int kTextHeight = 14;  // h = 16

// Sets only the four switches the layout tests vary and leaves every other display field at its
// default.
PaneDisplay sides(bool title, bool bottom, bool right, bool left)
{
    PaneDisplay display;
    display.TitleShown = title;
    display.BottomAxis = bottom;
    display.RightAxis = right;
    display.LeftAxis = left;
    return display;
}

TEST(PaneLayoutTest, ThePlotSitsInsideTheTitleRowAndTheAxesShown)
{
    struct Case {
        const char *what;
        PaneDisplay display;
        QRect plot;
    };
    // Widths and heights come from the cases: the title row takes 16 at the top, or a margin of 8
    // without it; the bottom axis takes 18, or a margin of 8; each side axis takes 55, so both
    // together leave 400 - 110 = 290.
    const Case cases[] = {
        {"price pane: title, right axis", sides(true, false, true, false), QRect(0, 16, 345, 400 - 16 - 8)},
        {"last pane: title, bottom and right axis", sides(true, true, true, false), QRect(0, 16, 345, 400 - 16 - 18)},
        {"intraday volume: no title, three axes", sides(false, true, true, true), QRect(55, 8, 290, 400 - 8 - 18)},
        {"nothing but the plot", sides(false, false, false, false), QRect(0, 8, 400, 400 - 16)},
    };
    for (const Case &c : cases) {
        // The last three arguments act in these tests as bar count, first visible bar and bar
        // width.
        const PaneLayout layout = PaneLayout::Of(QSize(400, 400), kTextHeight, c.display, false, 100, 0, 5);
        EXPECT_EQ(layout.Plot(), c.plot) << c.what;
    }
}

TEST(PaneLayoutTest, BarsStandAtWholePixelsFromTheFirstVisibleBar)
{
    // The plot is 345 wide, so 345 / 6 = 57 whole bars fit and End is 147. Bar 100 stands at (100
    // - 90) * 6 = 60, its centre at 60 + 3 = 63, and its 5-pixel body's centre at 60 + 2 = 62.
    const PaneLayout layout = PaneLayout::Of(QSize(400, 200), kTextHeight, sides(true, false, true, false), false, 1000, 90, 6);
    EXPECT_EQ(layout.First, 90);
    EXPECT_EQ(layout.End, 90 + 345 / 6);
    EXPECT_EQ(layout.X(90), 0);
    EXPECT_EQ(layout.X(100), 60);
    EXPECT_EQ(layout.Centre(100), 63);
    EXPECT_EQ(layout.BodyCentre(100), 62) << "a body 5 pixels wide";

    const PaneLayout fewBars = PaneLayout::Of(QSize(400, 200), kTextHeight, sides(true, false, true, false), false, 20, 10, 6);
    // With only 20 bars, End stops at 20 even though 57 bars would fit.
    EXPECT_EQ(fewBars.End, 20) << "the view ends at the newest bar";
}

TEST(PaneLayoutTest, TheBodyIsNarrowerThanTheBarAboveTwoAndEightPixels)
{
    // Up to 2 pixels the body fills the bar; from 3 to 8 it is one pixel less; beyond 8 it narrows
    // further, 9 giving 7 and 12.5 giving 10.
    const std::pair<double, int> cases[] = {{1, 1}, {2, 2}, {3, 2}, {8, 7}, {9, 7}, {12.5, 10}};
    for (const auto &[barWidth, body] : cases) {
        PaneLayout layout;
        layout.BarWidth = barWidth;
        EXPECT_EQ(layout.BodyWidth(), body) << barWidth;
    }
}

TEST(PaneLayoutTest, IntradayModeFitsTwoHundredFortySlotsOrEveryBar)
{
    PaneDisplay display = sides(true, false, true, true);
    // Both side axes leave a plot 480 wide. The fixed 240 slots give 2 pixels each, and the first
    // visible bar passed in (50) is ignored: the view always starts at bar 0 and ends at the bar
    // count.
    const PaneLayout fixedSlots = PaneLayout::Of(QSize(590, 200), kTextHeight, display, true, 100, 50, 5);
    EXPECT_DOUBLE_EQ(fixedSlots.BarWidth, 480.0 / 240);
    EXPECT_EQ(fixedSlots.First, 0);
    EXPECT_EQ(fixedSlots.End, 100);
    display.FitAll = true;
    // With FitAll the 100 bars share the 480 pixels, 4.8 each.
    const PaneLayout all = PaneLayout::Of(QSize(590, 200), kTextHeight, display, true, 100, 50, 5);
    EXPECT_DOUBLE_EQ(all.BarWidth, 4.8);
    EXPECT_EQ(all.End, 100);
}

TEST(PaneLayoutTest, APaneTooLowDrawsOnlyItsFrame)
{
    const PaneDisplay display = sides(true, true, true, false);
    // Title 16 plus bottom axis 18 leave a plot 4 pixels high out of 38, which counts as too low;
    // at 39 the plot is 5 high and gets drawn.
    EXPECT_TRUE(PaneLayout::Of(QSize(400, 16 + 18 + 4), kTextHeight, display, false, 10, 0, 5).TooLow());
    EXPECT_FALSE(PaneLayout::Of(QSize(400, 16 + 18 + 5), kTextHeight, display, false, 10, 0, 5).TooLow());
}

TEST(PaneLayoutTest, TheCursorBarComesFromTheMouseOrTheKeyboard)
{
    // The plot starts at 55 and is 690 wide, so 115 bars of 6 fit from bar 90 and End is 205.
    const PaneLayout layout = PaneLayout::Of(QSize(800, 300), kTextHeight, sides(true, true, true, true), false, 300, 90, 6);
    struct Case {
        const char *what;
        int cursorX;
        int cursorRow;
        int barCount;
        int x;
        int bar;
    };
    // A cursor row of -2 marks the keyboard: cursorX is then a bar index, clamped to the visible
    // bars, and X is that bar's centre, as in 55 + 60 + 3 for bar 100. Otherwise cursorX is a
    // mouse x kept as it is; the bar is 90 + (x - 55) / 6, e.g. 32 / 6 = 5 giving bar 95. It is
    // clamped to the first visible bar and to the newest bar, 149 when there are 150.
    const Case cases[] = {
        {"keyboard on bar 100: the bar's centre", 100, -2, 300, 55 + 60 + 3, 100},
        {"keyboard left of the view: the first visible bar", 10, -2, 300, 55 + 3, 90},
        {"keyboard right of the view: the last visible bar", 5000, -2, 300, 55 + 6 * (layout.End - 1 - 90) + 3,
         layout.End - 1},
        {"mouse over bar 95", 55 + 30 + 2, 40, 300, 55 + 32, 95},
        {"mouse at the plot's left edge", 55, 40, 300, 55, 90},
        {"mouse far left of bar 0: bar 0", -600, 40, 300, -600, 90},
        {"mouse past the newest bar: the newest bar", 790, 40, 150, 790, 149},
    };
    for (const Case &c : cases) {
        const CursorPlacement cursor = CursorPlacement::Of(layout, c.cursorX, c.cursorRow, c.barCount, false);
        EXPECT_EQ(cursor.X, c.x) << c.what;
        EXPECT_EQ(cursor.Bar, c.bar) << c.what;
    }
    PaneLayout wide = layout;
    wide.BarWidth = 10;
    // With 10-pixel bars the keyboard centre is 55 + 100 + 5, then one less: 159.
    EXPECT_EQ(CursorPlacement::Of(wide, 100, -2, 300, false).X, 55 + 100 + 5 - 1) << "one less above 8 pixels";
}

TEST(PaneLayoutTest, ReadOutsStayInsideThePaneAndThePlot)
{
    // The row stays as given unless the box would pass the bottom (295 becomes 300 - 14 + 1 = 287)
    // or sit above row 7.
    EXPECT_EQ(ValueReadoutRow(100, 14, 300), 100);
    EXPECT_EQ(ValueReadoutRow(295, 14, 300), 300 - 14 + 1) << "lowered box kept inside";
    EXPECT_EQ(ValueReadoutRow(3, 14, 300), 7) << "at least 7";

    // The centre is kept at least 40 + 1 from the left edge and 40 + 2 from the right, so 20
    // becomes 41 and 720 becomes 703.
    EXPECT_EQ(TimeReadoutCentre(400, 40, 0, 745), 400);
    EXPECT_EQ(TimeReadoutCentre(720, 40, 0, 745), 745 - 40 - 2) << "near the right edge";
    EXPECT_EQ(TimeReadoutCentre(20, 40, 0, 745), 0 + 40 + 1) << "near the left edge";
}

TEST(PaneOutputTest, DescriptorsReadIntoKindsArgumentsAndScaleSeries)
{
    struct Case {
        const char *descriptor;
        OutputKind kind;
        QStringList arguments;
        bool stick;
        std::vector<int> scale;
    };
    // The kind comes from the text before '=' and the arguments are split at commas. A syline
    // keeps only the part before "::", and is a stick when "stick" or colorstick follows. VolStick
    // always counts as a stick. ScaleArguments lists the argument positions that set the vertical
    // scale, leaving out leading conditions. An unknown kind such as winner keeps no arguments.
    const Case cases[] = {
        {"syline=ma1::colorwhite,", OutputKind::Line, {"ma1"}, false, {0}},
        {"syline=vol::colorred,stick,", OutputKind::Line, {"vol"}, true, {0}},
        {"syline=macd::colorstick", OutputKind::ColorStick, {"macd"}, true, {0}},
        {"syline=80::colorwhite,", OutputKind::Line, {"80"}, false, {0}},
        {"stickline=close,open,colorred,colorgreen", OutputKind::StickLine, {"close", "open", "colorred", "colorgreen"}, false, {0, 1}},
        {"drawkline=high,low,open,close", OutputKind::DrawKLine, {"high", "low", "open", "close"}, false, {0, 1, 2, 3}},
        {"ployline=c>o,close", OutputKind::PolyLine, {"c>o", "close"}, false, {1}},
        {"drawtext=c>o,low,'up'", OutputKind::DrawText, {"c>o", "low", "'up'"}, false, {1}},
        {"volstick=vol,open,close,colorred,colorcyan", OutputKind::VolStick, {"vol", "open", "close", "colorred", "colorcyan"}, true, {0}},
        {"btx=close", OutputKind::Btx, {"close"}, false, {0}},
        {"winner=close", OutputKind::Unknown, {}, false, {}},
    };
    for (const Case &c : cases) {
        const PaneOutput output = PaneOutput::Parse(QString::fromLatin1(c.descriptor));
        EXPECT_EQ(output.Kind, c.kind) << c.descriptor;
        EXPECT_EQ(output.Arguments, c.arguments) << c.descriptor;
        EXPECT_EQ(output.IsStick(), c.stick) << c.descriptor;
        EXPECT_EQ(output.ScaleArguments(), c.scale) << c.descriptor;
    }
}

TEST(PaneBlocksTest, BtxDrawsOneBlockPerBarOverAMonotonicSeries)
{
    const std::vector<double> rising = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<double> falling = {8, 7, 6, 5, 4, 3, 2, 1};
    for (int i = 4; i < 8; ++i) {
        // Over a series that only rises or only falls, the block spans the previous value to the
        // current one, in one colour for rising and another for falling.
        EXPECT_EQ(BtxBlocks(rising.data(), i), std::vector<ValueBlock>({{rising[i - 1], rising[i], 0x0221F7}})) << i;
        EXPECT_EQ(BtxBlocks(falling.data(), i), std::vector<ValueBlock>({{falling[i - 1], falling[i], 0x03F163}})) << i;
    }
}

TEST(PaneBlocksTest, BtxMarksReversals)
{
    struct Case {
        const char *what;
        std::vector<double> x;  // a4 .. a0
        std::vector<ValueBlock> blocks;
    };
    // Each x holds five values with the current bar last. A reversal adds a second block for the
    // move before it, such as 3 to 4 in the first case; a plain fall to above the lowest value
    // gives only one block.
    const Case cases[] = {
        {"a top, then the lowest bar", {1, 2, 4, 3, 1}, {{3, 1, 0x03F163}, {3, 4, 0x00FFFF}}},
        {"the highest bar, then the lowest", {4, 3, 5, 9, 1}, {{5, 1, 0x009900}, {9, 5, 0x00FFFF}}},
        {"the lowest bar, then the highest", {4, 7, 5, 1, 9}, {{5, 9, 0xEE00EE}, {1, 5, 0xFCFCFC}}},
        {"down from the highest to above the lowest", {3, 5, 1, 9, 2}, {{9, 2, 0x0221F7}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BtxBlocks(c.x.data(), 4), c.blocks) << c.what;
}

TEST(PaneBlocksTest, TwrBlocksAreRedUpAndGreenDown)
{
    const std::vector<double> x = {1, 3, 3, 2};
    EXPECT_EQ(TwrBlock(x.data(), 1), (ValueBlock{1, 3, 0x0000FF}));
    // The block runs from the previous value to the current one, and an unchanged value takes the
    // up colour.
    EXPECT_EQ(TwrBlock(x.data(), 2), (ValueBlock{3, 3, 0x0000FF})) << "level counts as up";
    EXPECT_EQ(TwrBlock(x.data(), 3), (ValueBlock{3, 2, 0x00FF00}));
}

TEST(PaneBlocksTest, TheExtremesAreTheFirstBarsHoldingThem)
{
    const std::vector<double> high = {5, 9, 7, 9, 3};
    const std::vector<double> low = {2, 4, 1, 1, 2};
    // The range is from 0 to 5, end excluded. 9 is held by bars 1 and 3 and 1 by bars 2 and 3, and
    // the first bar holding each wins.
    const PriceExtremes all = ExtremesOf(high.data(), low.data(), 0, 5);
    EXPECT_EQ(all.High, 9);
    EXPECT_EQ(all.HighBar, 1);
    EXPECT_EQ(all.Low, 1);
    EXPECT_EQ(all.LowBar, 2);
    const PriceExtremes view = ExtremesOf(high.data(), low.data(), 3, 5);
    EXPECT_EQ(view.HighBar, 3) << "the first visible bar may hold the highest";
    // An empty range marks the high's bar as -1.
    EXPECT_EQ(ExtremesOf(high.data(), low.data(), 2, 2).HighBar, -1) << "no bars in view";
}

TEST(PaneBlocksTest, TheMarksOfTheExtremesStayInsideThePlot)
{
    // A plot of 745 x 380 pixels under a 20-pixel title, a text of 52 x 14.
    const QRect plot(0, 20, 745, 380);
    const QSize text(52, 14);
    // QRect::contains treats right() and bottom() as x + width - 1 and y + height - 1, so the text
    // must lie strictly within the plot.
    const auto inside = [&](const QRect &r) { return plot.contains(r); };
    struct Case {
        const char *where;
        QPoint price;
        bool leaderRight;
    };
    const Case cases[] = {
        {"middle", {300, 200}, true},
        {"at the newest bar, by the price axis", {740, 25}, false},
        {"at the first bar, at the top", {2, 20}, true},
        {"at the bottom edge", {400, 399}, true},
        {"by the price axis at the bottom", {744, 399}, false},
    };
    for (const Case &c : cases) {
        for (const ExtremeMark &mark : {HighMarkAt(c.price, text, plot), LowMarkAt(c.price, text, plot)}) {
            EXPECT_TRUE(inside(mark.Text)) << c.where << ": " << mark.Text.x() << "," << mark.Text.y();
            EXPECT_EQ(mark.Text.size(), text);
            // Each leader starts at its price and ends to the right of it, except near the price
            // axis, where it turns left.
            EXPECT_EQ(mark.Leader[0], c.price) << c.where;
            const QPoint end = mark.Leader[std::size_t(mark.LeaderPoints - 1)];
            EXPECT_EQ(end.x() > c.price.x(), c.leaderRight) << c.where;
            // The plot is grown by one pixel because a leader's end may touch the plot's outer
            // edge, which QRect::contains excludes.
            EXPECT_TRUE(plot.adjusted(0, 0, 1, 1).contains(end)) << c.where;
        }
    }
    // In the open the marks keep their places: the high's text below and right of its price,
    // the low's just above its leader.
    EXPECT_EQ(HighMarkAt({300, 200}, text, plot).Text.topLeft(), QPoint(317, 205));
    // In the open, the high's text sits 17 right of and 5 below its price; the low's sits 2 right
    // and 16 above, its 14-pixel height plus 2.
    EXPECT_EQ(LowMarkAt({300, 200}, text, plot).Text.topLeft(), QPoint(302, 184));

    // Under a bar over the chart's top right the high's leader drops below the bar, on the same
    // side, and its text follows; the low's text goes under its leader.
    const QRect bar(500, 22, 230, 26);
    const ExtremeMark high = HighMarkAt({600, 24}, text, plot, bar);
    EXPECT_FALSE(high.Text.intersects(bar));
    EXPECT_EQ(high.Text.top(), bar.bottom() + 3);
    EXPECT_GT(high.Leader[2].x(), 600);
    EXPECT_EQ(high.Leader[2].y(), high.Leader[1].y());
    EXPECT_GT(high.Leader[1].y(), bar.bottom()) << "the leader reaches past the bar to its text";
    EXPECT_EQ(HighMarkAt({300, 200}, text, plot, bar).Text, HighMarkAt({300, 200}, text, plot).Text) << "clear of it: as before";
    const ExtremeMark low = LowMarkAt({600, 50}, text, plot, bar);
    EXPECT_FALSE(low.Text.intersects(bar));
    EXPECT_EQ(low.Text.top(), 52);
}

TEST(PaneBlocksTest, TurningPointsArePeaksAndTroughsWithinTheirWindow)
{
    // A wave of period 40: peaks at 10, 50, 90; troughs at 30, 70, and at both ends, whose
    // windows the view cuts.
    std::vector<double> high, low;
    for (int i = 0; i < 100; ++i) {
        // The wave peaks at 20 where (i + 30) % 40 is 0 (i = 10, 50, 90) and is 0 where it is 20
        // (i = 30, 70). Bar 0 sits at 10 and bar 99 at 11, so the ends count as troughs only
        // because the range cuts their windows.
        const double wave = std::abs((i + 30) % 40 - 20);
        // The high stays 2 above the low at every bar, so both lists turn at the same bars.
        high.push_back(100 + wave + 1);
        low.push_back(100 + wave - 1);
    }
    const std::vector<TurningPoint> points = TurningPointsOf(high.data(), low.data(), 0, 100);
    const std::vector<TurningPoint> expected = {{0, false},  {10, true}, {30, false}, {50, true},
                                                {70, false}, {90, true}, {99, false}};  // the edges clip the window
    EXPECT_EQ(points, expected);
}

}  // namespace
