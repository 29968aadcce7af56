// The K-line chart's repaint: a full-screen chart with the moving averages over the candles and
// the MACD and KDJ panes, as the stock chart frame shows it; a tick (the last close replaced, the
// panes' formulas run, the chart repainted); the cost of loaded bars that do not show; a tick
// line from the feed's data-in handler to the repainted chart of three open tabs; the GUI
// thread's share of a core with ten tabs at the sandbox's tick rate; and a tick checked against
// a thousand price alerts of its product.

#include "charts/PriceAlerts.h"
#include "charts/ui/FormulaHighlighter.h"
#include "charts/ui/IndicatorEditor.h"
#include "charts/ui/KLineChart.h"
#include "charts/ui/TGP.h"
#include "charts/ui/UChartTabs.h"
#include "dataset/ClientDataSet.h"
#include "formula/FormulaMessages.h"
#include "formula/TIndicators.h"
#include "marketdata/TickDataIn.h"
#include "marketdata/TickStore.h"
#include "tests/sandbox/RunningSandbox.h"
#include "tests/support/EventWait.h"
#include "tests/support/GeneratedBars.h"
#include "tests/support/TestPaths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <cstring>
#include <ctime>
#include <memory>

#include <benchmark/benchmark.h>

namespace {

class DiscardedMessages : public FormulaMessages {
public:
    void ShowMessage(const QString &) override {}
};

// A chart of `bars` generated bars at `barWidth` pixels a bar, the newest bars in view.
class Chart {
public:
    Chart(QSize size, int bars, int barWidth)
    {
        m_catalogue.LoadFromFile(BuiltFile(QStringLiteral("Chart.ind")));
        m_chart.BeginUpdate();
        for (int pane = 0; pane < kMaxPanes; ++pane)
            m_chart.Engine(pane).SetMessages(&m_messages);
        m_chart.Resize(size);
        m_chart.StkName = QStringLiteral("AGK");
        m_chart.Digits = 2;
        m_chart.ShowBar3d = false;  // as the stock chart frame shows it
        m_chart.ShowHighLow = false;
        m_chart.SetZhouQi(TWeekStyle::wsMin1);
        m_chart.SetScale(std::max(2, barWidth));
        m_chart.SetIndicators(&m_catalogue);
        m_chart.ShownIndicators = QStringList{QStringLiteral("MA"), QStringLiteral("MACD"), QStringLiteral("KDJ")};
        m_chart.RebuildPanes();
        const GeneratedBars history = GeneratedBars::Make(bars);
        m_lastClose = history.close.back();
        for (int bar = 0; bar < bars; ++bar)
            m_barStarts.push_back(BarStartSeconds(history.date[std::size_t(bar)], history.time[std::size_t(bar)]));
        const std::array<std::pair<const char *, const std::vector<double> *>, 6> columns = {{
            {"date", &history.date}, {"time", &history.time}, {"open", &history.open},
            {"high", &history.high}, {"low", &history.low},   {"close", &history.close},
        }};
        for (const auto &[name, values] : columns)
            m_chart.SetSeries(QString::fromLatin1(name), values->data(), bars, values == &history.close);
        m_chart.EndUpdate();
        if (barWidth == 1)
            m_chart.ZoomOut();  // the only way down to one pixel a bar
    }

    KLineChart &Get() { return m_chart; }
    double LastClose() const { return m_lastClose; }
    const std::vector<qint64> &BarStarts() const { return m_barStarts; }
    const TIndicators &Catalogue() const { return m_catalogue; }

    // `open` orders spread over the newest bars, each for ten minutes from its bar, and `settled`
    // ones before them, at prices about the last close; the clock half-way through the newest bar.
    void AddOrders(int open, int settled)
    {
        const qint64 newest = m_barStarts.back();
        m_chart.OrderClock = [newest] { return newest * 1000 + 30'000; };
        std::vector<ChartOrder> opened;
        for (int i = 0; i < open; ++i) {
            const qint64 start = m_barStarts[m_barStarts.size() - 1 - std::size_t(i % 10)];
            opened.push_back({i + 1, i % 2 == 0, 100, m_lastClose + (i - open / 2) * 0.05, 80, QStringLiteral("10"),
                              start, start + 600});
        }
        std::vector<SettledChartOrder> closed;
        for (int i = 0; i < settled; ++i) {
            const qint64 close = m_barStarts[m_barStarts.size() - 20 - std::size_t(i) * 5];
            closed.push_back({open + i + 1, i % 2 == 0, 100, m_lastClose + (i - settled / 2) * 0.05, close, i % 3 ? 80.0 : -100.0});
        }
        m_chart.SetOrders(std::move(opened), std::move(closed));
    }

    // `count` alerts about the last close, every state among them.
    void AddAlerts(int count)
    {
        std::vector<PriceAlert> alerts;
        const qint64 now = m_barStarts.back();
        for (int i = 0; i < count; ++i) {
            PriceAlert alert;
            alert.Id = i + 1;
            alert.Product = QStringLiteral("AGK");
            alert.Price = m_lastClose + (i - count / 2) * 0.07;
            alert.Direction = AlertDirection(i % 3);
            alert.Disarmed = i % 4 == 1;
            alert.Expires = i % 4 == 2 ? now - 60 : 0;
            alerts.push_back(alert);
        }
        m_chart.SetAlerts(std::move(alerts), now);
    }

private:
    DiscardedMessages m_messages;
    TIndicators m_catalogue;
    KLineChart m_chart;
    double m_lastClose = 0;
    std::vector<qint64> m_barStarts;
};

void BM_Repaint(benchmark::State &state)
{
    Chart chart(QSize(int(state.range(0)), int(state.range(1))), int(state.range(2)), int(state.range(3)));
    for (auto _ : state)
        chart.Get().Render(false);
    state.counters["visible_bars"] = chart.Get().Engine(0).Painted.FirstBar >= 0
        ? double(chart.Get().BarCount() - chart.Get().LeftBar())
        : 0;
}
// 1920×1080 with 1,500 bars a pixel apart; 200 bars at the frame's bar width, with 200 and with
// 19,999 bars loaded.
BENCHMARK(BM_Repaint)->Args({1920, 1080, 1500, 1})->Args({1260, 800, 200, 6})->Args({1260, 800, 19999, 6})
    ->Unit(benchmark::kMillisecond);

void BM_Tick(benchmark::State &state)
{
    Chart chart(QSize(1920, 1080), 1500, 1);
    double close = chart.LastClose();
    // As the chart frame folds a tick into the last bar: its high and low, then its close.
    for (auto _ : state) {
        close += 0.01;
        chart.Get().PushBarValue(QStringLiteral("high"), false, close + 1, false);
        chart.Get().PushBarValue(QStringLiteral("low"), false, close - 1, false);
        chart.Get().PushBarValue(QStringLiteral("close"), false, close, true);
    }
}
BENCHMARK(BM_Tick)->Unit(benchmark::kMillisecond);

// The full-screen repaint of BM_Repaint/1920/1080/1500/1 with the trader's orders and alerts on it:
// 50 open orders with their labels, 20 settled markers and 20 alerts (compare with that figure).
void BM_RepaintWithOrders(benchmark::State &state)
{
    Chart chart(QSize(1920, 1080), 1500, 1);
    chart.AddOrders(50, 20);
    chart.AddAlerts(20);
    for (auto _ : state)
        chart.Get().Render(false);
    state.counters["drawn_orders"] = double(chart.Get().DrawnOrders().size());
}
BENCHMARK(BM_RepaintWithOrders)->Unit(benchmark::kMillisecond);

// The orders' and alerts' part of that repaint alone: lines, marks and labels painted over the
// chart as it was last painted.
void BM_OrderOverlay(benchmark::State &state)
{
    Chart chart(QSize(1920, 1080), 1500, 1);
    chart.AddOrders(50, 20);
    chart.AddAlerts(20);
    KLineChart &shown = chart.Get();
    QImage picture = shown.Picture().copy();
    QPainter painter(&picture);
    TextStamps texts;
    const OrderTimeAxis axis(chart.BarStarts(), 1);
    OrderLabelCache labels;
    const OrderScene scene{shown.OpenOrders(), shown.SettledOrders(), axis, chart.LastClose(), shown.OrderNow(), 2, &labels, {}};
    const qint64 now = shown.OrderNow() / 1000;
    std::size_t drawn = 0;
    for (auto _ : state) {
        drawn = PaintAlerts(painter, texts, shown.DataEngine().Painted, shown.Alerts(), now).size();
        drawn += PaintOrders(painter, texts, shown.DataEngine().Painted, scene).size();
    }
    state.counters["drawn"] = double(drawn);
}
BENCHMARK(BM_OrderOverlay)->Unit(benchmark::kMicrosecond);

// The countdowns' second on that chart: every open order's label drawn again in the picture, and
// the changed places copied out as a window's repaint would show them.
void BM_CountdownSecond(benchmark::State &state)
{
    Chart chart(QSize(1920, 1080), 1500, 1);
    chart.AddOrders(50, 20);
    const qint64 start = chart.Get().OrderNow();
    qint64 now = start;
    chart.Get().OrderClock = [&now] { return now; };
    chart.Get().Render(false);
    QImage window(chart.Get().Size(), QImage::Format_RGB32);
    std::size_t labels = 0;
    for (auto _ : state) {
        now = now == start ? start + 1000 : start;  // two seconds whose labels are alike in size
        const std::optional<std::vector<QRect>> changed = chart.Get().RefreshCountdowns();
        if (!changed) {
            state.SkipWithError("a label asked for a whole repaint");
            break;
        }
        QPainter painter(&window);
        for (const QRect &label : *changed)
            painter.drawImage(label.topLeft(), chart.Get().Picture(), label);
        labels = changed->size();
    }
    state.counters["labels"] = double(labels);
}
BENCHMARK(BM_CountdownSecond)->Unit(benchmark::kMicrosecond);

// Full-screen chart tabs whose new charts show MA, MACD and KDJ, their history from a sandbox.
class SandboxTabs {
public:
    SandboxTabs()
    {
        QFile::copy(BuiltFile(QStringLiteral("Chart.ind")), m_install.filePath(QStringLiteral("Chart.ind")));
        QFile layout(m_install.filePath(QStringLiteral("chartind.dat")));
        if (layout.open(QIODevice::WriteOnly))
            layout.write("MA\r\nMACD\r\nKDJ\r\n");
        layout.close();
        m_tabs = std::make_unique<TQVChartXMng>(m_install.path());
        m_tabs->HistoryHost = QStringLiteral("127.0.0.1");
        m_tabs->HistoryPort = m_sandbox.chartHistoryPort();
        m_tabs->resize(1920, 1080);
        m_tabs->show();
    }

    TQVChartXMng &Get() { return *m_tabs; }
    // Every tab has its history.
    bool Loaded()
    {
        for (int i = 0; i < m_tabs->count(); ++i)
            if (!WaitUntil([&] { return m_tabs->Sheet(i)->Frame().Loaded(); }))
                return false;
        return true;
    }

private:
    RunningSandbox m_sandbox;
    QTemporaryDir m_install;
    std::unique_ptr<TQVChartXMng> m_tabs;
};

// Three tabs of gold (1, 5 and 15 minutes) with MA, MACD and KDJ, full screen, the history from
// the sandbox; every tick line reaches all three, and the shown one repaints.
void BM_TickLineToChart(benchmark::State &state)
{
    SandboxTabs sandboxTabs;
    TQVChartXMng &tabs = sandboxTabs.Get();
    for (const int period : {15, 5, 1})
        tabs.OpenChart(QStringLiteral("黄金"), QStringLiteral("1"), QStringLiteral("XAUUSD"), 2, period);
    if (!sandboxTabs.Loaded())
        return state.SkipWithError("no history");
    ClientDataSet products;
    products.CreateDataSet({{"symbol", FieldType::Integer, 0, {}, {}}, {"sname", FieldType::String, 30, {}, {}},
                            {"dsymbol", FieldType::String, 10, {}, {}}, {"digit", FieldType::Integer, 0, {}, {}},
                            {"tick", FieldType::String, 20, {}, {}}});
    products.AppendRecord({1, QStringLiteral("黄金"), QStringLiteral("XAUUSD"), 2, QStringLiteral("1850.00")});
    TickStore store;
    store.CreateTempTickTSL(products);
    TickDataIn dataIn(store, &tabs);
    const TChartData last = *tabs.ActiveChart()->Data().LastBar();
    int cents = int(last.Close * 100);
    const QByteArray time = QByteArray::number(last.Time + 1);
    QByteArray quote;
    for (auto _ : state) {
        quote = QByteArray::number(++cents / 100.0, 'f', 2);
        dataIn.Handle("XAUUSD " + time + ' ' + quote + ' ' + quote + "\r\n");
        QCoreApplication::processEvents();  // the posted tick: bars folded, formulas run, repaint
    }
    if (tabs.ActiveChart()->Data().LastBar()->Close != quote.toDouble())
        state.SkipWithError("the chart did not follow the ticks");
}
BENCHMARK(BM_TickLineToChart)->Unit(benchmark::kMillisecond);

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Ten tabs (five products at two periods) with MA, MACD and KDJ, ticks for every product at the
// sandbox's rate (four a second each) for ten seconds: the share of a core the GUI thread spends.
void BM_TenTabsAtTheSandboxRate(benchmark::State &state)
{
    const std::pair<const char *, double> kProducts[] = {
        {"XAUUSD", 1850}, {"XAGUSD", 23.5}, {"EURUSD", 1.085}, {"GBPUSD", 1.27}, {"USOIL", 78}};
    constexpr int kTicksPerSecond = 4;
    constexpr int kSeconds = 10;
    SandboxTabs sandboxTabs;
    TQVChartXMng &tabs = sandboxTabs.Get();
    for (const int period : {5, 1})
        for (const auto &[symbol, price] : kProducts)
            tabs.OpenChart(QString::fromLatin1(symbol), QString::fromLatin1(symbol), QString::fromLatin1(symbol), 2, period);
    if (!sandboxTabs.Loaded())
        return state.SkipWithError("no history");
    const quint32 start = tabs.ActiveChart()->Data().LastBar()->Time + 1;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        const double cpuBefore = threadSeconds();
        int sent = 0;
        while (wall.elapsed() < kSeconds * 1000) {
            // Ticks are due at the feed's rate; the thread waits for events in between.
            const int due = int(wall.elapsed() * kTicksPerSecond / 1000);
            for (; sent < due; ++sent)
                for (const auto &[symbol, price] : kProducts) {
                    TickRecord tick{};
                    std::strncpy(tick.symbol, symbol, sizeof tick.symbol - 1);
                    tick.price = price * (1 + (sent % 20 - 10) / 10000.0);
                    tick.time = start + quint32(sent / kTicksPerSecond);
                    tabs.DispatchTick(tick);
                }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        state.counters["gui_thread_percent_of_a_core"] = 100 * (threadSeconds() - cpuBefore) / (wall.elapsed() / 1000.0);
    }
}
BENCHMARK(BM_TenTabsAtTheSandboxRate)->Iterations(1)->Unit(benchmark::kSecond);

// A tick against 1,000 alerts of its product a price unit apart, the ticks going back and forth
// past `passed` of them (0: within the gap between two, as most ticks go). The alerts examined
// fire each time (`firing` 1) or are within their pause and fire nothing (0).
void BM_CheckAlerts(benchmark::State &state)
{
    constexpr int kAlerts = 1000;
    const auto passed = double(state.range(0));
    const bool firing = state.range(1) != 0;
    std::vector<PriceAlert> alerts(kAlerts);
    for (int i = 0; i < kAlerts; ++i) {
        PriceAlert &alert = alerts[std::size_t(i)];
        alert.Id = i + 1;
        alert.Product = QStringLiteral("XAUUSD");
        alert.Price = 1000 + i;
        alert.Repeating = true;
        alert.PauseSeconds = firing ? 0 : 1'000'000'000;
        alert.LastFired = 1;
    }
    PriceAlerts book;
    book.Replace(std::move(alerts));
    const double low = 1000.25;
    const double high = passed > 0 ? low + passed : low + 0.5;
    qint64 now = 2;
    book.CheckTick("XAUUSD", low, now);
    bool rise = true;
    for (auto _ : state) {
        const std::vector<AlertFiring> fired = book.CheckTick("XAUUSD", rise ? high : low, ++now);
        benchmark::DoNotOptimize(fired.data());
        rise = !rise;
    }
}
BENCHMARK(BM_CheckAlerts)->ArgNames({"passed", "firing"})->Args({0, 0})->Args({10, 1})->Args({1000, 0})->Args({1000, 1});

// From the end of typing to the editor's preview repainted: an edited catalogue indicator
// compiled, run and drawn on a chart of 19,999 bars (each indicator of the catalogue by its place).
void BM_PreviewAfterTyping(benchmark::State &state)
{
    Chart chart(QSize(1260, 800), 19999, 6);
    const int index = int(state.range(0));
    if (index >= chart.Catalogue().Count()) {
        state.SkipWithError("no such indicator");
        return;
    }
    TIndicators edited;
    TIndicator &indicator = static_cast<TIndicator &>(edited.Add());
    indicator.Assign(chart.Catalogue().ItemAt(index));
    KLineChart &shown = chart.Get();
    shown.ShownIndicators = QStringList{QStringLiteral("MA"), indicator.SName};
    const QString program = indicator.SProgram;
    bool typed = false;
    for (auto _ : state) {
        typed = !typed;
        indicator.SProgram = typed ? program + u' ' : program;  // a keystroke that changes the text
        shown.SetPreviewIndicator(&indicator);
        shown.Render(false);
    }
    state.SetLabel(indicator.SName.toStdString());
}
BENCHMARK(BM_PreviewAfterTyping)->DenseRange(0, 24)->Unit(benchmark::kMillisecond);

// Opening the indicator editor on an indicator shown on a chart.
void BM_OpenEditor(benchmark::State &state)
{
    QTemporaryDir install;
    QFile::copy(BuiltFile(QStringLiteral("Chart.ind")), install.filePath(QStringLiteral("Chart.ind")));
    TQVChartXMng tabs(install.path());
    TGP chart;
    chart.SetIndicators(&tabs.Indicators);
    chart.ShownIndicators = QStringList{QStringLiteral("MACD")};
    FormulaWords::Language();  // the word table is made once per program
    for (auto _ : state) {
        IndicatorEditor editor(tabs, chart, QStringLiteral("MACD"));
        editor.show();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_OpenEditor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
