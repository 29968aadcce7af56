// The sandbox's chart-history service on loopback, asked by real containers: history for M1,
// M5, H1 and D1 made from the price walk, brought up to date as the clock moves, live ticks
// folded into the last bar or opening the next, and peers that break the protocol.

#include "charts/UChartData.h"
#include "sandbox/ChartHistoryService.h"
#include "sandbox/SandboxClock.h"
#include "sandbox/SandboxDatabase.h"
#include "sandbox/SandboxMarket.h"
#include "tests/charts/ChartFixtures.h"
#include "tests/support/EventWait.h"
#include "wire/ChartPeriods.h"

#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A fixed seed makes the price walk repeatable, so the tests can recompute any stored price with
// priceAt.
constexpr quint64 kWalkSeed = 20261216;

class ChartHistoryServiceTest : public testing::Test {
protected:
    // The service starts on a Wednesday morning, and fills its bars from then back.
    void SetUp() override
    {
        // Thirty seconds into 10:00 UTC, so the current minute, five-minute, hour and day bars all
        // have just begun and are still partial.
        clock.setNow(QDateTime::fromSecsSinceEpoch(At("2026-12-16T10:00:30"), Qt::UTC));
        // The service is built over the database, clock and market members, which are declared
        // earlier and so exist first; listening on port 0 takes any free loopback port, read back
        // through port().
        service = std::make_unique<ChartHistoryService>(database, clock, market);
        ASSERT_TRUE(service->listen(QHostAddress::LocalHost, 0));
    }

    // The bars of `symbol` in `period` as a container receives them.
    std::unique_ptr<TChartDataContainer> historyOf(quint32 period, const QString &symbol = QStringLiteral("XAUUSD"))
    {
        // Each call makes a fresh container aimed at the loopback service and waits for its
        // history reply.
        auto container = std::make_unique<TChartDataContainer>();
        container->HistoryHost = QStringLiteral("127.0.0.1");
        container->HistoryPort = service->port();
        container->SetRequest(RequestFor(symbol, period));
        bool loaded = false;
        container->OnHistoryLoaded = [&](TChartDataContainer *) { loaded = true; };
        container->RequestHistory();
        EXPECT_TRUE(WaitUntil([&] { return loaded; })) << "period " << period;
        // The callback captures the local flag by reference, so it is cleared before the flag goes
        // out of scope and a later load cannot write to it.
        container->OnHistoryLoaded = nullptr;
        return container;
    }

    // Copies the bars in the container's own order, which the tests expect to run oldest first.
    static QList<TChartData> barsOf(const TChartDataContainer &container)
    {
        QList<TChartData> bars;
        for (qsizetype index = 0; index < container.Count(); ++index)
            bars.append(*container.Bar(index));
        return bars;
    }

    // Uses the first product, which the first test asserts is XAUUSD, so prices match the bars
    // asked for under that symbol.
    double priceAt(qint64 second) const { return market.priceAt(market.products().first(), second); }

    // Members are built in declaration order: the folder must exist before the database file
    // inside it, and the database before the market that reads it.
    QTemporaryDir folder;
    SandboxDatabase database{folder.filePath(QStringLiteral("sandbox.db"))};
    SandboxClock clock;
    SandboxMarket market{database, kWalkSeed};
    std::unique_ptr<ChartHistoryService> service;
};

TEST_F(ChartHistoryServiceTest, EachPeriodGetsItsLatestBarsNewestLastUpToTheCurrentPeriod)
{
    const struct {
        quint32 period;
        qsizetype count;
    } cases[] = {
        {1, charthistory::kMaxBarsPerReply},
        {5, charthistory::kMaxBarsPerReply},
        {60, ChartHistoryService::kStoredDays * 24 + 1},  // the stored days and the current hour
        {1440, ChartHistoryService::kStoredDays + 1},
    };
    ASSERT_EQ(market.products().first().feedSymbol, QStringLiteral("XAUUSD"));
    for (const auto &[period, count] : cases) {
        SCOPED_TRACE(period);
        const auto container = historyOf(period);
        const QList<TChartData> bars = barsOf(*container);
        ASSERT_EQ(bars.size(), count);
        // At 10:00:30 the newest bar starts at 10:00:00 for M1, M5 and H1, and at midnight of the
        // 16th for D1.
        EXPECT_EQ(bars.last().Time, chartperiod::PeriodStart(period, clock.nowSeconds()));
        for (qsizetype index = 0; index < bars.size(); ++index) {
            EXPECT_EQ(bars[index].Time, chartperiod::PeriodStart(period, bars[index].Time));
            if (index > 0) {
                EXPECT_GT(bars[index].Time, bars[index - 1].Time);
            }
            EXPECT_LE(bars[index].Low, std::min(bars[index].Open, bars[index].Close));
            EXPECT_GE(bars[index].High, std::max(bars[index].Open, bars[index].Close));
        }
    }
}

TEST_F(ChartHistoryServiceTest, MinuteBarsFollowTheWalkAndLongerBarsAreMadeOfThem)
{
    const QList<TChartData> minutes = barsOf(*historyOf(1));
    // The second to last minute is the last finished one, since the newest minute is the current
    // partial one; its open is the walk's price at its start and its close the last sample taken
    // inside it.
    const TChartData &stored = minutes[minutes.size() - 2];
    EXPECT_EQ(stored.Open, priceAt(stored.Time));
    EXPECT_EQ(stored.Close, priceAt(stored.Time + 60 - ChartHistoryService::kSampleSeconds));
    for (const quint32 period : {5u, 60u}) {
        SCOPED_TRACE(period);
        const QList<TChartData> bars = barsOf(*historyOf(period));
        // The bars whose minutes all came in the reply of minutes.
        int whole = 0;
        // The newest bar is still partial and is left out; for each other bar the minutes falling
        // in its period are gathered.
        for (const TChartData &bar : bars.sliced(0, bars.size() - 1)) {
            QList<TChartData> parts;
            std::ranges::copy_if(minutes, std::back_inserter(parts),
                                 [&](const TChartData &minute) { return chartperiod::PeriodStart(period, minute.Time) == bar.Time; });
            // A bar counts as whole only if all its minutes arrived and the first of them starts
            // the bar; a five-minute bar needs 5, an hour bar 60, and a bar the minute reply only
            // reaches partway is skipped.
            if (parts.size() < period || parts.first().Time != bar.Time)
                continue;
            ++whole;
            EXPECT_EQ(bar.Open, parts.first().Open) << TextOf(bar.Time);
            EXPECT_EQ(bar.Close, parts.last().Close) << TextOf(bar.Time);
            EXPECT_EQ(bar.High, std::ranges::max(parts, {}, &TChartData::High).High) << TextOf(bar.Time);
            EXPECT_EQ(bar.Low, std::ranges::min(parts, {}, &TChartData::Low).Low) << TextOf(bar.Time);
        }
        // Requiring at least 20 compared bars keeps the loop from passing with nothing checked.
        EXPECT_GE(whole, 20);
    }
}

TEST_F(ChartHistoryServiceTest, MinuteBarsRunWithoutGapsToTheCurrentMinuteWhereverTheClockMoves)
{
    // A first request before any move, so each later request must bring already stored bars up to
    // the moved clock.
    historyOf(1);
    const struct {
        const char *name;
        qint64 seconds;
    } moves[] = {{"three hours on", 3 * 3600}, {"a month back", -30 * 86400}, {"a day on", 86400}};
    // The moves add up: three hours on, then a month back from there, then a day on.
    for (const auto &[name, seconds] : moves) {
        SCOPED_TRACE(name);
        clock.advance(seconds);
        const QList<TChartData> bars = barsOf(*historyOf(1));
        ASSERT_EQ(bars.size(), charthistory::kMaxBarsPerReply);
        EXPECT_EQ(bars.last().Time, chartperiod::PeriodStart(1, clock.nowSeconds()));
        // ASSERT stops at the first gap so one hole does not flood the output.
        for (qsizetype index = 1; index < bars.size(); ++index)
            ASSERT_EQ(bars[index].Time, bars[index - 1].Time + 60) << "a gap before " << TextOf(bars[index].Time);
    }
}

TEST_F(ChartHistoryServiceTest, LiveTicksChangeTheLastBarUntilTheNextPeriodOpensABar)
{
    const struct {
        quint32 period;
        qint64 seconds;
    } cases[] = {{1, 60}, {5, 300}, {60, 3600}, {1440, 86400}};
    for (const auto &[period, seconds] : cases) {
        SCOPED_TRACE(period);
        const auto container = historyOf(period);
        const qsizetype count = container->Count();
        const TChartData last = *container->LastBar();
        QList<bool> opened;
        // Records for each tick whether it opened a new bar.
        container->OnBarChanged = [&](TChartDataContainer *, const TickRecord &, bool isNew, const TChartData &) {
            opened.append(isNew);
        };

        // A tick one second before the period ends, above the bar's high, stays in the last bar
        // and raises both its high and its close while leaving its open.
        const double high = last.High + 1;
        container->AddTick(TickAt("XAUUSD", last.Time + seconds - 1, high));
        EXPECT_EQ(container->Count(), count);
        EXPECT_EQ(container->LastBar()->High, high);
        EXPECT_EQ(container->LastBar()->Close, high);
        EXPECT_EQ(container->LastBar()->Open, last.Open);

        // A tick exactly at the next period's start opens a new bar whose open is that tick's
        // price; for an M5 bar at 10:00:00 these ticks fall at 10:04:59 and 10:05:00.
        container->AddTick(TickAt("XAUUSD", last.Time + seconds, 1234.5));
        EXPECT_EQ(container->Count(), count + 1);
        EXPECT_EQ(container->LastBar()->Time, last.Time + seconds);
        EXPECT_EQ(container->LastBar()->Open, 1234.5);
        EXPECT_EQ(opened, (QList<bool>{false, true}));
    }
}

TEST_F(ChartHistoryServiceTest, AnUnknownSymbolGetsTheHeaderAndNoBars)
{
    // historyOf still returns because a reply with only a header counts as loaded.
    EXPECT_EQ(historyOf(5, QStringLiteral("NOSUCH"))->Count(), 0);
}

TEST_F(ChartHistoryServiceTest, APeerThatSendsAnythingButARequestLosesItsConnectionAlone)
{
    // A well-formed request whose first byte, the low byte of the little-endian command, is
    // changed so the command is no longer 100.
    QByteArray otherCommand = charthistory::requestMessage(RequestFor(QStringLiteral("XAUUSD"), 5));
    otherCommand[0] = 7;
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"another command", framedlink::frame(otherCommand, true)},
        {"a short request", framedlink::frame(otherCommand.first(40), true)},
        {"a frame without end", QByteArray(framedlink::kMaxFrameSize + 1, 'x')},
    };
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        QTcpSocket peer;
        peer.connectToHost(QHostAddress::LocalHost, service->port());
        ASSERT_TRUE(WaitUntil([&] { return peer.state() == QAbstractSocket::ConnectedState; }));
        peer.write(bytes);
        // The service must drop each such peer itself.
        EXPECT_TRUE(WaitUntil([&] { return peer.state() == QAbstractSocket::UnconnectedState; }));
    }
    // After all three bad peers, a proper request still gets a full reply, so only those
    // connections were lost.
    EXPECT_EQ(historyOf(5)->Count(), charthistory::kMaxBarsPerReply);
}

}  // namespace
