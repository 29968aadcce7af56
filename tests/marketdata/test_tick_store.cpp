// The tick store: the order and duplicate rules of a tick list, the build from the product
// dataset and its lookups, the feed's data-in handler filling it, history joining live ticks,
// and the hourly pruning.

#include "marketdata/TickDataIn.h"
#include "marketdata/TickStore.h"
#include "marketdata/UclearTick.h"
#include "serverlink/USession.h"
#include "tests/marketdata/MarketDataFixtures.h"
#include "tests/support/EventWait.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// Exercises TickStore and its helpers without a network. It covers ThashSL's sorted, case-blind,
// duplicate-free entries and the one-time build of one list per product row with its name lookups.
// It also covers TickDataIn cutting chunks into lines and sending each good tick to a dispatcher,
// the matching list and the last-price text, then AddHistory merging into a list and TclearTick
// pruning. The first and last rows of kProducts share a display name, and the first feed symbol is
// lowercase, so the case and first-match rules are tested. The row fields are product number,
// display name, feed symbol, digits and last price.
const QList<ProductRow> kProducts = {
    {3, "欧元美元", "eurusd", "5", "1.08500"},
    {4, "英镑美元", "GBPUSD", "5", "1.27000"},
    {9, "Long Symbol", "LONGSYMBOL", "2", "10.00"},
    {5, "欧元美元", "EURJPY", "3", "160.000"},  // the display name of the first again
};

TEST(TickList, KeepsItsEntriesInTextOrderWithoutCaseAndDropsEqualOnes)
{
    ThashSL list(1, "黄金", "XAUUSD", 2);
    for (const char *entry : {"1002=1.3", "1000=1.1", "1001=1.2", "1000=1.1", "1001=1.25", "1001=1.2"})
        list.Add(QString::fromLatin1(entry));
    // The six adds leave four entries: the repeated 1000=1.1 and 1001=1.2 are dropped, and text
    // order puts 1001=1.2 before 1001=1.25.
    EXPECT_EQ(list.Strings(), QStringList({"1000=1.1", "1001=1.2", "1001=1.25", "1002=1.3"}));
    EXPECT_TRUE(list.Add("1003=1E5"));
    // Add returns false for an entry equal to a stored one apart from letter case.
    EXPECT_FALSE(list.Add("1003=1e5")) << "entries compare without regard to case";
    EXPECT_FALSE(list.Add("1001=1.2"));
    // The four sorted entries plus 1003=1E5.
    EXPECT_EQ(list.Count(), 5);
}

class TickStoreTest : public testing::Test {
protected:
    // Every fixture test starts from lists 0 to 3 in kProducts row order.
    void SetUp() override { store.CreateTempTickTSL(ProductTable(kProducts)); }

    TickStore store;
};

TEST_F(TickStoreTest, IsBuiltOnceFromTheProductsInTheirOrder)
{
    ASSERT_EQ(store.TickListCount(), 4);
    const ThashSL *gbpusd = store.TickList(1);
    ASSERT_TRUE(gbpusd);
    EXPECT_EQ(gbpusd->symbol, 4);
    EXPECT_EQ(gbpusd->sname, "英镑美元");
    EXPECT_EQ(gbpusd->dsymbol, "GBPUSD");
    EXPECT_EQ(gbpusd->Digit, 5);
    // A freshly built list is empty and not drawable.
    EXPECT_FALSE(gbpusd->CanCanvas);
    EXPECT_EQ(gbpusd->Count(), 0);
    // Indexes past either end give nullptr rather than failing.
    EXPECT_EQ(store.TickList(4), nullptr);
    EXPECT_EQ(store.TickList(-1), nullptr);
    // The price text has one "feed symbol=price" line per row, in row order, each ending in a
    // newline, with the symbol's case kept.
    EXPECT_EQ(store.LastPriceText(), "eurusd=1.08500\nGBPUSD=1.27000\nLONGSYMBOL=10.00\nEURJPY=160.000\n");
    EXPECT_EQ(store.FeedSymbolOf("英镑美元"), "GBPUSD");
    // FeedSymbolOf ignores case in display names, while FindListByName below needs the exact text.
    EXPECT_EQ(store.FeedSymbolOf("long symbol"), "LONGSYMBOL") << "map names ignore case";

    // A second build is ignored, even with different rows.
    store.CreateTempTickTSL(ProductTable({{1, "黄金", "XAUUSD", "2", "1850.00"}}));
    EXPECT_EQ(store.TickListCount(), 4) << "built only once";
}

TEST_F(TickStoreTest, FindsTheFirstListOfADisplayNameWrittenExactly)
{
    // Two rows carry this name, and the first one, list 0, is returned rather than list 3.
    EXPECT_EQ(store.FindListByName("欧元美元"), 0);
    EXPECT_EQ(store.FindListByName("英镑美元"), 1);
    EXPECT_EQ(store.FindListByName("Long Symbol"), 2);
    EXPECT_EQ(store.FindListByName("long symbol"), -1);
    EXPECT_EQ(store.FindListByName("白银"), -1);
}

TEST(TickStoreBuild, NoProductsGiveNoListsAndTicksGoNowhere)
{
    // A default dataset and a table with no rows both give an empty store.
    for (const ClientDataSet &products : {ClientDataSet(), ProductTable({})}) {
        TickStore store;
        store.CreateTempTickTSL(products);
        EXPECT_EQ(store.TickListCount(), 0);
        EXPECT_EQ(store.FindListByName("欧元美元"), -1);
        // With no lists, a live tick updates nothing and does not throw.
        store.AddLiveTick("EURUSD", "1000", "1.3");
        EXPECT_EQ(store.LastPriceText(), "");
    }
}

TEST(TickStoreBuild, AProductThatCannotBeReadEndsTheBuildWithNoHalfOfItLeft)
{
    RunLogCapture log;
    TickStore store;
    // The second row's digits field "two" cannot be read as a number.
    store.CreateTempTickTSL(ProductTable({{1, "A", "AAA", "2", "1.5"}, {2, "B", "BBB", "two", "2.5"}, {3, "C", "CCC", "2", "3.5"}}));
    // The build stops at the unreadable row: the first row stays, and nothing from the bad row or
    // the rows after it reaches the lists, the prices or the name map.
    EXPECT_EQ(store.TickListCount(), 1);
    EXPECT_EQ(store.LastPriceText(), "AAA=1.5\n");
    EXPECT_EQ(store.FeedSymbolOf("B"), std::nullopt);
    EXPECT_EQ(log.count(QStringLiteral("TAcceptTick.CreateTempTickTSL 异常")), 1) << qPrintable(log.text());
}

class DataInTest : public TickStoreTest {
protected:
    RecordingDispatcher dispatcher;
    // The handler writes into the fixture's store and reports each parsed tick to the recording
    // dispatcher.
    TickDataIn dataIn{store, &dispatcher};
};

TEST_F(DataInTest, TheLinesOfAChunkBecomeTicksInOrderForTheChartsTheListsAndThePrices)
{
    const std::optional<QString> opening = store.LastPrice("GBPUSD");
    // A line is "symbol time bid ask" ended by CRLF, and the list stores "time=bid".
    dataIn.Handle("EURUSD 1000 1.3001 1.3003\r\nGBPUSD 1001 1.6001 1.6003\r\n");
    EXPECT_EQ(Describe(dispatcher.ticks()), QStringList({"EURUSD 1000 1.3001 1.3003", "GBPUSD 1001 1.6001 1.6003"}));
    // The feed's "EURUSD" reaches the list whose feed symbol is "eurusd", so the match ignores
    // case.
    EXPECT_EQ(store.Entries(0), QStringList({"1000=1.3001"})) << "the list of feed symbol eurusd";
    EXPECT_EQ(store.Entries(1), QStringList({"1001=1.6001"}));
    EXPECT_EQ(store.LastPrice("EURUSD"), "1.3001");
    EXPECT_EQ(store.LastPrice("gbpusd"), "1.6001");
    // The earlier LastPrice result is a value, so it still reads "1.27000" after the update.
    EXPECT_EQ(opening, "1.27000") << "a price read before keeps its text";
}

TEST_F(DataInTest, ALineThatIsNoTickCostsOnlyItselfAndTheUnfinishedLineStillWaits)
{
    // The banner, the three-field line, the "10x2" time, the "1,64" bid and the "inf" ask are each
    // dropped on their own. The lines at 1001 and 1003 pass, and "GBPUSD 10" waits until the next
    // chunk completes it as 1006.
    dataIn.Handle("> welcome demo\r\nGBPUSD 1000 1.6\r\nGBPUSD 1001 1.61 1.62\r\nGBPUSD 10x2 1.62 1.63\r\n"
                  "GBPUSD 1003 1.63 1.64\r\nGBPUSD 1004 1,64 1.65\r\nGBPUSD 1005 1.65 inf\r\nGBPUSD 10");
    dataIn.Handle("06 1.66 1.67\r\n");
    EXPECT_EQ(store.Entries(1), QStringList({"1001=1.61", "1003=1.63", "1006=1.66"}));
    EXPECT_EQ(dispatcher.count(), 3);
    EXPECT_EQ(store.LastPrice("GBPUSD"), "1.66");
}

TEST_F(DataInTest, ALineSplitByTheNetworkArrivesWhole)
{
    // The cuts fall inside a number, inside a symbol and between CR and LF. Because only complete
    // lines are parsed, the result matches a single chunk.
    for (const char *chunk : {"EURUSD 1000 1.3001 1", ".3003\r\nGB", "PUSD 1001 1.6001 1.6003\r", "\n"})
        dataIn.Handle(chunk);
    EXPECT_EQ(Describe(dispatcher.ticks()), QStringList({"EURUSD 1000 1.3001 1.3003", "GBPUSD 1001 1.6001 1.6003"}));
    EXPECT_EQ(store.Entries(1), QStringList({"1001=1.6001"}));
}

TEST_F(DataInTest, AnUnknownSymbolReachesOnlyTheCharts)
{
    const QString prices = store.LastPriceText();
    dataIn.Handle("XAUUSD 1000 1850.10 1850.12\r\n");
    // XAUUSD is no product's feed symbol: the chart still gets it, but no list and no price line
    // changes.
    EXPECT_EQ(dispatcher.count(), 1);
    EXPECT_EQ(store.LastPriceText(), prices);
    for (int list = 0; list < store.TickListCount(); ++list)
        EXPECT_TRUE(store.Entries(list).isEmpty()) << list;
}

TEST_F(DataInTest, ALongSymbolIsCutOnlyInTheChartRecord)
{
    dataIn.Handle("LONGSYMBOL 1000 10.50 10.52\r\n");
    // The chart record keeps seven characters of the symbol and holds parsed numbers, so 10.50
    // prints as 10.5. The list and the last price keep the received text.
    EXPECT_EQ(Describe(dispatcher.ticks()), QStringList({"LONGSYM 1000 10.5 10.52"}));
    EXPECT_EQ(store.Entries(2), QStringList({"1000=10.50"}));
    EXPECT_EQ(store.LastPrice("LONGSYMBOL"), "10.50");
}

class RefusingDispatcher : public RecordingDispatcher {
public:
    void DispatchTick(const TickRecord &tick) override
    {
        // Only the tick at 1001 throws, so the effect before and after it stays visible.
        if (tick.time == 1001)
            throw std::runtime_error("the charts refused");
        RecordingDispatcher::DispatchTick(tick);
    }
};

TEST_F(TickStoreTest, ADispatcherThatThrowsEndsItsChunkAndTheNextChunkCarriesOn)
{
    RefusingDispatcher refusing;
    TickDataIn dataIn(store, &refusing);
    // The exception leaves Handle at the 1001 line, so 1002 is never handled, while the unfinished
    // "GBPUSD 10" is kept.
    EXPECT_THROW(dataIn.Handle("GBPUSD 1000 1.60 1.61\r\nGBPUSD 1001 1.61 1.62\r\nGBPUSD 1002 1.62 1.63\r\nGBPUSD 10"),
                 std::runtime_error);
    dataIn.Handle("03 1.63 1.64\r\n");
    // 1001, whose dispatch threw, is not in the list. The next chunk completes the kept fragment
    // as 1003.
    EXPECT_EQ(store.Entries(1), QStringList({"1000=1.60", "1003=1.63"}));
}

TEST_F(TickStoreTest, HistoryJoinsTheLiveTicksWithoutDuplicatesAndMakesTheListDrawable)
{
    store.AddLiveTick("GBPUSD", "1001", "1.6001");
    // The live 1001 entry equals a history entry and is stored once, and the other history entries
    // sort around it.
    store.AddHistory(1, {"1000=1.6000", "1001=1.6001", "1002=1.6002"});
    EXPECT_EQ(store.Entries(1), QStringList({"1000=1.6000", "1001=1.6001", "1002=1.6002"}));
    EXPECT_TRUE(store.TickList(1)->CanCanvas);
    EXPECT_FALSE(store.TickList(0)->CanCanvas);
    // Indexes 4 and -1 are outside the four lists, and AddHistory ignores them without throwing.
    store.AddHistory(4, {"1000=1"});
    store.AddHistory(-1, {"1000=1"});
}

class PruneTest : public TickStoreTest {
protected:
    void SetUp() override
    {
        TickStoreTest::SetUp();
        store.AddHistory(0, {"1000=1.1", "1001=1.2", "1002=1.3"});
        store.AddHistory(1, {"1000=1.1", "1001=1.2"});
        store.AddHistory(2, {"1000=1.1", "1001=1.2", "1002=1.3"});
        // List 2 has a drawer marked active, which exempts it from pruning.
        store.TickList(2)->dcanvas = true;
    }

    void expectPruned()
    {
        // List 0 had three entries and keeps only the newest, 1002=1.3.
        EXPECT_EQ(store.Entries(0), QStringList({"1002=1.3"}));
        EXPECT_EQ(store.Entries(1), QStringList({"1000=1.1", "1001=1.2"})) << "two entries stay";
        EXPECT_EQ(store.Entries(2).size(), 3) << "a list with a live line drawer prunes itself";
    }
};

TEST_F(PruneTest, KeepsOnlyTheNewestEntryOfListsWithMoreThanTwoAndNoDrawer)
{
    store.PruneToNewest();
    expectPruned();
}

TEST_F(PruneTest, ThePrunerPrunesAtMinute59Second59OfTheServerClock)
{
    // Only second 59 of minute 59 of any hour qualifies; one second earlier, one minute earlier or
    // the next hour's start does not.
    for (const auto &[time, prunes] : {std::pair{QTime(10, 59, 59), true}, std::pair{QTime(23, 59, 59), true},
                                       std::pair{QTime(10, 59, 58), false}, std::pair{QTime(10, 58, 59), false},
                                       std::pair{QTime(11, 0, 0), false}})
        EXPECT_EQ(TclearTick::IsPruneSecond(QDateTime(QDate(2026, 12, 16), time, Qt::UTC)), prunes) << qPrintable(time.toString());

    // With the clock fixed at a prune second, the started pruner prunes on its own, and the test
    // waits for list 0 to drop to one entry.
    SetServerTime(QDateTime(QDate(2026, 12, 16), QTime(10, 59, 59), Qt::UTC));
    TclearTick pruner(store, 10ms);
    pruner.Start();
    ASSERT_TRUE(WaitUntil([&] { return store.Entries(0).size() == 1; }));
    expectPruned();
}

}  // namespace
