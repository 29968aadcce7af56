// The price alerts at work in the chart tabs, against the sandbox's chart history: an alert made
// from a chart's menu shows in the alerts window, in the file and on the chart; ticks handed to
// the tabs fire alerts of charted and uncharted products alike, with the chime and a fired line;
// the window edits and deletes, speaks the language in use and shows an alert expire; and the
// chime on a machine without an audio device.

#include "charts/AlertsFile.h"
#include "charts/ui/AlertSound.h"
#include "charts/ui/ChartAlerts.h"
#include "charts/ui/ChartTexts.h"
#include "charts/ui/DesktopNotifier.h"
#include "charts/ui/UAlertEdit.h"
#include "charts/ui/UAlerts.h"
#include "charts/ui/UChartTabs.h"
#include "shell/ULanguage.h"
#include "shell/ui/WindowLanguage.h"
#include "tests/charts/ChartFixtures.h"
#include "tests/marketdata/MarketDataFixtures.h"
#include "tests/sandbox/RunningSandbox.h"
#include "tests/support/EventWait.h"
#include "tests/support/TestPaths.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSoundEffect>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The clock the alerts read until a test moves `now`.
constexpr qint64 kNow = 1'800'000'000;  // 2027-01-15 08:00:00

class AlertsAtWork : public testing::Test {
protected:
    void SetUp() override
    {
        // The installation folder gets the built Chart.ind before any chart is opened in it.
        ASSERT_TRUE(QFile::copy(BuiltFile(QStringLiteral("Chart.ind")), install.filePath(QStringLiteral("Chart.ind"))));
        tabs.HistoryHost = QStringLiteral("127.0.0.1");
        tabs.HistoryPort = sandbox.chartHistoryPort();
        tabs.resize(900, 600);
        tabs.show();
        tabs.OpenChart(QStringLiteral("黄金"), QStringLiteral("1"), QStringLiteral("XAUUSD"), 2, 5);
        // Alerts are made only once the chart has its bars and so a price scale to draw them on.
        ASSERT_TRUE(WaitUntil([&] { return tabs.ActiveChart()->Loaded(); }));
        Restart();
    }
    // The terminal's alerts as a start makes them, over the same installation and tabs.
    void Restart()
    {
        // The old instance is destroyed before the new one reads the same file, so two never
        // coexist.
        alerts.reset();
        // The clock lambda reads `now` on every call, so tests move time by assigning to it.
        alerts = std::make_unique<ChartAlerts>(install.path(), tabs, nullptr, [this] { return now; }, &notifier);
    }
    TGP &Chart() { return tabs.ActiveChart()->Chart(); }
    double LastClose() { return tabs.ActiveChart()->Data().LastBar()->Close; }
    PriceAlert Alert(const char *product, double price, AlertDirection direction) const
    {
        PriceAlert alert;
        alert.Product = QString::fromLatin1(product);
        // The display name follows the product: one name for XAUUSD and another for any other.
        alert.ProductName = product == std::string_view("XAUUSD") ? QStringLiteral("黄金") : QStringLiteral("白银");
        alert.Price = price;
        alert.Direction = direction;
        return alert;
    }
    // Ticks as the feed hands them to the tabs, from another thread's point of view: queued.
    void Tick(const char *product, double price)
    {
        // Each tick is stamped with the last bar's time, so it updates that bar rather than
        // opening a new one.
        tabs.DispatchTick(TickAt(product, tabs.ActiveChart()->Data().LastBar()->Time, price));
    }
    std::vector<PriceAlert> InFile() const { return LoadAlerts(install.filePath(QStringLiteral("alerts.json"))); }
    // The text of every column in `row`; each cell must hold an item.
    QStringList Row(TfrmAlerts &window, int row) const
    {
        QStringList cells;
        for (int column = 0; column < window.grdAlerts->columnCount(); ++column)
            cells << window.grdAlerts->item(row, column)->text();
        return cells;
    }
    // Polls until a visible child of type Dialog appears and returns the last one found, which is
    // nullptr if none ever appeared.
    template <class Dialog>
    Dialog *OpenDialog(QWidget &over)
    {
        Dialog *dialog = nullptr;
        WaitUntil([&] { return (dialog = over.findChild<Dialog *>()) != nullptr && dialog->isVisible(); });
        return dialog;
    }

    RunLogCapture log;
    RunningSandbox sandbox;
    QTemporaryDir install;
    TQVChartXMng tabs{install.path()};
    DesktopNotifier notifier{nullptr, QStringLiteral("no bus in these tests")};
    qint64 now = kNow;
    // Declared last so that it is destroyed first, while the tabs and notifier it was handed still
    // exist.
    std::unique_ptr<ChartAlerts> alerts;
};

QAction *Item(QMenu &menu, int text)
{
    for (QAction *action : menu.actions())
        if (action->text() == ChartText(text))
            return action;
    return nullptr;
}

TEST_F(AlertsAtWork, AnAlertMadeFromTheChartMenuShowsInTheWindowTheFileAndTheChartAndAfterARestart)
{
    const QRect plot = Chart().DataEngine().Painted.PlotRect;
    // A point a third of the way down the price pane.
    QAction *item = Item(Chart().ContextMenuAt({plot.center().x(), plot.top() + plot.height() / 3}), kTextSetAlert);
    ASSERT_NE(item, nullptr);
    item->trigger();
    TfrmAlertEdit *dialog = OpenDialog<TfrmAlertEdit>(tabs);
    ASSERT_NE(dialog, nullptr);
    // The dialog comes pre-filled with the price under the menu, which the test then expects on
    // the alert.
    const double price = dialog->edtPrice->value();
    dialog->cbbDirection->setCurrentIndex(dialog->cbbDirection->findData(int(AlertDirection::Up)));
    dialog->accept();

    ASSERT_EQ(alerts->All().size(), 1u);
    const PriceAlert &made = alerts->All().front();
    EXPECT_EQ(made.Product, QStringLiteral("XAUUSD"));
    EXPECT_EQ(made.ProductName, QStringLiteral("黄金"));
    EXPECT_EQ(made.Price, price);
    EXPECT_EQ(made.Created, kNow);
    EXPECT_EQ(InFile(), alerts->All());
    TfrmAlerts &window = alerts->ShowWindow();
    ASSERT_EQ(window.grdAlerts->rowCount(), 1);
    // Name, price in two decimals, direction, repetition, expiry, state and an empty last-fired
    // cell.
    EXPECT_EQ(Row(window, 0), (QStringList{QStringLiteral("黄金"), QString::number(price, 'f', 2), QStringLiteral("↑ 上穿"),
                                           QStringLiteral("仅一次"), QStringLiteral("永久有效"), QStringLiteral("有效"), {}}));
    ASSERT_EQ(Chart().DrawnAlerts().size(), 1u);
    EXPECT_EQ(Chart().DrawnAlerts().front().Id, made.Id);

    const std::vector<PriceAlert> before = alerts->All();
    // Restart rebuilds the alerts from the file alone, and the chart must draw the alert again.
    Restart();
    EXPECT_EQ(alerts->All(), before);
    EXPECT_EQ(Chart().DrawnAlerts().size(), 1u);
}

TEST_F(AlertsAtWork, TicksFireTheAlertsOfEveryProductWithTheChimeAndAFiredLine)
{
    // A whole price, so that one unit either side of it gives a clear upward cross.
    const double gold = std::round(LastClose());
    const qint64 goldId = alerts->Add(Alert("XAUUSD", gold, AlertDirection::Up));
    alerts->Add(Alert("XAGUSD", 23.5, AlertDirection::Down));  // no chart shows it
    TfrmAlerts &window = alerts->ShowWindow();
    // Gold goes from below to above its alert and silver from above to below its alert; silver has
    // no chart, so the alerts must watch ticks of every product.
    for (const auto &[product, price] : {std::pair{"XAUUSD", gold - 1}, {"XAGUSD", 24.0}, {"XAUUSD", gold + 1}, {"XAGUSD", 23.0}})
        Tick(product, price);
    ASSERT_TRUE(WaitUntil([&] { return alerts->Fired().size() == 2; }));
    EXPECT_EQ(alerts->Fired().front().Alert.Id, goldId);
    // One chime per fired alert.
    EXPECT_EQ(alerts->Sound().Played(), 2);
    ASSERT_EQ(window.lstFired->count(), 2);
    // The fired list shows the newest first, so gold, which fired first, is second.
    EXPECT_EQ(window.lstFired->item(1)->text(),
              QStringLiteral("2027-01-15 08:00:00  黄金 上穿 %1, 现价 %2").arg(gold, 0, 'f', 2).arg(gold + 1, 0, 'f', 2));
    EXPECT_EQ(window.lstFired->item(0)->text(), QStringLiteral("2027-01-15 08:00:00  白银 下穿 23.50, 现价 23.00"))
        << "newest first";
    EXPECT_EQ(Row(window, 0)[TfrmAlerts::StateColumn], QStringLiteral("已触发"));
    EXPECT_EQ(Row(window, 0)[TfrmAlerts::LastFiredColumn], QStringLiteral("2027-01-15 08:00:00"));
    ASSERT_EQ(Chart().DrawnAlerts().size(), 1u);
    EXPECT_EQ(Chart().DrawnAlerts().front().State, AlertState::Fired);
    // Both alerts are one-shot, so each is saved disarmed with the fixed clock as its firing time.
    for (const PriceAlert &kept : InFile()) {
        EXPECT_TRUE(kept.Disarmed) << kept.Product.toStdString();
        EXPECT_EQ(kept.LastFired, kNow);
    }

    for (const double price : {gold - 1, gold + 1, gold + 0.5})
        Tick("XAUUSD", price);
    // Ticks are queued in order, so seeing the last close at gold + 0.5 means the crossing ticks
    // before it were handled too.
    ASSERT_TRUE(WaitUntil([&] { return LastClose() == gold + 0.5; }));
    EXPECT_EQ(alerts->Fired().size(), 2u) << "one-shot alerts fired once";
}

TEST_F(AlertsAtWork, TheWindowEditsAndDeletesTheChosenAlert)
{
    const qint64 first = alerts->Add(Alert("XAUUSD", 1850, AlertDirection::Up));
    alerts->Add(Alert("XAUUSD", 1860, AlertDirection::Down));
    TfrmAlerts &window = alerts->ShowWindow();
    // Row 0 holds the first alert added, the one at 1850.
    window.grdAlerts->selectRow(0);
    window.btnEdit->click();
    TfrmAlertEdit *dialog = OpenDialog<TfrmAlertEdit>(window);
    ASSERT_NE(dialog, nullptr);
    dialog->edtPrice->setValue(1855.5);
    dialog->chkRepeat->setChecked(true);
    dialog->accept();
    EXPECT_EQ(alerts->All().front().Price, 1855.5);
    EXPECT_EQ(Row(window, 0)[TfrmAlerts::PriceColumn], QStringLiteral("1855.50"));
    // Turning on repetition without a pause shows a pause of 0 seconds.
    EXPECT_EQ(Row(window, 0)[TfrmAlerts::RepeatColumn], QStringLiteral("重复, 间隔 0 秒"));
    EXPECT_EQ(InFile(), alerts->All());

    // Row 1 is the 1860 alert; after deleting it, only the first alert is left.
    window.grdAlerts->selectRow(1);
    window.btnDelete->click();
    ASSERT_EQ(alerts->All().size(), 1u);
    EXPECT_EQ(alerts->All().front().Id, first);
    EXPECT_EQ(window.grdAlerts->rowCount(), 1);
    EXPECT_EQ(InFile(), alerts->All());
}

TEST_F(AlertsAtWork, AnAlertShowsExpiredOnceItsTimeHasCome)
{
    PriceAlert alert = Alert("XAUUSD", LastClose(), AlertDirection::Up);
    // One second after the clock, so it is armed now and expires when the clock moves by one.
    alert.Expires = kNow + 1;
    alerts->Add(alert);
    TfrmAlerts &window = alerts->ShowWindow();
    EXPECT_EQ(Row(window, 0)[TfrmAlerts::StateColumn], QStringLiteral("有效"));
    EXPECT_EQ(Row(window, 0)[TfrmAlerts::ExpiryColumn], QStringLiteral("2027-01-15 08:00:01"));
    // No tick arrives, so only something timed can notice the change.
    now = kNow + 1;  // the server's clock moves on; no tick comes
    EXPECT_TRUE(WaitUntil([&] { return Row(window, 0)[TfrmAlerts::StateColumn] == QStringLiteral("已过期"); }));
    ASSERT_EQ(Chart().DrawnAlerts().size(), 1u);
    EXPECT_EQ(Chart().DrawnAlerts().front().State, AlertState::Expired) << "the chart shows it too";
}

TEST_F(AlertsAtWork, AnAlertThatExpiredBeforeTheServersClockWasReadShowsExpiredAtTheFirstTick)
{
    PriceAlert alert = Alert("XAUUSD", 1850, AlertDirection::Up);
    alert.Id = 1;
    // An hour before the clock, written straight to the file so that the restart loads it.
    alert.Expires = kNow - 3600;
    ASSERT_TRUE(SaveAlerts(install.filePath(QStringLiteral("alerts.json")), {alert}));
    // With the clock at zero the loaded alert cannot be judged expired yet.
    now = 0;  // before the login the terminal has no server clock
    Restart();
    TfrmAlerts &window = alerts->ShowWindow();
    EXPECT_EQ(Row(window, 0)[TfrmAlerts::StateColumn], QStringLiteral("有效"));
    now = kNow;
    // Silver has no chart and no alert; the tick matters only because it comes with the clock now
    // set.
    Tick("XAGUSD", 23.5);  // a tick of any product
    EXPECT_TRUE(WaitUntil([&] { return Row(window, 0)[TfrmAlerts::StateColumn] == QStringLiteral("已过期"); }))
        << "the timer waits an hour for the change as the clock of the start saw it";
}

TEST_F(AlertsAtWork, TheWindowSpeaksTheLanguageInUse)
{
    // The global Language is set for this test only and is freed at its end.
    Language = new TLanguage(TLanguage::SimplifiedChinese, BuiltFile(QStringLiteral("LGpack.lg")));
    ASSERT_TRUE(Language->loaded());
    UseToolkitLanguage(TLanguage::SimplifiedChinese);  // as the terminal starts
    alerts->Add(Alert("XAUUSD", 1850, AlertDirection::Either));
    TfrmAlerts &window = alerts->ShowWindow();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("价格提醒列表"));
    SwitchLanguage(TLanguage::English);
    // Lets the language change reach the window before its texts are read.
    QApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Price alerts"));
    EXPECT_EQ(window.grdAlerts->horizontalHeaderItem(TfrmAlerts::StateColumn)->text(), QStringLiteral("State"));
    // The product name stays as stored; only the texts the window itself supplies change language.
    EXPECT_EQ(Row(window, 0), (QStringList{QStringLiteral("黄金"), QStringLiteral("1850.00"),
                                           QStringLiteral("↕ Crossing either way"), QStringLiteral("Once"),
                                           QStringLiteral("Never"), QStringLiteral("Armed"), {}}));
    EXPECT_EQ(window.btnDelete->text(), QStringLiteral("Delete"));
    SwitchLanguage(TLanguage::TraditionalChinese);
    QApplication::processEvents();
    EXPECT_EQ(window.lblFired->text(), QStringLiteral("觸發記錄"));
    SwitchLanguage(TLanguage::English);  // no toolkit translation stays behind
    delete Language;
    Language = nullptr;
}

TEST(AlertChime, PlaysOnAMachineWithoutAudioAndTheEventLoopGoesOn)
{
    RunLogCapture log;
    // The sound is given the folder that holds alert.wav; it looks that file up itself.
    AlertSound sound(QFileInfo(BuiltFile(QStringLiteral("alert.wav"))).path());
    const auto *effect = sound.findChild<const QSoundEffect *>();
    ASSERT_NE(effect, nullptr);
    sound.Play();
    // QSoundEffect loads asynchronously, so the status is read only after it leaves Loading.
    ASSERT_TRUE(WaitUntil([&] { return effect->status() != QSoundEffect::Loading; }));
    EXPECT_EQ(effect->status(), QSoundEffect::Ready) << "the chime is a sound the toolkit reads";
    sound.Play();
    sound.Play();
    bool goesOn = false;
    // A zero timer can run only if Play has not blocked the event loop.
    QTimer::singleShot(0, [&] { goesOn = true; });
    EXPECT_TRUE(WaitUntil([&] { return goesOn; }));
    // Played counts every call, three here, whether or not a device made a sound.
    EXPECT_EQ(sound.Played(), 3);
    EXPECT_EQ(log.count(QStringLiteral("AlertSound")), 0);

    QTemporaryDir empty;
    AlertSound missing(empty.path());
    missing.Play();
    // A folder without alert.wav logs the full missing path exactly once.
    EXPECT_EQ(log.count(QStringLiteral("AlertSound: no sound ") + QDir(empty.path()).filePath(QStringLiteral("alert.wav"))), 1);
}

}  // namespace
