// Price alerts on the K-line chart: each a line across the price pane at the row of its price on
// the pane's scale, with a label of its price and direction at the right end, in the look of its
// state, probed in the chart's picture; and the chart's menu and price axis asking for an alert
// at the price under the mouse.

#include "charts/ui/ChartTexts.h"
#include "charts/ui/KLineChart.h"
#include "charts/ui/TGP.h"
#include "tests/support/GeneratedBars.h"
#include "tests/support/ToolRun.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Bar count, used both for the loop below and as the length handed to SetSeries for each column.
constexpr int kBars = 20;
// The clock handed to SetAlerts; each alert's state is judged against it, so the times in the
// cases are offsets from it.
constexpr qint64 kNow = 1'800'000'000;

// Twenty five-minute bars between 100 and 102.
void LoadBars(KLineChart &chart)
{
    // One column per series, in the order of the names below: date, time, open, high, low, close.
    std::array<std::vector<double>, 6> columns;
    for (int bar = 0; bar < kBars; ++bar) {
        // Minutes since midnight, stored as hours times 100 plus minutes: bar 0 gives 570 minutes
        // and so 930, and bar 6 gives 600 and so 1000.
        const int minutes = 9 * 60 + 30 + 5 * bar;
        // Open, high and low are the same for every bar, and the close alternates between 100.5 on
        // even bars and 101.5 on odd ones, so the pane's scale covers at least 100 to 102.
        for (const auto &[column, value] : {std::pair{0, 20261214.0}, {1, double(minutes / 60 * 100 + minutes % 60)},
                                            {2, 101.0}, {3, 102.0}, {4, 100.0}, {5, 101.0 + (bar % 2 ? 0.5 : -0.5)}})
            columns[std::size_t(column)].push_back(value);
    }
    const char *const names[] = {"date", "time", "open", "high", "low", "close"};
    // The flag is true only for the close, which is the last series set.
    for (int column = 0; column < 6; ++column)
        chart.SetSeries(QString::fromLatin1(names[column]), columns[std::size_t(column)].data(), kBars, column == 5);
}

// Only the identity, product, decimals, price and direction are set; every other field keeps its
// default, which the first case below expects to be drawn as armed.
PriceAlert Alert(qint64 id, double price, AlertDirection direction)
{
    PriceAlert alert;
    alert.Id = id;
    alert.Product = QStringLiteral("XAUUSD");
    alert.Digits = 2;
    alert.Price = price;
    alert.Direction = direction;
    return alert;
}

// Every chart in this file gets one technical window, an 800 by 400 size, five-minute bars and two
// decimals before the bars are loaded.
void SetUpChart(KLineChart &chart)
{
    chart.SetTechWindows(1);
    chart.Resize(QSize(800, 400));
    chart.SetZhouQi(TWeekStyle::wsMin5);
    chart.Digits = 2;
    chart.ShowBar3d = false;
    LoadBars(chart);
}

class DrawnAlerts : public testing::Test {
protected:
    void SetUp() override { SetUpChart(chart); }
    // The alpha bits are forced to opaque so that a pixel can be compared with a qRgb value, which
    // always carries full alpha.
    QRgb Pixel(int x, int y) const { return chart.Picture().pixel(x, y) | 0xFF000000; }
    // The price pane's results: its plot rectangle and the MinValue and MaxValue of its scale,
    // which the tests use to work out rows from prices.
    const PaneResults &Painted() { return chart.DataEngine().Painted; }
    // The share of the row's pixels left of the labels in `colour`.
    double ShareOfRow(int row, QRgb colour, int right)
    {
        // Counts from the plot's left edge up to but not including `right`, so the label's own
        // pixels are left out; a solid line gives 1, and a broken one gives the fraction of its
        // dashes.
        const QRect plot = Painted().PlotRect;
        int coloured = 0;
        for (int x = plot.left(); x < right; ++x)
            coloured += Pixel(x, row) == colour;
        return double(coloured) / (right - plot.left());
    }

    KLineChart chart;
};

TEST_F(DrawnAlerts, EachStateDrawsItsLineAtItsPriceAcrossThePlotWithItsLabel)
{
    // Repeating with a 60-second pause and fired 10 seconds before the clock, so it is still
    // inside its pause and counts as Paused.
    PriceAlert paused = Alert(2, 101, AlertDirection::Either);
    paused.Repeating = true;
    paused.PauseSeconds = 60;
    paused.LastFired = kNow - 10;
    // Fired 100 seconds ago and disarmed since, so it shows as Fired.
    PriceAlert fired = Alert(3, 101.5, AlertDirection::Down);
    fired.Disarmed = true;
    fired.LastFired = kNow - 100;
    // Its expiry equals the clock, and that already counts as Expired.
    PriceAlert expired = Alert(4, 101.75, AlertDirection::Up);
    expired.Expires = kNow;
    struct Case {
        PriceAlert alert;
        AlertState state;
        const char *label;
        QRgb colour;
        // The expected range for ShareOfRow: a solid line must fill the whole row, and a broken
        // one only part of it.
        double leastShare;  // of the line's pixels in its colour: 1 for a solid line
        double mostShare;
    };
    // Armed and paused share a colour and differ only in how much of the row is filled; fired and
    // expired each have their own grey.
    const Case cases[] = {
        {Alert(1, 100.5, AlertDirection::Up), AlertState::Armed, "100.50 ↑", qRgb(255, 200, 0), 1, 1},
        {paused, AlertState::Paused, "101.00 ↕", qRgb(255, 200, 0), 0.4, 0.9},
        {fired, AlertState::Fired, "101.50 ↓ 已触发", qRgb(150, 150, 150), 0.2, 0.8},
        {expired, AlertState::Expired, "101.75 ↑ 已过期", qRgb(90, 90, 90), 0.4, 0.9},
    };
    for (const Case &c : cases) {
        // SetAlerts replaces the whole set, so each pass draws only its own case.
        chart.SetAlerts({c.alert}, kNow);
        ASSERT_EQ(chart.DrawnAlerts().size(), 1u) << c.label;
        const DrawnAlert &drawn = chart.DrawnAlerts().front();
        const QRect plot = Painted().PlotRect;
        // Pixels per price unit. For example, a plot 300 pixels high over a scale of 100 to 102
        // gives 150, so 100.5 lands 75 pixels above bottom()+1.
        const double perUnit = plot.height() / (Painted().MaxValue - Painted().MinValue);
        // MinValue maps to bottom()+1 and MaxValue to bottom()+1-height, which is top(); the
        // tolerance of one pixel allows for rounding.
        EXPECT_NEAR(drawn.Row, plot.bottom() + 1 - (c.alert.Price - Painted().MinValue) * perUnit, 1.0) << c.label;
        EXPECT_EQ(drawn.FirstColumn, plot.left()) << c.label;
        EXPECT_EQ(drawn.LastColumn, plot.right()) << c.label;
        EXPECT_EQ(drawn.State, c.state) << c.label;
        EXPECT_EQ(drawn.Text, QString::fromUtf8(c.label));
        EXPECT_TRUE(plot.contains(drawn.Label)) << c.label;
        EXPECT_NEAR(drawn.Label.center().y(), drawn.Row, 1) << c.label << ": the label sits on its line";
        // Labels are right-aligned two pixels inside the plot's right edge.
        EXPECT_EQ(drawn.Label.right(), plot.right() - 2) << c.label;
        // One pixel in from the label's corner avoids its border, so it reads the fill colour.
        EXPECT_EQ(Pixel(drawn.Label.left() + 1, drawn.Label.top() + 1), c.colour) << c.label << ": the label's ground";
        const double share = ShareOfRow(drawn.Row, c.colour, drawn.Label.left());
        EXPECT_GE(share, c.leastShare) << c.label;
        EXPECT_LE(share, c.mostShare) << c.label;
        EXPECT_NE(Pixel(plot.left() + 40, drawn.Row - 2), c.colour) << c.label << ": one pixel high";
    }
}

TEST_F(DrawnAlerts, AlertsOutsideThePanesScaleAreNotDrawnAndLabelsDoNotCoverEachOther)
{
    // 150 and 50 lie far outside a scale of about 100 to 102. The two alerts at 100.5 share a row
    // and differ only in direction.
    chart.SetAlerts({Alert(1, 150, AlertDirection::Up), Alert(2, 100.5, AlertDirection::Up),
                     Alert(3, 100.5, AlertDirection::Down), Alert(4, 50, AlertDirection::Down)}, kNow);
    ASSERT_EQ(chart.DrawnAlerts().size(), 2u);
    const DrawnAlert &first = chart.DrawnAlerts()[0];
    const DrawnAlert &second = chart.DrawnAlerts()[1];
    EXPECT_EQ(first.Row, second.Row);
    EXPECT_FALSE(first.Label.intersects(second.Label));
    // Stacked labels move leftwards: the second one ends before the first one begins.
    EXPECT_LT(second.Label.right(), first.Label.left()) << "the second label goes left of the first";

    // The intraday picture must clear the drawn alerts; switching back and emptying the set must
    // leave none either.
    chart.SetShowFs(true);
    EXPECT_TRUE(chart.DrawnAlerts().empty()) << "the intraday picture has no price pane of bars";
    chart.SetShowFs(false);
    chart.SetAlerts({}, kNow);
    EXPECT_TRUE(chart.DrawnAlerts().empty());
}

// The control in a window, laid out and painted.
class AlertsAsked : public testing::Test {
protected:
    // The window is shown so that the control is really laid out and painted, and PlotRect holds
    // real coordinates.
    void SetUp() override
    {
        window.resize(800, 400);
        // The window is the parent, so it owns the control and deletes it; the raw pointer is
        // never deleted here.
        chart = new TGP(&window);
        chart->resize(800, 400);
        window.show();
        SetUpChart(*chart);
    }
    // Finds the menu item whose text is ChartText(text), or returns nullptr when the menu has
    // none.
    QAction *Item(QMenu &menu, int text)
    {
        for (QAction *action : menu.actions())
            if (action->text() == ChartText(text))
                return action;
        return nullptr;
    }
    QRect Plot() const { return chart->DataEngine().Painted.PlotRect; }
    // The inverse of the row mapping: top() gives MaxValue and top()+height gives MinValue. For
    // example, with a scale of 100 to 102 and a height of 300, y = top()+75 gives 102 - 75*2/300 =
    // 101.5.
    double PriceAt(int y) const
    {
        const PaneResults &painted = chart->DataEngine().Painted;
        return painted.MaxValue - (y - Plot().top()) * (painted.MaxValue - painted.MinValue) / Plot().height();
    }

    QWidget window;
    TGP *chart = nullptr;
};

TEST_F(AlertsAsked, TheMenuAsksForAnAlertAtThePriceWhereItOpened)
{
    QSignalSpy asked(chart, &TGP::AlertAsked);
    // A point a quarter of the way down the plot, safely inside the price pane.
    const QPoint at(Plot().center().x(), Plot().top() + Plot().height() / 4);
    QMenu &menu = chart->ContextMenuAt(at);
    QAction *item = Item(menu, kTextSetAlert);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    ASSERT_EQ(asked.size(), 1);
    // The first argument of the first emission, which is the price asked for.
    const double price = asked.front().front().toDouble();
    // 0.005 is half a unit in the second decimal, the most that rounding to two places can move
    // the price.
    EXPECT_NEAR(price, PriceAt(at.y()), 0.005);
    EXPECT_EQ(price, RoundedPrice(price, 2)) << "in the product's decimals";

    // With two technical windows, the y below is the middle of the second pane, where no price is
    // shown; this assumes the panes are stacked from the top of the control.
    chart->SetTechWindows(2);
    const int indicatorPane = chart->PaneHeights()[0] + chart->PaneHeights()[1] / 2;
    EXPECT_FALSE(Item(chart->ContextMenuAt({at.x(), indicatorPane}), kTextSetAlert)->isEnabled())
        << "no price under an indicator pane";

    // The same menu also offers the list of alerts through its own signal.
    QSignalSpy listed(chart, &TGP::AlertsListAsked);
    Item(chart->ContextMenuAt(at), kTextAlertsList)->trigger();
    EXPECT_EQ(listed.size(), 1);
}

TEST_F(AlertsAsked, AClickOnThePriceAxisAsksForAnAlertThere)
{
    QSignalSpy asked(chart, &TGP::AlertAsked);
    const int y = Plot().top() + Plot().height() * 3 / 4;
    // The plot itself takes a left click without asking for an alert.
    QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(Plot().left() + 100, y));
    EXPECT_EQ(asked.size(), 0) << "a click in the plot";
    // A point 20 pixels right of the plot lies on the price axis; only the left button asks there.
    QTest::mouseClick(chart, Qt::RightButton, {}, QPoint(Plot().right() + 20, y));
    EXPECT_EQ(asked.size(), 0) << "the other button";
    QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(Plot().right() + 20, y));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_NEAR(asked.front().front().toDouble(), PriceAt(y), 0.005);
}

// Runs the tool and returns its "panes" array. Output that is not JSON yields an empty array, so
// callers check run.exitCode and run.err first.
QJsonArray RenderedPanes(const QStringList &arguments, ToolRun &run)
{
    run = RunTool("chart-render", arguments);
    return QJsonDocument::fromJson(run.out).object().value(QStringLiteral("panes")).toArray();
}

TEST(ChartRenderAlerts, DrawsTheAlertsOfAFileAndReportsEachOnesRowColumnsAndLabel)
{
    QTemporaryDir dir;
    const QString bars = dir.filePath(QStringLiteral("bars.csv"));
    const QString alerts = dir.filePath(QStringLiteral("alerts.csv"));
    const QString png = dir.filePath(QStringLiteral("chart.png"));
    GeneratedBars::Make(300).WriteCsv(bars);
    // The test expects these indicator arguments to give two panes: the price pane first and one
    // more after it.
    const QStringList common{bars, png, QStringLiteral("-i"), QStringLiteral("MA,MACD"), QStringLiteral("--size"),
                             QStringLiteral("1000x600"), QStringLiteral("--json")};
    ToolRun run;
    // A first run without alerts supplies the price scale's max and min, from which the alert
    // prices are chosen.
    const QJsonObject before = RenderedPanes(common, run)[0].toObject();
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(before.contains(QStringLiteral("alerts"))) << "only asked for";
    const double max = before[QStringLiteral("max")].toDouble();
    const double min = before[QStringLiteral("min")].toDouble();
    // 30% of the way up the scale, rounded to two decimals so that the expected label text matches
    // exactly.
    const double inside = RoundedPrice(min + (max - min) * 0.3, 2);
    QFile file(alerts);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A header, an up alert inside the scale, a blank line, and an either alert at twice the max,
    // which lies above the scale; the run must still succeed.
    file.write(QStringLiteral("price,direction\n%1,up\n\n%2,either\n").arg(inside).arg(max * 2).toUtf8());
    file.close();

    const QJsonArray panes = RenderedPanes(common + QStringList{QStringLiteral("--alerts"), alerts}, run);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_EQ(panes.size(), 2);
    const QJsonObject price = panes[0].toObject();
    const QJsonArray drawn = price[QStringLiteral("alerts")].toArray();
    ASSERT_EQ(drawn.size(), 1) << "the alert above the scale is not drawn";
    const QJsonObject alert = drawn[0].toObject();
    const QJsonObject plot = price[QStringLiteral("plot")].toObject();
    const int top = plot[QStringLiteral("y")].toInt();
    const int height = plot[QStringLiteral("height")].toInt();
    // The same mapping as the drawn-alert test: min lands on top+height and max on top.
    EXPECT_NEAR(alert[QStringLiteral("row")].toInt(), top + height - (inside - min) * height / (max - min), 1.0);
    EXPECT_EQ(alert[QStringLiteral("first_x")].toInt(), plot[QStringLiteral("x")].toInt());
    // last_x is inclusive, the rectangle's right edge, hence the minus one.
    EXPECT_EQ(alert[QStringLiteral("last_x")].toInt(), plot[QStringLiteral("x")].toInt() + plot[QStringLiteral("width")].toInt() - 1);
    EXPECT_EQ(alert[QStringLiteral("label")].toString(), QString::number(inside, 'f', 2) + QStringLiteral(" ↑"));
    EXPECT_EQ(alert[QStringLiteral("direction")].toString(), QStringLiteral("up"));
    EXPECT_TRUE(panes[1].toObject()[QStringLiteral("alerts")].toArray().isEmpty());
    const QImage picture(png);
    // Five pixels along the row must be the armed colour in the saved image; the alpha is forced
    // as in Pixel.
    EXPECT_EQ(picture.pixel(alert[QStringLiteral("first_x")].toInt() + 5, alert[QStringLiteral("row")].toInt()) | 0xFF000000,
              qRgb(255, 200, 0));

    // WriteOnly truncates the file, so only these two lines remain; the second one has a direction
    // the tool rejects.
    file.open(QIODevice::WriteOnly);
    file.write("100,up\n101,sideways\n");
    file.close();
    RenderedPanes(common + QStringList{QStringLiteral("--alerts"), alerts}, run);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(alerts + QStringLiteral(":2:"))) << run.err.toStdString();
}

}  // namespace
