// The K-line chart and its control: the bars in view as bars arrive and the control is resized
// or zoomed, the pane heights, the indicators given their panes, clearing, the control showing
// its picture, and chart-render drawing a chart from CSV bars.

#include "charts/KLineBars.h"
#include "charts/ui/ChartDialogs.h"
#include "charts/ui/ChartDrawings.h"
#include "charts/ui/TGP.h"
#include "formula/TIndicators.h"
#include "tests/support/GeneratedBars.h"
#include "tests/support/TestPaths.h"
#include "tests/sandbox/RunningSandbox.h"
#include "tests/support/ToolRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every series gets the same count n; close is set last and alone passes true, the order
// PushNewBar and PushTick keep too.
void LoadBars(KLineChart &chart, const GeneratedBars &bars)
{
    const int n = int(bars.close.size());
    chart.SetSeries(QStringLiteral("date"), bars.date.data(), n, false);
    chart.SetSeries(QStringLiteral("time"), bars.time.data(), n, false);
    chart.SetSeries(QStringLiteral("open"), bars.open.data(), n, false);
    chart.SetSeries(QStringLiteral("high"), bars.high.data(), n, false);
    chart.SetSeries(QStringLiteral("low"), bars.low.data(), n, false);
    chart.SetSeries(QStringLiteral("close"), bars.close.data(), n, true);
}

class KLineChartTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The catalogue must load non-empty and is handed to the chart before any test loads bars
        // or names indicators.
        catalogue.LoadFromFile(BuiltFile(QStringLiteral("Chart.ind")));
        ASSERT_GT(catalogue.Count(), 0);
        chart.SetIndicators(&catalogue);
    }

    TIndicators catalogue;
    KLineChart chart;
};

// The second argument true starts a new bar; all six fields take the one price, with close last
// and alone passing true.
void PushNewBar(KLineChart &chart, double price)
{
    for (const char *name : {"date", "time", "open", "high", "low"})
        chart.PushBarValue(QString::fromLatin1(name), true, price, false);
    chart.PushBarValue(QStringLiteral("close"), true, price, true);
}

// false changes the newest bar instead, and only its high, low and close.
void PushTick(KLineChart &chart, double price)
{
    chart.PushBarValue(QStringLiteral("high"), false, price, false);
    chart.PushBarValue(QStringLiteral("low"), false, price, false);
    chart.PushBarValue(QStringLiteral("close"), false, price, true);
}

TEST_F(KLineChartTest, TheViewFollowsTheNewestBarOnlyWhileItShowsIt)
{
    chart.Resize(QSize(800, 400));
    chart.SetScale(6);
    LoadBars(chart, GeneratedBars::Make(200));
    // (800 - 0 - 55 - 50) / 6 = 115 bars show, the newest at the right.
    EXPECT_EQ(chart.LeftBar(), 200 - 115);
    PushTick(chart, 3000);
    // A tick adds no bar, so the left bar stays at 85.
    EXPECT_EQ(chart.LeftBar(), 200 - 115);
    PushNewBar(chart, 3000);
    // 201 bars: the left bar moves to 86.
    EXPECT_EQ(chart.LeftBar(), 201 - 115) << "the view follows a new bar while it shows the newest";

    chart.SetLeftBar(10);
    PushTick(chart, 3001);
    EXPECT_EQ(chart.LeftBar(), 10) << "a tick leaves a view moved into the past";
    PushNewBar(chart, 3002);
    EXPECT_EQ(chart.LeftBar(), 10) << "so does a new bar";
    // ShowNewestBar brings the view back: with 202 bars the left bar is 87.
    chart.ShowNewestBar();
    EXPECT_EQ(chart.LeftBar(), 202 - 115);
    PushNewBar(chart, 3003);
    // 203 bars, left bar 88.
    EXPECT_EQ(chart.LeftBar(), 203 - 115) << "back at the newest bar, the view follows again";
}

TEST_F(KLineChartTest, ADragHeldOverTicksKeepsTheViewTheCursorAndTheDrawings)
{
    chart.Resize(QSize(800, 400));
    chart.SetScale(6);
    LoadBars(chart, GeneratedBars::Make(300));
    chart.StartDrawingTool(kTrendLine, 0xC0C0C0);
    // Bars are 6 pixels wide and the +2 puts each click inside a bar: x 122 and 242 fall on the
    // 20th and 40th bar of the view.
    chart.MouseDown(6 * 20 + 2, 60);
    chart.MouseUp(6 * 40 + 2, 120);
    // The line's first bar, recorded to check that the bars arriving later do not shift it.
    const int drawnFrom = static_cast<const StoredDrawing &>(*chart.Engine(0).Drawings.front()).Line().Bar1;
    chart.MouseDown(300, 100);
    chart.MouseMove(400, 100, true);  // 100 bars into the past, the button still down
    const int dragged = chart.LeftBar();
    // The view started at the newest bars, 300 - 115 = 185, and the drag scrolls a bar per pixel,
    // so 100 pixels to the right moved it back to 85.
    ASSERT_EQ(dragged, 300 - 115 - 100);
    PushTick(chart, 3000);
    PushNewBar(chart, 3001);
    EXPECT_EQ(chart.LeftBar(), dragged) << "the view does not snap back under the held button";
    chart.MouseMove(390, 100, true);
    // 10 pixels back to the left move the view 10 bars forward from the held position, to 95.
    EXPECT_EQ(chart.LeftBar(), dragged + 10) << "the drag goes on from where it was";
    chart.MouseUp(390, 100);

    chart.CursorLeft();
    // The keyboard cursor's bar, recorded before the next bar arrives.
    const int cursorBar = chart.CursorX;
    PushNewBar(chart, 3002);
    EXPECT_EQ(chart.CursorX, cursorBar) << "the keyboard cursor stays on its bar";
    EXPECT_EQ(static_cast<const StoredDrawing &>(*chart.Engine(0).Drawings.front()).Line().Bar1, drawnFrom);
}

TEST_F(KLineChartTest, TheMarksOfTheHighestAndLowestPriceStayInsideThePlot)
{
    chart.Resize(QSize(800, 400));
    chart.SetScale(6);
    chart.SetTechWindows(1);  // the price pane carries the time axis, as in the terminal
    GeneratedBars bars = GeneratedBars::Make(200);
    bars.high.back() = 99999.99;  // the newest bar, next to the price axis, holds the highest
    bars.low[bars.low.size() - 2] = 0.01;  // the bar before it the lowest, by the time axis
    LoadBars(chart, bars);
    std::vector<PaneReport> reports;
    // Render fills reports with one PaneReport per pane; index 0 is the price pane.
    chart.Render(false, &reports);
    const PaneReport &price = reports.at(0);
    ASSERT_FALSE(price.HighMark.isEmpty());
    EXPECT_TRUE(price.Plot.contains(price.HighMark)) << "the high's text is not cut by the price axis";
    EXPECT_TRUE(price.Plot.contains(price.LowMark)) << "the low's text keeps off the time axis' labels";
    EXPECT_FALSE(price.HighMark.intersects(price.LowMark));

    // A bar over the chart where the high's text was: the text goes below it, still in the plot.
    const QRect covered = price.HighMark.adjusted(-40, -10, 10, 8);
    // covered is the high mark grown by 40 pixels to the left, 10 up, 10 to the right and 8 down,
    // so the mark must move well clear of its old place.
    chart.SetCoveredArea(covered);
    chart.Render(false, &reports);
    const PaneReport &uncovered = reports.at(0);
    EXPECT_FALSE(uncovered.HighMark.intersects(covered));
    // The moved mark lies wholly below the covered rectangle.
    EXPECT_GT(uncovered.HighMark.top(), covered.bottom());
    EXPECT_TRUE(uncovered.Plot.contains(uncovered.HighMark));
}

TEST_F(KLineChartTest, WideningAndZoomingKeepTheRightEdge)
{
    chart.Resize(QSize(800, 400));
    chart.SetScale(6);
    LoadBars(chart, GeneratedBars::Make(1000));
    chart.SetLeftBar(500);
    // The bar that stood at the right edge (the plot's full width, 745 / 6 = 124 bars on) ends
    // the bars that now show.
    chart.Resize(QSize(1100, 400));
    // At 1100 wide (1100 - 105) / 6 = 165 bars show, so with bar 624 kept at the right the left
    // bar becomes 459.
    EXPECT_EQ(chart.LeftBar() + (1100 - 105) / 6, 500 + 745 / 6);
    const int leftBar = chart.LeftBar();
    chart.ZoomIn();
    EXPECT_EQ(chart.Scale(), 12);
    // The right-edge bar is leftBar + 1045 / 6 = leftBar + 174, and at 12 pixels (1100 - 105) / 12
    // = 82 bars show, so the left bar moves 92 bars on.
    EXPECT_EQ(chart.LeftBar() + (1100 - 105) / 12, leftBar + 1045 / 6);
    chart.ZoomOut();
    chart.ZoomOut();
    chart.ZoomOut();
    // Three steps out from 12 reach 1.
    EXPECT_EQ(chart.Scale(), 1);
    chart.ZoomOut();
    EXPECT_EQ(chart.Scale(), 1) << "not below one pixel";
    // Only 1000 bars exist, so 5000 is out of range and the left bar does not change.
    chart.SetLeftBar(5000);
    chart.SetScale(1);
    EXPECT_NE(chart.LeftBar(), 5000) << "out of range: ignored";
    EXPECT_EQ(chart.Scale(), 1) << "a bar width of 1 is reached by zooming only";
}

TEST_F(KLineChartTest, PaneHeightsSplitTheControlInUnits)
{
    chart.Resize(QSize(600, 400));
    LoadBars(chart, GeneratedBars::Make(50));
    EXPECT_EQ(chart.TechWindows(), 3);
    // At 400 pixels one unit is 100: the price pane takes two units and each other pane one.
    EXPECT_EQ(chart.PaneHeights()[0], 200);
    EXPECT_EQ(chart.PaneHeights()[1], 100);
    EXPECT_EQ(chart.PaneHeights()[2], 100);
    chart.SetTechWindows(1);
    // With the price pane alone it takes all 400 pixels.
    EXPECT_EQ(chart.PaneHeights()[0], 400) << "two units and the remainder";
    chart.SetTechWindows(2);
    chart.Resize(QSize(600, 600));
    // At 600 pixels the two panes still fill the height exactly, the price pane taking 399.
    EXPECT_EQ(chart.PaneHeights()[0] + chart.PaneHeights()[1], 600);
    EXPECT_EQ(chart.PaneHeights()[0], 399);
}

TEST_F(KLineChartTest, IndicatorsGetTheirPanesAndOverlaysTheirLinesInThePricePane)
{
    chart.Resize(QSize(800, 600));
    LoadBars(chart, GeneratedBars::Make(300));
    chart.ShownIndicators = QStringList{QStringLiteral("MA"), QStringLiteral("MACD"), QStringLiteral("NOSUCH"),
                                        QStringLiteral("KDJ")};
    chart.RebuildPanes();
    // MA is drawn in the price pane and NOSUCH is dropped, so the panes are price, MACD and KDJ.
    EXPECT_EQ(chart.TechWindows(), 3) << "MA draws in the price pane; an unknown name is skipped";
    // The price pane's outputs carry MA's first line under the name ma1.
    EXPECT_TRUE(chart.Engine(0).Outputs().join(u' ').contains(QStringLiteral("syline=ma1")));
    EXPECT_EQ(chart.Engine(1).TechName().toUpper(), QStringLiteral("MACD"));
    EXPECT_EQ(chart.Engine(2).TechName().toUpper(), QStringLiteral("KDJ"));

    // The name is stored upper-case and opens a fourth pane.
    chart.AddIndicator(QStringLiteral("rsi"), true);
    EXPECT_EQ(chart.TechWindows(), 4);
    EXPECT_EQ(chart.ShownIndicators.last(), QStringLiteral("RSI"));
    // With four panes showing, BOLL is refused and stays out of the list.
    chart.AddIndicator(QStringLiteral("BOLL"), true);
    EXPECT_FALSE(chart.ShownIndicators.contains(QStringLiteral("BOLL"))) << "four panes show: nothing is added";
}

TEST_F(KLineChartTest, ClearingEmptiesEveryPaneAndStartsAtTheFirstBar)
{
    chart.Resize(QSize(800, 400));
    chart.StkName = QStringLiteral("AGK");
    LoadBars(chart, GeneratedBars::Make(300));
    chart.ClearChart();
    EXPECT_EQ(chart.BarCount(), 0);
    EXPECT_EQ(chart.LeftBar(), 0);
    // Clearing makes pane 1 current, not pane 0.
    EXPECT_EQ(chart.CurrentPane, 1);
    EXPECT_TRUE(chart.StkName.isEmpty());
    // An indicator pane's engine is emptied as well as the price pane's.
    EXPECT_EQ(chart.Engine(1).BarCount(), 0);
}

TEST(TGPTest, TheControlShowsItsChartAndRepaintsOnlyWhenShowing)
{
    QWidget window;
    window.resize(640, 480);
    TGP control(&window);
    control.setGeometry(0, 0, 640, 480);
    control.ShowBar3d = false;
    LoadBars(control, GeneratedBars::Make(120));
    // A hidden control keeps a null picture: it paints nothing.
    EXPECT_TRUE(control.Picture().isNull()) << "hidden: no repaint";
    window.show();
    // Once shown, the picture takes the control's full size.
    ASSERT_EQ(control.Picture().size(), QSize(640, 480));
    const QImage shown = control.grab().toImage();
    int candles = 0;
    // Counts pixels of the price pane in either of the two candle colours; over 500 means the
    // candles reached the window itself, not only the picture.
    for (int x = 0; x < shown.width(); ++x)
        for (int y = 0; y < control.PaneHeights()[0]; ++y)
            candles += shown.pixel(x, y) == qRgb(255, 0, 0) || shown.pixel(x, y) == qRgb(0, 0xC9, 0);
    EXPECT_GT(candles, 500) << "the window shows the candles of its picture";

    // BeginUpdate holds repaints, so the copy taken next must still equal the picture after the
    // style change.
    control.BeginUpdate();
    const QImage before = control.Picture().copy();
    control.SetKStyle(TKStyple::ksAmericia);
    EXPECT_EQ(control.Picture(), before) << "updates locked";
    control.EndUpdate();
    // EndUpdate repaints with the new style.
    EXPECT_NE(control.Picture(), before);
}

TEST(ChartRenderTest, DrawsAChartAndReportsWhatItDrew)
{
    QTemporaryDir dir;
    const QString bars = dir.filePath(QStringLiteral("bars.csv"));
    const QString png = dir.filePath(QStringLiteral("chart.png"));
    GeneratedBars::Make(400).WriteCsv(bars);
    // The tool gets the bars CSV, the output PNG, three indicators, a picture size, a period, the
    // bar under the cursor and --json for a report on standard output.
    const ToolRun run = RunTool("chart-render", {bars, png, QStringLiteral("-i"), QStringLiteral("MA,MACD,KDJ"),
                                                 QStringLiteral("--size"), QStringLiteral("1000x700"),
                                                 QStringLiteral("--period"), QStringLiteral("min1"),
                                                 QStringLiteral("--cursor-bar"), QStringLiteral("390"),
                                                 QStringLiteral("--json")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(QImage(png).size(), QSize(1000, 700));
    const QJsonArray panes = QJsonDocument::fromJson(run.out).object().value(QStringLiteral("panes")).toArray();
    // MA overlays the price pane, so three panes: price, MACD and KDJ.
    ASSERT_EQ(panes.size(), 3);
    const QJsonObject price = panes[0].toObject();
    // 400 bars numbered from 0, the newest being 399.
    EXPECT_EQ(price[QStringLiteral("last_bar")].toInt(), 399);
    // Without --bar-width the report gives 6 pixels per bar.
    EXPECT_EQ(price[QStringLiteral("bar_width")].toDouble(), 6);
    EXPECT_EQ(price[QStringLiteral("cursor")].toObject()[QStringLiteral("bar")].toInt(), 390);
    EXPECT_GT(price[QStringLiteral("max")].toDouble(), price[QStringLiteral("min")].toDouble());
    EXPECT_GE(price[QStringLiteral("axis_labels")].toArray().size(), 2);
    const QJsonArray timeLabels = panes[2].toObject()[QStringLiteral("time_labels")].toArray();
    ASSERT_FALSE(timeLabels.isEmpty()) << "the last pane carries the time axis";
    // The first time label falls on a bar whose index is a multiple of 8.
    EXPECT_EQ(timeLabels[0].toObject()[QStringLiteral("bar")].toInt() % 8, 0);
    EXPECT_TRUE(panes[0].toObject()[QStringLiteral("time_labels")].toArray().isEmpty());

    // An unknown indicator fails the run, and the error names it.
    const ToolRun unknown = RunTool("chart-render", {bars, png, QStringLiteral("-i"), QStringLiteral("NOSUCH")});
    EXPECT_NE(unknown.exitCode, 0);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("NOSUCH")));
}

// Orders from a file: the open one's line at its entry price to a close past the newest bar, its
// label counting down from the newest bar's start; the settled one's marker at its close; both
// reported with the row, the columns and the label drawn. A line that does not read is named.
TEST(ChartRenderTest, DrawsOrdersFromAFileAndReportsWhereTheyWent)
{
    QTemporaryDir dir;
    const QString bars = dir.filePath(QStringLiteral("bars.csv"));
    const QString orders = dir.filePath(QStringLiteral("orders.csv"));
    const QString png = dir.filePath(QStringLiteral("chart.png"));
    const GeneratedBars history = GeneratedBars::Make(400);
    history.WriteCsv(bars);
    // A bar's start plus an offset in seconds, written in UTC in the form the order file uses.
    const auto wallText = [&](int bar, int secondsAfter) {
        const qint64 start = BarStartSeconds(history.date[std::size_t(bar)], history.time[std::size_t(bar)]);
        return QDateTime::fromSecsSinceEpoch(start + secondsAfter, Qt::UTC).toString(QStringLiteral("yyyyMMdd HHmmss"));
    };
    // Order 7 enters at the close of bar 380; order 8 settles at the close of bar 390.
    const double entry = history.close[380];
    const double settle = history.close[390];
    QFile file(orders);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Row 1 is a header; order 7 is open, its close 300 seconds after the newest bar's start;
    // order 8 runs from bar 385 to bar 390 and carries its settle price and a result of -50.
    file.write(QStringLiteral("# id,direction,amount,entry,price,close[,settle,result]\n"
                              "7,up,100,%1,%2,%3\n"
                              "8,down,50,%4,%5,%6,%7,-50\n")
                   .arg(wallText(380, 0), QString::number(entry, 'f', 2), wallText(399, 300), wallText(385, 0),
                        QString::number(settle, 'f', 2), wallText(390, 0), QString::number(settle, 'f', 2))
                   .toUtf8());
    file.close();
    const ToolRun run = RunTool("chart-render", {bars, png, QStringLiteral("--size"), QStringLiteral("1000x700"),
                                                 QStringLiteral("--period"), QStringLiteral("min1"),
                                                 QStringLiteral("--orders"), orders, QStringLiteral("--json")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject price = QJsonDocument::fromJson(run.out).object()[QStringLiteral("panes")].toArray()[0].toObject();
    const QJsonArray drawn = price[QStringLiteral("orders")].toArray();
    ASSERT_EQ(drawn.size(), 2);
    const QJsonObject open = drawn[0].toObject();
    const QJsonObject settled = drawn[1].toObject();
    const QJsonObject plot = price[QStringLiteral("plot")].toObject();
    const double max = price[QStringLiteral("max")].toDouble();
    const double min = price[QStringLiteral("min")].toDouble();
    const int bottom = plot[QStringLiteral("y")].toInt() + plot[QStringLiteral("height")].toInt();
    // Maps a price to a pixel row linearly: min at the plot's bottom, max at its top, rows growing
    // downward.
    const auto rowOf = [&](double value) { return bottom - (value - min) * plot[QStringLiteral("height")].toInt() / (max - min); };
    // 1.5 pixels of slack covers rounding the row to a whole pixel.
    EXPECT_NEAR(open[QStringLiteral("row")].toInt(), rowOf(entry), 1.5);
    EXPECT_NEAR(settled[QStringLiteral("row")].toInt(), rowOf(settle), 1.5);
    EXPECT_EQ(open[QStringLiteral("id")].toInt(), 7);
    EXPECT_FALSE(open[QStringLiteral("settled")].toBool());
    EXPECT_TRUE(settled[QStringLiteral("settled")].toBool());
    const int barWidth = int(price[QStringLiteral("bar_width")].toDouble());
    // The x of bar 399: the plot's left edge plus its distance from the first bar shown, at
    // barWidth pixels each.
    const int newestColumn = plot[QStringLiteral("x")].toInt() + (399 - price[QStringLiteral("first_bar")].toInt()) * barWidth;
    EXPECT_GT(open[QStringLiteral("last_x")].toInt(), newestColumn) << "the close lies past the newest bar";
    EXPECT_LT(open[QStringLiteral("first_x")].toInt(), settled[QStringLiteral("first_x")].toInt());
    const bool winning = history.close[399] > entry;
    // The expected amount for this up order of 100 depends on the newest close against the entry:
    // level gives 0.00, above +80.00, below -100.00.
    const QString result = history.close[399] == entry ? QStringLiteral("0.00") : winning ? QStringLiteral("+80.00") : QStringLiteral("-100.00");
    // 05:00 is the 300 seconds from the newest bar's start to the order's close.
    EXPECT_EQ(open[QStringLiteral("label")].toString(), QStringLiteral("买涨 100 · ") + result + QStringLiteral(" · 05:00"));
    EXPECT_EQ(settled[QStringLiteral("label")].toString(), QStringLiteral("输 -50.00"));
    const QImage picture(png);
    // Two pixels left of the line's end; OR-ing in the alpha byte lets the pixel equal an opaque
    // qRgb.
    const QRgb lineColour = picture.pixel(open[QStringLiteral("last_x")].toInt() - 2, open[QStringLiteral("row")].toInt()) | 0xFF000000;
    EXPECT_EQ(lineColour, winning ? qRgb(255, 0, 0) : qRgb(104, 180, 255)) << "the line in the colour of its state";

    file.open(QIODevice::Append);
    // A row with sideways as its direction, which the run below is expected to refuse.
    file.write("9,sideways,10,20261214 093000,1,20261214 094000\n");
    file.close();
    const ToolRun refused = RunTool("chart-render", {bars, png, QStringLiteral("--orders"), orders});
    EXPECT_EQ(refused.exitCode, 1);
    // The error gives row 4 of the file: the header, order 7, order 8, then this row.
    EXPECT_TRUE(refused.err.contains(QStringLiteral(":4: not an order"))) << refused.err.toStdString();
}

TEST(ChartRenderTest, DrawsTheBarWidthAskedForOrRefusesIt)
{
    QTemporaryDir dir;
    const QString bars = dir.filePath(QStringLiteral("bars.csv"));
    const QString png = dir.filePath(QStringLiteral("chart.png"));
    GeneratedBars::Make(400).WriteCsv(bars);
    const auto render = [&](const QString &width) {
        return RunTool("chart-render", {bars, png, QStringLiteral("--size"), QStringLiteral("1000x700"),
                                        QStringLiteral("--bar-width"), width, QStringLiteral("--json")});
    };
    // Widths 1, 2 and 7 are each drawn as asked.
    for (const int width : {1, 2, 7}) {
        const ToolRun run = render(QString::number(width));
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QJsonObject price =
            QJsonDocument::fromJson(run.out).object().value(QStringLiteral("panes")).toArray()[0].toObject();
        EXPECT_EQ(price[QStringLiteral("bar_width")].toDouble(), width);
    }
    // Zero, negative, non-numeric, fractional and too large widths each fail with exit code 2 and
    // an error naming the option.
    for (const char *refused : {"0", "-3", "abc", "2.5", "200"}) {
        const ToolRun run = render(QString::fromLatin1(refused));
        EXPECT_EQ(run.exitCode, 2) << refused;
        EXPECT_TRUE(run.err.contains(QStringLiteral("--bar-width"))) << refused << ": " << run.err.toStdString();
    }
}

TEST(ChartRenderTest, DrawsTheHistoryOfTheSandboxsChartService)
{
    RunningSandbox sandbox;
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("gold.png"));
    const QString service = QStringLiteral("127.0.0.1:%1").arg(sandbox.chartHistoryPort());
    const ToolRun run = RunTool("chart-render", {png, QStringLiteral("--history"), service, QStringLiteral("--symbol"),
                                                 QStringLiteral("XAUUSD"), QStringLiteral("--period"),
                                                 QStringLiteral("min5"), QStringLiteral("-i"),
                                                 QStringLiteral("MA,MACD,KDJ"), QStringLiteral("--json")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonArray panes = QJsonDocument::fromJson(run.out).object().value(QStringLiteral("panes")).toArray();
    ASSERT_EQ(panes.size(), 3);
    // More than 100 bars came back from the service for the symbol.
    EXPECT_GT(panes[0].toObject()[QStringLiteral("last_bar")].toInt(), 100);
    const double max = panes[0].toObject()[QStringLiteral("max")].toDouble();
    EXPECT_GT(max, 1000) << "gold's price, near 1850";
    EXPECT_LT(max, 3000);

    const ToolRun unknown = RunTool("chart-render", {png, QStringLiteral("--history"), service,
                                                     QStringLiteral("--symbol"), QStringLiteral("NOSUCH")});
    // An unknown symbol exits with 1 and names the symbol in the error.
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("no history of NOSUCH"))) << unknown.err.toStdString();
}

TEST(KLineColumnsTest, BarsBecomeDateTimeAndPriceColumns)
{
    // Seconds since the epoch, in UTC, for a bar at 9:30.
    const qint64 morning = QDateTime(QDate(2024, 3, 7), QTime(9, 30), Qt::UTC).toSecsSinceEpoch();
    TChartData first;
    first.Time = quint32(morning);
    first.Open = 1;
    first.High = 4;
    first.Low = 0.5;
    first.Close = 3;
    TChartData second = first;
    // One day and five minutes later.
    second.Time = quint32(morning + 24 * 3600 + 5 * 60);
    const KLineColumns columns = KLineColumns::Of({first, second});
    ASSERT_EQ(columns.Count(), 2);
    // Column 0 holds each day as a yyyymmdd number, the second bar's one day on.
    EXPECT_EQ(columns.Values[0], (std::vector<double>{20240307, 20240308}));
    // Column 1 holds the time as hhmm: 9:30 gives 930 and 9:35 gives 935.
    EXPECT_EQ(columns.Values[1], (std::vector<double>{930, 935}));
    // Columns 2 to 5 are open, high, low and close.
    EXPECT_EQ(columns.Values[2][0], 1);
    EXPECT_EQ(columns.Values[3][0], 4);
    EXPECT_EQ(columns.Values[4][0], 0.5);
    EXPECT_EQ(columns.Values[5][0], 3);
}

class ChartMouseAndKeys : public KLineChartTest {
protected:
    void SetUp() override
    {
        KLineChartTest::SetUp();
        chart.Resize(QSize(800, 400));
        chart.SetScale(6);
        LoadBars(chart, GeneratedBars::Make(500));
        // Rendered once, so each test starts from a painted chart.
        chart.Render(true);
    }
};

TEST_F(ChartMouseAndKeys, RegionsUnderTheMouse)
{
    // Panes of 200, 100 and 100 pixels; the right axis is 55 wide, the left allowance 55.
    struct Case {
        QPoint at;
        TWeiStyle region;
        int pane;  // -1: no engine
    };
    // y 200 is the border below the 200-pixel price pane; y 390 lies in the bottom strip of the
    // third pane; x 780 is on the right axis, past 800 - 55 = 745.
    const Case cases[] = {
        {{100, 100}, TWeiStyle::wsGS1, 0},
        {{100, 250}, TWeiStyle::wsGS2, 1},
        {{100, 330}, TWeiStyle::wsGS3, 2},
        {{100, 200}, TWeiStyle::wsKSize, -1},
        {{100, 390}, TWeiStyle::wsTab, -1},
        {{780, 100}, TWeiStyle::wsNone, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(chart.HitTest(c.at.x(), c.at.y()), c.region) << c.at.x() << "," << c.at.y();
        // Only the three panes have an engine under the mouse; the border, the tab strip and the
        // axis give nullptr.
        EXPECT_EQ(chart.MouseEngine(), c.pane < 0 ? nullptr : &chart.Engine(c.pane)) << c.at.x() << "," << c.at.y();
    }
}

TEST_F(ChartMouseAndKeys, DraggingScrollsABarAPixelUpToTheNewestBar)
{
    chart.SetLeftBar(300);
    chart.MouseDown(400, 100);
    chart.MouseMove(370, 100, true);
    // Dragging from 400 to 370 moves the left bar from 300 to 330.
    EXPECT_EQ(chart.LeftBar(), 330) << "30 pixels left: 30 bars towards the newest";
    chart.MouseMove(0, 100, true);
    // 500 bars with 115 in view: the left bar stops at 385.
    EXPECT_EQ(chart.LeftBar(), 500 - 115) << "no further than the newest bar at the right edge";
    chart.MouseUp(0, 100);
    chart.MouseMove(600, 100, false);
    EXPECT_EQ(chart.LeftBar(), 500 - 115) << "without a button the view stays";
}

TEST_F(ChartMouseAndKeys, ABorderDragLeavesBothPanesTallerThanTwentyPixels)
{
    chart.MouseDown(100, 200);
    ASSERT_EQ(chart.WeiStyle(), TWeiStyle::wsKSize);
    chart.MouseMove(100, 250, true);
    // The border follows the pointer from 200 to 250: the price pane grows by 50 and the second
    // pane shrinks to 50.
    EXPECT_EQ(chart.PaneHeights()[0], 250);
    EXPECT_EQ(chart.PaneHeights()[1], 50);
    chart.MouseMove(100, 285, true);
    // 285 would leave the second pane 100 - 85 = 15 pixels, so that move is refused.
    EXPECT_EQ(chart.PaneHeights()[1], 50) << "it would leave 15 pixels";
    chart.MouseMove(100, 150, true);
    // Back to 150: the price pane 150, the second 150, the third untouched.
    EXPECT_EQ(chart.PaneHeights()[0], 150);
    EXPECT_EQ(chart.PaneHeights()[1], 150);
    EXPECT_EQ(chart.PaneHeights()[2], 100);
}

TEST_F(ChartMouseAndKeys, TheKeyboardCursorStartsLeftOfTheNewestBarAndScrolls)
{
    chart.SetLeftBar(400);
    // The view at 400 shows bars 400 to 514, so the newest, 499, is in view and the cursor starts
    // one left of it.
    chart.CursorLeft();
    EXPECT_TRUE(chart.ShowCursor());
    EXPECT_EQ(chart.CursorY, -2);
    EXPECT_EQ(chart.CursorX, 498);
    // The painted state follows the cursor's bar.
    EXPECT_EQ(chart.DataEngine().Painted.CursorBar, 498);
    chart.CursorLeft();
    EXPECT_EQ(chart.CursorX, 497);
    // The view now shows 300 to 414 and the cursor at 497 lies outside it.
    chart.SetLeftBar(300);  // the cursor comes into view on the last visible bar
    // Presses until the cursor reaches bar 300, capped at 200 presses so the loop always ends.
    for (int press = 0; press < 200 && chart.CursorX > 300; ++press)
        chart.CursorLeft();
    ASSERT_EQ(chart.CursorX, 300);
    EXPECT_EQ(chart.LeftBar(), 300);
    chart.CursorLeft();
    EXPECT_EQ(chart.CursorX, 299);
    // Moving past the first visible bar pulls the view one bar back with it.
    EXPECT_EQ(chart.LeftBar(), 299) << "passing the first visible bar scrolls";
    chart.CursorRight();
    EXPECT_EQ(chart.CursorX, 300);
}

TEST_F(ChartMouseAndKeys, ZoomStopsAtItsLimitsAndTheWheelKeepsTheBarUnderTheMouse)
{
    chart.Resize(QSize(560, 400));
    chart.SetScale(48);
    chart.ZoomIn();
    // At 560 pixels wide, 48 doubles to 96.
    EXPECT_EQ(chart.Scale(), 96);
    chart.ZoomIn();
    EXPECT_EQ(chart.Scale(), 96) << "96 × 6 ≥ 560";
    chart.Resize(QSize(800, 400));
    chart.SetScale(6);
    chart.SetLeftBar(300);
    // At 6 pixels per bar, x 240 is 40 bars into the view: bar 340.
    const int underMouse = 300 + 240 / 6;
    chart.ZoomAt(240, true);
    EXPECT_EQ(chart.Scale(), 7);
    // At 7 pixels 240 / 7 = 34, so the left bar becomes 306 to keep bar 340 under x 240.
    EXPECT_EQ(chart.LeftBar() + 240 / 7, underMouse);
    chart.ZoomAt(240, false);
    EXPECT_EQ(chart.Scale(), 6);
    // Back at 6, the left bar returns to 300.
    EXPECT_EQ(chart.LeftBar() + 240 / 6, underMouse);
}

TEST_F(ChartMouseAndKeys, AWheelNotchZoomsByAboutAnEighthOfTheBarsInView)
{
    // The plot is 800 - 105 = 695 pixels wide, 115 bars at 6 pixels.
    const auto barsInView = [&] { return (800 - 105) / chart.Scale(); };
    struct Case {
        int startWidth;
        int delta;  // one notch, in or out
    };
    for (const Case c : {Case{6, 120}, Case{20, 120}, Case{40, 120}, Case{20, -120}, Case{60, -120}}) {
        chart.SetScale(c.startWidth);
        for (int notch = 0; notch < 3; ++notch) {
            const int before = barsInView();
            chart.WheelAt(400, c.delta);
            // Each notch must change the bars in view by between 5 and 20 percent, from narrow and
            // wide starting widths, in and out.
            const double change = std::abs(barsInView() - before) / double(before);
            EXPECT_GT(change, 0.05) << c.startWidth << " " << c.delta << " notch " << notch;
            EXPECT_LT(change, 0.2) << c.startWidth << " " << c.delta << " notch " << notch;
        }
    }
    chart.SetScale(20);
    for (int part = 0; part < 3; ++part)
        chart.WheelAt(400, 40);
    EXPECT_EQ(chart.Scale(), 22) << "three thirds of a notch on a high-resolution wheel make one step";
    // 80, then -60, then 80: the turn back clears the first 80, and the last 80 alone falls short
    // of 120, so the scale stays at 22.
    chart.WheelAt(400, 80);
    chart.WheelAt(400, -60);
    chart.WheelAt(400, 80);
    EXPECT_EQ(chart.Scale(), 22) << "a turn the other way starts the count afresh";
}

TEST_F(ChartMouseAndKeys, TheTemplateHoldsTheShownIndicatorsOneALine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chartind.dat"));
    // Lower-case macd is written upper-case.
    chart.ShownIndicators = QStringList{QStringLiteral("MA"), QStringLiteral("macd")};
    ASSERT_TRUE(chart.SaveTemplate(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // One name per line, each ended with CR LF.
    EXPECT_EQ(file.readAll(), QByteArray("MA\r\nMACD\r\n"));
}

TEST_F(ChartMouseAndKeys, ATrendLineStaysOnItsBarsThroughZoomScrollAndNewBars)
{
    chart.StartDrawingTool(kTrendLine, 0xC0C0C0);
    ASSERT_TRUE(chart.DrawingMode());
    const int first = chart.LeftBar();
    // x 122 and 482 fall on the 20th and 80th bar of the view; y 60 lies above y 150.
    chart.MouseDown(6 * 20 + 2, 60);
    chart.MouseMove(6 * 80 + 2, 150, true);
    // Looks for the line's grey at `at` or one pixel above or below, since the drawn line may
    // round to a neighbouring row.
    const auto greyNear = [&](QPoint at) {
        bool found = false;
        for (int dy = -1; dy <= 1; ++dy)
            found = found || chart.Picture().pixel(at.x(), at.y() + dy) == qRgb(0xC0, 0xC0, 0xC0);
        return found;
    };
    EXPECT_TRUE(greyNear({6 * 80 + 2, 150})) << "the rubber band follows the pointer";
    chart.MouseUp(6 * 80 + 2, 150);
    // Releasing the button ends drawing mode and stores the line.
    EXPECT_FALSE(chart.DrawingMode());
    ASSERT_EQ(chart.Engine(0).Drawings.size(), 1u);
    const XXLine line = static_cast<const StoredDrawing &>(*chart.Engine(0).Drawings.front()).Line();
    EXPECT_EQ(line.Kind, kTrendLine);
    EXPECT_EQ(line.Bar1, first + 20);
    EXPECT_EQ(line.Bar2, first + 80);
    // Higher on screen is the higher price, so the point at y 60 has the greater price.
    EXPECT_GT(line.Price1, line.Price2) << "the first point was higher";

    const auto onItsBars = [&](const char *after) {
        // Rebuilt after each change from what the price pane last painted.
        const DrawingView view = DrawingViewOf(chart.Engine(0).Painted);
        for (const auto &[bar, price] : {std::pair{line.Bar1, line.Price1}, std::pair{line.Bar2, line.Price2}}) {
            const QPoint at = MapPoint(bar, price, view);
            // Ends scrolled out of the plot are skipped, as is a view whose Left is 0.
            if (!view.Left || at.x() < view.Left || at.x() > view.Right)
                continue;  // scrolled out of view
            EXPECT_TRUE(greyNear(at)) << after << ": bar " << bar;
        }
    };
    chart.ZoomIn();
    onItsBars("zoom");
    // Scrolls 10 bars into the past.
    chart.SetLeftBar(chart.LeftBar() - 10);
    onItsBars("scroll");
    PushNewBar(chart, 3000);
    onItsBars("a new bar");
    // DeleteDrawings empties the price pane's drawings.
    chart.DeleteDrawings();
    EXPECT_TRUE(chart.Engine(0).Drawings.empty());
}

TEST(TGPTest, TheTextToolAsksForItsTextAndKeepsItWithTheDrawing)
{
    QWidget window;
    window.resize(640, 480);
    TGP control(&window);
    control.setGeometry(0, 0, 640, 480);
    LoadBars(control, GeneratedBars::Make(120));
    window.show();
    control.StartDrawingTool(kDrawingText, 0xC0C0C0);
    // Queued before the click, it runs once the text dialog opened by the click is running its own
    // event loop, then fills in the text and a font size of 12 and accepts.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<TAddStr *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->Memo1->setPlainText(QStringLiteral("支撑位"));
        dialog->Edit1->setValue(12);
        dialog->accept();
    });
    // The click returns only after the dialog has closed, so the drawing exists right after it.
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(100, 80));
    ASSERT_EQ(control.Engine(0).Drawings.size(), 1u);
    const XXLine line = static_cast<const StoredDrawing &>(*control.Engine(0).Drawings.front()).Line();
    EXPECT_EQ(line.Kind, kDrawingText);
    EXPECT_EQ(line.Text, QStringLiteral("支撑位"));
    EXPECT_EQ(line.FontSize, 12);
}

TEST(ChartObjectList, UncheckedIndicatorsAreRemovedAndUnknownNamesListed)
{
    TIndicators catalogue;
    catalogue.LoadFromFile(BuiltFile(QStringLiteral("Chart.ind")));
    // The dialog lists three names including NOSUCH, which the catalogue lacks.
    TfrmChartObjs dialog(nullptr, {QStringLiteral("MA"), QStringLiteral("NOSUCH"), QStringLiteral("MACD")}, &catalogue);
    ASSERT_EQ(dialog.List()->topLevelItemCount(), 3);
    // Column 1 shows MA's description from the catalogue.
    EXPECT_EQ(dialog.List()->topLevelItem(0)->text(1), QStringLiteral("均线"));
    EXPECT_FALSE(dialog.List()->topLevelItem(1)->text(1).isEmpty()) << "a name the catalogue lacks still shows";
    // Unchecking NOSUCH's row leaves MA and MACD, in their order.
    dialog.List()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(dialog.Kept(), (QStringList{QStringLiteral("MA"), QStringLiteral("MACD")}));
}

}  // namespace
