// The main window's way to the price alerts: the tools menu opens the alerts window, which lists
// the alerts the installation kept from the last run, and the menu item speaks the language in use.

#include "charts/ui/UAlerts.h"
#include "tests/support/SysInfoFixtures.h"
#include "tests/support/TempInstallation.h"
#include "tests/support/TestPaths.h"
#include "tests/trading/TerminalFixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

TEST(MainWindowAlerts, TheToolsMenuOpensTheAlertsKeptFromTheLastRun)
{
    // The installation holds a default system info record, the built language pack, a language
    // setting of 2, and one kept XAUUSD alert at 1850.5 going down.
    TempInstallation installation;
    installation.write(QStringLiteral("sysinfo.qv"), fixtures::sysInfoFile(TSysInfoRecord{}));
    ASSERT_TRUE(QFile::copy(BuiltFile(QStringLiteral("LGpack.lg")), installation.file(QStringLiteral("LGpack.lg"))));
    installation.write(QStringLiteral("zor.ini"), "[user]\nLG=2\n");
    installation.write(QStringLiteral("alerts.json"), R"({"XAUUSD": [{"id": 4, "name": "黄金", "price": 1850.5,
        "direction": "down", "created": "2026-12-14 10:00:00"}]})");
    // The terminal reads these files from the installation's bin directory as it starts.
    Terminal terminal(installation.binDir());
    TfrmMain &window = *terminal.window;
    auto *tools = window.menuBar()->findChild<QAction *>(QStringLiteral("actTool"));
    ASSERT_NE(tools, nullptr);
    QAction *alerts = window.findChild<QAction *>(QStringLiteral("actAlerts"));
    ASSERT_NE(alerts, nullptr);
    EXPECT_TRUE(tools->menu()->actions().contains(alerts));
    // With the language setting written above, the action text is the English one.
    EXPECT_EQ(alerts->text(), QStringLiteral("Price alerts"));

    alerts->trigger();
    auto *list = window.findChild<TfrmAlerts *>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    // The alerts list is its own top-level window even though it is found as a child of the main
    // window.
    EXPECT_TRUE(list->isWindow()) << "a window of its own beside the main window";
    ASSERT_EQ(list->grdAlerts->rowCount(), 1);
    // The kept price 1850.5 is shown with two decimals, and "down" is shown as an arrow with its
    // text.
    EXPECT_EQ(list->grdAlerts->item(0, TfrmAlerts::PriceColumn)->text(), QStringLiteral("1850.50"));
    EXPECT_EQ(list->grdAlerts->item(0, TfrmAlerts::DirectionColumn)->text(), QStringLiteral("↓ Crossing down"));
}

}  // namespace
