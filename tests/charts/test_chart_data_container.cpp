// TChartDataContainer against a scripted history peer on loopback: the request it sends, the
// replies it keeps or drops, giving up on an unreachable service, and live ticks folded into
// the last bar or opening one.

#include "charts/UChartData.h"
#include "tests/charts/ChartFixtures.h"
#include "tests/charts/DebugLogCapture.h"
#include "tests/charts/FramedPeer.h"
#include "tests/support/EventWait.h"

#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// One OnBarChanged call: whether it opened a bar, plus a copy of that bar taken at the time.
struct BarChange {
    bool isNew;
    TChartData bar;
};

class ContainerTest : public testing::Test {
protected:
    ContainerTest()
    {
        container.HistoryHost = QStringLiteral("127.0.0.1");
        container.HistoryPort = peer.port();
        // A fixed local clock, so that the five-year cut-off of history falls on a known instant.
        container.setLocalClock([] { return QDateTime::fromSecsSinceEpoch(At("2026-12-16T12:00:00"), Qt::UTC); });
        container.OnHistoryLoaded = [this](TChartDataContainer *sender) {
            EXPECT_EQ(sender, &container);
            ++loads;
        };
        // Every change must carry the tick's price as the close and point at the container's own
        // last bar.
        container.OnBarChanged = [this](TChartDataContainer *sender, const TickRecord &tick, bool isNew, const TChartData &bar) {
            EXPECT_EQ(sender, &container);
            EXPECT_EQ(tick.price, bar.Close);
            EXPECT_EQ(&bar, container.LastBar());
            changes.append({isNew, bar});
        };
    }

    // Asks for XAUUSD in `period` and waits for the peer's reply of `bars`.
    void load(quint32 period, const QList<TChartData> &bars)
    {
        // The request is set first because the reply is built from it and must match it.
        container.SetRequest(RequestFor(QStringLiteral("XAUUSD"), period));
        // The peer answers every request with `reply`, so setting it here decides what this load
        // receives.
        reply = charthistory::replyMessage(container.Request(), bars);
        // Counted before asking, so the wait is for exactly this load.
        const int before = loads;
        container.RequestHistory();
        ASSERT_TRUE(WaitUntil([&] { return loads == before + 1; }));
    }

    // Sends `message`, then a reply for the container's chart, and waits for the latter: on one
    // connection the first has been handled by then.
    void pushThenReply(const QByteArray &message, const QList<TChartData> &bars)
    {
        const int before = loads;
        // Both frames go out on the one connection in this order, so once the reply loads, the
        // first message has been handled.
        peer.sendToAll(framedlink::frame(message, true));
        peer.sendToAll(framedlink::frame(charthistory::replyMessage(container.Request(), bars), true));
        ASSERT_TRUE(WaitUntil([&] { return loads > before; }));
        // Only the reply may load: a second load would mean the first message was taken too.
        EXPECT_EQ(loads, before + 1);
    }

    QList<quint32> barTimes() const
    {
        QList<quint32> times;
        for (qsizetype index = 0; index < container.Count(); ++index)
            times.append(container.Bar(index)->Time);
        return times;
    }

    DebugLogCapture log;
    QByteArray reply;
    // Answers every request with whatever `reply` holds at that moment.
    FramedPeer peer{[this](const QByteArray &) { return std::optional(reply); }};
    TChartDataContainer container{nullptr, FramedClientTiming{5000ms, 2000ms}};
    int loads = 0;
    QList<BarChange> changes;
};

TEST_F(ContainerTest, SendsItsRequestAndKeepsTheReplySortedByTime)
{
    const qint64 ten = At("2026-12-16T10:00:00");
    // Sent out of order (ten+600, ten, ten+300) and kept ascending.
    load(5, {BarAt(ten + 600), BarAt(ten), BarAt(ten + 300)});
    ASSERT_EQ(peer.requests().size(), 1);
    EXPECT_EQ(peer.requests().first(), charthistory::requestMessage(RequestFor(QStringLiteral("XAUUSD"), 5)));
    EXPECT_EQ(barTimes(), (QList<quint32>{quint32(ten), quint32(ten + 300), quint32(ten + 600)}));
    // Indices past either end give nullptr instead of a bar.
    EXPECT_EQ(container.Bar(3), nullptr);
    EXPECT_EQ(container.Bar(-1), nullptr);
}

TEST_F(ContainerTest, DropsHistoryOlderThanFiveYearsOfTheLocalClock)
{
    // Exactly five years before the fixed clock: a bar one second earlier is dropped, and the bar
    // at the cut-off itself is kept.
    const qint64 cutOff = At("2021-12-16T12:00:00");
    load(1440, {BarAt(cutOff - 1), BarAt(cutOff), BarAt(At("2026-12-16T00:00:00"))});
    EXPECT_EQ(barTimes(), (QList<quint32>{quint32(cutOff), quint32(At("2026-12-16T00:00:00"))}));
}

TEST_F(ContainerTest, LoadsAReplyBeyondSixtyFiveKilobytesWhole)
{
    QList<TChartData> bars;
    // 1600 one-minute bars, enough to make a reply larger than the size in the test's name.
    for (int index = 0; index < 1600; ++index)
        bars.append(BarAt(At("2026-12-15T00:00:00") + index * 60));
    load(1, bars);
    EXPECT_EQ(container.Count(), 1600);
}

TEST_F(ContainerTest, RepliesForAnotherChartAndShortOnesAreIgnored)
{
    const qint64 ten = At("2026-12-16T10:00:00");
    load(60, {BarAt(ten)});
    const struct {
        const char *name;
        QByteArray message;
    } cases[] = {
        {"another period", charthistory::replyMessage(RequestFor(QStringLiteral("XAUUSD"), 5), {BarAt(ten + 3600)})},
        {"another symbol", charthistory::replyMessage(RequestFor(QStringLiteral("XAGUSD"), 60), {BarAt(ten + 3600)})},
        {"shorter than a header", QByteArray(147, 'x')},
    };
    // Each ignored message is followed by a matching reply, so loads goes from 1 to 4 across the
    // three cases.
    for (const auto &[name, message] : cases) {
        SCOPED_TRACE(name);
        pushThenReply(message, {BarAt(ten)});
    }
    // The lowercase symbol is accepted, giving the fifth load, and its single bar replaces the
    // earlier bars rather than joining them.
    peer.sendToAll(framedlink::frame(charthistory::replyMessage(RequestFor(QStringLiteral("xauusd"), 60), {BarAt(ten + 3600)}), true));
    ASSERT_TRUE(WaitUntil([&] { return loads == 5; })) << "the symbol's case does not matter";
    EXPECT_EQ(barTimes(), QList<quint32>{quint32(ten + 3600)});
}

TEST_F(ContainerTest, GivesUpOnAnUnreachableServiceAfterFourAttemptsAndSendsNothing)
{
    // Nothing listens on this port, so each connection attempt fails.
    container.HistoryPort = ClosedPort();
    container.SetRequest(RequestFor(QStringLiteral("XAUUSD"), 5));
    bool failed = false;
    container.OnHistoryFailed = [&](TChartDataContainer *) { failed = true; };
    container.RequestHistory();
    ASSERT_TRUE(WaitUntil([&] { return failed; }));
    EXPECT_FALSE(container.HistoryClient().Connected());
    const QStringList messages = log.messages();
    // One log message per attempt: four attempts before OnHistoryFailed.
    EXPECT_EQ(messages.size(), 4) << messages.join('\n').toStdString();
    EXPECT_EQ(messages.filter(QStringLiteral("!!Error: 10061")).size(), 4);
}

TEST_F(ContainerTest, TicksWaitForHistoryAndTheirOwnSymbol)
{
    const qint64 ten = At("2026-12-16T10:00:00");
    container.SetRequest(RequestFor(QStringLiteral("XAUUSD"), 5));
    // Before any history there is no bar to update, so the tick is dropped.
    container.AddTick(TickAt("XAUUSD", ten, 1.5));
    EXPECT_EQ(container.Count(), 0) << "no bar before history";
    load(5, {BarAt(ten)});
    container.AddTick(TickAt("XAGUSD", ten + 60, 1.9));
    EXPECT_TRUE(changes.isEmpty());
    container.AddTick(TickAt("xauusd", ten + 60, 1.9));
    EXPECT_EQ(changes.size(), 1) << "the symbol's case does not matter";
}

TEST_F(ContainerTest, ATickOfTheLastBarsPeriodChangesThatBar)
{
    const qint64 ten = At("2026-12-16T10:00:00");
    const struct {
        const char *name;
        double price;
        double low;
        double high;
    } cases[] = {
        {"inside the range", 1.6, 1.0, 2.0},
        {"a new high", 2.5, 1.0, 2.5},
        {"a new low", 0.5, 0.5, 2.5},
    };
    // The cases run one after another on the same bar, so the high of 2.5 from the second case
    // remains in the third.
    load(5, {BarAt(ten - 300), BarAt(ten, 1.5, 1.0, 2.0, 1.75)});
    for (const auto &[name, price, low, high] : cases) {
        changes.clear();
        // ten+299 is the last second of the five-minute bar that starts at ten, so the tick
        // updates that bar.
        container.AddTick(TickAt("XAUUSD", ten + 299, price, 7.25));
        ASSERT_EQ(changes.size(), 1) << name;
        EXPECT_FALSE(changes[0].isNew) << name;
        const TChartData &bar = *container.LastBar();
        EXPECT_EQ(container.Count(), 2) << name;
        EXPECT_EQ(bar.Time, quint32(ten)) << name;
        EXPECT_EQ(bar.Open, 1.5) << name;
        EXPECT_EQ(bar.Low, low) << name;
        EXPECT_EQ(bar.High, high) << name;
        EXPECT_EQ(bar.Close, price) << name;
        EXPECT_EQ(bar.LastPrice, price) << name;
        EXPECT_EQ(bar.SecondValue, 7.25) << name;
        EXPECT_EQ(changes[0].bar, bar) << name;
    }
}

TEST_F(ContainerTest, ATickOfAnotherPeriodOpensABarAtThatPeriodsStart)
{
    const qint64 ten = At("2026-12-16T10:00:00");
    load(5, {BarAt(ten)});
    // ten+342 falls in the period starting at ten+300, so a new bar opens there with open, high,
    // low and close all equal to the tick's price.
    container.AddTick(TickAt("XAUUSD", ten + 300 + 42, 1.9, 3.5));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_TRUE(changes[0].isNew);
    TChartData expected = BarAt(ten + 300, 1.9, 1.9, 1.9, 1.9);
    expected.LastPrice = 1.9;
    expected.SecondValue = 3.5;
    EXPECT_EQ(*container.LastBar(), expected);
    EXPECT_EQ(container.Count(), 2);
}

TEST_F(ContainerTest, ADailyTickBeforeTheLastBarOpensItsOwnDayAfterIt)
{
    load(1440, {BarAt(At("2026-12-16T00:00:00"))});
    // A tick of the previous day opens a bar at the start of its own day and is appended after the
    // last bar, so the times are no longer ascending.
    container.AddTick(TickAt("XAUUSD", At("2026-12-15T18:00:00"), 1.9));
    EXPECT_EQ(barTimes(), (QList<quint32>{quint32(At("2026-12-16T00:00:00")), quint32(At("2026-12-15T00:00:00"))}));
}

// Asking for history returns at once; the owner may free the container while it connects, and
// nothing of it runs afterwards.
// The service drops the link before it answered: the keep-alive connects again and the chart asks
// again. Once it has its bars, a later reconnect asks for nothing.
TEST(ContainerReconnect, AChartWhoseLinkDroppedBeforeTheReplyAsksAgainOnceTheLinkIsBack)
{
    bool answering = false;
    QByteArray reply;
    // The peer records requests but replies only once `answering` is set.
    FramedPeer peer([&](const QByteArray &) { return answering ? std::optional(reply) : std::nullopt; });
    TChartDataContainer container(nullptr, FramedClientTiming{300ms, 2000ms});
    container.HistoryHost = QStringLiteral("127.0.0.1");
    container.HistoryPort = peer.port();
    container.SetRequest(RequestFor(QStringLiteral("XAUUSD"), 5));
    reply = charthistory::replyMessage(container.Request(), {BarAt(At("2026-12-16T10:00:00"))});
    int loads = 0;
    int failures = 0;
    container.OnHistoryLoaded = [&](TChartDataContainer *) { ++loads; };
    container.OnHistoryFailed = [&](TChartDataContainer *) { ++failures; };

    container.RequestHistory();
    // The first request has arrived unanswered; the link is then dropped with answering on, so
    // only a request on the new link can be answered.
    ASSERT_TRUE(WaitUntil([&] { return peer.requests().size() == 1; }));
    answering = true;
    peer.closeAll();
    ASSERT_TRUE(WaitUntil([&] { return loads == 1; })) << "asked again on the new link";
    EXPECT_EQ(peer.requests().size(), 2);
    EXPECT_EQ(container.Count(), 1);

    peer.closeAll();
    // A third connection that is up: the link came back after the second drop.
    ASSERT_TRUE(WaitUntil([&] { return peer.connectionCount() == 3 && container.HistoryClient().Connected(); }));
    // The false predicate only keeps the event loop running for 600 ms, long enough for any
    // request to arrive.
    WaitUntil([] { return false; }, 600);
    EXPECT_EQ(peer.requests().size(), 2) << "a chart with its bars asks for nothing";
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(failures, 0);
}

TEST(ContainerLifetime, AContainerFreedWhileConnectingIsGoneQuietly)
{
    SilentListener listener;
    auto *container = new TChartDataContainer(nullptr, FramedClientTiming{5000ms, 300ms});
    container->HistoryHost = QStringLiteral("127.0.0.1");
    container->HistoryPort = listener.port();
    // QPointer becomes null when the container is deleted, which is how the test sees it go.
    const QPointer<TChartDataContainer> watched(container);
    container->RequestHistory();
    EXPECT_FALSE(watched.isNull()) << "the request does not wait for the connection";
    // Deleted 20 ms after asking, while the connection is still being made.
    QTimer::singleShot(20ms, [container] { delete container; });
    ASSERT_TRUE(WaitUntil([&] { return watched.isNull(); }));
    WaitUntil([] { return false; }, 500);  // past the connect wait: no callback reaches it
}

}  // namespace
