// The feed client against the sandbox's ticker feed on loopback: logging in and the road of its
// ticks, the watchdog dropping a silent server (with the session clock moved, never waited for),
// the report of every fifth stall, refused and failed connects, a bad line from a server of the
// test's own, and the resynchronised clock.

#include "marketdata/UAcceptTick.h"
#include "serverlink/USession.h"
#include "tests/marketdata/MarketDataFixtures.h"
#include "tests/support/EventWait.h"
#include "tests/support/SysInfoFixtures.h"

#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// Runs TAcceptTick against the logged-in sandbox's ticker feed on loopback and checks what reaches
// a RecordingDispatcher, the feed's own TickStore and the run log. The fixture keeps a pointer to
// the sandbox's TickerFeedServer so tests can stop its streaming and read its login and refusal
// counts. A stall is made by silencing the server, letting ticks already sent drain, then moving
// the session clock a minute forward, so the watchdog sees silence without real waiting. Other
// tests use a bare QTcpServer, an unused port or a dispatcher that throws.
const QString kFifthStall = QStringLiteral("TAcceptTick.Execute ：读取行情数据错误 timeoutCount=5");
// Passes are short so tests react quickly. The hour-long resync keeps clock resyncs out of every
// test but the last, which passes its own timings.
constexpr FeedTimings kQuickPasses{.pass = 20ms, .clockResync = 1h};

class TickerFeed : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session.loggedIn) << qPrintable(session.loginMessage);
        // The pointer is obtained inside the sandbox's run and used directly by the tests
        // afterwards.
        session.sandbox.run([this](SandboxServer &server) { feedServer = &server.tickerFeed(); });
    }

    TickerEndpoint endpoint(const QString &password = QStringLiteral("demo")) const
    {
        // The account is demo with password demo unless another password is passed, as the refusal
        // test does.
        return {QStringLiteral("127.0.0.1"), session.sandbox.tickerPort(), QStringLiteral("demo"), password};
    }

    std::unique_ptr<TAcceptTick> startFeed(const TickerEndpoint &to, TickDispatcher *charts, const FeedTimings &timings = kQuickPasses)
    {
        // The feed is built from the logged-in session's product table, so its store has one list
        // per session product.
        return std::make_unique<TAcceptTick>(to, session.dataModule->CDSProduct, charts, session.feedServices(), timings);
    }

    // Silences the server and waits until the last of its ticks has arrived.
    void silenceFeedServer()
    {
        feedServer->setStreaming(false);
        // Starting seen at -1 forces one pass. The loop repeats 300 ms pauses until a pause adds
        // no new tick.
        for (int seen = -1; seen != dispatcher.count();) {
            seen = dispatcher.count();
            WaitUntil([] { return false; }, 300);
        }
    }

    // Moves the session clock a minute on until the feed has dropped the server and logged in
    // again. A line that was still on its way when the clock moved counts as data, hence the
    // retries.
    bool stallAndReconnect(TAcceptTick &feed)
    {
        const int logins = feedServer->loginCount();
        for (int attempt = 0; attempt < 3; ++attempt) {
            // Each try moves the clock 60 seconds on, then waits up to 2 seconds for a new login
            // with the feed alive again. It gives up after three tries.
            SetServerTime(ServerTime().addSecs(60));
            if (WaitUntil([&] { return feedServer->loginCount() > logins && feed.Store().FeedAlive; }, 2000))
                return true;
        }
        return false;
    }

    LoggedInSandbox session;
    TickerFeedServer *feedServer = nullptr;
    RecordingDispatcher dispatcher;
};

TEST_F(TickerFeed, LogsInWithTheInstallationsAccountAndEveryProductsTicksReachChartsListsAndPrices)
{
    // A zeroed record with only the ticker fields set, so the endpoint comes from FromSysInfo.
    TSysInfoRecord record{};
    fixtures::setText(record.tickerHost, QStringLiteral("127.0.0.1"));
    record.tickerPort = session.sandbox.tickerPort();
    fixtures::setText(record.tickerUser, QStringLiteral("demo"));
    fixtures::setText(record.tickerPassword, QStringLiteral("demo"));
    QSignalSpy broadcasts(session.dataModule.get(), &TDM::broadcastsArrived);
    const auto feed = startFeed(TickerEndpoint::FromSysInfo(record), &dispatcher);
    TickStore &store = feed->Store();
    // Waits for twice as many ticks as there are lists before checking.
    ASSERT_TRUE(WaitUntil([&] { return feed->Store().FeedAlive && dispatcher.count() >= 2 * store.TickListCount(); }));
    EXPECT_EQ(feedServer->loginCount(), 1);
    // broadcastsArrived must fire exactly once after the connection.
    EXPECT_TRUE(WaitUntil([&] { return broadcasts.count() == 1; })) << "the broadcasts waiting are shown once connected";
    silenceFeedServer();

    // The session's product table gives five lists, and the silenced feed keeps each list's last
    // entry stable.
    ASSERT_EQ(store.TickListCount(), 5);
    for (int index = 0; index < store.TickListCount(); ++index) {
        const QString symbol = store.TickList(index)->dsymbol;
        const QStringList entries = store.Entries(index);
        ASSERT_FALSE(entries.isEmpty()) << qPrintable(symbol);
        const qint64 time = entries.last().section(QLatin1Char('='), 0, 0).toLongLong();
        const QString price = entries.last().section(QLatin1Char('='), 1);
        // The stored price text must equal the sandbox's price text for that second, and the last
        // price must match it.
        EXPECT_EQ(price, SandboxPriceText(session.sandbox, symbol, time)) << qPrintable(symbol);
        EXPECT_EQ(store.LastPrice(symbol), price) << qPrintable(symbol);
    }
    for (const TickRecord &tick : dispatcher.ticks())
        EXPECT_DOUBLE_EQ(tick.price, SandboxPrice(session.sandbox, QString::fromUtf8(tick.symbol), tick.time)) << qPrintable(Describe(tick));
}

TEST_F(TickerFeed, DropsAServerSilentForAMinuteOfServerTimeAndLogsInAgain)
{
    const auto feed = startFeed(endpoint(), &dispatcher);
    ASSERT_TRUE(WaitUntil([&] { return feed->Store().FeedAlive && dispatcher.count() > 0; }));
    silenceFeedServer();
    // One stall leaves two logins in all and a timeout count of 1.
    ASSERT_TRUE(stallAndReconnect(*feed));
    EXPECT_EQ(feedServer->loginCount(), 2);
    EXPECT_EQ(feed->TimeoutCount(), 1);

    const int before = dispatcher.count();
    feedServer->setStreaming(true);
    EXPECT_TRUE(WaitUntil([&] { return dispatcher.count() > before; })) << "ticks flow on the new connection";
}

TEST_F(TickerFeed, LogsEveryFifthStallOnce)
{
    RunLogCapture log;
    feedServer->setStreaming(false);
    const auto feed = startFeed(endpoint(), &dispatcher);
    ASSERT_TRUE(WaitUntil([&] { return feedServer->loginCount() == 1 && feed->Store().FeedAlive; }));
    // With streaming off from the start, each stall is silent. Stalls 1 to 4 log nothing, the
    // fifth logs once, and the count then reads 0 again.
    for (int stall = 1; stall <= 5; ++stall) {
        ASSERT_TRUE(stallAndReconnect(*feed)) << "stall " << stall;
        EXPECT_EQ(log.count(kFifthStall), stall == 5 ? 1 : 0) << "stall " << stall;
    }
    EXPECT_EQ(feed->TimeoutCount(), 0);
}

TEST_F(TickerFeed, WrongCredentialsAreRefusedAgainAndAgainAndNoTickArrives)
{
    const auto feed = startFeed(endpoint(QStringLiteral("wrong")), &dispatcher);
    // At least two refusals show the feed keeps retrying after being refused.
    ASSERT_TRUE(WaitUntil([&] { return feedServer->refusedCount() >= 2; }));
    EXPECT_EQ(feedServer->loginCount(), 0);
    EXPECT_EQ(dispatcher.count(), 0);
    for (int index = 0; index < feed->Store().TickListCount(); ++index)
        EXPECT_TRUE(feed->Store().Entries(index).isEmpty()) << index;
}

TEST_F(TickerFeed, AnUnreachableServerIsLoggedAtEveryTry)
{
    RunLogCapture log;
    quint16 closedPort = 0;
    {
        // The probe takes a free port and closes it at the end of the block, leaving a port that
        // refuses connections.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    const auto feed = startFeed({QStringLiteral("127.0.0.1"), closedPort, QStringLiteral("demo"), QStringLiteral("demo")}, &dispatcher);
    // Two refusal log lines show every retry is logged.
    EXPECT_TRUE(WaitUntil([&] { return log.count(QStringLiteral("TAcceptTick.connectConnection refused")) >= 2; }))
        << qPrintable(log.text());
    EXPECT_FALSE(feed->Store().FeedAlive);
}

TEST_F(TickerFeed, ALineWithABadNumberCostsTheFeedOnlyThatLine)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // This server sends no banner and asks for no login. It writes three lines to each new
    // connection at once, and the middle line has the bad time "10x1".
    QObject::connect(&server, &QTcpServer::newConnection, [&server] {
        server.nextPendingConnection()->write("EURUSD 1000 1.0850 1.0852\r\nEURUSD 10x1 1.0851 1.0853\r\n"
                                              "EURUSD 1002 1.0852 1.0854\r\n");
    });
    const auto feed = startFeed({QStringLiteral("127.0.0.1"), server.serverPort(), QStringLiteral("demo"), QStringLiteral("demo")},
                                &dispatcher);
    EXPECT_TRUE(WaitUntil([&] { return dispatcher.count() == 2; }));
    // Only the two good lines are dispatched, and the chart record prints 1.0850 as 1.085.
    EXPECT_EQ(Describe(dispatcher.ticks()), QStringList({"EURUSD 1000 1.085 1.0852", "EURUSD 1002 1.0852 1.0854"}));
    EXPECT_EQ(feed->Store().LastPrice(QStringLiteral("EURUSD")), "1.0852");
}

class RefusingCharts : public TickDispatcher {
public:
    // Every tick throws, so every data event fails inside the feed.
    void DispatchTick(const TickRecord &) override { throw std::runtime_error("the charts refused"); }
};

TEST_F(TickerFeed, AnErrorWhileHandlingDataIsLoggedAndTheFeedCarriesOn)
{
    RunLogCapture log;
    RefusingCharts charts;
    const auto feed = startFeed(endpoint(), &charts);
    // The log text is the handler's name followed directly by the exception message. Two such
    // lines show handling carried on after the first failure.
    ASSERT_TRUE(WaitUntil([&] { return log.count(QStringLiteral("TAcceptTick.ipwIPPortDataInthe charts refused")) >= 2; }))
        << qPrintable(log.text());
    EXPECT_TRUE(feed->Store().FeedAlive);
}

TEST_F(TickerFeed, ResynchronisesTheServerClockFromTheTradingServer)
{
    // The clock starts on a date other than the sandbox's.
    SetServerTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC));
    // No dispatcher is needed, and a 50 ms resync must bring the clock to the sandbox's date.
    const auto feed = startFeed(endpoint(), nullptr, {.pass = 20ms, .clockResync = 50ms});
    EXPECT_TRUE(WaitUntil([] { return ServerTime().date() == RunningSandbox::wednesdayMorning().date(); }));
}

}  // namespace
