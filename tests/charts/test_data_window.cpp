// The chart's data window: what it reads at the bar under the crosshair, the keyboard cursor or
// the newest bar in view (time, prices, the change against the close before, each pane's lines),
// where the panel goes, and the panel switched off and on from the chart's menu.

#include "charts/ui/ChartTexts.h"
#include "charts/ui/TGP.h"
#include "formula/TIndicators.h"
#include "formula/ui/PaneColours.h"

#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Three five-minute bars: up 1.50 from the first, then down 3.37.
struct Bar {
    // All six columns are doubles, so LoadBars can pass each one straight to SetSeries. Date and
    // time are plain digits that the readout turns into dotted year, month and day text followed
    // by hours and minutes.
    double date, time, open, high, low, close;
};
constexpr Bar kBars[] = {
    {20261214, 930, 100, 102, 99, 101},
    {20261214, 935, 101, 103, 100.5, 102.5},
    {20261214, 940, 102.5, 102.5, 98, 99.13},
};

// A pane of two lines: one from the first bar, one only from the third.
const char *const kCatalogue = R"(<?xml version="1.0" encoding="UTF-8"?>
<Catalogue><ChartIndicators>
  <Indicator><GroupName>其他指标</GroupName><SName>TWO</SName><STitle>two lines</STitle><MainWin>False</MainWin>
    <SProgram>BODY:CLOSE-OPEN;
LATE:IF(BARSCOUNT(CLOSE)&lt;3,-10000000,CLOSE-REF(CLOSE,2)),COLORRED;</SProgram></Indicator>
  <Indicator><GroupName>其他指标</GroupName><SName>MID</SName><STitle>mid price</STitle><MainWin>True</MainWin>
    <SProgram>MID:(HIGH+LOW)/2;</SProgram></Indicator>
</ChartIndicators></Catalogue>)";

// Turns the bars into one array per column and hands each array to SetSeries under its series
// name. The last argument is true only for close, the sixth and last column passed.
void LoadBars(KLineChart &chart)
{
    const char *const names[] = {"date", "time", "open", "high", "low", "close"};
    for (int column = 0; column < 6; ++column) {
        std::vector<double> values;
        for (const Bar &bar : kBars)
            values.push_back(std::array{bar.date, bar.time, bar.open, bar.high, bar.low, bar.close}[std::size_t(column)]);
        chart.SetSeries(QString::fromLatin1(names[column]), values.data(), int(values.size()), column == 5);
    }
}

// Each test gets a fresh chart of 800 by 400 pixels, with two digits, five-minute bars and the
// data window on. The three bars are loaded after the indicator catalogue.
class DataWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // The catalogue is written to a temporary file because TIndicators loads from a path. The
        // count of 2 confirms that both indicators parsed before any test runs.
        QFile file(dir.filePath(QStringLiteral("Chart.ind")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kCatalogue);
        file.close();
        catalogue.LoadFromFile(file.fileName());
        ASSERT_EQ(catalogue.Count(), 2);
        chart.SetIndicators(&catalogue);
        chart.Resize(QSize(800, 400));
        chart.Digits = 2;
        chart.SetZhouQi(TWeekStyle::wsMin5);
        chart.SetDataWindowShown(true);
        LoadBars(chart);
    }
    void KeyboardCursorOn(int bar)
    {
        // The column is a bar index. The tests call Redraw after each change of cursor or digits
        // and only then read Readout.
        chart.CursorX = bar;
        chart.CursorY = -2;
        chart.Redraw();
    }

    QTemporaryDir dir;
    TIndicators catalogue;
    KLineChart chart;
};

TEST_F(DataWindow, ThePricesAndTheChangeOfTheBarRead)
{
    // direction is 1 for a rise and -1 for a fall. It is 0 for no change or when there is no
    // earlier close.
    struct Case {
        const char *name;
        int cursorBar;  // -1: no cursor, the newest bar in view reads
        int digits;
        TWeekStyle period;
        int bar;
        const char *time, *open, *high, *low, *close, *change, *percent;
        int direction;
    };
    // The first bar has no earlier close, so its change and percent read "-". In the daily case
    // with no digits, the low 100.5 and the close 102.5 read as 101 and 103, and the change 1.50
    // reads as +2. The percent keeps two places whatever the digits.
    const Case cases[] = {
        {"the first bar has no close before it", 0, 2, TWeekStyle::wsMin5, 0, "2026.12.14 09:30", "100.00", "102.00",
         "99.00", "101.00", "-", "-", 0},
        {"a middle bar rose from the one before", 1, 2, TWeekStyle::wsMin5, 1, "2026.12.14 09:35", "101.00", "103.00",
         "100.50", "102.50", "+1.50", "+1.49%", 1},
        {"without a cursor the newest bar reads", -1, 2, TWeekStyle::wsMin5, 2, "2026.12.14 09:40", "102.50", "102.50",
         "98.00", "99.13", "-3.37", "-3.29%", -1},
        {"the product's digits", -1, 3, TWeekStyle::wsMin5, 2, "2026.12.14 09:40", "102.500", "102.500", "98.000",
         "99.130", "-3.370", "-3.29%", -1},
        {"a daily chart shows the day alone", 1, 0, TWeekStyle::wsDay, 1, "2026.12.14", "101", "103", "101", "103",
         "+2", "+1.49%", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        chart.Digits = c.digits;
        chart.SetZhouQi(c.period);
        if (c.cursorBar >= 0)
            KeyboardCursorOn(c.cursorBar);
        else {
            // Setting both to -1 leaves no cursor, so the readout falls back to the newest bar in
            // view.
            chart.CursorX = chart.CursorY = -1;
            chart.Redraw();
        }
        const BarReadout &read = chart.Readout();
        EXPECT_EQ(read.Bar, c.bar);
        EXPECT_EQ(read.Time, QString::fromLatin1(c.time));
        EXPECT_EQ(QStringList({read.Open, read.High, read.Low, read.Close}),
                  QStringList({c.open, c.high, c.low, c.close}));
        EXPECT_EQ(read.Change, QString::fromLatin1(c.change));
        EXPECT_EQ(read.ChangePercent, QString::fromLatin1(c.percent));
        EXPECT_EQ(read.Direction, c.direction);
    }
}

TEST_F(DataWindow, TheNewestBarReadsAgainAsATickMovesIt)
{
    // The newest bar starts with the close 99.13.
    ASSERT_EQ(chart.Readout().Close, QStringLiteral("99.13"));
    chart.PushBarValue(QStringLiteral("high"), false, 103, false);
    // Only this push, of close, passes true as its last flag. The readout after it is still of bar
    // 2, with a change of 103 - 102.5 = +0.50.
    chart.PushBarValue(QStringLiteral("close"), false, 103, true);
    EXPECT_EQ(chart.Readout().Bar, 2);
    EXPECT_EQ(chart.Readout().High, QStringLiteral("103.00"));
    EXPECT_EQ(chart.Readout().Close, QStringLiteral("103.00"));
    EXPECT_EQ(chart.Readout().Change, QStringLiteral("+0.50"));
    EXPECT_EQ(chart.Readout().Direction, 1);
    // A close equal to the close before gives 0.00 with no sign, 0.00% and direction 0.
    chart.PushBarValue(QStringLiteral("close"), false, 102.5, true);
    EXPECT_EQ(chart.Readout().Change, QStringLiteral("0.00")) << "no change shows no sign";
    EXPECT_EQ(chart.Readout().ChangePercent, QStringLiteral("0.00%"));
    EXPECT_EQ(chart.Readout().Direction, 0);
}

TEST_F(DataWindow, EachShownPaneReadsItsLinesAndALineNotYetComputedReadsADash)
{
    // MID is a main-window indicator and TWO has a pane of its own. RebuildPanes applies the list,
    // and the readout lists the price pane's overlay first.
    chart.ShownIndicators = {QStringLiteral("MID"), QStringLiteral("TWO")};
    chart.RebuildPanes();
    KeyboardCursorOn(1);
    std::vector<PaneReadout> panes = chart.Readout().Panes;
    ASSERT_EQ(panes.size(), 2u);
    EXPECT_EQ(panes[0].Title, QStringLiteral("MID")) << "the price pane's overlay";
    ASSERT_EQ(panes[0].Values.size(), 1u);
    // MID at bar 1 is (103 + 100.5) / 2 = 101.75.
    EXPECT_EQ(panes[0].Values[0].Text, QStringLiteral("101.75"));
    EXPECT_EQ(panes[1].Title, QStringLiteral("TWO"));
    ASSERT_EQ(panes[1].Values.size(), 2u);
    // BODY at bar 1 is 102.5 - 101 = 1.50. Its colour is taken from the readout itself, so only
    // the name and the text are checked.
    EXPECT_EQ(panes[1].Values[0], (ReadoutValue{QStringLiteral("BODY"), panes[1].Values[0].Colour, QStringLiteral("1.50")}));
    // LATE is -10000000 before the third bar, and that reads as a dash. COLORRED reads back as
    // 0x0000FF.
    EXPECT_EQ(panes[1].Values[1], (ReadoutValue{QStringLiteral("LATE"), 0x0000FF, QStringLiteral("-")}))
        << "the second bar has no close two bars before";

    KeyboardCursorOn(2);
    panes = chart.Readout().Panes;
    ASSERT_EQ(panes.size(), 2u);
    // At bar 2, LATE is 99.13 minus 101, the close two bars back, which is -1.87.
    EXPECT_EQ(panes[1].Values[1].Text, QStringLiteral("-1.87"));
    chart.Digits = 4;
    chart.Redraw();
    // BODY at bar 2 is 99.13 - 102.5 = -3.37. After Digits changes and the chart redraws, it shows
    // four places.
    EXPECT_EQ(chart.Readout().Panes[1].Values[0].Text, QStringLiteral("-3.3700")) << "the product's digits";

    // Without MID the price pane has no overlay and drops out of the readout, which leaves TWO
    // first.
    chart.ShownIndicators = {QStringLiteral("TWO")};
    chart.RebuildPanes();
    ASSERT_EQ(chart.Readout().Panes.size(), 1u) << "a price pane without overlays reads none";
    EXPECT_EQ(chart.Readout().Panes[0].Title, QStringLiteral("TWO"));
}

// The panel sits in the price pane's top-left corner, out of the way of the newest bars; a bar
// read under that corner pushes it just right of the bar.
TEST_F(DataWindow, ThePanelMakesWayForTheBarItReads)
{
    // At 150 pixels a bar, bar 0 spans the first 150 pixels of the plot, under the panel's corner;
    // bar 2 does not.
    chart.SetScale(150);  // the third bar from 300 to 450 pixels, clear of the corner
    KeyboardCursorOn(2);
    const QRect corner = chart.DataWindowRect();
    ASSERT_FALSE(corner.isEmpty());
    const QRect plot = chart.DataEngine().Painted.PlotRect;
    EXPECT_LT(corner.left(), plot.left() + 10);
    // The panel's top-left pixel is compared with LineColor passed through RgbOfBgr, the colour
    // its frame is drawn in.
    EXPECT_EQ(chart.Picture().pixel(corner.topLeft()), RgbOfBgr(chart.LineColor)) << "the panel's frame is drawn";

    KeyboardCursorOn(0);
    const QRect moved = chart.DataWindowRect();
    // Bar 0 ends 150 pixels into the plot. The moved panel must start right of that, keep its top
    // and stay inside the plot's right edge.
    const int barRight = plot.left() + 150;
    EXPECT_GT(moved.left(), barRight) << "the panel leaves the first bar in sight";
    EXPECT_EQ(moved.top(), corner.top());
    EXPECT_LE(moved.right(), plot.right());
}

TEST_F(DataWindow, TheMouseCrosshairIsFollowed)
{
    // At 40 pixels a bar, 60 pixels into the plot lies inside bar 1, which spans 40 to 80, and 20
    // pixels in lies inside bar 0.
    chart.SetScale(40);
    chart.SetShowCursor(true);
    const QRect plot = chart.DataEngine().Painted.PlotRect;
    chart.MouseMove(plot.left() + 40 + 20, 200, false);
    EXPECT_EQ(chart.Readout().Bar, 1);
    chart.MouseMove(plot.left() + 20, 200, false);
    EXPECT_EQ(chart.Readout().Bar, 0);
    // Hiding the crosshair drops the mouse position from the readout.
    chart.SetShowCursor(false);
    EXPECT_EQ(chart.Readout().Bar, 2) << "without the crosshair the newest bar reads";
}

TEST(DataWindowMenu, TheChartsMenuSwitchesThePanelOffAndOn)
{
    QWidget window;
    // The window is the chart's parent, so the chart is deleted with the window at the end of the
    // test.
    auto *chart = new TGP(&window);
    chart->resize(800, 400);
    window.resize(800, 400);
    window.show();
    LoadBars(*chart);
    // Finds the menu item by its text and triggers it. FAIL inside this lambda only returns from
    // the lambda, so the test goes on to its next expectations.
    const auto toggle = [&] {
        QMenu &menu = chart->ContextMenu();
        for (QAction *item : menu.actions())
            if (item->text() == ChartText(kTextDataWindow))
                return item->trigger();
        FAIL() << "no data window item";
    };
    // Returns false when the item is missing, so a missing item also fails the checks that expect
    // it to be checked.
    const auto checked = [&] {
        for (QAction *item : chart->ContextMenu().actions())
            if (item->text() == ChartText(kTextDataWindow))
                return item->isChecked();
        return false;
    };
    ASSERT_FALSE(chart->DataWindowShown()) << "a chart without a view of its own shows none";
    // Captured with the panel off, so the area the panel covers can be compared before and after.
    const QImage without = chart->Picture();
    toggle();
    EXPECT_TRUE(chart->DataWindowShown());
    EXPECT_TRUE(checked());
    ASSERT_FALSE(chart->DataWindowRect().isEmpty());
    EXPECT_EQ(chart->Readout().Bar, 2);
    const QRect panel = chart->DataWindowRect();
    EXPECT_NE(chart->Picture().copy(panel), without.copy(panel));
    toggle();
    EXPECT_FALSE(chart->DataWindowShown());
    EXPECT_FALSE(checked());
    EXPECT_TRUE(chart->DataWindowRect().isEmpty());
    EXPECT_EQ(chart->Picture().copy(panel), without.copy(panel)) << "the chart shows again what the panel hid";
}

}  // namespace
