// The program's start as the user meets it: the main window, the data module and the login
// dialog before the event loop; a cancelled login leaves the relogin action, a successful one
// shows the user in the caption.

#include "charts/ui/UCanvas.h"
#include "charts/ui/UChartTabs.h"
#include "marketdata/UAcceptTick.h"
#include "sandbox/SandboxDatabase.h"
#include "sandbox/SandboxSeed.h"
#include "sandbox/SandboxServer.h"
#include "serverlink/UDM.h"
#include "serverlink/USession.h"
#include "serverlink/ui/ULogin.h"
#include "shell/Installation.h"
#include "shell/RunLog.h"
#include "shell/ULanguage.h"
#include "shell/ui/UMiddle.h"
#include "tests/sandbox/RunningSandbox.h"
#include "tests/sandbox/SandboxClient.h"
#include "tests/support/EventWait.h"
#include "tests/support/MessageBoxCatcher.h"
#include "tests/support/SysInfoFixtures.h"
#include "tests/support/TempInstallation.h"
#include "tests/support/TestPaths.h"
#include "tests/trading/TerminalFixture.h"
#include "trading/ResultFormat.h"
#include "trading/ui/ChartTradeBar.h"
#include "trading/ui/QueryBar.h"
#include "trading/ui/SettlementNotices.h"
#include "trading/ui/UBroadCast.h"
#include "trading/ui/UOrderBill.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSemaphore>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Fixture members are built in declaration order: the temporary installation, then the sandbox
// server, then the terminal, whose constructor argument prepareInstallation() already reads the
// sandbox's ticker port and writes into the installation. SetUp then wires the login and order
// forms to the main window and shows it, so every test begins with the window on screen and no
// session.
class ProgramStart : public testing::Test {
protected:
    // The installation the terminal starts from: the sandbox's record with a title, the language
    // pack and no confirmation of accepted orders.
    QString prepareInstallation()
    {
        // SysInfo is filled from the sandbox first, so the copied record starts from the sandbox's
        // values and only the title and the ticker connection fields below are overridden.
        PointSysInfoAt(sandbox, 0);
        TSysInfoRecord record = SysInfo;
        fixtures::setText(record.windowTitle, QStringLiteral("演示终端"));
        fixtures::setText(record.tickerHost, QStringLiteral("127.0.0.1"));
        // The port comes from the running sandbox, not a fixed number, so the terminal's feed
        // reaches this test's own server.
        record.tickerPort = sandbox.tickerPort();
        fixtures::setText(record.tickerUser, QStringLiteral("demo"));
        fixtures::setText(record.tickerPassword, QStringLiteral("demo"));
        // Written before the terminal exists, because this function is evaluated as the Terminal's
        // constructor argument.
        installation.write(QStringLiteral("sysinfo.qv"), fixtures::sysInfoFile(record));
        // The result of QFile::copy is not checked here; SetUp's first assertion catches a missing
        // language pack instead.
        QFile::copy(BuiltFile(QStringLiteral("LGpack.lg")), installation.file(QStringLiteral("LGpack.lg")));
        QFile::copy(BuiltFile(QStringLiteral("Chart.ind")), installation.file(QStringLiteral("Chart.ind")));
        // With setbill=0 the order window raises no confirmation box;
        // AnOrderPlacedInTheOrderWindowReachesTheOpenOrders checks that its message list stays
        // empty.
        installation.write(QStringLiteral("Custom.ini"), "[dzdialog]\nsetbill=0\n");
        // The terminal starts from the bin directory, which is also where the login form and the
        // saved layout file are looked up.
        return installation.binDir();
    }
    // The chart-history service where the terminal looks for it: after the ticker's port.
    static SandboxPorts besideTheTicker()
    {
        // Only the history placement is set; every other port keeps its default.
        SandboxPorts ports;
        ports.historyBesideTicker = true;
        return ports;
    }
    void SetUp() override
    {
        // Guards the unchecked copy in prepareInstallation: without the language pack every
        // LanguageText comparison below would compare empty strings.
        ASSERT_TRUE(QFile::exists(installation.file(QStringLiteral("LGpack.lg"))));
        // The terminal's start must have finished before forms are registered on its data module
        // and window.
        ASSERT_TRUE(terminal.start.ready());
        // Each login form made from the installation's bin directory is handed to
        // ConnectLoginWindow with this window, so a login run through TMiddle acts on the window
        // the tests inspect.
        RegisterLoginForm(dm, installation.binDir(), [this](TfrmLogin &login) { ConnectLoginWindow(login, *window); });
        // The order window opened by actNewBill is built against this window and desk; placeOrder
        // relies on it appearing as the active modal widget.
        RegisterOrderBillForm(*window, desk);
        // Shown before any test so key clicks, grabs and visibility checks have a real on-screen
        // window.
        window->show();
    }
    // SysInfo is a global; clearing it keeps one test's record out of the next test's start.
    void TearDown() override { SysInfo = TSysInfoRecord{}; }

    // Runs the login dialog as the program does, with `act` done on it once it is open.
    void runLogin(const std::function<void(TfrmLogin &)> &act)
    {
        // The zero-delay timer fires only when an event loop runs, which here is the login
        // dialog's own, so activeModalWidget() finds the open dialog and act runs inside it.
        QTimer::singleShot(0, [act] {
            auto *login = qobject_cast<TfrmLogin *>(QApplication::activeModalWidget());
            ASSERT_NE(login, nullptr);
            act(*login);
        });
        // Opens the login dialog the way the program does; control comes back once act has closed
        // it.
        TMiddle::instance().ShowForm(FormName::Login);
    }

    // Logs in with the real-account user; most tests start from the session this leaves.
    void logInAsRealUser()
    {
        runLogin([](TfrmLogin &login) {
            // Index 1 is the account type used with kRealUser; the practice login uses index 0
            // with kPracticeUser.
            login.cbbType->setCurrentIndex(1);
            login.edtCustID->setText(demo::kRealUser);
            login.edtpassword->setText(demo::kPassword);
            login.btnLogin->click();
        });
        // SessionAlive is the global these tests read as 1 for a live session and 0 for none.
        ASSERT_EQ(SessionAlive, 1);
    }

    // Orders of the demo user straight into the sandbox's book: open ones (closing in an hour) or
    // closed ones with their result.
    void addOrders(const QList<std::pair<double, double>> &amountsAndResults, bool closed)
    {
        // Orders open ten minutes before the sandbox's start time T: closed ones close at
        // T−600+300 = T−300, open ones at T−600+4200 = T+3600, one hour after the start.
        const qint64 opened = RunningSandbox::wednesdayMorning().toSecsSinceEpoch() - 600;
        // The rows go straight into the server's database, so the terminal sees them only at the
        // login or a later reload.
        sandbox.run([&](SandboxServer &server) {
            // Each pair becomes one row with its amount and profitloss; state is 1 for closed and
            // 0 for open, and the fixed open price 1850.5, framedata 5 and mtmpl 80 are what the
            // grid tests read back as 1850.50, a period starting with 5 and 80%.
            for (const auto &[amount, result] : amountsAndResults)
                server.database().exec(QStringLiteral("INSERT INTO orders (custid, symbol, dsymbol, itype, amount, openprice,"
                                                      " closeprice, dtopen, dtclose, framedata, mtmpl, profitloss, state)"
                                                      " VALUES (1001, 1, 'XAUUSD', 1, ?, 1850.5, 1851, ?, ?, 5, 80, ?, ?)"),
                                       {amount, opened, opened + (closed ? 300 : 4200), result, int(closed)});
        });
    }
    // Opens the order window as the new-order action does, with `act` done on it; the texts of the
    // message boxes it raised meanwhile are answered and kept in `messages`.
    void placeOrder(const std::function<void(TfrmOrderBill &)> &act)
    {
        // The catcher lives for the whole call, so boxes raised by act or by the window closing
        // are answered and their texts appended to messages.
        MessageBoxCatcher boxes(messages, 20);
        // Queued for the order window's own event loop, as runLogin does for the login dialog.
        QTimer::singleShot(0, [act] {
            auto *order = qobject_cast<TfrmOrderBill *>(QApplication::activeModalWidget());
            ASSERT_NE(order, nullptr);
            act(*order);
            // A window act left open is rejected, so placeOrder always returns after act.
            if (order->isVisible())
                order->reject();
        });
        // The action opens the modal order window; the queued lambda runs while it is open.
        window->actNewBill->trigger();
    }
    // Shared by placeOrder's catcher and by tests that append their own markers, so a test's
    // expected list counts both.
    QStringList messages;

    // A missing item reads as an empty string, so an empty row compares to QString() rather than
    // dereferencing null.
    static QString cell(const QTableWidget &grid, int row, int column)
    {
        // item() returns null for cells never filled, as in the single empty row of an empty grid.
        const QTableWidgetItem *item = grid.item(row, column);
        return item ? item->text() : QString();
    }

    // Declared first because prepareInstallation writes into it and SetUp checks it.
    TempInstallation installation;
    // A test may stop the server and start another on its ports.
    std::unique_ptr<RunningSandbox> runningSandbox =
        std::make_unique<RunningSandbox>(QString(), RunningSandbox::wednesdayMorning(), besideTheTicker());
    // Bound to the server made at construction.
    RunningSandbox &sandbox = *runningSandbox;
    // Must follow installation and runningSandbox: its argument reads both.
    Terminal terminal{prepareInstallation()};
    // Shorthands into the terminal, valid as long as the fixture lives.
    TDM &dm = terminal.dm;
    TradingDesk &desk = terminal.desk;
    TfrmMain *const window = terminal.window.get();
};

TEST_F(ProgramStart, ACancelledLoginLeavesTheMainWindowWithItsReloginAction)
{
    // Cancel closes the dialog without a login, so nothing that depends on a session starts.
    runLogin([](TfrmLogin &login) { login.btnCancel->click(); });
    EXPECT_EQ(SessionAlive, 0);
    // No feed exists without a session; after a login the feed is created once the login window
    // has closed.
    EXPECT_EQ(desk.Feed(), nullptr);
    EXPECT_TRUE(window->actRelogin->isVisible());
    EXPECT_TRUE(window->actRelogin->isEnabled());
    // The caption is the record's title alone; a login appends the user after a colon.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("演示终端"));
}

TEST_F(ProgramStart, TheStatusBarShowsTheSessionAndHowOldTheLatestPriceIs)
{
    // The label is looked up by its object name and dereferenced, so the test needs the window to
    // have it.
    const QLabel &connection = *window->findChild<QLabel *>(QStringLiteral("lblConnection"));
    // Before any login the label shows text 2038 of the language pack.
    EXPECT_EQ(connection.text(), LanguageText(2038));
    logInAsRealUser();
    // After the login the text starts with entry 2036 and the price part, which is written only
    // once a price has arrived, hence the wait.
    EXPECT_TRUE(WaitUntil([&] { return connection.text().startsWith(LanguageText(2036) + QStringLiteral("  行情：最新报价 ")); }))
        << connection.text().toStdString();
}

TEST_F(ProgramStart, ALoginShowsTheUserInTheCaptionAndHidesRelogin)
{
    // The caption, balance and user dataset are all filled by this login from the sandbox's seeded
    // account.
    logInAsRealUser();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("演示终端:ZR1001(王大明)"));
    EXPECT_FALSE(window->actRelogin->isVisible());
    EXPECT_DOUBLE_EQ(dm.AccountBalance, 50000);
    // One record per account; AReloadWhoseAccountAnswerHoldsTwoRecords relies on a second record
    // being refused.
    EXPECT_EQ(dm.CDSUersInfo.RecordCount(), 1);
    ASSERT_NE(desk.Feed(), nullptr) << "the feed starts once the login window has closed";
    // Five tick lists match the five products in the product grid and the product table.
    EXPECT_EQ(desk.Feed()->Store().TickListCount(), 5) << "a tick list per product";
}

TEST_F(ProgramStart, ALoginReadiesTheActionsPeriodsLimitsAndProducts)
{
    // Before a session the new-order action and the period buttons are disabled.
    EXPECT_FALSE(window->actNewBill->isEnabled());
    EXPECT_FALSE(window->periodButtons.front()->isEnabled());
    logInAsRealUser();

    EXPECT_TRUE(window->actNewBill->isEnabled());
    EXPECT_TRUE(window->actAccount->isEnabled());
    // After the login each period button is enabled; the failure names the button.
    for (const QPushButton *button : window->periodButtons)
        EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    // Index 1 of the ticker pages is the K-line page.
    EXPECT_EQ(window->pgcntrlTicker->currentIndex(), 1) << "the K-line page once the login window closed";

    // The limits are those the login read from the server; 100 later shows as the order window's
    // default amount, 5000 caps typed amounts and 10 replaces a smaller one.
    EXPECT_EQ(desk.Limits().MaxOpenOrders, 10);
    EXPECT_DOUBLE_EQ(desk.Limits().MaxOrderAmount, 5000);
    EXPECT_DOUBLE_EQ(desk.Limits().MaxOpenAmount, 20000);
    EXPECT_DOUBLE_EQ(desk.Limits().MinOrderAmount, 10);
    EXPECT_DOUBLE_EQ(desk.Limits().DefaultOrderAmount, 100);

    ClientDataSet saved;
    // The parameter list the login saved next to the program is read back from disk.
    saved.LoadFromFile(installation.file(QStringLiteral("system.dat")));
    // The row with PID 1017 keeps its value while its name is blank on disk, and the saved file
    // carries no pending changes.
    ASSERT_TRUE(saved.Locate(QStringLiteral("PID"), {QStringLiteral("1017")}));
    EXPECT_EQ(saved.FieldByName(QStringLiteral("PValue")).AsString(), QStringLiteral("10"));
    EXPECT_EQ(saved.FieldByName(QStringLiteral("PName")).AsString(), QString()) << "names stay off the disk";
    EXPECT_EQ(saved.ChangeCount(), 0);

    QStringList items;
    // Only menu entries whose object names start with mniCN are collected, as name=text pairs.
    for (const QAction *item : window->pmMain->actions()) {
        if (item->objectName().startsWith(QStringLiteral("mniCN")))
            items << item->objectName() + u'=' + item->text();
    }
    EXPECT_EQ(items.size(), 5) << items.join(u' ').toStdString();
    // The check holds when the entry named mniCN60 carries the same text as the last collected
    // entry, for instance when mniCN60 is itself last.
    EXPECT_TRUE(items.contains(QStringLiteral("mniCN60=") + items.last().section(u'=', 1))) << items.join(u' ').toStdString();

    ASSERT_NE(desk.getTable(), nullptr);
    EXPECT_EQ(desk.getTable()->aProducts().size(), 5);
    // Product id 1 maps to the feed symbol XAUUSD, the same id and symbol addOrders writes into
    // the orders table.
    EXPECT_EQ(desk.FeedSymbolOf(1), QStringLiteral("XAUUSD"));
    // The date comes from the sandbox's start time, so the range is the server's day even when
    // this machine's day differs.
    const QDate serverDay = RunningSandbox::wednesdayMorning().date();  // not this machine's
    // The query range spans the whole day, 00:00:00 to 23:59:59.
    EXPECT_EQ(window->pnlquery->DTPStartD->dateTime(), QDateTime(serverDay, QTime(0, 0)));
    EXPECT_EQ(window->pnlquery->DTPEndT->dateTime(), QDateTime(serverDay, QTime(23, 59, 59)));
}

TEST_F(ProgramStart, WithoutOpenOrdersTheGridsShowProductsAndOneEmptyOrderRow)
{
    logInAsRealUser();
    const QTableWidget &products = *window->ADVColGProduct;
    // One row per product, matching the five tick lists.
    ASSERT_EQ(products.rowCount(), 5);
    EXPECT_EQ(cell(products, 0, 1), QStringLiteral("黄金"));
    EXPECT_EQ(cell(products, 0, 2), QStringLiteral("80%"));
    // Column 5 holds the latest price, 0 until the first tick; LivePricesReachTheGrids waits for
    // it to change.
    EXPECT_EQ(cell(products, 0, 5), QStringLiteral("0"));
    for (int row = 0; row < products.rowCount(); ++row) {
        // Columns 3 and 4 are each product's open-order count and amount, both zero with no
        // orders.
        EXPECT_EQ(cell(products, row, 3), QStringLiteral("0"));
        EXPECT_EQ(cell(products, row, 4), QStringLiteral("0"));
    }
    // An empty order grid keeps one blank row instead of none; the history grid does the same.
    EXPECT_EQ(window->ADVColGBill->rowCount(), 1);
    EXPECT_EQ(cell(*window->ADVColGBill, 0, 1), QString());
    EXPECT_EQ(desk.OpenOrderCount(), 0);
    EXPECT_EQ(window->ADVColGHisBill->rowCount(), 1);
}

TEST_F(ProgramStart, TheKLinePageShowsTheFirstProductsLiveChartAndItsPeriods)
{
    logInAsRealUser();
    EXPECT_EQ(window->pgcntrlTicker->currentIndex(), 1);
    // Reads the active chart afresh on each call, so it can be waited on again after the period
    // changes.
    const auto loaded = [this] {
        const TfrmStockChart *chart = window->chartTabs->ActiveChart();
        return chart && chart->Loaded();
    };
    ASSERT_TRUE(WaitUntil(loaded));
    TfrmStockChart &frame = *window->chartTabs->ActiveChart();
    EXPECT_EQ(frame.DSymbol(), QStringLiteral("XAUUSD"));
    // The tab text is the product's name, a comma and the period.
    EXPECT_EQ(window->chartTabs->tabText(0), QStringLiteral("黄金,M5"));
    EXPECT_GT(frame.Chart().BarCount(), 100);
    EXPECT_TRUE(frame.Chart().Engine(0).Outputs().join(u' ').contains(QStringLiteral("syline=ma1")));
    EXPECT_FALSE(frame.Chart().Picture().isNull()) << "the chart is drawn";

    // The stored close series is kept by pointer and read again inside the wait below.
    const Tbian *close = frame.Chart().DataEngine().FindStored(QStringLiteral("close"));
    ASSERT_NE(close, nullptr);
    const int bars = frame.Chart().BarCount();
    // The last bar's close at this moment; a tick either changes it or adds a bar.
    const double lastClose = close->Values[std::size_t(bars - 1)];
    // Waits up to 20000 ms for either change, since ticks arrive at the feed's pace.
    EXPECT_TRUE(WaitUntil([&] { return frame.Chart().BarCount() != bars || close->Values[std::size_t(bars - 1)] != lastClose; },
                          20000))
        << "the feed's ticks move the last bar";

    // Collects the texts of all checked period buttons, so a second checked button would show as
    // an extra entry.
    const auto checkedPeriods = [this] {
        QStringList checked;
        for (const QPushButton *button : window->periodButtons)
            if (button->isChecked())
                checked << button->text();
        return checked;
    };
    EXPECT_EQ(checkedPeriods(), QStringList{QStringLiteral("M5")}) << "the chart's period shows as the active one";
    // The button is chosen by its text, not by its position in periodButtons.
    QPushButton *hour = *std::find_if(window->periodButtons.begin(), window->periodButtons.end(),
                                      [](const QPushButton *button) { return button->text() == u"H1"; });
    // Switching the period relabels the existing tab instead of opening another one.
    hour->click();
    EXPECT_EQ(window->chartTabs->tabText(0), QStringLiteral("黄金,H1"));
    EXPECT_EQ(checkedPeriods(), QStringList{QStringLiteral("H1")});
    // A second press on the active period leaves it checked, unlike a plain toggle button.
    hour->click();
    EXPECT_EQ(checkedPeriods(), QStringList{QStringLiteral("H1")}) << "pressing the active period keeps it active";
    // The chart reloads for the new period, so its period is checked only once loaded again.
    ASSERT_TRUE(WaitUntil(loaded));
    EXPECT_EQ(frame.Chart().ZhouQi(), TWeekStyle::wsH1);
    // Still a single tab after two period changes.
    EXPECT_EQ(window->chartTabs->count(), 1);
}

TEST_F(ProgramStart, AboutShowsTheInstallationsTextAndTheManualIsShipped)
{
    logInAsRealUser();
    // The About window is looked up by object name among the main window's children.
    window->findChild<QAction *>(QStringLiteral("actAbout"))->trigger();
    auto *about = window->findChild<QDialog *>(QStringLiteral("frmAbout"));
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    // Its text must contain the title from the installation's record, not a built-in one.
    EXPECT_TRUE(about->findChild<QTextBrowser *>()->toPlainText().contains(QStringLiteral("演示终端")));

    // The manual built with the program is copied into bin/manual before the action, since the
    // manual window reads it from the installation.
    QFile shipped(BuiltFile(QStringLiteral("manual/zh.html")));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    QDir(installation.binDir()).mkpath(QStringLiteral("manual"));
    installation.write(QStringLiteral("manual/zh.html"), shipped.readAll());
    window->findChild<QAction *>(QStringLiteral("actManual"))->trigger();
    auto *manual = window->findChild<QDialog *>(QStringLiteral("frmManual"));
    ASSERT_NE(manual, nullptr);
    // The check only needs one known phrase of the shipped manual to appear.
    EXPECT_TRUE(manual->findChild<QTextBrowser *>()->toPlainText().contains(QStringLiteral("K线图")));
}

// The fund window is a web view of the program's own; here a stand-in window moves the money.
class BankTransfer : public ProgramStart {
protected:
    void SetUp() override
    {
        ProgramStart::SetUp();
        TMiddle::instance().RegisterForm(FormName::AmountManage, FormEntry{[this](const QVariant &) -> QDialog * {
            // Counts openings, so a refused transfer can be told apart from an opened window.
            ++fundWindowsOpened;
            sandbox.run([](SandboxServer &server) {
                // Raises the account by 1000 on the server, as a completed transfer would; the
                // terminal learns of it only by reading the balance again.
                server.database().exec(QStringLiteral("UPDATE customers SET balance = balance + 1000 WHERE custid = 1001"));
            });
            auto *standIn = new QDialog;
            QTimer::singleShot(0, standIn, &QDialog::accept);
            return standIn;
        }, {}, false});
    }
    // The status pane holds the balance text the bank tests wait on.
    bool statusShows(const QString &text) const { return window->StatusPaneMsg->text().contains(text); }

    int fundWindowsOpened = 0;
};

TEST_F(BankTransfer, TheMenuBarsKeyOpensTheFundWindowAndTheBalanceIsReadAgainAfter)
{
    logInAsRealUser();
    // The balance must show before the transfer, so the later 51000.00 can only come from reading
    // it again.
    ASSERT_TRUE(WaitUntil([&] { return statusShows(QStringLiteral("余额：50000.00")); }))
        << window->StatusPaneMsg->text().toStdString();
    // The key click reaches the menu bar only while the main window is the active window.
    QApplication::setActiveWindow(window);
    QTest::keyClick(window, Qt::Key_Y, Qt::AltModifier);
    EXPECT_EQ(fundWindowsOpened, 1);
    EXPECT_TRUE(WaitUntil([&] { return statusShows(QStringLiteral("余额：51000.00")); }))
        << window->StatusPaneMsg->text().toStdString();
}

TEST_F(BankTransfer, APracticeAccountIsToldTransfersAreNotForIt)
{
    runLogin([](TfrmLogin &login) {
        // Index 0 is the account type used with kPracticeUser; the channel is set as well.
        login.cbbType->setCurrentIndex(0);
        login.cbbChannel->setCurrentIndex(0);
        login.edtCustID->setText(demo::kPracticeUser);
        login.edtpassword->setText(demo::kPassword);
        login.btnLogin->click();
    });
    ASSERT_EQ(SessionAlive, 1);
    {
        // The catcher is scoped so it is gone, and messages complete, before the comparison.
        MessageBoxCatcher boxes(messages);
        window->findChild<QAction *>(QStringLiteral("actTransfer"))->trigger();
    }
    // Without this, an empty language entry would make the comparison below pass on a single empty
    // text.
    ASSERT_FALSE(LanguageText(2030).isEmpty());
    EXPECT_EQ(messages, QStringList{LanguageText(2030)});
    // The practice account is told and the fund form is never created.
    EXPECT_EQ(fundWindowsOpened, 0);
}

TEST_F(ProgramStart, LoggingOutEndsTheSessionAndOpensTheLoginWindowForTheNextOne)
{
    logInAsRealUser();
    ASSERT_TRUE(window->actLogout->isVisible());
    ASSERT_FALSE(window->actRelogin->isVisible());
    // Set from inside the watch once the login window is seen.
    bool stayedLoggedOut = false;
    QTimer watch;
    // The timer polls every 20 ms until the login window is the active modal widget, then stops
    // itself and fills in the next login.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *login = qobject_cast<TfrmLogin *>(QApplication::activeModalWidget());
        if (!login)
            return;
        watch.stop();
        // A 1.5 s pause inside the open dialog gives any background reconnect time to log in again
        // before SessionAlive is sampled.
        QTest::qWait(1500);  // the reconnect thread would have logged in again by now
        stayedLoggedOut = SessionAlive == 0;
        login->cbbType->setCurrentIndex(1);
        login->edtCustID->setText(demo::kRealUser);
        login->edtpassword->setText(demo::kPassword);
        login->btnLogin->click();
    });
    watch.start(20);
    window->actLogout->trigger();
    // The watch stops only on finding the login window, so its stopping proves the window opened.
    ASSERT_TRUE(WaitUntil([&] { return !watch.isActive(); })) << "the login window opened";
    EXPECT_TRUE(stayedLoggedOut) << "no relogin behind the user's back";
    // The second login is waited on, since it completes from inside the timer's callback.
    ASSERT_TRUE(WaitUntil([&] { return SessionAlive == 1 && window->actLogout->isVisible(); })) << "the next login";
    EXPECT_TRUE(window->windowTitle().contains(demo::kRealUser));
}

TEST_F(ProgramStart, RunLogLinesCarryTheServerClockOnceLoggedIn)
{
    // Clearing the server time puts the log back on this machine's clock.
    SetServerTime(QDateTime());  // as in a program that has not read the server's clock yet
    WriteLog(QStringLiteral("before the login"));
    logInAsRealUser();
    WriteLog(QStringLiteral("after the login"));
    // Both lines must land in one log file.
    const QStringList logs = QDir(installation.logDir()).entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    const QString log = QString::fromUtf8(installation.read(QStringLiteral("log/") + logs.first()));
    const QString machineDay = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // The first line carries this machine's date, as no server time is known yet.
    EXPECT_TRUE(log.contains(QRegularExpression(QStringLiteral("^%1 [0-9:]{8} Log: before the login").arg(machineDay),
                                                QRegularExpression::MultilineOption)))
        << log.toStdString();
    // The second line carries the sandbox's clock set at login, its date and the hour of its start
    // time, not the machine's.
    EXPECT_TRUE(log.contains(QRegularExpression(QStringLiteral("^2026-12-16 10:[0-9:]{5} Log: after the login"),
                                                QRegularExpression::MultilineOption)))
        << log.toStdString();
}

TEST_F(ProgramStart, OpenOrdersAreListedAndAddedUpPerProduct)
{
    // Two open orders, 100 and 50.5, both on product 1.
    addOrders({{100, 0}, {50.5, 0}}, false);
    logInAsRealUser();
    const QTableWidget &orders = *window->ADVColGBill;
    // One row per order, replacing the single blank row.
    ASSERT_EQ(orders.rowCount(), 2);
    EXPECT_EQ(cell(orders, 0, 2), QStringLiteral("黄金"));
    EXPECT_EQ(cell(orders, 0, 4), QStringLiteral("买涨"));
    // Amounts show with two decimals, so 50.5 reads 50.50.
    EXPECT_EQ(cell(orders, 1, 5), QStringLiteral("50.50"));
    EXPECT_EQ(cell(orders, 0, 8), QStringLiteral("1850.50"));
    // Column 3 is the period, built from framedata 5.
    EXPECT_TRUE(cell(orders, 0, 3).startsWith(QStringLiteral("5"))) << cell(orders, 0, 3).toStdString();
    // Column 10 is the open time: the sandbox start minus 600 s, as addOrders wrote it.
    EXPECT_EQ(cell(orders, 0, 10), RunningSandbox::wednesdayMorning().addSecs(-600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // Product row 0 adds up its orders: count 2 and amount 100 + 50.5 = 150.5; row 1 has none.
    EXPECT_EQ(cell(*window->ADVColGProduct, 0, 3), QStringLiteral("2"));
    EXPECT_EQ(cell(*window->ADVColGProduct, 0, 4), QStringLiteral("150.5"));
    EXPECT_EQ(cell(*window->ADVColGProduct, 1, 3), QStringLiteral("0"));
    EXPECT_EQ(desk.OpenOrderCount(), 2);
    EXPECT_DOUBLE_EQ(desk.OpenOrderAmount(), 150.5);

    // Switching the language rewrites the period text in place, with no reload.
    window->findChild<QAction *>(QStringLiteral("actLanguage2"))->trigger();
    EXPECT_EQ(cell(orders, 0, 3), QStringLiteral("5 min")) << "the period follows the language at once";
}

// The colours that make up the inside of a cell, its grid lines left out.
QSet<QRgb> coloursInCell(const QTableWidget &grid, int row, int column)
{
    // The grab is of the viewport, so the cell rectangles from visualRect are already in its
    // coordinates.
    const QImage shown = grid.viewport()->grab().toImage();
    // Shrinks the cell by one pixel at the top and left and two at the right and bottom to drop
    // its grid lines; a cell spanning x 0 to 59 is sampled from 1 to 57.
    const QRect inside = grid.visualRect(grid.model()->index(row, column)).adjusted(1, 1, -2, -2);
    // A set, so each colour counts once however many pixels carry it.
    QSet<QRgb> colours;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            colours.insert(shown.pixel(x, y));
    return colours;
}

TEST_F(ProgramStart, EveryProductHasAChartIconInItsChartColumn)
{
    logInAsRealUser();
    const QTableWidget &products = *window->ADVColGProduct;
    ASSERT_GT(products.rowCount(), 1);
    // Column 6 is the chart column named by its header.
    EXPECT_EQ(products.horizontalHeaderItem(6)->text(), QStringLiteral("图"));
    for (int row = 0; row < products.rowCount(); ++row)
        EXPECT_GT(coloursInCell(products, row, 6).size(), 3) << "a picture, not an empty cell, in row " << row;
}

TEST_F(ProgramStart, ASettledOrderLeavesTheOpenOrdersAtOnceAndIsShownWithItsResult)
{
    // Two open orders closing one hour after the sandbox's start.
    addOrders({{100, 0}, {30, 0}}, false);
    logInAsRealUser();
    const QTableWidget &orders = *window->ADVColGBill;
    // The orders must be listed before the clock moves, or the settlement could be missed.
    ASSERT_TRUE(WaitUntil([&] { return orders.rowCount() == 2; }));
    // Both orders close at 11:00 on the server; the terminal's own clock is still at 10:00.
    sandbox.run([](SandboxServer &server) { server.advanceClock(3700); });
    // Advancing the server 3700 s passes both closes by 100 s; the open list empties from the
    // settlement event, with the terminal's own clock unchanged.
    EXPECT_TRUE(WaitUntil([&] { return desk.OpenOrderCount() == 0; })) << "the settlement event reloads the open orders";
    ASSERT_TRUE(WaitUntil([&] { return window->settlementNotices->Texts().size() == 2; }));
    const QStringList notices = window->settlementNotices->Texts();
    // Each settled order gives one notice, starting with its id, product, direction and amount.
    EXPECT_TRUE(notices[0].startsWith(QStringLiteral("订单 1 黄金 买涨 100 已结算，盈亏 "))) << notices[0].toStdString();
    // A notice ending in text 2033 would mean the result was not found in the trade records.
    EXPECT_FALSE(notices[0].endsWith(LanguageText(2033))) << "the result comes from the trade records";
    EXPECT_TRUE(notices[1].startsWith(QStringLiteral("订单 2 "))) << notices[1].toStdString();
    EXPECT_TRUE(window->settlementNotices->isVisible());
    // Notices are non-modal, so no dialog is left waiting for the user.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "nothing waits for the user";
}

// The server goes away and a fresh one comes back on its ports, as when zord is restarted on a
// new database: the outage shows at once, and what the terminal showed is read again after the
// relogin, with the order the new server does not know told as vanished.
TEST_F(ProgramStart, AnOutageShowsAndAServerThatCameBackFreshIsReadAgain)
{
    logInAsRealUser();
    // Added after the login, so RequestReload is what brings the order into the grid.
    addOrders({{300, 0}}, false);
    desk.RequestReload();
    const QTableWidget &orders = *window->ADVColGBill;
    ASSERT_TRUE(WaitUntil([&] { return cell(orders, 0, 5) == u"300.00"; }));
    // Column 7 fills with a live result once prices arrive.
    ASSERT_TRUE(WaitUntil([&] { return !cell(orders, 0, 7).isEmpty(); })) << "a live result";
    ASSERT_TRUE(WaitUntil([&] { return !window->PricesStale(); })) << "the feed is up";
    // The expected notice is built before the outage, from the order id in column 1 and the fixed
    // product, direction and amount.
    const QString vanished = LanguageText(3405).arg(cell(orders, 0, 1)).arg(QStringLiteral("黄金"), QStringLiteral("买涨"),
                                                                           QStringLiteral("300"));

    // The ports are copied out before the server is destroyed, so the new one can take them.
    const SandboxPorts ports = sandbox.ports();
    // Destroying the server cuts the ticker and the session together.
    runningSandbox.reset();
    // Both waits allow up to 15 s for the terminal to notice the lost connection.
    EXPECT_TRUE(WaitUntil([&] { return window->PricesStale(); }, 15000)) << "prices and results are marked stale";
    EXPECT_TRUE(WaitUntil([&] { return window->lblConnection->text().startsWith(LanguageText(2037)); }, 15000))
        << "the session shows lost: " << window->lblConnection->text().toStdString();

    // The new server has a fresh database without the order added above.
    runningSandbox = std::make_unique<RunningSandbox>(QString(), RunningSandbox::wednesdayMorning(), ports);
    // The terminal logs in again without a user action.
    ASSERT_TRUE(WaitUntil([&] { return SessionAlive == 1; }, 15000));
    // After the relogin the grid is read again and falls back to its single blank row.
    EXPECT_TRUE(WaitUntil([&] { return cell(orders, 0, 1).isEmpty(); }, 15000)) << "the new server has no open order";
    // The order the new server does not know is reported with text 3405 instead of a settlement
    // result.
    EXPECT_TRUE(WaitUntil([&] { return window->settlementNotices->Texts().contains(vanished); }, 15000))
        << window->settlementNotices->Texts().join(u'|').toStdString();
    EXPECT_TRUE(WaitUntil([&] { return !window->PricesStale(); }, 15000)) << "live again once the feed is back";
}

TEST_F(ProgramStart, AnOrderPastItsCloseTimeShowsThatItIsBeingSettled)
{
    logInAsRealUser();
    // One order of 200, closing one hour after the sandbox's start.
    addOrders({{200, 0}}, false);
    desk.RequestReload();
    const QTableWidget &orders = *window->ADVColGBill;
    // Both the amount and a live result must show before the clock moves.
    ASSERT_TRUE(WaitUntil([&] { return cell(orders, 0, 5) == u"200.00" && !cell(orders, 0, 7).isEmpty(); }));
    // Only the terminal's idea of the server time jumps 3700 s, past the order's close; the server
    // itself has not settled it yet.
    SetServerTime(ServerTime().addSecs(3700));  // the terminal's clock past the close time; the server's not yet
    // Column 7 then shows text 3406 in place of a live result.
    EXPECT_TRUE(WaitUntil([&] { return cell(orders, 0, 7) == LanguageText(3406); })) << cell(orders, 0, 7).toStdString();
}

// No account has two records; an account answer that holds two is not this account's, and the
// balances stay as the login read them.
TEST_F(ProgramStart, AReloadWhoseAccountAnswerHoldsTwoRecordsLeavesTheBalancesAsTheyWere)
{
    logInAsRealUser();
    // Balance and bonus as the seeded account gives them at login.
    ASSERT_DOUBLE_EQ(dm.AccountBalance, 50000);
    ASSERT_DOUBLE_EQ(dm.BonusBalance, 500);
    // The account query reads "customers" on the server's connection, which finds a temporary
    // view of that name before the table: it lists every account twice, with other balances.
    sandbox.run([](SandboxServer &server) {
        // New balances are written first, so a balance taken from the doubled answer would show
        // 777 and 7.
        server.database().exec(QStringLiteral("UPDATE customers SET balance = 777, zsbalance = 7 WHERE custid = 1001"));
        server.database().exec(QStringLiteral("CREATE TEMP VIEW customers AS"
                                              " SELECT * FROM main.customers UNION ALL SELECT * FROM main.customers"));
    });

    // The reload reads the account through the temporary view.
    desk.RequestReload();

    // Two records in the dataset prove the answer was taken, so unchanged balances are the
    // refusal, not a missing reply.
    EXPECT_TRUE(WaitUntil([&] { return dm.CDSUersInfo.Active() && dm.CDSUersInfo.RecordCount() == 2; }))
        << "the reload took the answer";
    EXPECT_DOUBLE_EQ(dm.AccountBalance, 50000);
    EXPECT_DOUBLE_EQ(dm.BonusBalance, 500);
    // The view is dropped so the server's connection sees the table again.
    sandbox.run([](SandboxServer &server) { server.database().exec(QStringLiteral("DROP VIEW temp.customers")); });
}

TEST_F(ProgramStart, AnArrivingBroadcastIsShownWithoutStandingInTheWayOfAnOrder)
{
    logInAsRealUser();
    // Broadcasts waiting at the login open a window of their own; the wait covers its lazy
    // creation.
    ASSERT_TRUE(WaitUntil([&] { return window->arrivedBroadcasts && window->arrivedBroadcasts->isVisible(); }))
        << "the broadcasts waiting at the login";
    // That window is not modal.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    sandbox.run([](SandboxServer &server) {
        // A broadcast sent while the terminal runs updates the same window with its theme.
        server.service().broadcast(QStringLiteral("停市通知"), QStringLiteral("周五提前休市"), QStringLiteral("运营中心"));
    });
    ASSERT_TRUE(WaitUntil([&] {
        return window->arrivedBroadcasts && window->arrivedBroadcasts->DBEdtctheme->text() == QStringLiteral("停市通知");
    }));
    EXPECT_TRUE(window->arrivedBroadcasts->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // An order of 20 is placed while the broadcast window stays open.
    placeOrder([](TfrmOrderBill &order) {
        order.edtAmount->setText(QStringLiteral("20"));
        EXPECT_TRUE(order.PlaceOrder(1));
    });
    // The order reaching the desk shows the broadcast window did not block it.
    EXPECT_TRUE(WaitUntil([&] { return desk.OpenOrderCount() == 1; })) << "the order went through beside the broadcast";
}

TEST_F(ProgramStart, AnOperatorsShutdownKeepsTheLayoutAndSaysWhyBeforeTheEnd)
{
    logInAsRealUser();
    // The asterisk and the reason are passed to the server's shutdown call.
    sandbox.run([](SandboxServer &server) { server.service().shutDown(QStringLiteral("*"), QStringLiteral("系统维护")); });
    QMessageBox *notice = nullptr;
    // The notice is found by its object name once it is shown.
    ASSERT_TRUE(WaitUntil([&] {
        notice = window->findChild<QMessageBox *>(QStringLiteral("ShutdownNotice"));
        return notice && notice->isVisible();
    }));
    // The notice is language text 2034 with the reason filled in.
    EXPECT_EQ(notice->text(), LanguageText(2034).arg(QStringLiteral("系统维护")));
    EXPECT_TRUE(notice->text().contains(QStringLiteral("系统维护")));
    // The session is already over while the notice shows.
    EXPECT_EQ(SessionAlive, 0) << "logged out first";
    // The layout file is written before the end, so the splitter positions survive the shutdown.
    EXPECT_TRUE(installation.read(QStringLiteral("bin/zor.ini")).contains("Splitter1")) << "the layout is kept";
}

// The server stops answering while a trade-record query and a relogin wait on it, and the user
// closes the terminal: the layout is kept and the end waits for no time-out.
TEST_F(ProgramStart, ClosingWhileTheServerStallsKeepsTheLayoutAndEndsAtOnce)
{
    logInAsRealUser();
    // stalled tells the test the server is blocked; released lets it go.
    QSemaphore stalled;
    QSemaphore released;
    // A second thread blocks inside sandbox.run until released, so the server stops answering.
    std::thread stall([&] {
        sandbox.run([&](SandboxServer &) {
            stalled.release();
            released.acquire();
        });
    });
    // Releases the server and joins the thread at scope exit, also when an assertion returns
    // early.
    const auto resume = qScopeGuard([&] {
        released.release();
        stall.join();
    });
    // Nothing below runs until the server is blocked.
    stalled.acquire();
    // The query goes out and gets no answer.
    window->pnlquery->btnQuery->click();
    // Clearing the flag makes the terminal treat the session as lost and start its relogin.
    SessionAlive = 0;
    // Long enough for the reconnect thread's next round to be waiting on the blocked server.
    QTest::qWait(2500);  // the reconnect thread's next round has begun its relogin
    // The query button stays disabled while its answer is outstanding.
    EXPECT_FALSE(window->pnlquery->btnQuery->isEnabled()) << "the query still waits";

    // The close question always says yes, so no dialog interrupts the close.
    window->SetCloseQuestion([] { return true; });
    QElapsedTimer ending;
    ending.start();
    EXPECT_TRUE(window->close());
    EndTerminal(dm, desk, *window);
    // Closing and ending must finish within 2 s although the query and the relogin are still
    // waiting on the server.
    EXPECT_LT(ending.elapsed(), 2000);
    // The layout is saved even though the server never answered.
    EXPECT_TRUE(installation.read(QStringLiteral("bin/zor.ini")).contains("Splitter1")) << "the layout is kept";
}

TEST_F(ProgramStart, TradeRecordsOfTheChosenRangeEndWithTheirTotal)
{
    // Three closed orders with results 80, −100 and 0.
    addOrders({{100, 80}, {100, -100}, {50, 0}}, true);
    logInAsRealUser();
    const QDate day = RunningSandbox::wednesdayMorning().date();
    // The range is the sandbox's day, when addOrders closed the orders.
    window->pnlquery->DTPStartD->setDate(day);
    window->pnlquery->DTPEndD->setDate(day);
    window->pnlquery->btnQuery->click();
    const QTableWidget &records = *window->ADVColGHisBill;
    // Three records plus one total row make four.
    ASSERT_TRUE(WaitUntil([&] { return records.rowCount() == 4; })) << records.rowCount();
    EXPECT_EQ(cell(records, 0, 0), QStringLiteral("1"));
    const QStringList results = {"+80.00", "-100.00", "0.00"};
    // Each result is coloured by its sign: 255,0,0 for a gain, 104,180,255 for a loss and
    // 255,128,64 for zero.
    const QColor colours[] = {QColor(255, 0, 0), QColor(104, 180, 255), QColor(255, 128, 64)};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(cell(records, row, 11), results[row]) << "as every grid shows results";
        EXPECT_EQ(records.item(row, 11)->foreground().color(), colours[row]) << row;
        EXPECT_TRUE(records.item(row, 11)->font().bold());
    }
    // The last row carries language text 1000 and the total: 80 − 100 + 0 = −20.00.
    EXPECT_EQ(cell(records, 3, 10), LanguageText(1000));
    EXPECT_EQ(cell(records, 3, 11), QStringLiteral("-20.00"));

    // Index 0 selects the other direction, which none of the sandbox's orders has.
    window->pnlquery->cbbstype->setCurrentIndex(0);  // 买跌: the sandbox's orders are all 买涨
    window->pnlquery->btnQuery->click();
    // The re-enabled button marks the end of the query.
    ASSERT_TRUE(WaitUntil([&] { return window->pnlquery->btnQuery->isEnabled(); }));
    EXPECT_EQ(window->CDShisbilll.RecordCount(), 0);
    // An empty answer still leaves the single blank row.
    EXPECT_EQ(records.rowCount(), 1) << "one empty row";
}

TEST_F(ProgramStart, LivePricesReachTheGridsAndTheAccountSummary)
{
    addOrders({{100, 0}}, false);
    logInAsRealUser();
    const QTableWidget &products = *window->ADVColGProduct;
    const QTableWidget &orders = *window->ADVColGBill;
    // Waits for a live result on the order and a first price in product row 4.
    ASSERT_TRUE(WaitUntil([&] { return !cell(orders, 0, 7).isEmpty() && cell(products, 4, 5) != u"0"; }));
    EXPECT_EQ(cell(orders, 0, 0), QStringLiteral("1"));
    EXPECT_FALSE(cell(orders, 0, 9).isEmpty());
    // The result is one of the three values the order can settle to, depending on the price.
    EXPECT_TRUE(QStringList({"+80.00", "0.00", "-100.00"}).contains(cell(orders, 0, 7))) << "as every grid shows results: "
                                                                                          << cell(orders, 0, 7).toStdString();
    // The colour follows ResultColour for the shown value.
    EXPECT_EQ(orders.item(0, 7)->foreground().color(), ResultColour(cell(orders, 0, 7).toDouble()));
    EXPECT_TRUE(orders.item(0, 7)->font().bold());
    // Column 0 shows the price's direction as an up or down arrow.
    EXPECT_TRUE(cell(products, 0, 0) == u"▲" || cell(products, 0, 0) == u"▼");
    // Prices keep each product's decimals: two for row 0, five for row 2.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+\\.[0-9]{2}$")).match(cell(products, 0, 5)).hasMatch())
        << "gold with its two decimals: " << cell(products, 0, 5).toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+\\.[0-9]{5}$")).match(cell(products, 2, 5)).hasMatch())
        << "a currency pair with five: " << cell(products, 2, 5).toStdString();
    EXPECT_EQ(products.item(0, 5)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_TRUE(window->StatusPaneMsg->text().contains(QStringLiteral("ZR1001"))) << window->StatusPaneMsg->text().toStdString();

    // A second order is added on the server while the first is still open.
    addOrders({{30, 0}}, false);
    // The refresh reloads the open orders although none is due to close.
    window->actAcountRefrush->trigger();
    EXPECT_TRUE(WaitUntil([&] { return orders.rowCount() == 2; })) << "the refresh reloads with no order due";
    EXPECT_EQ(desk.OpenOrderCount(), 2);
}

TEST_F(ProgramStart, ADoubleClickOnAProductsChartCellDrawsItsLiveLineOnceItsHistoryIsIn)
{
    logInAsRealUser();
    ASSERT_EQ(window->pgcntrlTicker->currentIndex(), 1) << "the K-line page after the login";
    // Column 1 is not the chart column, so the double-click changes nothing.
    emit window->ADVColGProduct->cellDoubleClicked(1, 1);
    EXPECT_FALSE(window->tmrCanvas->isActive()) << "only the chart column opens the line";
    EXPECT_EQ(window->pgcntrlTicker->currentIndex(), 1);
    // Column 6 opens the live line of row 1's product on page 0.
    emit window->ADVColGProduct->cellDoubleClicked(1, 6);
    EXPECT_EQ(window->pgcntrlTicker->currentIndex(), 0) << "the chart column shows the live-line page";
    EXPECT_EQ(window->TabSheSSX->tabText(0).left(4), QStringLiteral("白银  "));
    // The canvas is drawn only after the product's history has loaded.
    EXPECT_TRUE(WaitUntil([&] { return !window->canvas->Picture().isNull(); })) << "the line is drawn once the history is in";
    // The canvas timer is not left running once the line is drawn.
    EXPECT_FALSE(window->tmrCanvas->isActive());
    // Grid row 1 counts from 0 while RecNo counts from 1, so row 1 is record 2.
    EXPECT_EQ(dm.CDStransInfo.RecNo(), 2);
}

TEST_F(ProgramStart, AnOrderPlacedInTheOrderWindowReachesTheOpenOrders)
{
    logInAsRealUser();
    // The grid's current row chooses the product the order window starts on.
    window->ADVColGProduct->setCurrentCell(1, 1);
    placeOrder([](TfrmOrderBill &order) {
        EXPECT_EQ(order.cbbSymbol->currentText(), QStringLiteral("白银")) << "the product of the grid's row";
        // 100 is the default order amount read at login.
        EXPECT_EQ(order.edtAmount->text(), QStringLiteral("100")) << "the default amount";
        EXPECT_EQ(order.lblMTMpl->text(), QStringLiteral("80"));
        EXPECT_EQ(order.edtBalance->text(), QStringLiteral("50000"));
        for (QPushButton *quick : order.quickButtons)
            EXPECT_TRUE(quick->isEnabled()) << quick->text().toStdString();
        // The second quick button adds 50, giving 150.
        order.quickButtons.at(1)->click();
        EXPECT_EQ(order.edtAmount->text(), QStringLiteral("150"));
        EXPECT_TRUE(order.PlaceOrder(1));
    });
    const QString order = QStringLiteral("白银 买涨 150 (1分钟)");
    // The status bar tells the order at once with text 3401, before the server answers.
    EXPECT_EQ(window->statusBar()->currentMessage(), LanguageText(3401).arg(order)) << "on its way at once";
    // Only text 3400 up to its %2 placeholder is compared, as the rest holds the price and close
    // time.
    const QString placed = LanguageText(3400).section(QStringLiteral("%2"), 0, 0).arg(order);
    EXPECT_TRUE(WaitUntil([&] { return window->statusBar()->currentMessage().startsWith(placed); }))
        << "then told with its price and close time: " << window->statusBar()->currentMessage().toStdString();
    const QTableWidget &orders = *window->ADVColGBill;
    ASSERT_TRUE(WaitUntil([&] { return !cell(orders, 0, 1).isEmpty(); })) << messages.join(u'|').toStdString();
    EXPECT_EQ(cell(orders, 0, 2), QStringLiteral("白银"));
    EXPECT_EQ(cell(orders, 0, 4), QStringLiteral("买涨"));
    EXPECT_EQ(cell(orders, 0, 5), QStringLiteral("150.00"));
    // The balance drops by the order's amount: 50000 − 150 = 49850.
    EXPECT_TRUE(WaitUntil([&] { return dm.AccountBalance == 49850; })) << dm.AccountBalance;
    EXPECT_TRUE(messages.isEmpty()) << "no confirmation with setbill=0: " << messages.join(u'|').toStdString();
    // The dataset the order was built in is emptied after sending.
    EXPECT_EQ(dm.CDSsetbill.RecordCount(), 0) << "the order dataset is back to its template";
}

TEST_F(ProgramStart, TheOrderWindowStartsOnTheProductChosenLast)
{
    logInAsRealUser();
    // The chart of the first product must exist before the grid row is chosen.
    ASSERT_TRUE(WaitUntil([&] { return window->chartTabs->count() == 1; })) << "the first product's chart";
    const auto orderWindowProduct = [this] {
        QString product;
        // Opens and closes the order window, reading only the product it starts on.
        placeOrder([&](TfrmOrderBill &order) { product = order.cbbSymbol->currentText(); });
        return product;
    };
    window->ADVColGProduct->setCurrentCell(1, 1);
    EXPECT_EQ(orderWindowProduct(), QStringLiteral("白银")) << "the grid's row, chosen after the chart";

    QTabBar &tabs = *window->chartTabs->tabBar();
    // A click on the chart tab makes its product the latest choice.
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(0).center());
    EXPECT_EQ(orderWindowProduct(), QStringLiteral("黄金")) << "the chart tab, clicked after the row";

    // Choosing row 1 again, in another column, counts as a new choice after the tab.
    window->ADVColGProduct->setCurrentCell(1, 2);
    EXPECT_EQ(orderWindowProduct(), QStringLiteral("白银")) << "the same row again";
}

TEST_F(ProgramStart, AnOrderTemplateLostSinceTheLoginIsLoadedAgainBeforeTheOrderWindowOpens)
{
    logInAsRealUser();
    // The order template is closed to simulate losing it after the login.
    dm.CDSsetbill.Close();
    MessageBoxCatcher boxes(messages, 20);
    bool placed = false;
    // Polling is needed because the window opens only after the template has been reloaded, not
    // from within the trigger itself.
    QTimer watch;  // the window opens once the template is in, off the window's thread
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto *order = qobject_cast<TfrmOrderBill *>(QApplication::activeModalWidget())) {
            // The result is kept so the wait below ends only once an order was placed.
            placed = order->PlaceOrder(1);
            if (order->isVisible())
                order->reject();
        }
    });
    watch.start(20);
    window->actNewBill->trigger();
    ASSERT_TRUE(WaitUntil([&] { return placed; })) << messages.join(u'|').toStdString();
    // Reloading the template raised no message box.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_TRUE(WaitUntil([&] { return desk.OpenOrderCount() == 1; })) << "the order went out";
}

TEST_F(ProgramStart, TheOrderWindowRefusesAmountsOutsideTheLimitsAndTheBalance)
{
    logInAsRealUser();
    placeOrder([this](TfrmOrderBill &order) {
        // 60000 is capped at 50000 balance + 500 bonus = 50500.
        order.edtAmount->setText(QStringLiteral("60000"));
        EXPECT_EQ(order.edtAmount->text(), QStringLiteral("50500")) << "balance and bonus together";
        // 5 is below the smallest order: refused, and the field is set to 10.
        order.edtAmount->setText(QStringLiteral("5"));
        EXPECT_FALSE(order.PlaceOrder(0));
        EXPECT_EQ(order.edtAmount->text(), QStringLiteral("10"));
        // Zero is refused as well, and the window stays open.
        order.edtAmount->setText(QStringLiteral("0"));
        EXPECT_FALSE(order.PlaceOrder(0));
        EXPECT_TRUE(order.isVisible());
        // A marker, so the expected count is three boxes plus this line.
        messages << QStringLiteral("window still open");
    });
    ASSERT_EQ(messages.size(), 4) << messages.join(u'|').toStdString();
    EXPECT_EQ(messages[0], LanguageText(1007));
    // The second box is text 1011 followed by the smallest amount.
    EXPECT_EQ(messages[1], LanguageText(1011) + QStringLiteral("10"));
    EXPECT_EQ(messages[2], LanguageText(1008));
    EXPECT_EQ(dm.CDSsetbill.RecordCount(), 0);
    // Nothing was sent, so the order grid keeps its blank row.
    EXPECT_EQ(window->ADVColGBill->rowCount(), 1);
}

TEST_F(ProgramStart, TheOrderWindowTakesItsCaptionFromTheLanguage)
{
    logInAsRealUser();
    // The language is switched before the order window opens.
    window->findChild<QAction *>(QStringLiteral("actLanguage2"))->trigger();
    placeOrder([this](TfrmOrderBill &order) {
        messages << order.windowTitle() << order.BitBUp->text() << order.cbbTimeFream->currentText();
        order.cbbTimeFream->showPopup();
        // Only the first 14 characters are kept, as the close time that follows changes with the
        // clock.
        messages << order.cbbTimeFream->currentText().left(14);  // with its close time while the list is open
        order.cbbTimeFream->hidePopup();
    });
    EXPECT_EQ(messages, QStringList({QStringLiteral("Place order"), QStringLiteral("Buy up"), QStringLiteral("1 min"),
                                     QStringLiteral("1 min [closes ")}));
}

TEST_F(ProgramStart, EnterLeavesTheAmountAloneAndTypingStopsAtTheLargestOrder)
{
    logInAsRealUser();
    placeOrder([this](TfrmOrderBill &order) {
        order.edtAmount->clear();
        order.edtAmount->setFocus();
        // Typing stops at 5000, the largest order, so the final 9 is not taken.
        QTest::keyClicks(order.edtAmount, QStringLiteral("50009"));
        messages << order.edtAmount->text();
        // Neither key changes the amount or sends the order.
        QTest::keyClick(order.edtAmount, Qt::Key_Return);
        QTest::keyClick(&order, Qt::Key_Enter);
        messages << order.edtAmount->text();
    });
    EXPECT_EQ(messages, QStringList({QStringLiteral("5000"), QStringLiteral("5000")})) << "the largest order is 5000";
    EXPECT_EQ(dm.CDSsetbill.RecordCount(), 0);
}

TEST_F(ProgramStart, PagesWaitForASessionAndThePeriodButtonsShowTheKLine)
{
    // Without a session both page controls return to their first page.
    window->pgcntrlTicker->setCurrentIndex(1);
    window->RzPageControl1->setCurrentIndex(1);
    EXPECT_EQ(window->pgcntrlTicker->currentIndex(), 0) << "no page change before a login";
    EXPECT_EQ(window->RzPageControl1->currentIndex(), 0);

    logInAsRealUser();
    window->pgcntrlTicker->setCurrentIndex(0);
    // Button 5 sets a 240 period and switches to the K-line page.
    window->periodButtons.at(5)->click();
    EXPECT_EQ(window->KLinePeriod, 240);
    EXPECT_EQ(window->pgcntrlTicker->currentIndex(), 1);
    // After the login the other page control keeps a page change.
    window->RzPageControl1->setCurrentIndex(1);
    EXPECT_EQ(window->RzPageControl1->currentIndex(), 1);
}

TEST_F(ProgramStart, KeysOpenTheOrderWindowReadyToBuyAndChooseTheKLinePeriod)
{
    logInAsRealUser();
    ASSERT_TRUE(WaitUntil([&] { return window->arrivedBroadcasts && window->arrivedBroadcasts->isVisible(); }));
    // The broadcast window is closed so the keys go to the main window.
    window->arrivedBroadcasts->close();  // the keys go to the main window
    QStringList focused;
    QTimer watch;
    // Records the focused widget's name each time an order window opens, then closes it.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto *order = qobject_cast<TfrmOrderBill *>(QApplication::activeModalWidget())) {
            focused << (order->focusWidget() ? order->focusWidget()->objectName() : QString());
            order->reject();
        }
    });
    watch.start(20);
    // F11 opens the order window focused for the first direction, F12 for the other.
    for (const Qt::Key key : {Qt::Key_F11, Qt::Key_F12}) {
        QApplication::setActiveWindow(window);
        QTest::keyClick(window, key);
        // Each key is checked before the next, so the recorded order matches the key order.
        ASSERT_TRUE(WaitUntil([&] { return focused.size() == (key == Qt::Key_F11 ? 1 : 2); }));
    }
    EXPECT_EQ(focused, QStringList({QStringLiteral("BitBUp"), QStringLiteral("BitBDown")}));

    window->pgcntrlTicker->setCurrentIndex(0);
    QApplication::setActiveWindow(window);
    // Alt+3 sets a 15 period and shows the K-line page.
    QTest::keyClick(window, Qt::Key_3, Qt::AltModifier);
    EXPECT_EQ(window->KLinePeriod, 15);
    EXPECT_EQ(window->pgcntrlTicker->currentIndex(), 1);
    const QAction *buyUp = window->findChild<QAction *>(QStringLiteral("actBuyUp"));
    // The shortcut is set on the action, so the menu shows it beside the item.
    EXPECT_EQ(buyUp->shortcut(), QKeySequence(Qt::Key_F11)) << "shown beside the item in its menu";
}

// The trade bar on the chart: the order window's checks before the confirmation, the confirmation
// the settings ask for, and an order placed once, then drawn on the chart; F12 on the chart trades
// its product without a question once "不再询问" was ticked.
TEST_F(ProgramStart, TheChartsTradeBarChecksConfirmsAndPlacesOnceWhatTheChartThenDraws)
{
    logInAsRealUser();
    ASSERT_TRUE(WaitUntil([&] { return window->arrivedBroadcasts && window->arrivedBroadcasts->isVisible(); }));
    window->arrivedBroadcasts->close();
    ASSERT_TRUE(WaitUntil([&] { return window->chartTabs->ActiveChart() && window->chartTabs->ActiveChart()->Loaded(); }));
    TfrmStockChart &frame = *window->chartTabs->ActiveChart();
    // The trade bar is a child of the chart widget.
    auto *bar = frame.Chart().findChild<ChartTradeBar *>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    // The chart keeps its price marks out of the area the bar covers.
    EXPECT_EQ(frame.Chart().CoveredArea(), bar->geometry()) << "the chart's price marks keep clear of the bar";
    QAction *showBar = window->findChild<QAction *>(QStringLiteral("actChartTradeBar"));
    ASSERT_NE(showBar, nullptr);
    // Toggling the action hides the bar and clears the covered area; toggling again restores both.
    showBar->trigger();
    EXPECT_TRUE(frame.Chart().CoveredArea().isEmpty()) << "without the bar nothing is covered";
    showBar->trigger();
    EXPECT_EQ(frame.Chart().CoveredArea(), bar->geometry());
    EXPECT_TRUE(bar->BuyUp->toolTip().endsWith(QStringLiteral("(F11)"))) << "the keys are told";

    // The wheel over the amount walks the quick amounts offered in its menu, and the chart under
    // it keeps its zoom.
    double nextQuick = 0;
    // Picks the smallest enabled quick amount above 20, the value one wheel notch up from 20
    // should reach.
    for (const QAction *quick : bar->QuickAmounts->menu()->actions())
        if (quick->isEnabled() && quick->text().toDouble() > 20 && (nextQuick == 0 || quick->text().toDouble() < nextQuick))
            nextQuick = quick->text().toDouble();
    ASSERT_GT(nextQuick, 0);
    bar->Amount->setText(QStringLiteral("20"));
    // The zoom before the wheel event, compared afterwards.
    const int barWidth = frame.Chart().Scale();
    // One notch of 120 upward, sent straight to the amount field.
    QWheelEvent notch(QPointF(5, 5), bar->Amount->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar->Amount, &notch);
    EXPECT_EQ(bar->Amount->text().toDouble(), nextQuick);
    EXPECT_EQ(frame.Chart().Scale(), barWidth);
    QStringList questions;
    bool askAgain = true;
    // The confirmation is replaced: it records the question, reports askAgain, and declines.
    bar->Confirm = [&](const QString &question, bool &again) {
        questions << question;
        again = askAgain;
        return false;
    };
    // Counts this user's orders on the server, to tell stored orders from drawn ones.
    const auto storedOrders = [this] {
        qint64 count = 0;
        sandbox.run([&](SandboxServer &server) {
            count = server.database().value(QStringLiteral("SELECT COUNT(*) FROM orders WHERE custid = 1001")).value_or(0).toLongLong();
        });
        return count;
    };

    {
        MessageBoxCatcher boxes(messages);
        // A zero amount is refused with a message before any confirmation.
        bar->Amount->setText(QStringLiteral("0"));
        EXPECT_FALSE(bar->Trade(1));
    }
    EXPECT_FALSE(messages.isEmpty()) << "a refused amount is told";
    EXPECT_TRUE(questions.isEmpty()) << "refused before the confirmation";

    bar->Amount->setText(QStringLiteral("20"));
    // The refusal in the confirmation stores nothing.
    EXPECT_FALSE(bar->Trade(1)) << "declined in the confirmation";
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith(QStringLiteral("黄金 买涨 20，时段 "))) << questions[0].toStdString();
    EXPECT_EQ(storedOrders(), 0);

    // This confirmation accepts and unticks asking again.
    bar->Confirm = [&](const QString &question, bool &again) {
        questions << question;
        again = false;  // "不再询问"
        return true;
    };
    EXPECT_TRUE(bar->Trade(1));
    ASSERT_TRUE(WaitUntil([&] { return frame.Chart().OpenOrders().size() == 1; })) << "the chart draws the new order";
    // One order stored although the chart draws it.
    EXPECT_EQ(storedOrders(), 1) << "stored once";
    ASSERT_TRUE(WaitUntil([&] { return frame.Chart().DrawnOrders().size() == 1; }));
    // The drawn order is the open order the chart received.
    EXPECT_EQ(frame.Chart().DrawnOrders().front().Id, frame.Chart().OpenOrders().front().Id);
    EXPECT_TRUE(frame.Chart().DrawnOrders().front().Text.startsWith(QStringLiteral("买涨 20 · ")));
    EXPECT_FALSE(window->findChild<QAction *>(QStringLiteral("actConfirmChartOrders"))->isChecked());
    // The choice not to ask again is saved in the settings file.
    EXPECT_FALSE(ChartTradeSettings::From(terminal.start.zorIni()).Confirm) << "kept in zor.ini";

    frame.Chart().setFocus();
    QApplication::setActiveWindow(window);
    // F12 on the chart trades the chart's product directly.
    QTest::keyClick(&frame.Chart(), Qt::Key_F12);
    ASSERT_TRUE(WaitUntil([&] { return frame.Chart().OpenOrders().size() == 2; })) << "F12 sold from the chart";
    // Still two questions: the F12 order asked none.
    EXPECT_EQ(questions.size(), 2) << "no question any more";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "not the order window";
    EXPECT_EQ(storedOrders(), 2);
}

TEST_F(ProgramStart, ClosingAsksFirstAndKeepsTheLayout)
{
    bool answer = false;
    int asked = 0;
    // Counts each time the close question is asked and returns the current answer.
    window->SetCloseQuestion([&] {
        ++asked;
        return answer;
    });
    // A refused close leaves the window open and writes no layout.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(QFile::exists(installation.file(QStringLiteral("zor.ini"))));

    answer = true;
    // The accepted close asks a second time and then saves the layout.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(asked, 2);
    const QString ini = QString::fromUtf8(installation.read(QStringLiteral("bin/zor.ini")));
    // Each of the three splitters is stored in the layout file.
    for (const char *key : {"Splitter1=", "Splitter2=", "Splitter3="})
        EXPECT_TRUE(ini.contains(QString::fromLatin1(key))) << key << " in " << ini.toStdString();
}

}  // namespace
