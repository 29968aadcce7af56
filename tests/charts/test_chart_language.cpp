// The charts in the chosen language, also after a switch while they show: the context menu and
// its submenus, the dialogs, the period in the chart's title, the tabs' captions, the live
// line's title; and the mark that the price feed is cut.

#include "charts/ui/ChartDialogs.h"
#include "charts/ui/ChartTexts.h"
#include "charts/ui/UCanvas.h"
#include "charts/ui/UChartTabs.h"
#include "formula/TIndicators.h"
#include "shell/ULanguage.h"
#include "shell/ui/WindowLanguage.h"
#include "tests/support/GeneratedBars.h"
#include "tests/support/TestPaths.h"

#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Separators are skipped, so positions count only real items, the same way submenu counts them.
QStringList captions(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *item : menu.actions())
        if (!item->isSeparator())
            texts << item->text();
    return texts;
}

// Picks the nth non-separator item and returns its submenu, so that item must carry one.
const QMenu &submenu(const QMenu &menu, int position)
{
    QList<const QAction *> items;
    for (const QAction *item : menu.actions())
        if (!item->isSeparator())
            items << item;
    return *items.at(position)->menu();
}

// The language pack in simplified Chinese, switched as the terminal switches it.
class ChartLanguage : public testing::Test {
protected:
    void SetUp() override
    {
        // Language is replaced with the simplified Chinese pack built with the program, and the
        // test stops at once if it did not load.
        Language = new TLanguage(TLanguage::SimplifiedChinese, BuiltFile(QStringLiteral("LGpack.lg")));
        ASSERT_TRUE(Language->loaded());
        UseToolkitLanguage(TLanguage::SimplifiedChinese);  // as the terminal starts
        catalogue.LoadFromFile(BuiltFile(QStringLiteral("Chart.ind")));
        window.resize(800, 500);
        // The chart is a child of the window, which deletes it; catalogue is declared before
        // window, so it is destroyed after the chart that holds a pointer to it.
        chart = new TGP(&window);
        chart->setGeometry(0, 0, 800, 500);
        chart->SetIndicators(&catalogue);
        const GeneratedBars bars = GeneratedBars::Make(200);
        const int n = int(bars.close.size());
        // Six series from 200 generated bars go to the chart, with the last flag true only for the
        // close series.
        for (const auto &[name, values] : {std::pair{"date", &bars.date}, {"time", &bars.time}, {"open", &bars.open},
                                           {"high", &bars.high}, {"low", &bars.low}, {"close", &bars.close}})
            chart->SetSeries(QString::fromLatin1(name), values->data(), n, name == std::string_view("close"));
        // Five-minute bars, which the tests read back in the chart's title as the period text.
        chart->SetZhouQi(TWeekStyle::wsMin5);
        window.show();
    }
    void TearDown() override
    {
        // Deleting the pack and nulling the pointer leaves nothing pointing at freed memory for
        // the next test.
        SwitchLanguage(TLanguage::English);  // no toolkit translation stays behind
        delete Language;
        Language = nullptr;
    }
    // The switch as the main window makes it; the windows hear of it from the event loop.
    static void Switch(int language)
    {
        // Processing events lets the windows that learn of the switch from the event loop update
        // before the assertions run.
        SwitchLanguage(language);
        QApplication::processEvents();
    }

    TIndicators catalogue;
    QWidget window;
    TGP *chart = nullptr;
};

TEST_F(ChartLanguage, TheMenuTheDialogsAndTheTitleFollowASwitch)
{
    chart->HitTest(100, 100);
    EXPECT_EQ(captions(chart->ContextMenu()).mid(0, 2), (QStringList{QStringLiteral("删除指标"), QStringLiteral("删除画线")}));
    EXPECT_EQ(chart->Week, QStringLiteral("5分钟"));

    Switch(TLanguage::English);
    const QMenu &menu = chart->ContextMenu();
    // The first eleven items in order, counting no separators; item 11 is the drawing tools
    // submenu and item 12 the usual indicators.
    EXPECT_EQ(captions(menu).mid(0, 11),
              (QStringList{QStringLiteral("Remove indicators"), QStringLiteral("Remove drawings"), QStringLiteral("Parameters…"),
                           QStringLiteral("Edit indicator…"), QStringLiteral("New indicator…"), QStringLiteral("Zoom in"),
                           QStringLiteral("Zoom out"), QStringLiteral("Newest bar"), QStringLiteral("Candles"),
                           QStringLiteral("Open-high-low-close bars"), QStringLiteral("Data window")}));
    EXPECT_EQ(captions(submenu(menu, 11)).first(), QStringLiteral("Trend line")) << "the drawing tools";
    EXPECT_EQ(captions(menu).at(12), QStringLiteral("Usual indicators"));
    EXPECT_EQ(ChartText(kTextReadoutChangePercent), QStringLiteral("Change %")) << "the data window's rows";
    EXPECT_EQ(captions(menu).mid(captions(menu).size() - 3),
              (QStringList{QStringLiteral("Save as template"), QStringLiteral("Import indicators…"), QStringLiteral("Export indicators…")}));
    EXPECT_EQ(chart->Week, QStringLiteral("5 min")) << "the period in the chart's title";
    // The objects dialog over one indicator, whose first row's third column names its kind.
    TfrmChartObjs objects(chart, {QStringLiteral("MA")}, &catalogue);
    EXPECT_EQ(objects.windowTitle(), QStringLiteral("Objects"));
    EXPECT_EQ(objects.List()->headerItem()->text(0), QStringLiteral("Name"));
    EXPECT_EQ(objects.List()->topLevelItem(0)->text(2), QStringLiteral("Indicator"));
    EXPECT_EQ(TAddStr(chart).windowTitle(), QStringLiteral("Add text"));

    Switch(TLanguage::TraditionalChinese);
    EXPECT_EQ(captions(chart->ContextMenu()).first(), QStringLiteral("刪除指標"));
    EXPECT_EQ(chart->Week, QStringLiteral("5分鐘"));
    Switch(TLanguage::SimplifiedChinese);
    EXPECT_EQ(chart->Week, QStringLiteral("5分钟"));
}

TEST_F(ChartLanguage, TheLiveLinesTitleFollowsASwitchAndTheFeed)
{
    TfrmCanvas canvas(&window);
    // Embedded as a plain widget so it shows inside the test window.
    canvas.setWindowFlags(Qt::Widget);
    canvas.show();
    QString told;
    canvas.OnTitleChanged = [&](const QString &title) { told = title; };
    // The title is the name, two spaces and the period text in the current language, and each
    // change is passed to OnTitleChanged.
    canvas.SetTitle(QStringLiteral("黄金"), 60);
    EXPECT_EQ(told, QStringLiteral("黄金  60分钟"));
    Switch(TLanguage::English);
    EXPECT_EQ(told, QStringLiteral("黄金  60 min"));
    // The feed-cut mark is appended after two more spaces and follows later language switches too.
    canvas.SetFeedCut(true);
    EXPECT_EQ(told, QStringLiteral("黄金  60 min  (Feed cut)"));
    Switch(TLanguage::SimplifiedChinese);
    EXPECT_EQ(told, QStringLiteral("黄金  60分钟  (行情中断)")) << "after switching back, Chinese again";
    canvas.SetFeedCut(false);
    EXPECT_EQ(told, QStringLiteral("黄金  60分钟"));
}

// Looks for a pixel of exactly 0xC00000 in the top 16 rows of the right half of the chart's
// picture, where the feed-cut mark is drawn.
bool markedInTitleRow(const TGP &chart)
{
    const QImage &picture = chart.Picture();
    for (int y = 0; y < 16; ++y)
        for (int x = picture.width() / 2; x < picture.width(); ++x)
            if (picture.pixel(x, y) == qRgb(0xC0, 0, 0))
                return true;
    return false;
}

TEST_F(ChartLanguage, ACutFeedMarksEveryChartsTitleUntilItIsBack)
{
    QTemporaryDir install;
    // The tabs get an empty install folder, so they start with no catalogue of their own.
    TQVChartXMng tabs(install.path(), &window);
    tabs.resize(800, 500);
    tabs.show();
    tabs.OpenChart(QStringLiteral("黄金"), QStringLiteral("1"), QStringLiteral("XAUUSD"), 2, 5);
    // The fixture's chart is separate from the tabs' charts, so its mark is switched on and off
    // directly.
    EXPECT_FALSE(markedInTitleRow(*chart));
    tabs.SetFeedCut(true);
    // Opened after the cut, this chart must still carry the mark.
    tabs.OpenChart(QStringLiteral("白银"), QStringLiteral("2"), QStringLiteral("XAGUSD"), 3, 60);
    chart->SetFeedCut(true);
    // Tab captions join the name and period code, M5 for 5 and H1 for 60, and append the mark
    // while the feed is cut.
    EXPECT_EQ(tabs.tabText(0), QStringLiteral("黄金,M5 (行情中断)"));
    EXPECT_EQ(tabs.tabText(1), QStringLiteral("白银,H1 (行情中断)")) << "a chart opened meanwhile too";
    EXPECT_TRUE(tabs.Sheet(0)->Frame().Chart().FeedCut());
    EXPECT_TRUE(tabs.Sheet(1)->Frame().Chart().FeedCut());
    EXPECT_TRUE(markedInTitleRow(*chart)) << "the chart's own title row says so";
    Switch(TLanguage::English);
    EXPECT_EQ(tabs.tabText(1), QStringLiteral("白银,H1 (Feed cut)"));

    // Clearing the cut removes the mark from each tab, from the charts in the tabs and from the
    // fixture's chart.
    tabs.SetFeedCut(false);
    chart->SetFeedCut(false);
    EXPECT_EQ(tabs.tabText(0), QStringLiteral("黄金,M5"));
    EXPECT_FALSE(tabs.Sheet(1)->Frame().Chart().FeedCut());
    EXPECT_FALSE(markedInTitleRow(*chart));
}

}  // namespace
