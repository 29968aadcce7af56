// The live line drawer: the picture of a pass, and the thread against a real window and tick
// store: the window showing its pictures and following its size, the start point and the hourly
// pruning on the tick list, the flag that keeps the store's pruner off the list, and the run-log
// lines of a malformed tick.

#include "charts/ui/AlertOverlay.h"
#include "charts/ui/LiveLinePainter.h"
#include "charts/ui/UCanvas.h"
#include "charts/ui/UCanvasTick.h"
#include "marketdata/TickStore.h"
#include "tests/charts/ChartFixtures.h"
#include "tests/marketdata/MarketDataFixtures.h"
#include "tests/support/EventWait.h"

#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

const LiveLineLayout kLayout = LiveLineLayout::ForSize(1024, 432);

QString Entry(qint64 time, const char *price)
{
    return QString::number(time) + u'=' + QString::fromLatin1(price);
}

// QColor::rgb() gives an opaque value, so the pixel and the colour compare on red, green and blue
// alone.
bool IsColour(const QImage &picture, QPoint at, const QColor &colour)
{
    return picture.pixelColor(at).rgb() == colour.rgb();
}

// Scans fromX to toX inclusive and stops at the first pixel of the colour; a range with fromX past
// toX finds nothing.
bool RowHolds(const QImage &picture, int y, int fromX, int toX, const QColor &colour)
{
    for (int x = fromX; x <= toX; ++x) {
        if (IsColour(picture, QPoint(x, y), colour))
            return true;
    }
    return false;
}

// Period 5 at 10:07:30, two decimals: ticks of 10.00 at 10:06:00 and 10.40 at 10:07:00 make a line
// from (60, 327) over (241, 327) to (422, 105).
class LiveLinePicture : public testing::Test {
protected:
    void SetUp() override
    {
        line.SetProduct(5, 2);
        line.SetWindowAt(At("2025-03-05T10:07:30"));
        const QStringList entries = {Entry(At("2025-03-05T10:06:00"), "10.00"), Entry(At("2025-03-05T10:07:00"), "10.40")};
        line.Plot(entries, kLayout);
        // The first Plot only fixes the extremes, so the points come from the second.
        points = line.Plot(entries, kLayout);
    }

    QImage paint(bool feedAlive) const
    {
        QImage picture(kLayout.width, kLayout.height, QImage::Format_RGB32);
        // The first colour of the pair is the background, as the black below the grid shows;
        // feedAlive switches the current-price line.
        PaintLiveLine(picture, {Qt::black, Qt::white}, line, points, kLayout, feedAlive);
        return picture;
    }

    LiveLine line;
    QList<QPoint> points;
};

TEST_F(LiveLinePicture, DrawsTheLineInRedOverTheGridOnTheBackColour)
{
    ASSERT_EQ(line.lastPoint(), QPoint(422, 105));
    const QImage picture = paint(false);
    // (150, 327) lies on the level piece between x 60 and 241, (60, 200) on the frame's left edge,
    // (700, 116) on the first grid row, 50 + 332 / 5, and (500, 420) in the margin under the grid.
    EXPECT_TRUE(IsColour(picture, QPoint(150, 327), kLiveLineColor)) << "the level piece from the left edge";
    EXPECT_TRUE(IsColour(picture, QPoint(422, 105), kLiveLineColor));
    EXPECT_TRUE(IsColour(picture, QPoint(60, 200), kLiveLineFrameColor));
    EXPECT_TRUE(IsColour(picture, QPoint(700, 116), kLiveLineGridColor));
    EXPECT_TRUE(IsColour(picture, QPoint(500, 420), Qt::black));
}

TEST_F(LiveLinePicture, ShowsTheCurrentPriceLineOnlyWhileTheFeedIsAlive)
{
    const QPoint last = line.lastPoint();
    EXPECT_TRUE(RowHolds(paint(true), last.y(), last.x() + 1, kLayout.rightEdge, kLiveLineCurrentPriceColor));
    EXPECT_FALSE(RowHolds(paint(false), last.y(), 0, kLayout.width - 1, kLiveLineCurrentPriceColor));
}

// One product, gold with two decimals, drawn on a real window by a drawer whose server clock the
// test sets.
class LiveLineDrawer : public testing::Test {
protected:
    LiveLineDrawer() { store.CreateTempTickTSL(ProductTable({{7, "黄金", "XAUUSD", "2", "1850.00"}})); }

    std::unique_ptr<TCanvasTick> startDrawer(int period)
    {
        // The drawer reads the server clock through this lambda, so the test moves time while the
        // drawer's thread runs.
        auto drawer = std::make_unique<TCanvasTick>(store, Qt::black, Qt::white, &canvas, [this] { return now.load(); });
        drawer->SetProduct(period, 0);
        drawer->Start();
        return drawer;
    }

    // A null picture means no pass has drawn yet.
    bool shows() const { return !canvas.Picture().isNull(); }

    TickStore store;
    TfrmCanvas canvas;
    // Atomic because the drawer's thread reads it while the test writes it.
    std::atomic<qint64> now = 0;
};

TEST_F(LiveLineDrawer, ShowsItsPicturesOnTheWindowAndFollowsTheWindowsSize)
{
    now = At("2025-03-05T10:07:30");
    const qint64 start = At("2025-03-05T10:05:00");
    // The ticks 1850.40 and 1850.00 give the scale 1849.90 to 1850.50, the same shape as 10.40 and
    // 10.00, so the 10:07:30 tick lands again at (512, 327).
    store.AddHistory(0, {Entry(start - 30, "1850.40"), Entry(start + 150, "1850.00")});
    canvas.show();
    auto drawer = startDrawer(5);

    ASSERT_TRUE(WaitUntil([this] { return shows(); }));
    EXPECT_TRUE(store.TickList(0)->dcanvas) << "the store's pruner leaves the list alone";
    EXPECT_TRUE(store.Entries(0).contains(Entry(start, "1850.40"))) << "the start point joined the list";
    EXPECT_EQ(canvas.Picture().size(), canvas.size());
    EXPECT_TRUE(IsColour(canvas.grab().toImage(), QPoint(512, 327), kLiveLineColor)) << "the tick of 10:07:30";

    // The picture follows a resize only on a later pass, so the check waits for it.
    canvas.resize(800, 300);
    EXPECT_TRUE(WaitUntil([this] { return canvas.Picture().size() == QSize(800, 300); }));

    // Destroying the drawer clears the flag it set on the list.
    drawer.reset();
    EXPECT_FALSE(store.TickList(0)->dcanvas);
}

TEST_F(LiveLineDrawer, CutsItsListToTheNewestTickAtMinute59Second59AndDrawsOnFromIt)
{
    const qint64 hour = At("2025-03-05T10:00:00");
    const QString newest = Entry(hour + 3590, "1850.20");
    // The hour's ticks are at 10:01:40, 10:33:20 and 10:59:50; at 10:59:59 the list is cut to the
    // last, and at 11:00:05 the period-60 window is 11:00 to 12:00, whose start point takes that
    // tick's 1850.20 restamped to 11:00:00.
    store.AddHistory(0, {Entry(hour + 100, "1850.10"), Entry(hour + 2000, "1850.30"), newest});
    now = At("2025-03-05T10:59:59");
    auto drawer = startDrawer(60);

    ASSERT_TRUE(WaitUntil([&] { return store.Entries(0) == QStringList{newest}; }));
    EXPECT_FALSE(shows()) << "a pruning pass draws nothing";

    now = At("2025-03-05T11:00:05");
    ASSERT_TRUE(WaitUntil([this] { return shows(); }));
    EXPECT_EQ(store.Entries(0), QStringList({newest, Entry(hour + 3600, "1850.20")}))
        << "the new hour's line starts at the newest tick's price";
}

TEST_F(LiveLineDrawer, LogsAMalformedTickInEveryPassAndGoesOn)
{
    const RunLogCapture log;
    now = At("2025-03-05T10:07:30");
    // The entry with a non-numeric time follows a valid tick; the start-point check logs it and
    // each drawing pass logs it again, so more than one Execute line shows the drawer kept
    // running. The log lines are matched exactly, spacing included.
    store.AddHistory(0, {Entry(At("2025-03-05T10:06:00"), "1850.00"), QStringLiteral("abc=1850.10")});
    auto drawer = startDrawer(5);

    EXPECT_TRUE(WaitUntil([&] {
        return log.count(QStringLiteral(" Log:  TCanvasTick.checkStartx:'abc' is not a valid integer value")) > 0
            && log.count(QStringLiteral(" Log: TCanvasTick.Execute 'abc' is not a valid integer value")) > 1;
    })) << qPrintable(log.text());
}

// The trader's open orders over the line: each within the prices shown as a line at its entry
// price from its entry to its close, clipped to the window, in the colour of whether it wins at the
// last price, with its label; one whose price lies outside the prices shown is left out. Alerts
// cross the grid, solid while armed, dotted once fired.
TEST(LiveLineOrders, AreDrawnAtTheirPriceAcrossTheirTimeInTheColourOfTheirState)
{
    const LiveLineLayout layout = LiveLineLayout::ForSize(1024, 432);
    LiveLine line;
    line.SetProduct(5, 2);
    const qint64 start = At("2025-03-05T10:05:00");
    // The window is 10:05 to 10:10 and the ticks set the scale 9.90 to 10.50, so prices of 10.20
    // and 10.10 fall inside it and 12.00 does not.
    line.SetWindowAt(start + 150);
    const QStringList entries = {QString::number(start + 30) + QStringLiteral("=10.00"),
                                 QString::number(start + 120) + QStringLiteral("=10.40")};
    line.Plot(entries, layout);
    const QList<QPoint> points = line.Plot(entries, layout);
    // This order closes at start + 600, past the window's end at start + 300; the losing one runs
    // from start + 20 to start + 90.
    const ChartOrder winning{1, true, 100, 10.20, 80, QStringLiteral("5"), start + 60, start + 600};
    const ChartOrder losing{2, false, 50, 10.10, 40, QStringLiteral("5"), start + 20, start + 90};
    const ChartOrder outside{3, true, 10, 12.00, 8, QStringLiteral("5"), start + 20, start + 90};
    PriceAlert armed;
    armed.Price = 10.30;
    PriceAlert fired = armed;
    fired.Price = 10.05;
    fired.Disarmed = true;
    PriceAlert beyond = armed;
    beyond.Price = 12.00;
    QImage picture(layout.width, layout.height, QImage::Format_RGB32);
    PaintLiveLine(picture, {Qt::white, Qt::black}, line, points, layout, true,
                  {{winning, losing, outside}, (start + 150) * 1000, {armed, fired, beyond}});

    const std::optional<int> winningRow = line.RowAt(10.20, layout);
    const std::optional<int> losingRow = line.RowAt(10.10, layout);
    ASSERT_TRUE(winningRow && losingRow);
    EXPECT_FALSE(line.RowAt(12.00, layout)) << "outside the prices shown";
    // OR-ing in full alpha compares opaque values, and the fractional column is rounded to a
    // pixel.
    const auto pixel = [&](double x, int y) { return picture.pixel(qRound(x), y) | 0xFF000000; };
    // With the last price 10.40 above both orders, the up order at 10.20 shows red and the down
    // one at 10.10 light blue.
    EXPECT_EQ(pixel(line.ColumnAt(start + 200, layout), *winningRow), qRgb(255, 0, 0)) << "an up order above its price";
    EXPECT_EQ(pixel(line.ColumnAt(start + 60, layout), *losingRow), qRgb(104, 180, 255)) << "a down order above its price";
    EXPECT_EQ(pixel(line.ColumnAt(start + 91, layout) + 2, *losingRow), qRgb(255, 255, 255)) << "it ends at its close";
    EXPECT_EQ(pixel(layout.rightEdge + 3, *winningRow), qRgb(255, 255, 255)) << "a close past the window ends at its edge";

    const std::optional<int> armedRow = line.RowAt(10.30, layout);
    const std::optional<int> firedRow = line.RowAt(10.05, layout);
    ASSERT_TRUE(armedRow && firedRow);
    // Both alert lines are sampled over six pixels from the column of the window's clock; an armed
    // line fills all six, a fired one some but not all.
    const int across = qRound(line.ColumnAt(start + 150, layout));
    for (int x = across; x < across + 6; ++x)
        EXPECT_EQ(pixel(x, *armedRow), AlertColour(AlertState::Armed) | 0xFF000000) << "solid while armed, at " << x;
    int grey = 0;
    for (int x = across; x < across + 6; ++x)
        grey += pixel(x, *firedRow) == (AlertColour(AlertState::Fired) | 0xFF000000);
    EXPECT_GT(grey, 0) << "a fired alert's line";
    EXPECT_LT(grey, 6) << "dotted";
}

}  // namespace
