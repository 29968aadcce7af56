// The trading desk without a window, logged in to the sandbox server: every submitted order
// hears its own answer, the open-order totals follow the accepted ones, and refusals, the desk's
// own and the server's, reach the order that was refused.

#include "sandbox/SandboxSeed.h"
#include "serverlink/UDM.h"
#include "serverlink/USession.h"
#include "shell/ULanguage.h"
#include "tests/sandbox/RunningSandbox.h"
#include "tests/sandbox/SandboxDataModule.h"
#include "tests/support/EventWait.h"
#include "tests/support/TempInstallation.h"
#include "charts/ui/KLineChart.h"
#include "trading/ChartOrderBook.h"
#include "trading/TradingDesk.h"
#include "trading/TradingRules.h"

#include <gtest/gtest.h>

#include <QThread>

#include <optional>
#include <thread>

namespace {

// Product numbers as the sandbox server knows them. The number 99, used below, is one it does not
// know.
constexpr int kGold = 1;    // 黄金, XAUUSD
constexpr int kSilver = 2;  // 白银, XAGUSD

class TradingDeskCore : public testing::Test {
protected:
    // The signal counters are connected before StartSession, so nothing the session start emits is
    // missed.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EnterSandbox(sandbox));
        ASSERT_TRUE(LogInAsRealUser(dm));
        QObject::connect(&desk, &TradingDesk::openOrdersChanged, [this] { ++totalsChanged; });
        QObject::connect(&desk, &TradingDesk::ordersSettled, [this](const QList<SettledOrder> &orders) { settled += orders; });
        desk.StartSession(dm.LoadAccount());
    }
    // Workers are stopped first, before the session and the sandbox they talk to go away.
    void TearDown() override
    {
        desk.StopWorkers();
        dm.logout();
        LeaveSandbox();
    }

    // Submits `order`; its answer once it came.
    std::optional<OrderAnswer> answerTo(const NewOrder &order)
    {
        std::optional<OrderAnswer> answer;
        desk.submit(order, [&answer](const OrderAnswer &heard) { answer = heard; });
        WaitUntil([&] { return answer.has_value(); });
        return answer;
    }

    // A product without open orders gets default-constructed totals from value().
    OrderTotals openOrdersOf(const QString &product) const { return desk.OpenOrdersByProduct().value(product); }

    // An open order of `custid` straight into the sandbox's book, opened at `opened` and closing
    // in an hour; its "billid".
    qint64 addOpenOrder(int custid, const QDateTime &opened)
    {
        // This inserts straight into the sandbox's database, bypassing the desk. Times are stored
        // as epoch seconds, and state 0 marks an open order that settle() later turns to 1.
        qint64 billid = 0;
        sandbox.run([&](SandboxServer &server) {
            server.database().exec(QStringLiteral("INSERT INTO orders (custid, symbol, dsymbol, itype, amount, openprice,"
                                                  " dtopen, dtclose, framedata, mtmpl, state)"
                                                  " VALUES (?, 1, 'XAUUSD', 1, 100, 1850.5, ?, ?, 5, 0, 0)"),
                                   {custid, opened.toSecsSinceEpoch(), ServerTime().toSecsSinceEpoch() + 3600});
            billid = server.database().lastInsertId();
        });
        return billid;
    }
    // The server settles the order with `result`, as its book records it.
    void settle(qint64 billid, double result)
    {
        // The close price 1851 set here is the SettlePrice the chart tests expect.
        sandbox.run([&](SandboxServer &server) {
            server.database().exec(QStringLiteral("UPDATE orders SET state = 1, closeprice = 1851, profitloss = ? WHERE billid = ?"),
                                   {result, billid});
        });
    }
    // The open orders and the balances read again, as after an order: the desk adds them up.
    void reloadOpenOrders()
    {
        // This re-reads the open orders for that key and then the customer's bill, as the desk
        // does after an order. The desk recomputes its totals from these datasets.
        dm.getData(dm.CDSBill, QStringLiteral("888801"));
        dm.GetCustBill();
    }
    QList<qint64> settledBills() const
    {
        QList<qint64> bills;
        for (const SettledOrder &order : settled)
            bills << order.billid;
        return bills;
    }

    // Members are built in this order and destroyed in reverse, so the desk, which uses `dm` and
    // the installation's bin directory, goes away before them and before the sandbox.
    RunningSandbox sandbox;
    TempInstallation installation;
    TDM dm;
    TradingDesk desk{dm, DeskSettings{}, installation.binDir()};
    int totalsChanged = 0;
    QList<SettledOrder> settled;  // as ordersSettled told them
};

TEST_F(TradingDeskCore, EachOrderHearsItsOwnAnswerAndTheOpenOrderTotalsFollow)
{
    ASSERT_EQ(desk.OpenOrderCount(), 0);
    ASSERT_TRUE(desk.OrderTableReady());

    const std::optional<OrderAnswer> first = answerTo({kGold, 5, 1, 100});
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->accepted) << qPrintable(first->message);
    // The answer is only delivered after the reload, so the totals are already current when the
    // callback runs.
    EXPECT_EQ(desk.OpenOrderCount(), 1) << "the open orders are reloaded before the answer is told";
    EXPECT_DOUBLE_EQ(desk.OpenOrderAmount(), 100);

    const std::optional<OrderAnswer> second = answerTo({kSilver, 5, 0, 50});
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(second->accepted) << qPrintable(second->message);
    EXPECT_EQ(desk.OpenOrderCount(), 2);
    EXPECT_DOUBLE_EQ(desk.OpenOrderAmount(), 150);
    EXPECT_EQ(openOrdersOf(QStringLiteral("黄金")).count, 1);
    EXPECT_DOUBLE_EQ(openOrdersOf(QStringLiteral("白银")).amount, 50);
    EXPECT_DOUBLE_EQ(dm.AccountBalance, 49850);
    ASSERT_EQ(dm.CDSUersInfo.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(dm.CDSUersInfo.FieldByName(QStringLiteral("balance")).AsFloat(), 49850);
    EXPECT_EQ(dm.CDSUersInfo.FieldByName(QStringLiteral("userid")).AsString(), demo::kRealUser)
        << "the account record keeps the rest of the account";
    // There is one openOrdersChanged per accepted order here, since each was sent and reloaded
    // separately.
    EXPECT_EQ(totalsChanged, 2);
    EXPECT_EQ(dm.CDSsetbill.RecordCount(), 0) << "the order dataset is back to its template";
}

TEST_F(TradingDeskCore, OrdersSubmittedTogetherTravelInOneSendAndEachHearsItsAnswer)
{
    std::optional<OrderAnswer> gold;
    std::optional<OrderAnswer> silver;
    // Both orders are queued before the event loop runs, so they leave in one send. That is why
    // only one reload, and so one totals change, follows.
    EXPECT_TRUE(desk.submit({kGold, 5, 1, 30}, [&gold](const OrderAnswer &heard) { gold = heard; }));
    EXPECT_TRUE(desk.submit({kSilver, 15, 1, 40}, [&silver](const OrderAnswer &heard) { silver = heard; }));
    ASSERT_TRUE(WaitUntil([&] { return gold && silver; }));
    EXPECT_TRUE(gold->accepted) << qPrintable(gold->message);
    EXPECT_TRUE(silver->accepted) << qPrintable(silver->message);
    EXPECT_EQ(desk.OpenOrderCount(), 2);
    EXPECT_DOUBLE_EQ(desk.OpenOrderAmount(), 70);
    EXPECT_EQ(totalsChanged, 1) << "one send, one reload";
}

TEST_F(TradingDeskCore, AnOrderTheServerRefusesHearsTheServersReason)
{
    // Product 99 is unknown to the server, and its refusal text is passed on unchanged. Nothing is
    // placed, so nothing is reloaded.
    const std::optional<OrderAnswer> answer = answerTo({99, 5, 1, 100});
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->accepted);
    EXPECT_TRUE(answer->message.contains(QStringLiteral("交易商品不存在"))) << qPrintable(answer->message);
    EXPECT_EQ(desk.OpenOrderCount(), 0);
    EXPECT_EQ(totalsChanged, 0) << "nothing reloaded";
}

TEST_F(TradingDeskCore, OrdersOutsideTheLimitsOrTheTradingHoursAreRefusedWithoutBeingSent)
{
    // The refusal texts below embed these limits, so the cases depend on the sandbox's parameters.
    ASSERT_DOUBLE_EQ(desk.Limits().MaxOrderAmount, 5000);
    ASSERT_DOUBLE_EQ(desk.Limits().MinOrderAmount, 10);
    const QDateTime wednesday = ServerTime();
    struct Case {
        const char *what;
        NewOrder order;
        QDateTime serverTime;
        QString refusal;
    };
    const Case cases[] = {
        {"above the largest amount", {kGold, 5, 1, 6000}, wednesday, LanguageText(1010) + QStringLiteral("5000")},
        {"below the smallest amount", {kGold, 5, 1, 5}, wednesday, LanguageText(1011) + QStringLiteral("10")},
        {"no period", {kGold, 0, 1, 100}, wednesday, LanguageText(1009)},
        {"a Sunday", {kGold, 5, 1, 100}, QDateTime(QDate(2026, 12, 20), QTime(12, 0), Qt::UTC),
         QStringLiteral("非交易日，不允许交易")},
        {"Saturday 04:00", {kGold, 5, 1, 100}, QDateTime(QDate(2026, 12, 19), QTime(4, 0), Qt::UTC),
         QStringLiteral("非交易时间，不允许交易")},
    };
    for (const Case &refused : cases) {
        SetServerTime(refused.serverTime);
        std::optional<OrderAnswer> answer;
        // A desk refusal makes submit return false and calls the callback before it returns.
        // Nothing reaches the server or the order dataset.
        EXPECT_FALSE(desk.submit(refused.order, [&answer](const OrderAnswer &heard) { answer = heard; })) << refused.what;
        ASSERT_TRUE(answer.has_value()) << refused.what << ": refused at once";
        EXPECT_FALSE(answer->accepted) << refused.what;
        EXPECT_EQ(answer->message, refused.refusal) << refused.what;
    }
    EXPECT_EQ(dm.CDSsetbill.RecordCount(), 0) << "nothing appended";
    EXPECT_EQ(desk.OpenOrderCount(), 0);
}

// The server holds still while the channel gives up on the answer: whether the order was placed
// is not known until the desk looks it up, once the server answers again.
TEST_F(TradingDeskCore, AnOrderWhoseAnswerWasLostIsLookedUpAndToldWhetherItWasPlaced)
{
    struct Case {
        const char *what;
        NewOrder order;
        bool placed;
    };
    const Case cases[] = {
        {"stored while its answer was lost", {kGold, 5, 1, 123}, true},
        {"refused while its answer was lost", {99, 5, 1, 124}, false},
    };
    QList<std::pair<SentOrder, bool>> found;
    QObject::connect(&desk, &TradingDesk::orderOutcomeFound,
                     [&found](const SentOrder &sent, bool placed) { found.append({sent, placed}); });
    for (const Case &lost : cases) {
        QList<OrderAnswer> answers;
        // The channel times out after 300 ms while the server thread is held for 1500 ms in
        // another thread, so the first answer is lost whether or not the order was stored.
        dm.Link().ActiveChannel()->setTimeout(std::chrono::milliseconds(300));
        std::thread freeze([this] { sandbox.run([](SandboxServer &) { QThread::msleep(1500); }); });
        desk.submit(lost.order, [&answers](const OrderAnswer &heard) { answers.append(heard); });
        ASSERT_TRUE(WaitUntil([&] { return !answers.isEmpty(); })) << lost.what;
        // The freeze is joined before the long timeout is restored, so the lookup can only succeed
        // once the server answers again.
        freeze.join();
        dm.Link().ActiveChannel()->setTimeout(std::chrono::seconds(60));
        // The first call reports the outcome as unknown and not accepted. The same callback is
        // called a second time once the lookup finds out, for which the wait allows up to 20
        // seconds.
        EXPECT_FALSE(answers.first().known) << lost.what << ": " << qPrintable(answers.first().message);
        EXPECT_FALSE(answers.first().accepted) << lost.what;

        ASSERT_TRUE(WaitUntil([&] { return answers.size() == 2; }, 20000)) << lost.what << ": looked up once the server is back";
        EXPECT_TRUE(answers.last().known) << lost.what;
        EXPECT_EQ(answers.last().accepted, lost.placed) << lost.what << ": " << qPrintable(answers.last().message);
        ASSERT_FALSE(found.isEmpty()) << lost.what;
        EXPECT_EQ(found.last().second, lost.placed) << lost.what;
        EXPECT_DOUBLE_EQ(found.last().first.order.amount, lost.order.amount) << lost.what;
    }
    // Across both cases, orderOutcomeFound fires once per lost order, not once per answer.
    EXPECT_EQ(found.size(), 2) << "each told once";
}

TEST_F(TradingDeskCore, AnAcceptedOrderIsToldWithItsPriceAndCloseTime)
{
    std::optional<PlacedOrder> placed;
    QObject::connect(&desk, &TradingDesk::orderAccepted, [&placed](const PlacedOrder &order) { placed = order; });
    QStringList sent;
    // orderSent fires as the order leaves, before any answer. orderAccepted carries the listed
    // order found among the reloaded open orders.
    QObject::connect(&desk, &TradingDesk::orderSent, [&sent](const SentOrder &order) { sent << SentOrderText(order); });
    const std::optional<OrderAnswer> answer = answerTo({kSilver, 15, 0, 70});
    ASSERT_TRUE(answer && answer->accepted);
    EXPECT_EQ(sent, QStringList{QStringLiteral("白银 买跌 70 (15分钟)")}) << "told as it left";
    ASSERT_TRUE(placed.has_value());
    ASSERT_TRUE(placed->listed.has_value()) << "found among the open orders";
    dm.CDSBill.First();
    EXPECT_EQ(placed->listed->billid, dm.CDSBill.FieldByName(QStringLiteral("billid")).AsLargeInt());
    EXPECT_GT(placed->listed->openPrice, 0);
    // The close time comes from the period and the moment the order was sent, not from the
    // server's open time.
    EXPECT_EQ(placed->listed->closes, PeriodCloseTime(15, placed->sent.sentAt));
}

TEST_F(TradingDeskCore, TheOpenOrderTotalsLimitTheNextOrder)
{
    ASSERT_DOUBLE_EQ(desk.Limits().MaxOpenAmount, 20000);
    int accepted = 0;
    // Four 4000 orders make 16000 open, and the callback adds 1 for each accepted answer.
    for (int i = 0; i < 4; ++i)
        desk.submit({kGold, 5, 1, 4000}, [&accepted](const OrderAnswer &heard) { accepted += heard.accepted; });
    ASSERT_TRUE(WaitUntil([&] { return accepted == 4; })) << accepted;
    EXPECT_DOUBLE_EQ(desk.OpenOrderAmount(), 16000);

    // Check takes the amount and period as text. 16000 plus 4000 equals MaxOpenAmount and passes,
    // while 4001 makes 20001 and is refused with the LanguageText(1012) warning.
    EXPECT_FALSE(desk.Check(QStringLiteral("4000"), QStringLiteral("5")).has_value()) << "20000 open is the limit itself";
    const std::optional<OrderRefusal> above = desk.Check(QStringLiteral("4001"), QStringLiteral("5"));
    ASSERT_TRUE(above.has_value());
    EXPECT_TRUE(above->warning.startsWith(LanguageText(1012))) << qPrintable(above->warning);
}

// The orders of the day before and of today leave the open orders in one reload: the trade
// records read for them reach back to the older one.
TEST_F(TradingDeskCore, OrdersOpenedOnDifferentDaysThatSettleTogetherAllGetTheirResults)
{
    // One order was opened a day earlier and one ten minutes ago. Both settle before a single
    // reload, so both leave the open orders at once.
    const qint64 older = addOpenOrder(demo::kRealCustomer, ServerTime().addDays(-1));
    const qint64 newer = addOpenOrder(demo::kRealCustomer, ServerTime().addSecs(-600));
    reloadOpenOrders();
    ASSERT_EQ(desk.OpenOrderCount(), 2);

    settle(older, 80);
    settle(newer, -100);
    reloadOpenOrders();

    ASSERT_TRUE(WaitUntil([&] { return !settled.isEmpty(); }));
    // The settlements are reported in the order the open orders were added: older, then newer.
    ASSERT_EQ(settledBills(), (QList<qint64>{older, newer}));
    EXPECT_EQ(settled[0].result, std::optional<double>(80)) << "vanished: " << settled[0].vanished;
    EXPECT_EQ(settled[1].result, std::optional<double>(-100)) << "vanished: " << settled[1].vanished;
}

// The open orders of the account logged in before are not this account's settlements. The second
// account's own settled order is reported after anything its session start set off.
TEST_F(TradingDeskCore, ASessionOfAnotherAccountReportsNoneOfTheFormerAccountsOrdersAsSettled)
{
    // Two open orders belong to the first account and one to customer 1002, all present before the
    // account switch.
    addOpenOrder(demo::kRealCustomer, ServerTime().addSecs(-600));
    addOpenOrder(demo::kRealCustomer, ServerTime().addSecs(-300));
    reloadOpenOrders();
    ASSERT_EQ(desk.OpenOrderCount(), 2);
    constexpr int kOtherCustomer = 1002;
    const qint64 otherOrder = addOpenOrder(kOtherCustomer, ServerTime().addSecs(-600));

    dm.EndSession();
    // The login below takes the global LoginUserID, so it is set to the second account first.
    LoginUserID = QStringLiteral("ZR1002");
    ASSERT_TRUE(dm.login(LoginUserID, demo::kPassword, false, [](const QString &) {}).ok);
    desk.StartSession(dm.LoadAccount());
    // Only customer 1002's order is open after the switch. The first account's two orders vanish
    // from the list without being reported as settled.
    ASSERT_EQ(desk.OpenOrderCount(), 1);
    settle(otherOrder, 25);
    reloadOpenOrders();

    ASSERT_TRUE(WaitUntil([&] { return settledBills().contains(otherOrder); }));
    // The comparison is exact, so any report of the former account's orders would fail it.
    EXPECT_EQ(settledBills(), QList<qint64>{otherOrder});
    EXPECT_EQ(settled.constLast().result, std::optional<double>(25));
}


// One-minute bars of the last hour up to now on the server clock, each at `price`.
void LoadBarsUpToNow(KLineChart &chart, double price)
{
    // There are 60 bars, oldest first, ending at the current minute. The date is stored as a
    // yyyyMMdd number and the time as hours*100+minutes (10:07 gives 1007). The four price columns
    // all hold `price`, so every bar is flat.
    const QDateTime now = ServerTime();
    std::array<std::vector<double>, 6> columns;
    for (int minutesAgo = 59; minutesAgo >= 0; --minutesAgo) {
        const QDateTime start = now.addSecs(-60 * minutesAgo);
        columns[0].push_back(start.date().toString(QStringLiteral("yyyyMMdd")).toDouble());
        columns[1].push_back(start.time().hour() * 100 + start.time().minute());
        for (std::size_t column = 2; column < 6; ++column)
            columns[column].push_back(price);
    }
    const char *const names[] = {"date", "time", "open", "high", "low", "close"};
    // SetSeries gets true only for the last series, the close column.
    for (std::size_t column = 0; column < 6; ++column)
        chart.SetSeries(QString::fromLatin1(names[column]), columns[column].data(), int(columns[column].size()), column == 5);
}

TEST_F(TradingDeskCore, AnOrderPlacedThroughTheDeskShowsOnTheChartOfItsProductOnly)
{
    const std::optional<OrderAnswer> answer = answerTo({kGold, 5, 1, 30});
    ASSERT_TRUE(answer && answer->accepted);
    ChartOrderBook book;
    // The book groups the open orders in CDSBill by product, for the given day.
    book.ReadOpenOrders(dm.CDSBill, ServerTime().date());
    ASSERT_EQ(book.ByProduct().size(), 1);
    const std::vector<ChartOrder> &gold = book.ByProduct().value(QStringLiteral("黄金")).Open;
    ASSERT_EQ(gold.size(), 1u);
    dm.CDSBill.First();
    EXPECT_EQ(gold[0].Id, dm.CDSBill.FieldByName(QStringLiteral("billid")).AsLargeInt());
    EXPECT_TRUE(gold[0].Up);
    EXPECT_EQ(gold[0].Amount, 30);
    EXPECT_GT(gold[0].EntryPrice, 0);
    EXPECT_GT(gold[0].Closes, gold[0].Opened);
    // Opened and Closes are in seconds, so 5 * 60 is the five-minute period.
    EXPECT_LE(gold[0].Closes - gold[0].Opened, 5 * 60) << "a five-minute order closes within five minutes";

    KLineChart chart;
    chart.SetTechWindows(1);
    chart.Resize(QSize(800, 400));
    chart.SetZhouQi(TWeekStyle::wsMin1);
    // Orders are placed against the server clock, the same clock the bars were built on.
    chart.OrderClock = [] { return WallMilliseconds(ServerTime()); };
    LoadBarsUpToNow(chart, gold[0].EntryPrice);
    const ProductOrders orders = book.ByProduct().value(QStringLiteral("黄金"));
    chart.SetOrders(orders.Open, orders.Settled);
    ASSERT_EQ(chart.DrawnOrders().size(), 1u) << "drawn on the gold chart";
    EXPECT_EQ(chart.DrawnOrders()[0].Id, gold[0].Id);
    // The bars sit at the entry price, so the label's result part reads 0.00.
    EXPECT_TRUE(chart.DrawnOrders()[0].Text.startsWith(QStringLiteral("买涨 30 · 0.00 · ")))
        << chart.DrawnOrders()[0].Text.toStdString();
    EXPECT_TRUE(book.ByProduct().value(QStringLiteral("白银")).Open.empty()) << "nothing on the silver chart";
}

TEST_F(TradingDeskCore, AnOrderSettledTodayJoinsTheChartWithItsSettlePriceAndResult)
{
    const qint64 billid = addOpenOrder(demo::kRealCustomer, ServerTime().addSecs(-600));
    reloadOpenOrders();
    ChartOrderBook book;
    book.ReadOpenOrders(dm.CDSBill, ServerTime().date());
    ASSERT_EQ(book.ByProduct().value(QStringLiteral("黄金")).Open.size(), 1u);

    settle(billid, 80);
    reloadOpenOrders();
    ASSERT_TRUE(WaitUntil([&] { return !settled.isEmpty(); }));
    book.ReadOpenOrders(dm.CDSBill, ServerTime().date());
    // Settled orders come from the desk's ordersSettled reports. They carry the 1851 close price
    // and the result written by settle().
    book.AddSettled(settled, ServerTime().date());
    const ProductOrders gold = book.ByProduct().value(QStringLiteral("黄金"));
    EXPECT_TRUE(gold.Open.empty());
    ASSERT_EQ(gold.Settled.size(), 1u);
    EXPECT_EQ(gold.Settled[0].Id, billid);
    EXPECT_EQ(gold.Settled[0].SettlePrice, 1851);
    EXPECT_EQ(gold.Settled[0].Result, 80);

    // The trade records the user asks for list it too: held once, and known to a terminal started
    // after it settled.
    QByteArray table;
    // The query spans from a day back to a minute ahead, so the order that just settled falls
    // inside it.
    desk.QueryTradeRecords(ServerTime().addDays(-1), ServerTime().addSecs(60), QStringLiteral("2"),
                           [&](const QByteArray &records) { table = records; });
    ASSERT_TRUE(WaitUntil([&] { return !table.isEmpty(); }));
    ClientDataSet records;
    records.SetData(table);
    // Reading the trade records into a book that already holds the settlement keeps one entry, not
    // two.
    book.ReadTradeRecords(records, ServerTime().date());
    EXPECT_EQ(book.ByProduct().value(QStringLiteral("黄金")).Settled.size(), 1u);
    ChartOrderBook startedLater;
    startedLater.ReadTradeRecords(records, ServerTime().date());
    const std::vector<SettledChartOrder> known = startedLater.ByProduct().value(QStringLiteral("黄金")).Settled;
    ASSERT_EQ(known.size(), 1u);
    EXPECT_EQ(known[0].Id, billid);
    EXPECT_EQ(known[0].SettlePrice, 1851);
    EXPECT_EQ(known[0].Result, 80);
    // A later day's date drops records settled on an earlier day.
    startedLater.ReadTradeRecords(records, ServerTime().date().addDays(1));
    EXPECT_TRUE(startedLater.ByProduct().value(QStringLiteral("黄金")).Settled.empty()) << "only today's";

    // Reading the open orders for a new day clears the settled orders the book held.
    book.ReadOpenOrders(dm.CDSBill, ServerTime().date().addDays(1));
    EXPECT_TRUE(book.ByProduct().value(QStringLiteral("黄金")).Settled.empty()) << "a new day starts without them";
}

}  // namespace
