// The trader's orders as the K-line chart draws them: the line at the entry price from the entry
// to the close (past the newest bar, with blank bars ahead), its label and colour by whether it
// wins at the last price, the settled markers and their switch, probed in the chart's picture.

#include "charts/ui/KLineChart.h"
#include "charts/ui/TGP.h"
#include "charts/ui/ChartTexts.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

// Number of bars LoadBars loads, so the newest bar is index 19 and a close at BarTime(25) lies
// five bars past it.
constexpr int kBars = 20;
// Expected background colour; Pixel forces full alpha, so it compares equal to an opaque qRgb
// value.
constexpr QRgb kBlack = qRgb(0, 0, 0);
// Wall-clock start of bar 0, 09:30 on the test day; every BarTime counts from it.
const qint64 kFirstBar = BarStartSeconds(20261214, 930);

// Start time of a bar by its index, five minutes a bar: BarTime(5) is 09:55 and BarTime(25) is
// 11:35, the times the tooltip test expects for entry and close.
qint64 BarTime(double bar)
{
    return kFirstBar + qint64(bar * 300);
}

// Twenty five-minute bars from 09:30 between 100 and 102, the last closing at `lastClose`.
void LoadBars(KLineChart &chart, double lastClose)
{
    // One vector per series, in the order of the names below: date, time, open, high, low, close.
    std::array<std::vector<double>, 6> columns;
    for (int bar = 0; bar < kBars; ++bar) {
        // Minutes since midnight; bar 7 gives 570 + 35 = 605, written below as hhmm 1005 through
        // minutes / 60 * 100 + minutes % 60.
        const int minutes = 9 * 60 + 30 + 5 * bar;
        // Even bars close at 100.5 and odd bars at 101.5, inside the 100 to 102 range. The newest
        // bar takes lastClose, which decides whether an order entered at 101 wins, loses or is
        // level.
        const double close = bar == kBars - 1 ? lastClose : 101 + (bar % 2 ? 0.5 : -0.5);
        // Each pair gives a column index and this bar's value: a fixed date, open 101, high 102,
        // low 100 and the close computed above.
        for (const auto &[column, value] : {std::pair{0, 20261214.0}, {1, double(minutes / 60 * 100 + minutes % 60)},
                                            {2, 101.0}, {3, 102.0}, {4, 100.0}, {5, close}})
            columns[std::size_t(column)].push_back(value);
    }
    // Series names the chart reads. PushBarValue later changes the newest bar through the same
    // "close" name.
    const char *const names[] = {"date", "time", "open", "high", "low", "close"};
    // The last argument is true only for the close series, which is set last.
    for (int column = 0; column < 6; ++column)
        chart.SetSeries(QString::fromLatin1(names[column]), columns[std::size_t(column)].data(), kBars, column == 5);
}

// An 800 by 400 chart with one indicator window and five-minute bars. Its picture is probed pixel
// by pixel against the DrawnOrders list it reports.
class DrawnOrders : public testing::Test {
protected:
    void SetUp() override
    {
        chart.SetTechWindows(1);
        chart.Resize(QSize(800, 400));
        chart.SetZhouQi(TWeekStyle::wsMin5);
        chart.Digits = 2;
        chart.ShowBar3d = false;
        // The clock stands 41.001 s before the close at BarTime(25). The countdown rounds up to
        // whole seconds, so every label here ends in 00:42.
        chart.OrderClock = [] { return BarTime(25) * 1000 - 41001; };
        LoadBars(chart, 101.5);
    }
    // An up order at 101 from bar 5 to five bars after the newest.
    static ChartOrder Order() { return {42, true, 100, 101, 80, QStringLiteral("60"), BarTime(5), BarTime(25)}; }
    // ORs in 0xFF000000 so that the picture's alpha never spoils a comparison with an opaque qRgb
    // value.
    QRgb Pixel(int x, int y) const { return chart.Picture().pixel(x, y) | 0xFF000000; }
    // The plot rectangle and value range of the last paint, used to work out where a price should
    // land.
    const PaneResults &Painted() { return chart.DataEngine().Painted; }

    KLineChart chart;
};

TEST_F(DrawnOrders, TheLineRunsAtTheEntryPriceFromEntryToACloseBeyondTheNewestBar)
{
    // At 30 pixels a bar, twenty bars fit in the plot.
    chart.SetScale(30);  // all twenty bars fit, but not five more
    ASSERT_EQ(chart.LeftBar(), 0);
    // The close five bars past the newest needs blank bars ahead, so setting the order scrolls the
    // view right.
    chart.SetOrders({Order()}, {});
    EXPECT_GT(chart.LeftBar(), 0) << "the view moves on to blank bars ahead";
    ASSERT_EQ(chart.DrawnOrders().size(), 1u);
    const DrawnOrder &drawn = chart.DrawnOrders().front();
    const QRect plot = Painted().PlotRect;
    // Pixels per price unit. The expected row is the plot bottom less 101's distance above
    // MinValue times this, within one pixel for rounding.
    const double perUnit = plot.height() / (Painted().MaxValue - Painted().MinValue);
    EXPECT_NEAR(drawn.Row, plot.bottom() + 1 - (101 - Painted().MinValue) * perUnit, 1.0);
    // Columns step 30 pixels a bar from LeftBar: the entry at bar 5 and the close at bar 25.
    EXPECT_EQ(drawn.FirstColumn, plot.left() + (5 - chart.LeftBar()) * 30);
    EXPECT_EQ(drawn.LastColumn, plot.left() + (25 - chart.LeftBar()) * 30);
    EXPECT_LE(drawn.LastColumn, plot.right()) << "blank bars ahead reach the close";
    EXPECT_EQ(drawn.Text, QStringLiteral("买涨 100 · +80.00 · 00:42"));

    // Past the newest bar only the line is drawn: red (winning) on the row, background around it.
    const int ahead = plot.left() + (kBars + 2 - chart.LeftBar()) * 30;
    EXPECT_EQ(Pixel(ahead, drawn.Row), qRgb(255, 0, 0));
    // Black just above and three pixels below the row: the line is thin and no candle shares the
    // column.
    EXPECT_EQ(Pixel(ahead, drawn.Row - 1), kBlack);
    EXPECT_EQ(Pixel(ahead, drawn.Row + 3), kBlack);
    EXPECT_EQ(Pixel(drawn.LastColumn + 3, drawn.Row), kBlack) << "the line ends at the close";
    // The top centre of the label shows the label's ground in the winning red.
    EXPECT_EQ(Pixel(drawn.Label.center().x(), drawn.Label.top()), qRgb(255, 0, 0)) << "the label's ground";

    const int row = drawn.Row;  // the drawn orders go with the next repaint
    chart.SetOrders({}, {});
    EXPECT_EQ(chart.LeftBar(), 0) << "without the order the view is as it was";
    EXPECT_NE(Pixel(ahead, row), qRgb(255, 0, 0));
}

// Against an entry at 101: a last price of 101.5 wins (red), 100.5 loses (light blue) and 101 is
// level (orange). The countdown stays at 00:42 because the clock is fixed.
TEST_F(DrawnOrders, TheLabelAndTheColourFollowTheLastPrice)
{
    struct Case {
        double lastClose;
        const char *label;
        QRgb colour;
    };
    const Case cases[] = {
        {101.5, "买涨 100 · +80.00 · 00:42", qRgb(255, 0, 0)},
        {100.5, "买涨 100 · -100.00 · 00:42", qRgb(104, 180, 255)},
        {101, "买涨 100 · 0.00 · 00:42", qRgb(255, 128, 64)},
    };
    chart.SetOrders({Order()}, {});
    for (const Case &c : cases) {
        // Replaces the newest bar's close. The label and colour must follow it without SetOrders
        // being called again.
        chart.PushBarValue(QStringLiteral("close"), false, c.lastClose, true);
        ASSERT_EQ(chart.DrawnOrders().size(), 1u) << c.lastClose;
        const DrawnOrder &drawn = chart.DrawnOrders().front();
        EXPECT_EQ(drawn.Text, QString::fromUtf8(c.label));
        // Two pixels short of the close's column, still on the line, so this reads the line's
        // colour.
        EXPECT_EQ(Pixel(drawn.LastColumn - 2, drawn.Row), c.colour) << c.lastClose;
    }
}

TEST_F(DrawnOrders, SettledMarkersShowTheirResultAndHideFromTheMenu)
{
    // A won up order settled at 101.5 on bar 10 with result 80, and a lost down order settled at
    // 100.5 on bar 12 with result -50.
    const SettledChartOrder won{7, true, 100, 101.5, BarTime(10), 80};
    const SettledChartOrder lost{8, false, 50, 100.5, BarTime(12), -50};
    chart.SetOrders({}, {won, lost});
    ASSERT_EQ(chart.DrawnOrders().size(), 2u);
    const DrawnOrder &first = chart.DrawnOrders().front();
    EXPECT_TRUE(first.Settled);
    EXPECT_EQ(first.Text, QStringLiteral("赢 +80.00"));
    EXPECT_EQ(chart.DrawnOrders().back().Text, QStringLiteral("输 -50.00"));
    // A marker spans FirstColumn to LastColumn; its centre shows red for the won order.
    const int centre = (first.FirstColumn + first.LastColumn) / 2;
    const int row = first.Row;  // the drawn orders go with the next repaint
    EXPECT_EQ(Pixel(centre, row), qRgb(255, 0, 0));
    // The hit test returns a pointer into DrawnOrders, so the pointer is compared with the
    // element's address.
    EXPECT_EQ(chart.OrderLabelAt(first.Label.center()), &first);
    // Details show the settlement price with the two digits set in SetUp. On failure the whole
    // text is printed.
    EXPECT_TRUE(chart.OrderDetails(first).contains(QStringLiteral("结算价 101.50"))) << chart.OrderDetails(first).toStdString();

    // Hiding settled orders drops them from DrawnOrders and from the picture together.
    chart.SetSettledOrdersShown(false);
    EXPECT_TRUE(chart.DrawnOrders().empty());
    EXPECT_NE(Pixel(centre, row), qRgb(255, 0, 0));
}

// Two open orders that differ only in Id, plus a settled one at the same entry price on the newest
// bar, would all put their labels on one spot.
TEST_F(DrawnOrders, LabelsOfOrdersOnTheSameSpotStackInsteadOfCovering)
{
    ChartOrder second = Order();
    second.Id = 43;
    const SettledChartOrder settled{7, true, 100, 101, BarTime(19), 80};
    chart.SetOrders({Order(), second}, {settled});
    ASSERT_EQ(chart.DrawnOrders().size(), 3u);
    // Every pair of the three labels is checked, since any two of them could overlap.
    for (std::size_t one = 0; one < 3; ++one)
        for (std::size_t other = one + 1; other < 3; ++other)
            EXPECT_FALSE(chart.DrawnOrders()[one].Label.intersects(chart.DrawnOrders()[other].Label)) << one << " " << other;
    // DrawnOrders keeps the order SetOrders was given, so index 1 is the second open order, Id 43.
    EXPECT_EQ(chart.OrderLabelAt(chart.DrawnOrders()[1].Label.center())->Id, 43);
}

// A bar over the chart where labels would go: they move left along their rows, beside their
// lines and markers, still stacked, still inside the plot.
TEST_F(DrawnOrders, LabelsKeepLeftOfAWidgetCoveringTheChart)
{
    // At 30 pixels a bar the labels sit far enough right that moving left keeps them in the plot.
    chart.SetScale(30);  // the orders' ends well right of the plot's left edge
    ChartOrder second = Order();
    second.Id = 43;
    const SettledChartOrder settled{7, true, 100, 101, BarTime(19), 80};
    chart.SetOrders({Order(), second}, {settled});
    ASSERT_EQ(chart.DrawnOrders().size(), 3u);
    QRect covered;
    std::vector<QRect> before;
    for (const DrawnOrder &drawn : chart.DrawnOrders()) {
        // The union of all three labels, before any is moved.
        covered |= drawn.Label;
        before.push_back(drawn.Label);
    }
    // Keeps only the rightmost 40 pixels of that union as the covered part.
    covered.setLeft(covered.right() - 40);  // over the right end of the rightmost labels
    chart.SetCoveredArea(covered);
    ASSERT_EQ(chart.DrawnOrders().size(), 3u);
    const QRect plot = Painted().PlotRect;
    for (std::size_t one = 0; one < 3; ++one) {
        const DrawnOrder &drawn = chart.DrawnOrders()[one];
        EXPECT_FALSE(drawn.Label.intersects(covered)) << one;
        EXPECT_TRUE(plot.contains(drawn.Label)) << one;
        // A label that met the covered part now ends two pixels left of it. One that did not stays
        // exactly where it was.
        if (before[one].intersects(covered))
            EXPECT_EQ(drawn.Label.right(), covered.left() - 2) << one << ": as close to the covered part as it may";
        else
            EXPECT_EQ(drawn.Label, before[one]) << one << ": clear of it, where it was";
        for (std::size_t other = one + 1; other < 3; ++other)
            EXPECT_FALSE(drawn.Label.intersects(chart.DrawnOrders()[other].Label)) << one << " " << other;
    }
    // A previewed order's label obeys the same covered area.
    chart.SetOrderPreview(Order());
    ASSERT_FALSE(chart.PreviewLabel().isEmpty());
    EXPECT_FALSE(chart.PreviewLabel().intersects(covered)) << "the preview's label as well";
    EXPECT_EQ(chart.PreviewLabel().right(), covered.left() - 2);
}

// The countdown's second: only the labels are drawn again, and the picture is then what a whole
// repaint at that time paints.
TEST_F(DrawnOrders, ACountdownSecondRedrawsOnlyTheLabelsAsAWholeRepaintWould)
{
    // A mutable clock, captured by reference, so the test can step time between refreshes.
    qint64 now = BarTime(25) * 1000 - 41001;
    chart.OrderClock = [&now] { return now; };
    ChartOrder second = Order();
    second.Id = 43;
    // A second order at 100.5 with a later close, so its label differs from the first.
    second.EntryPrice = 100.5;
    second.Closes = BarTime(26);
    chart.SetOrders({Order(), second}, {});
    ASSERT_EQ(chart.DrawnOrders().size(), 2u);
    const std::vector<DrawnOrder> before = chart.DrawnOrders();

    // One second later: 00:42 becomes 00:41, which keeps the label's width.
    now += 1000;
    // Returns the rectangles it redrew, or nothing when a whole repaint is needed instead.
    const std::optional<std::vector<QRect>> changed = chart.RefreshCountdowns();
    ASSERT_TRUE(changed);
    ASSERT_EQ(changed->size(), 2u);
    EXPECT_EQ((*changed)[0], before[0].Label);
    EXPECT_EQ((*changed)[1], before[1].Label);
    EXPECT_EQ(chart.DrawnOrders()[0].Text, QStringLiteral("买涨 100 · +80.00 · 00:41"));
    // A copy is taken, because Render(false) repaints the same picture.
    const QImage refreshed = chart.Picture().copy();
    chart.Render(false);
    EXPECT_EQ(refreshed, chart.Picture()) << "the same picture as a whole repaint";

    // An empty list, not std::nullopt: nothing needed redrawing and no whole repaint is asked for.
    EXPECT_EQ(chart.RefreshCountdowns(), std::vector<QRect>{}) << "within the same second nothing changes";
}

TEST_F(DrawnOrders, ACountdownLabelThatChangesSizeOrLiesUnderAPanelAsksForAWholeRepaint)
{
    // Exactly one hour left shows "1:00:00"; a second later it shows "59:59", a narrower label.
    qint64 now = BarTime(25) * 1000 - 3600 * 1000;  // "1:00:00", then "59:59": narrower
    chart.OrderClock = [&now] { return now; };
    chart.SetOrders({Order()}, {});
    now += 1000;
    // A label that changes size cannot be redrawn in its old rectangle, so RefreshCountdowns
    // returns std::nullopt.
    EXPECT_FALSE(chart.RefreshCountdowns());

    now = BarTime(25) * 1000 - 41001;
    // With the data window on, the label may lie under it. Which result is expected depends on
    // whether the two rectangles meet.
    chart.SetDataWindowShown(true);
    chart.SetOrders({Order()}, {});
    ASSERT_EQ(chart.DrawnOrders().size(), 1u);
    const QRect label = chart.DrawnOrders().front().Label;
    now += 1000;
    if (chart.DataWindowRect().intersects(label))
        EXPECT_FALSE(chart.RefreshCountdowns()) << "the panel was drawn over the label";
    else
        EXPECT_TRUE(chart.RefreshCountdowns());
}

TEST(DrawnOrdersMenu, TheChartMenuSwitchesTheSettledOrders)
{
    QWidget window;
    // The window is the chart's parent and deletes it.
    TGP *chart = new TGP(&window);
    QMenu &menu = chart->ContextMenu();
    QAction *item = nullptr;
    // Finds the settled-orders item by its text. If the text matches more than once, the last
    // match wins.
    for (QAction *action : menu.actions())
        if (action->text() == ChartText(kTextShowSettledOrders))
            item = action;
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isChecked());
    // Triggering the checked item switches the settled orders off.
    item->trigger();
    EXPECT_FALSE(chart->SettledOrdersShown());
    chart->SetSettledOrdersShown(true);
    // The state is changed outside the menu; building the menu again syncs the check mark.
    chart->ContextMenu();
    EXPECT_TRUE(item->isChecked()) << "the menu shows the chart's state as it pops up";
}

TEST(DrawnOrdersTooltip, HoveringAnOrdersLabelShowsItsDetails)
{
    QWidget window;
    window.resize(800, 400);
    TGP *chart = new TGP(&window);
    chart->resize(800, 400);
    // The window is shown so that mapToGlobal and the tooltip work on a real screen position.
    window.show();
    chart->SetTechWindows(1);
    chart->SetZhouQi(TWeekStyle::wsMin5);
    chart->Digits = 2;
    chart->OrderClock = [] { return BarTime(25) * 1000 - 41001; };
    LoadBars(*chart, 101.5);
    chart->SetOrders({{42, true, 100, 101, 80, QStringLiteral("60"), BarTime(5), BarTime(25)}}, {});
    ASSERT_EQ(chart->DrawnOrders().size(), 1u);
    const DrawnOrder &drawn = chart->DrawnOrders().front();
    // The details are seven lines in a fixed order: id, direction and amount, period, entry price
    // and time, close time and expected result.
    EXPECT_EQ(chart->OrderDetails(drawn).split(u'\n'),
              (QStringList{QStringLiteral("订单 42"), QStringLiteral("买涨 100"), QStringLiteral("时段 60"),
                           QStringLiteral("下单价 101.00"), QStringLiteral("下单时间 2026-12-14 09:55:00"),
                           QStringLiteral("到期时间 2026-12-14 11:35:00"), QStringLiteral("预收益 +80.00")}));

    const QPoint over = drawn.Label.center();
    // A tooltip request at the label's centre, delivered at once by sendEvent.
    QHelpEvent onLabel(QEvent::ToolTip, over, chart->mapToGlobal(over));
    QApplication::sendEvent(chart, &onLabel);
    EXPECT_EQ(QToolTip::text(), chart->OrderDetails(drawn));
}

}  // namespace
