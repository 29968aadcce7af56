// The K-line chart's geometry: how its height is split among the panes, how the split follows a
// resize, and which bars show as the width, the bar width and the bar count change.

#include "charts/KLineGeometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> Heights(const PaneSplit &split, int techWindows)
{
    return {split.PaneHeights.begin(), split.PaneHeights.begin() + techWindows};
}

TEST(PaneSplitTest, ThePricePaneGetsTwoUnitsAndTheLastPaneTheRemainder)
{
    struct Case {
        int height;
        int techWindows;
        std::vector<int> heights;
        int intradayPrice;
    };
    const Case cases[] = {
        {400, 3, {200, 100, 100}, 266},
        {401, 3, {200, 100, 101}, 267},
        {400, 1, {400}, 400},  // one pane: the whole height
        {401, 1, {401}, 401},
        {700, 10, {126, 63, 63, 63, 63, 63, 63, 63, 63, 70}, 466},
        {0, 3, {0, 0, 0}, 0},
    };
    for (const Case &c : cases) {
        const PaneSplit split = PaneSplit::First(c.height, c.techWindows);
        EXPECT_EQ(Heights(split, c.techWindows), c.heights) << c.height << " x " << c.techWindows;
        EXPECT_EQ(split.IntradayPrice, c.intradayPrice) << c.height;
        EXPECT_EQ(split.IntradayPrice + split.IntradayVolume, c.height) << c.height;
    }
}

TEST(PaneSplitTest, AResizeScalesEveryPaneAndMendsOnlyASmallShortfall)
{
    struct Case {
        int from;
        int to;
        int techWindows;
        std::vector<int> heights;
    };
    const Case cases[] = {
        {400, 800, 3, {400, 200, 200}},
        {400, 401, 3, {200, 100, 101}},  // the shortfall of one pixel goes to the last pane
        {400, 200, 3, {100, 50, 50}},
        // Ten panes of 400 shrunk to 41: truncating each leaves 6 pixels, two units, short, so
        // the split starts over.
        {400, 41, 10, {6, 3, 3, 3, 3, 3, 3, 3, 3, 11}},
        // Ten panes of 11 (2, 1, 1, ...) grown to 109 fall short by 9, exactly one unit: the split
        // starts over; grown to 108 they fall short by 8, under a unit, which the last pane takes.
        {11, 109, 10, {18, 9, 9, 9, 9, 9, 9, 9, 9, 19}},
        {11, 108, 10, {19, 9, 9, 9, 9, 9, 9, 9, 9, 17}},
    };
    for (const Case &c : cases) {
        const PaneSplit split = PaneSplit::First(c.from, c.techWindows).Resized(c.from, c.to, c.techWindows);
        EXPECT_EQ(Heights(split, c.techWindows), c.heights) << c.from << " -> " << c.to;
        EXPECT_EQ(split.IntradayPrice + split.IntradayVolume, c.to);
    }
    const PaneSplit uncomputed;
    EXPECT_EQ(Heights(uncomputed.Resized(400, 300, 3), 3), (std::vector<int>{150, 75, 75})) << "nothing to scale yet";
}

TEST(KLineGeometryTest, ANewBarShowsTheNewestBarsAtTheRightEdge)
{
    KLineGeometry geometry;
    geometry.BarWidth = 6;
    EXPECT_EQ(geometry.FitBars(800, 0, kKLineAxisWidth, 200), 115);
    EXPECT_EQ(geometry.LeftBar, 0);
    geometry.PanesDrawn();
    geometry.LeftBar = 201 + 1;  // what a pushed bar asks for: past the end, clamped here
    EXPECT_EQ(geometry.FitBars(800, 0, kKLineAxisWidth, 201), 115);
    EXPECT_EQ(geometry.LeftBar, 86);
}

TEST(KLineGeometryTest, ANarrowChartHalvesTheBarWidthAndDropsTheAllowance)
{
    struct Case {
        int drawWidth;
        int barWidth;
        int visible;
        int barWidthAfter;
    };
    const Case cases[] = {
        {100, 6, 15, 3},    // (45 - 50) / 6 bars do not fit: width 3, 45 / 3 bars
        {60, 1, 5, 1},      // never below one pixel
        {130, 6, 4, 6},     // exactly four bars fit: nothing changes
        {124, 6, 23, 3},    // (69 - 50) / 6: only three bars fit, width 3, 69 / 3 bars
    };
    for (const Case &c : cases) {
        KLineGeometry geometry;
        geometry.BarWidth = c.barWidth;
        EXPECT_EQ(geometry.FitBars(c.drawWidth, 0, kKLineAxisWidth, 1000), c.visible) << c.drawWidth;
        EXPECT_EQ(geometry.BarWidth, c.barWidthAfter) << c.drawWidth;
    }
}

// A chart of 1000 bars, 800 pixels wide at 5 pixels a bar, scrolled to bar 500.
class ScrolledChart : public testing::Test {
protected:
    void SetUp() override
    {
        geometry.BarWidth = 5;
        ASSERT_EQ(geometry.FitBars(800, 0, kKLineAxisWidth, 1000), 139);
        geometry.LeftBar = 500;
        ASSERT_EQ(geometry.FitBars(800, 0, kKLineAxisWidth, 1000), 139);
        geometry.PanesDrawn();
    }
    KLineGeometry geometry;
};

// The old plot held 149 bars: the new view ends where the old plot ended.
TEST_F(ScrolledChart, WideningKeepsTheRightEdge)
{
    EXPECT_EQ(geometry.FitBars(1000, 0, kKLineAxisWidth, 1000), 179);
    EXPECT_EQ(geometry.LeftBar, 500 + 149 - 179);
}

TEST_F(ScrolledChart, ZoomingKeepsTheRightEdge)
{
    geometry.BarWidth = 10;
    EXPECT_EQ(geometry.FitBars(800, 0, kKLineAxisWidth, 1000), 69);
    EXPECT_EQ(geometry.LeftBar, 500 + 149 - 69);
}

TEST_F(ScrolledChart, TheViewNeverRunsPastTheNewestBar)
{
    EXPECT_EQ(geometry.FitBars(800, 0, kKLineAxisWidth, 550), 139);
    EXPECT_EQ(geometry.LeftBar, 550 - 139);
    EXPECT_EQ(geometry.FitBars(800, 0, kKLineAxisWidth, 100), 139);
    EXPECT_EQ(geometry.LeftBar, 0) << "fewer bars than fit start at the first";
}

TEST_F(ScrolledChart, AClearedChartStartsAtTheFirstBarWithoutAZoomCorrection)
{
    geometry.Clear();
    EXPECT_EQ(geometry.FitBars(800, 0, kKLineAxisWidth, 1000), 139);
    EXPECT_EQ(geometry.LeftBar, 0);
}

}  // namespace
