// The trader's orders on the chart without a picture: the live result and the win/lose state at
// the last price, the countdown's rounding across second boundaries, the label text, where a
// time lands on the bar axis (in the bars, in a gap, past the newest bar) and the blank bars a
// close beyond the newest bar needs, and the bar view that makes room for them.

#include "charts/ChartOrders.h"
#include "shell/TextFormat.h"
#include "charts/KLineGeometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// 09:30 on a day, in wall-clock seconds.
const qint64 kNine30 = BarStartSeconds(20261214, 930);

ChartOrder UpOrder(double entry, qint64 closes = 0)
{
    return {7, true, 100, entry, 80, QStringLiteral("60"), kNine30, closes};
}

TEST(ChartOrderResult, FollowsTheLastPriceAgainstTheEntryInTheOrdersDirection)
{
    struct Case {
        bool up;
        double last;
        OrderState state;
        QString result;
    };
    const Case cases[] = {
        {true, 1853.81, OrderState::Winning, QStringLiteral("+80.00")},
        {true, 1853.79, OrderState::Losing, QStringLiteral("-100.00")},
        {true, 1853.80, OrderState::Level, QStringLiteral("0.00")},
        {false, 1853.79, OrderState::Winning, QStringLiteral("+80.00")},
        {false, 1853.81, OrderState::Losing, QStringLiteral("-100.00")},
        {false, 1853.80, OrderState::Level, QStringLiteral("0.00")},
    };
    for (const Case &c : cases) {
        ChartOrder order = UpOrder(1853.80);
        order.Up = c.up;
        EXPECT_EQ(StateAt(order, c.last), c.state) << c.up << " at " << c.last;
        EXPECT_EQ(ResultText(LiveResult(order, c.last)), c.result) << c.up << " at " << c.last;
    }
}

TEST(ChartOrderResult, FormatsAsTheOrderGridsDo)
{
    EXPECT_EQ(ResultText(8), QStringLiteral("+8.00"));
    EXPECT_EQ(ResultText(-0.004), QStringLiteral("0.00"));  // never -0.00
    EXPECT_EQ(ResultText(0.005), QStringLiteral("+0.01"));
    EXPECT_EQ(ResultText(-12.5), QStringLiteral("-12.50"));
}

TEST(ChartOrderCountdown, RoundsUpToWholeSecondsAndStopsAtZero)
{
    struct Case {
        qint64 milliseconds;
        const char *text;
    };
    const Case cases[] = {
        {41001, "00:42"}, {41000, "00:41"}, {40999, "00:41"}, {1, "00:01"},     {0, "00:00"},
        {-1500, "00:00"}, {60000, "01:00"}, {60001, "01:01"}, {3599000, "59:59"}, {3599001, "1:00:00"},
        {3723000, "1:02:03"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CountdownText(c.milliseconds), QString::fromUtf8(c.text)) << c.milliseconds;
}

TEST(ChartOrderLabel, ShowsDirectionAmountLiveResultAndCountdown)
{
    const ChartOrder order = UpOrder(1853.80, kNine30 + 120);
    const qint64 now = (kNine30 + 120) * 1000 - 41001;
    EXPECT_EQ(OrderLabel(order, QStringLiteral("买涨"), 1853.81, now), QStringLiteral("买涨 100 · +80.00 · 00:42"));
    EXPECT_EQ(OrderLabel(order, QStringLiteral("Up"), 1853.70, now + 1), QStringLiteral("Up 100 · -100.00 · 00:41"));
    EXPECT_EQ(OrderLabel(order, QStringLiteral("Up"), 1853.80, (kNine30 + 125) * 1000), QStringLiteral("Up 100 · 0.00 · 00:00"));
}

TEST(ChartOrderTime, WallSecondsIgnoreTheTimeSpec)
{
    const QDateTime local(QDate(2026, 12, 14), QTime(9, 30), Qt::LocalTime);
    const QDateTime utc(QDate(2026, 12, 14), QTime(9, 30), Qt::UTC);
    EXPECT_EQ(WallSeconds(local), kNine30);
    EXPECT_EQ(WallSeconds(utc), kNine30);
    EXPECT_EQ(WallMilliseconds(utc.addMSecs(250)), kNine30 * 1000 + 250);
}

// Five-minute bars at 09:30, 09:35 and, after a gap, 10:00.
class OrderAxis : public testing::Test {
protected:
    std::vector<qint64> starts{kNine30, kNine30 + 300, kNine30 + 1800};
    OrderTimeAxis axis{starts, 5};
};

TEST_F(OrderAxis, PlacesTimesInBarsGapsAndAheadOfTheNewestBar)
{
    struct Case {
        qint64 offset;  // seconds after 09:30
        double position;
    };
    const Case cases[] = {
        {0, 0},        {150, 0.5},   {300, 1},     {450, 1.5},
        {900, 2},      // in the gap after 09:35: the end of that bar
        {1800, 2},     {1950, 2.5},  {2100, 3},     // past the newest bar, bars of the period go on
        {3300, 7},     {-300, -1},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(axis.BarPosition(kNine30 + c.offset), c.position) << c.offset;
}

TEST_F(OrderAxis, ColumnsFollowTheFirstBarAndTheBarWidth)
{
    struct Case {
        qint64 offset;
        int firstBar;
        double barWidth;
        int column;
    };
    const Case cases[] = {
        {0, 0, 8, 55}, {150, 0, 8, 59}, {300, 1, 8, 55}, {2100, 0, 8, 79}, {2100, 2, 5, 60}, {0, 2, 5, 45},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ColumnOf(axis.BarPosition(kNine30 + c.offset), 55, c.firstBar, c.barWidth), c.column) << c.offset;
}

TEST_F(OrderAxis, BlankBarsAheadReachTheLatestClose)
{
    struct Case {
        std::vector<qint64> closes;  // seconds after 09:30
        int ahead;
    };
    const std::vector<Case> cases = {
        {{}, 0},
        {{1900}, 0},        // within the newest bar
        {{2099}, 0},
        {{2100}, 1},        // the newest bar's end: the line ends on the next bar
        {{2101}, 1},
        {{1900, 3300}, 5},  // 10:25: bars 3 to 7, the latest close counts
        {{600}, 0},
    };
    for (const Case &c : cases) {
        std::vector<ChartOrder> orders;
        for (const qint64 close : c.closes)
            orders.push_back(UpOrder(1, kNine30 + close));
        EXPECT_EQ(axis.BarsAhead(orders), c.ahead) << c.closes.size();
    }
    EXPECT_EQ(OrderTimeAxis({}, 5).BarsAhead(std::vector{UpOrder(1, kNine30)}), 0);
}

TEST(OrderView, BlankBarsAheadMoveTheNewestBarLeftButKeepItInView)
{
    struct Case {
        int ahead;
        int leftBar;
    };
    // 210 pixels of plot (320 - 2 x 55), 50 kept empty: 32 bars of 5 pixels out of 100.
    const Case cases[] = {{0, 68}, {1, 69}, {10, 78}, {31, 99}, {500, 99}};
    for (const Case &c : cases) {
        KLineGeometry geometry;
        geometry.FollowNewestBar(100);
        EXPECT_EQ(geometry.FitBars(320, 55, 55, 100, c.ahead), 32) << c.ahead;
        EXPECT_EQ(geometry.LeftBar, c.leftBar) << c.ahead;
        EXPECT_TRUE(geometry.ShowsNewestBar()) << c.ahead;
    }
}

}  // namespace
