// What the live line draws where: the time window of a period, the points of the ticks in it, the
// start point carried over from the window before, the price, caption and time labels, and the
// second of the hourly pruning.

#include "charts/LiveLine.h"
#include "shell/ULanguage.h"
#include "tests/charts/ChartFixtures.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The window's design size: grid from x 60 to 964 and y 50 to 382, 904 by 332 pixels.
const LiveLineLayout kLayout = LiveLineLayout::ForSize(1024, 432);

// Builds a tick entry in the store's "time=price" form; the price stays text, so its decimals come
// back exactly as written, as "1.20" does from StartPointEntry.
QString Entry(qint64 time, const char *price)
{
    return QString::number(time) + u'=' + QString::fromLatin1(price);
}

struct WindowCase {
    int period;
    const char *clock;
    const char *start;
    const char *end;
};

// A clock exactly on a boundary, 10:05:00, opens that window; period 240 at 10:07:30 falls in the
// four-hour steps from midnight, 08:00 to 12:00, and at 23:59:59 it ends at the next midnight.
TEST(LiveLineWindow, HoldsTheClocksTimeCountedFromTheHourOrFromMidnight)
{
    const WindowCase cases[] = {
        {5, "2025-03-05T10:07:30", "2025-03-05T10:05:00", "2025-03-05T10:10:00"},
        {5, "2025-03-05T10:05:00", "2025-03-05T10:05:00", "2025-03-05T10:10:00"},
        {15, "2025-03-05T10:59:59", "2025-03-05T10:45:00", "2025-03-05T11:00:00"},
        {60, "2025-03-05T10:07:30", "2025-03-05T10:00:00", "2025-03-05T11:00:00"},
        {240, "2025-03-05T10:07:30", "2025-03-05T08:00:00", "2025-03-05T12:00:00"},
        {240, "2025-03-05T23:59:59", "2025-03-05T20:00:00", "2025-03-06T00:00:00"},
        {1440, "2025-03-05T10:07:30", "2025-03-05T00:00:00", "2025-03-06T00:00:00"},
    };
    for (const WindowCase &test : cases) {
        LiveLine line;
        line.SetProduct(test.period, 5);
        line.SetWindowAt(At(test.clock));
        EXPECT_EQ(line.window(), (LiveLineWindow{At(test.start), At(test.end)}))
            << "period " << test.period << " at " << test.clock;
    }
}

// A period of 10080 minutes is not windowed: SetWindowAt leaves the 10:05 to 10:10 window of the
// earlier period-5 call in place, even for a clock two days later.
TEST(LiveLineWindow, APeriodLongerThanADayKeepsTheWindowBefore)
{
    LiveLine line;
    line.SetProduct(5, 5);
    line.SetWindowAt(At("2025-03-05T10:07:30"));
    line.SetProduct(10080, 5);
    line.SetWindowAt(At("2025-03-07T15:00:00"));
    EXPECT_EQ(line.window(), (LiveLineWindow{At("2025-03-05T10:05:00"), At("2025-03-05T10:10:00")}));
}

// Due at second 59 of minute 59 of any hour, midnight included; one second either way, or the same
// second of another minute, is not.
TEST(LiveLinePruning, IsDueAtMinute59Second59Only)
{
    EXPECT_TRUE(IsLiveLinePruneSecond(At("2025-03-05T10:59:59")));
    EXPECT_TRUE(IsLiveLinePruneSecond(At("2025-03-05T23:59:59")));
    EXPECT_FALSE(IsLiveLinePruneSecond(At("2025-03-05T10:59:58")));
    EXPECT_FALSE(IsLiveLinePruneSecond(At("2025-03-05T10:58:59")));
    EXPECT_FALSE(IsLiveLinePruneSecond(At("2025-03-05T11:00:00")));
}

// Among ticks older than the start the newest wins, 1.20 at start - 5 over 1.1 at start - 120, and
// comes back restamped to the start with its price text unchanged.
TEST(LiveLineStartPoint, TakesThePriceOfTheNewestTickBeforeTheWindow)
{
    const qint64 start = At("2025-03-05T10:05:00");
    const QStringList entries = {Entry(start - 120, "1.1"), Entry(start - 5, "1.20"), Entry(start + 10, "1.3")};
    EXPECT_EQ(StartPointEntry(entries, start), Entry(start, "1.20"));
    EXPECT_EQ(StartPointEntry(entries, start - 120), std::nullopt) << "no tick is older";
    EXPECT_EQ(StartPointEntry({Entry(start, "1.1"), Entry(start + 1, "1.2")}, start), std::nullopt)
        << "a tick at the start is not before it";
    EXPECT_EQ(StartPointEntry({}, start), std::nullopt);
    // The entry whose time is no integer throws even though a valid older tick comes before it.
    EXPECT_THROW(StartPointEntry({Entry(start - 5, "1.2"), "x=1.3"}, start), std::invalid_argument);
}

// A line of period 5 and two decimals (pad 0.1) at 10:07:30: its window is 10:05:00 to 10:10:00,
// 300 seconds over 904 pixels.
class LiveLinePlot : public testing::Test {
protected:
    // From here the window is 10:05:00 to 10:10:00, so a tick's column is 60 plus its seconds into
    // the window times 904 / 300: 150 seconds give 512, 60 give 240.8, drawn at 241.
    void SetUp() override
    {
        line.SetProduct(5, 2);
        line.SetWindowAt(At("2025-03-05T10:07:30"));
    }

    // The first pass sets the extremes; the second draws every tick with them.
    QList<QPoint> plotTwice(const QStringList &entries)
    {
        line.Plot(entries, kLayout);
        return line.Plot(entries, kLayout);
    }

    LiveLine line;
    const qint64 start = At("2025-03-05T10:05:00");
    const qint64 end = At("2025-03-05T10:10:00");
};

// The first pass leaves both extremes at 10.1, the tick plus the pad, so the scale is zero and
// nothing is drawn; the second lowers the bottom to 9.9, a range of 0.2 over 332 pixels, and the
// tick, 0.1 above the bottom, lands at 382 - 166 = 216.
TEST_F(LiveLinePlot, ALoneTickIsLeftOutUntilTheExtremesDifferThenSitsHalfWay)
{
    const QStringList entries = {Entry(start + 150, "10.00")};
    EXPECT_TRUE(line.Plot(entries, kLayout).isEmpty());
    EXPECT_EQ(line.priceScale(), 0) << "highest and lowest were equal";
    EXPECT_DOUBLE_EQ(line.highest(), 10.1);
    EXPECT_DOUBLE_EQ(line.lowest(), 10.1);

    const QList<QPoint> points = line.Plot(entries, kLayout);
    EXPECT_DOUBLE_EQ(line.lowest(), 9.9);
    EXPECT_NEAR(line.priceScale(), 332 / 0.2, 1e-6);
    EXPECT_EQ(points, (QList<QPoint>{{60, 216}, {512, 216}})) << "from the left edge to the middle";
}

// The extremes are 10.40 + 0.1 and 10.00 - 0.1, 0.6 over 332 pixels: 10.00 lands at 382 - 55.3,
// drawn at 327, and 10.40 at 382 - 276.7, drawn at 105.
TEST_F(LiveLinePlot, WithoutAnOlderTickTheLineBeginsLevelAtTheLeftEdge)
{
    const QList<QPoint> points = plotTwice({Entry(start + 60, "10.00"), Entry(start + 120, "10.40")});
    ASSERT_EQ(points.size(), 3);
    EXPECT_EQ(points[0], QPoint(60, points[1].y()));
    EXPECT_EQ(points[1].x(), 241);
    EXPECT_EQ(points[1].y(), 327) << "0.1 above the bottom of a range of 0.6";
    EXPECT_EQ(points[2], QPoint(422, 105)) << "0.1 below the top";
}

// The tick at the start itself begins the line, so no level piece is added and only two points
// remain.
TEST_F(LiveLinePlot, ATickAtTheWindowsEndIsAtTheRightEdgeAndOneSecondLaterOutside)
{
    const QList<QPoint> points = plotTwice(
        {Entry(start - 1, "20.00"), Entry(start, "10.00"), Entry(end, "10.20"), Entry(end + 1, "30.00")});
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(points[0].x(), 60);
    EXPECT_EQ(points[1].x(), 964);
    EXPECT_EQ(line.lastPoint(), points[1]);
    EXPECT_DOUBLE_EQ(line.highest(), 10.3) << "ticks outside the window leave the scale alone";
    EXPECT_DOUBLE_EQ(line.lowest(), 9.9);
}

TEST_F(LiveLinePlot, TheStartPointCarriesThePriceOfTheWindowBefore)
{
    QStringList entries = {Entry(start - 30, "10.40"), Entry(start + 150, "10.00")};
    // The restamped start point goes right after the older tick; that tick lies before the window
    // and is dropped, so the line runs from the start point to the tick at 10:07:30.
    entries.insert(1, *StartPointEntry(entries, start));
    const QList<QPoint> points = plotTwice(entries);
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(points[0], QPoint(60, 105)) << "at the left edge, at the older tick's height";
    EXPECT_EQ(points[1], QPoint(512, 327));
}

// Each malformed form, a time that is no integer, a price that is no number and an entry with no
// separator, follows a valid tick and still makes Plot throw.
TEST_F(LiveLinePlot, AMalformedEntryInTheWindowEndsThePass)
{
    for (const QString &malformed : {QStringLiteral("abc=10.0"), Entry(start + 10, "ten"), QStringLiteral("10.0")}) {
        LiveLine fresh;
        fresh.SetProduct(5, 2);
        fresh.SetWindowAt(start);
        EXPECT_THROW(fresh.Plot({Entry(start + 5, "10.00"), malformed}, kLayout), std::invalid_argument)
            << qPrintable(malformed);
    }
}

TEST_F(LiveLinePlot, SettingTheProductAgainForgetsTheExtremes)
{
    plotTwice({Entry(start + 60, "10.00"), Entry(start + 120, "10.40")});
    line.SetProduct(5, 2);
    EXPECT_EQ(line.highest(), 0);
    EXPECT_EQ(line.lowest(), 0);
}

// The shipped language pack in English while a test runs.
class EnglishTexts {
public:
    EnglishTexts()
        : language(TLanguage::English, BuiltFile(QStringLiteral("LGpack.lg")))
    {
    }

    TLanguage language;
};

TEST_F(LiveLinePlot, LabelsTheWindowsTimesTheCaptionsAndThePricesFromTheBottomUp)
{
    const EnglishTexts english;
    ASSERT_TRUE(english.language.loaded());
    plotTwice({Entry(start + 60, "10.00"), Entry(start + 120, "10.40")});
    // Price labels step 0.6 / 5 = 0.12 from 10.50 down to 9.90, each at x 10 and 10 pixels above
    // its grid row; times stand at y 392 with the date 15 lower, at the start, at two and four
    // fifths (columns 422 and 783, labels 20 pixels left of them) and at the end, 50 left of the
    // right edge.
    const QList<LiveLineLabel> expected = {
        {{10, 40}, "10.50"},
        {{10, 106}, "10.38"},
        {{10, 173}, "10.26"},
        {{10, 239}, "10.14"},
        {{10, 306}, "10.02"},
        {{10, 372}, "9.90"},
        {{62, 30}, "Live price"},
        {{758, 30}, "Last orders"},
        {{939, 30}, "Settlement"},
        {{60, 392}, "[10:05:00]"},
        {{60, 407}, "[25-03-05]"},
        {{402, 392}, "[10:07:00]"},
        {{402, 407}, "[25-03-05]"},
        {{763, 392}, "[10:09:00]"},
        {{763, 407}, "[25-03-05]"},
        {{914, 392}, "[10:10:00]"},
        {{914, 407}, "[25-03-05]"},
    };
    EXPECT_EQ(line.Labels(kLayout), expected);
    // The last price label stands 10 pixels right of the grid, on the last point's row.
    EXPECT_EQ(line.LastPriceLabel(kLayout), (LiveLineLabel{{974, 105}, "10.40"}));
}

TEST(LiveLineDigits, ThreeDecimalsPadByOneHundredthAndLabelWithThreeDecimals)
{
    LiveLine line;
    line.SetProduct(5, 3);
    line.SetWindowAt(At("2025-03-05T10:07:30"));
    EXPECT_DOUBLE_EQ(line.pad(), 0.01);
    const qint64 start = At("2025-03-05T10:05:00");
    const QStringList entries = {Entry(start + 10, "160.000"), Entry(start + 20, "160.500")};
    line.Plot(entries, kLayout);
    line.Plot(entries, kLayout);
    // A pad of 0.01 puts the extremes at 160.51 and 159.99, so the labels below step 0.52 / 5 =
    // 0.104.
    EXPECT_DOUBLE_EQ(line.highest(), 160.51);
    EXPECT_DOUBLE_EQ(line.lowest(), 159.99);
    QStringList priceTexts;
    for (const LiveLineLabel &label : line.Labels(kLayout).first(6))
        priceTexts.append(label.text);
    EXPECT_EQ(priceTexts, QStringList({"160.510", "160.406", "160.302", "160.198", "160.094", "159.990"}));
    EXPECT_EQ(line.LastPriceLabel(kLayout).text, "160.500");
}

TEST(LiveLineTimeLabels, OfA240MinuteWindowMarkEveryFifthOfFourHours)
{
    LiveLine line;
    line.SetProduct(240, 2);
    line.SetWindowAt(At("2025-03-05T10:07:30"));
    QStringList times;
    for (const LiveLineLabel &label : line.Labels(kLayout)) {
        // Only labels 10 below the grid's bottom are times; the dates 15 further down are skipped.
        // The window 08:00 to 12:00 has fifths of 48 minutes, so two and four of them give 09:36
        // and 11:12.
        if (label.topLeft.y() == kLayout.bottomEdge + 10)
            times.append(label.text);
    }
    EXPECT_EQ(times, QStringList({"[08:00:00]", "[09:36:00]", "[11:12:00]", "[12:00:00]"}));
}

}  // namespace
