// The history loader against the sandbox server: the range of the current hour it asks for, the
// entries it adds to a tick list, and a request the server cannot answer.

#include "marketdata/ServerClock.h"
#include "marketdata/TickStore.h"
#include "marketdata/UgetHisdata.h"
#include "serverlink/USession.h"
#include "tests/marketdata/MarketDataFixtures.h"
#include "tests/support/EventWait.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Checks the history loader's request window and what a finished request leaves in the tick store.
// The window is a pure function of a server-clock instant: it starts at minute 58 of the previous
// hour and ends at the instant itself. The loader tests log in to the sandbox, pin the server
// clock, start one request and poll Requested until it clears. After that the chosen list must be
// drawable and hold the sandbox's prices, and other lists must stay empty.
QDateTime at(int day, QTime time)
{
    return QDateTime(QDate(2026, 12, day), time, Qt::UTC);
}

TEST(HistoryRange, RunsFromTwoMinutesBeforeTheHourToNow)
{
    // The second case shows that even at the first second of an hour the start is still minute 58
    // of the hour before. The third shows the start crossing midnight: 00:01:30 gives 23:58:00 on
    // the day before.
    const struct {
        QDateTime now;
        QDateTime start;
    } cases[] = {
        {at(16, QTime(10, 25, 7)), at(16, QTime(9, 58, 0))},
        {at(16, QTime(10, 0, 0)), at(16, QTime(9, 58, 0))},
        {at(16, QTime(0, 1, 30)), at(15, QTime(23, 58, 0))},
    };
    for (const auto &[now, start] : cases) {
        const TgetHisdata::Range range = TgetHisdata::RangeAt(now);
        // Both ends are compared in ServerClockSeconds, the same seconds that prefix each stored
        // entry.
        EXPECT_EQ(range.start, ServerClockSeconds(start)) << qPrintable(now.toString());
        EXPECT_EQ(range.end, ServerClockSeconds(now)) << qPrintable(now.toString());
    }
}

class HistoryLoader : public testing::Test {
protected:
    static QDateTime morning() { return at(16, QTime(10, 25, 7)); }

    // A failed login stops the test before any request, since historyFetch needs the session.
    void SetUp() override { ASSERT_TRUE(session.loggedIn) << qPrintable(session.loginMessage); }

    LoggedInSandbox session{morning()};
    TickStore store;
};

TEST_F(HistoryLoader, AddsTheTicksOfTheCurrentHourAndMakesTheListDrawable)
{
    store.CreateTempTickTSL(session.dataModule->CDSProduct);
    const int eurusd = store.FindListByName(QStringLiteral("欧元美元"));
    ASSERT_GE(eurusd, 0);
    // Pinning the clock fixes the window at 09:58:00 to 10:25:07.
    SetServerTime(morning());
    TgetHisdata loader(store, session.historyFetch(), 10ms);
    // An index equal to the list count and a negative index are both refused without starting
    // anything.
    EXPECT_FALSE(loader.Request(store.TickListCount()));
    EXPECT_FALSE(loader.Request(-1));
    ASSERT_TRUE(loader.Request(eurusd));
    // While the first request is still pending, a second one is refused.
    EXPECT_FALSE(loader.Request(eurusd)) << "one request at a time";
    // Requested clears only when the request has finished, so the checks below see the final list.
    ASSERT_TRUE(WaitUntil([&] { return !loader.Requested(); }));

    EXPECT_TRUE(store.TickList(eurusd)->CanCanvas);
    const QStringList entries = store.Entries(eurusd);
    const qint64 start = ServerClockSeconds(at(16, QTime(9, 58, 0)));
    // 09:58:00 to 10:25:07 is 27*60+7 = 1627 seconds, so with both ends included at least 1628
    // entries are expected.
    ASSERT_GE(entries.size(), ServerClockSeconds(morning()) - start + 1) << "one tick a second";
    // Entries read "seconds=price", and the first key must be exactly the window start.
    EXPECT_TRUE(entries.first().startsWith(QString::number(start) + QLatin1Char('='))) << qPrintable(entries.first());
    for (const QString &entry : {entries.first(), entries.last()}) {
        const qint64 time = entry.section(QLatin1Char('='), 0, 0).toLongLong();
        EXPECT_DOUBLE_EQ(entry.section(QLatin1Char('='), 1).toDouble(), SandboxPrice(session.sandbox, "EURUSD", time))
            << qPrintable(entry);
    }
    // List 0 is a different product and must receive nothing.
    EXPECT_TRUE(store.Entries(0).isEmpty()) << "only the list asked for";
}

TEST_F(HistoryLoader, ARequestTheServerCannotAnswerStillMakesTheListDrawable)
{
    store.CreateTempTickTSL(ProductTable({{7, "无此商品", "NOSUCH", "2", "0"}}));
    TgetHisdata loader(store, session.historyFetch(), 10ms);
    ASSERT_TRUE(loader.Request(0));
    ASSERT_TRUE(WaitUntil([&] { return !loader.Requested(); }));
    // Even when the fetch gives no ticks, the list is marked drawable.
    EXPECT_TRUE(store.TickList(0)->CanCanvas);
    EXPECT_TRUE(store.Entries(0).isEmpty());
}

}  // namespace
