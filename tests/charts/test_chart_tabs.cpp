// The chart tabs against the sandbox's chart-history service: one tab per product and period,
// the last tab staying, period switches, the indicators of a new chart, the tab limit, history
// loaded into the chart and live ticks folded into it from the feed's thread.

#include "charts/ui/ChartDrawings.h"
#include "charts/ui/UChartTabs.h"
#include "tests/charts/FramedPeer.h"
#include "tests/sandbox/RunningSandbox.h"
#include "tests/support/EventWait.h"
#include "tests/support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <thread>

#include <gtest/gtest.h>

namespace {

// A running sandbox serving chart history and a temporary installation directory, created before
// Tabs() builds the manager over that directory.
class ChartTabs : public testing::Test {
protected:
    void SetUp() override
    {
        // Every installation needs Chart.ind. The temporary directory is new, so the copy finds no
        // file in its way.
        ASSERT_TRUE(QFile::copy(BuiltFile(QStringLiteral("Chart.ind")), install.filePath(QStringLiteral("Chart.ind"))));
    }

    // The manager, made once the installation's files are in place.
    TQVChartXMng &Tabs()
    {
        // Built lazily, so a test can write files such as chartind.dat first. After tabs.reset(),
        // the next Tabs() builds a new manager over the same directory, standing in for a restart.
        if (!tabs) {
            tabs = std::make_unique<TQVChartXMng>(install.path());
            tabs->HistoryHost = QStringLiteral("127.0.0.1");
            // History comes from the sandbox's service on the loopback address.
            tabs->HistoryPort = sandbox.chartHistoryPort();
            tabs->resize(900, 600);
            tabs->show();
        }
        return *tabs;
    }
    // Gold as product "1", data symbol XAUUSD, two digits, with the period in minutes.
    void OpenGold(int period) { Tabs().OpenChart(QStringLiteral("黄金"), QStringLiteral("1"), QStringLiteral("XAUUSD"), 2, period); }
    // Returns WaitUntil's result, so a chart that never loads fails the assertion instead of
    // hanging.
    bool WaitLoaded(TfrmStockChart &frame) { return WaitUntil([&] { return frame.Loaded(); }); }

    RunningSandbox sandbox;
    QTemporaryDir install;
    std::unique_ptr<TQVChartXMng> tabs;
};

TEST_F(ChartTabs, OneTabPerProductAndPeriod)
{
    OpenGold(5);
    OpenGold(5);
    EXPECT_EQ(Tabs().count(), 1) << "the same product and period shows its tab";
    // 60 minutes is a new period, so a second tab opens captioned H1 and becomes current.
    Tabs().OpenChart(QStringLiteral("黄金"), QStringLiteral("1"), QStringLiteral("XAUUSD"), 2, 60);
    ASSERT_EQ(Tabs().count(), 2);
    EXPECT_EQ(Tabs().tabText(1), QStringLiteral("黄金,H1"));
    EXPECT_EQ(Tabs().currentIndex(), 1);
    // Opening M5 again selects its existing tab, index 0.
    OpenGold(5);
    EXPECT_EQ(Tabs().currentIndex(), 0);
}

TEST_F(ChartTabs, TheTabsOpenAtTheEndComeBackAtTheNextStart)
{
    // Maps a saved symbol to its product; oil's "3" is no longer offered.
    const auto products = [](const QString &symbol) -> std::optional<ChartProduct> {
        if (symbol == u"1")
            return ChartProduct{QStringLiteral("黄金"), symbol, QStringLiteral("XAUUSD"), 2};
        if (symbol == u"2")
            return ChartProduct{QStringLiteral("白银"), symbol, QStringLiteral("XAGUSD"), 3};
        return std::nullopt;  // no longer offered
    };
    EXPECT_FALSE(Tabs().ReopenTabs(products)) << "nothing kept yet";
    // Four tabs open; then silver is switched to H4 and gold daily, tab 3, is closed.
    OpenGold(5);
    Tabs().OpenChart(QStringLiteral("白银"), QStringLiteral("2"), QStringLiteral("XAGUSD"), 3, 60);
    Tabs().OpenChart(QStringLiteral("原油"), QStringLiteral("3"), QStringLiteral("OIL"), 2, 15);
    OpenGold(1440);
    Tabs().setCurrentIndex(1);
    Tabs().SetPeriod(240);
    emit Tabs().tabCloseRequested(3);
    // Destroying the manager stands in for the end of the run. The next Tabs() call builds a new
    // one.
    tabs.reset();  // the end of the run

    ASSERT_TRUE(Tabs().ReopenTabs(products));
    QStringList captions;
    for (int i = 0; i < Tabs().count(); ++i)
        captions << Tabs().tabText(i);
    EXPECT_EQ(captions, (QStringList{QStringLiteral("黄金,M5"), QStringLiteral("白银,H4")}))
        << "in their order, with their periods; a product no longer offered is left out";
    EXPECT_EQ(Tabs().currentIndex(), 1) << "the current one stays current";
    EXPECT_EQ(Tabs().ActiveChart()->DSymbol(), QStringLiteral("XAGUSD"));
    EXPECT_EQ(Tabs().ActiveChart()->Digits(), 3);
}

TEST_F(ChartTabs, TheActiveTabTellsItsPeriod)
{
    QList<int> told;
    // Collects every minute value the manager signals.
    QObject::connect(&Tabs(), &TQVChartXMng::ActivePeriodChanged, [&](int minutes) { told << minutes; });
    OpenGold(5);
    OpenGold(60);
    Tabs().setCurrentIndex(0);
    Tabs().SetPeriod(15);
    Tabs().SetPeriod(15);
    // One signal each for opening 5 and 60, selecting tab 0 (5), and both SetPeriod(15) calls.
    EXPECT_EQ(told, (QList<int>{5, 60, 5, 15, 15})) << "a period asked for again is told again";
}

TEST_F(ChartTabs, TheLastTabStays)
{
    OpenGold(5);
    // Closing the only tab is refused.
    emit Tabs().tabCloseRequested(0);
    EXPECT_EQ(Tabs().count(), 1);
    OpenGold(15);
    emit Tabs().tabCloseRequested(0);
    ASSERT_EQ(Tabs().count(), 1);
    EXPECT_EQ(Tabs().tabText(0), QStringLiteral("黄金,M15"));
}

TEST_F(ChartTabs, HistoryFillsTheChartAndAPeriodSwitchAsksAgain)
{
    OpenGold(5);
    TfrmStockChart &frame = *Tabs().ActiveChart();
    ASSERT_TRUE(WaitLoaded(frame));
    // The sandbox's largest reply is 1489 bars, all of them loaded.
    EXPECT_EQ(frame.Chart().BarCount(), 1489) << "the largest reply loads whole";
    EXPECT_EQ(frame.Chart().ZhouQi(), TWeekStyle::wsMin5);
    EXPECT_EQ(frame.Chart().ShownIndicators, QStringList{QStringLiteral("MA")}) << "without a template: MA";
    EXPECT_TRUE(frame.Chart().Engine(0).Outputs().join(u' ').contains(QStringLiteral("syline=ma1")));

    // Asking for the current period again starts no new request, so the chart stays loaded.
    Tabs().SetPeriod(5);
    EXPECT_TRUE(frame.Loaded()) << "the same period asks for nothing";
    // A new period renames the tab and clears Loaded until the new history arrives.
    Tabs().SetPeriod(60);
    EXPECT_EQ(Tabs().tabText(0), QStringLiteral("黄金,H1"));
    EXPECT_FALSE(frame.Loaded());
    ASSERT_TRUE(WaitLoaded(frame));
    EXPECT_EQ(frame.Chart().ZhouQi(), TWeekStyle::wsH1);
}

TEST_F(ChartTabs, ANewChartTakesTheTemplatesIndicators)
{
    QFile saved(install.filePath(QStringLiteral("chartind.dat")));
    ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
    // CRLF-separated names; the lower-case kdj comes back as KDJ.
    saved.write("MA\r\nMACD\r\nkdj\r\n");
    saved.close();
    OpenGold(15);
    TfrmStockChart &frame = *Tabs().ActiveChart();
    ASSERT_TRUE(WaitLoaded(frame));
    EXPECT_EQ(frame.Chart().ShownIndicators,
              (QStringList{QStringLiteral("MA"), QStringLiteral("MACD"), QStringLiteral("KDJ")}));
    EXPECT_EQ(frame.Chart().TechWindows(), 3);
}

TEST_F(ChartTabs, TenTabsAtMostAndTheUserIsTold)
{
    int refused = 0;
    QObject::connect(&Tabs(), &TQVChartXMng::TabLimitReached, [&refused] { ++refused; });
    // Ten products with an unknown data symbol; the tabs open whether or not history arrives.
    for (int product = 1; product <= 10; ++product)
        Tabs().OpenChart(QStringLiteral("P%1").arg(product), QString::number(product), QStringLiteral("NOSUCH"), 2, 5);
    EXPECT_EQ(Tabs().count(), 10);
    EXPECT_EQ(refused, 0);
    // The eleventh is refused, and TabLimitReached fires once.
    Tabs().OpenChart(QStringLiteral("P11"), QStringLiteral("11"), QStringLiteral("NOSUCH"), 2, 5);
    EXPECT_EQ(Tabs().count(), 10);
    EXPECT_EQ(refused, 1);
    // An already open product is still shown: P3 is tab index 2.
    Tabs().OpenChart(QStringLiteral("P3"), QStringLiteral("3"), QStringLiteral("NOSUCH"), 2, 5);
    EXPECT_EQ(Tabs().currentIndex(), 2) << "an open product still shows with ten tabs open";
}

TEST_F(ChartTabs, WithoutAHistoryServiceTheChartStaysEmpty)
{
    // Nothing listens on this port, so no history can load.
    Tabs().HistoryPort = ClosedPort();
    OpenGold(5);
    TfrmStockChart &frame = *Tabs().ActiveChart();
    EXPECT_FALSE(frame.Loaded());
    EXPECT_EQ(frame.Chart().BarCount(), 0);
}

TickRecord TickOf(const char *symbol, double price, quint32 time)
{
    // Zero-initialised, so strncpy's size-1 limit leaves the symbol NUL-terminated; a longer
    // symbol is cut.
    TickRecord tick{};
    std::strncpy(tick.symbol, symbol, sizeof tick.symbol - 1);
    tick.price = price;
    tick.time = time;
    return tick;
}

TEST_F(ChartTabs, TicksFromTheFeedsThreadMoveTheLastBar)
{
    OpenGold(5);
    TfrmStockChart &frame = *Tabs().ActiveChart();
    ASSERT_TRUE(WaitLoaded(frame));
    const int bars = frame.Chart().BarCount();
    const TChartData last = *frame.Data().LastBar();
    // Ticks are dispatched from another thread, as the feed does. The EURUSD tick matches no open
    // chart.
    std::thread feed([&] {
        Tabs().DispatchTick(TickOf("XAUUSD", last.Close + 50, last.Time + 10));
        Tabs().DispatchTick(TickOf("EURUSD", 1.1, last.Time + 10));
    });
    feed.join();
    const Tbian *close = frame.Chart().DataEngine().FindStored(QStringLiteral("close"));
    ASSERT_NE(close, nullptr);
    // The tick reaches the chart later, so the test polls until the newest close shows last.Close
    // + 50.
    ASSERT_TRUE(WaitUntil([&] { return close->Values[std::size_t(bars - 1)] == last.Close + 50; }));
    EXPECT_EQ(frame.Chart().BarCount(), bars);
    // A time more than one five-minute period past the newest bar's time opens a bar.
    Tabs().DispatchTick(TickOf("XAUUSD", last.Close + 51, last.Time + 5 * 60 + 1));
    ASSERT_TRUE(WaitUntil([&] { return frame.Chart().BarCount() == bars + 1; })) << "a new period opens a bar";
    // The chart width less 55 and 50 pixels, six pixels a bar.
    const int visible = (frame.Chart().width() - 55 - 50) / 6;
    EXPECT_EQ(frame.Chart().LeftBar() + visible, frame.Chart().BarCount()) << "the view follows the new bar";
}

TEST_F(ChartTabs, AChartComesBackAsTheUserLeftIt)
{
    OpenGold(5);
    TfrmStockChart *frame = Tabs().ActiveChart();
    ASSERT_TRUE(WaitLoaded(*frame));
    frame->Chart().AddIndicator(QStringLiteral("MACD"), true);
    frame->Chart().SetKStyle(TKStyple::ksAmericia);
    frame->Chart().SetScale(12);
    XXLine line;
    line.Kind = kTrendLine;
    line.Bar1 = 100;
    line.Bar2 = 150;
    line.Price1 = 1850;
    line.Price2 = 1852;
    frame->Chart().DataEngine().Drawings.push_back(std::make_shared<StoredDrawing>(line));
    // Data may hold more bars than the chart; the offset Count minus BarCount maps chart bar 150
    // to its data entry.
    const qint64 secondBarTime = frame->Data().Bars().value(frame->Data().Count() - frame->Chart().BarCount() + 150).Time;
    tabs.reset();  // the terminal closes
    // Three hours later the history window has moved 36 five-minute bars, so saved bar indexes
    // must shift.
    sandbox.run([](SandboxServer &server) { server.advanceClock(3 * 3600); });  // and starts later on

    OpenGold(5);
    frame = Tabs().ActiveChart();
    ASSERT_TRUE(WaitLoaded(*frame));
    EXPECT_EQ(frame->Chart().ShownIndicators, (QStringList{QStringLiteral("MA"), QStringLiteral("MACD")}));
    EXPECT_EQ(frame->Chart().TechWindows(), 2);
    EXPECT_EQ(frame->Chart().KStyle(), TKStyple::ksAmericia);
    EXPECT_EQ(frame->Chart().Scale(), 12);
    ASSERT_EQ(frame->Chart().DataEngine().Drawings.size(), 1u);
    const int bar2 = static_cast<const StoredDrawing &>(*frame->Chart().DataEngine().Drawings.front()).Line().Bar2;
    // Bar2 is 150 - 36 = 114, on the same time as before.
    EXPECT_EQ(bar2, 150 - 3 * 12) << "three hours later the history starts 36 five-minute bars later";
    EXPECT_EQ(frame->Data().Bars().value(frame->Data().Count() - frame->Chart().BarCount() + bar2).Time, secondBarTime)
        << "the drawing is on the same bar";

    // The 15-minute period has no drawings of its own but keeps the chart's indicators.
    Tabs().SetPeriod(15);
    ASSERT_TRUE(WaitLoaded(*frame));
    EXPECT_TRUE(frame->Chart().DataEngine().Drawings.empty()) << "the drawings belong to their period";
    EXPECT_EQ(frame->Chart().ShownIndicators, (QStringList{QStringLiteral("MA"), QStringLiteral("MACD")}))
        << "a period never shown keeps the chart's indicators";
}

TEST_F(ChartTabs, TheDataWindowStaysSwitchedOffAcrossAReopen)
{
    OpenGold(5);
    TfrmStockChart *frame = Tabs().ActiveChart();
    ASSERT_TRUE(WaitLoaded(*frame));
    // A new chart starts with the data window on. Switching it off must survive a reopen and a
    // period switch.
    EXPECT_TRUE(frame->Chart().DataWindowShown()) << "a new chart shows its data window";
    EXPECT_FALSE(frame->Chart().DataWindowRect().isEmpty());
    frame->Chart().SetDataWindowShown(false);
    tabs.reset();

    OpenGold(5);
    frame = Tabs().ActiveChart();
    ASSERT_TRUE(WaitLoaded(*frame));
    EXPECT_FALSE(frame->Chart().DataWindowShown());
    EXPECT_TRUE(frame->Chart().DataWindowRect().isEmpty());
    Tabs().SetPeriod(15);
    ASSERT_TRUE(WaitLoaded(*frame));
    EXPECT_FALSE(frame->Chart().DataWindowShown()) << "a period never shown keeps the chart's choice";
    frame->Chart().SetDataWindowShown(true);
    tabs.reset();

    OpenGold(15);
    frame = Tabs().ActiveChart();
    ASSERT_TRUE(WaitLoaded(*frame));
    EXPECT_TRUE(frame->Chart().DataWindowShown()) << "switched on again, it comes back on";
}

TEST_F(ChartTabs, ScrollingPastTheOldestBarFetchesTheBarsBeforeItAndKeepsTheView)
{
    OpenGold(5);
    TfrmStockChart &frame = *Tabs().ActiveChart();
    ASSERT_TRUE(WaitLoaded(frame));
    TGP &chart = frame.Chart();
    const int first = chart.BarCount();
    const quint32 oldest = frame.Data().Bars().first().Time;
    // Dragging right by 5000 pixels scrolls past the oldest bar, which requests an older page.
    chart.MouseDown(400, 100);
    chart.MouseMove(400 + 5000, 100, true);  // dragged right past the oldest bar
    ASSERT_TRUE(WaitUntil([&] { return chart.BarCount() > first; }));
    const int added = chart.BarCount() - first;
    EXPECT_EQ(added, 1489) << "a whole page";
    // The older page goes in front, and LeftBar moves by the same count, so the same bar stays at
    // the left edge.
    EXPECT_EQ(chart.LeftBar(), added) << "the bar that was first stays at the left edge";
    EXPECT_LT(frame.Data().Bars().first().Time, oldest);
    EXPECT_EQ(frame.Data().Bars().value(added).Time, oldest);

    // The sandbox keeps three weeks: page on until it has nothing older.
    for (int page = 0; page < 10 && !frame.Data().HistoryExhausted(); ++page) {
        const int before = chart.BarCount();
        chart.MouseDown(400, 100);
        chart.MouseMove(400 + 20000, 100, true);
        WaitUntil([&] { return chart.BarCount() > before || frame.Data().HistoryExhausted(); });
    }
    EXPECT_TRUE(frame.Data().HistoryExhausted());
    // However many pages arrive, the chart keeps no more than Tbian::kMaxBars bars.
    EXPECT_LE(chart.BarCount(), Tbian::kMaxBars);
}

}  // namespace
