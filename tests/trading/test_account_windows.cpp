// The account and query windows against the sandbox server: the order history, the funds flow
// and the partner list fill their grids from their queries with the filters chosen; the account
// details count the open orders, save only what the user may change and apply for the next
// level. The query parameters and the level rule are checked alone first.

#include "dataset/ClientDataSet.h"
#include "sandbox/SandboxDatabase.h"
#include "sandbox/SandboxServer.h"
#include "serverlink/UDM.h"
#include "serverlink/USession.h"
#include "shell/Installation.h"
#include "shell/ULanguage.h"
#include "shell/ui/MessageBoxes.h"
#include "shell/ui/WindowLanguage.h"
#include "tests/sandbox/RunningSandbox.h"
#include "tests/sandbox/SandboxDataModule.h"
#include "tests/support/EventWait.h"
#include "tests/support/MessageBoxCatcher.h"
#include "trading/AccountQueries.h"
#include "trading/ui/QueryBar.h"
#include "trading/ui/UAcountInfo.h"
#include "trading/ui/UAcountList.h"
#include "trading/ui/UPartner.h"
#include "trading/ui/UQueryTrans.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Renders each parameter as name=value, space-separated and in order, with "null" for an invalid
// QVariant. One string comparison then checks names, values, order and the absence of stray
// parameters.
QString paramsText(const Params &params)
{
    QStringList parts;
    for (const Param &param : params)
        parts << param.name + u'=' + (param.value.isValid() ? param.value.toString() : QStringLiteral("null"));
    return parts.join(u' ');
}

// The query range covers one whole day, from midnight to 23:59:59; the window tests below query
// the sandbox's day.
const QDateTime kStart(QDate(2026, 12, 16), QTime(0, 0));
const QDateTime kEnd(QDate(2026, 12, 16), QTime(23, 59, 59));

TEST(AccountQueryParams, TheOrderHistorySendsTheRangeDirectionTeamAndUser)
{
    struct Case {
        const char *direction;
        TeamFilter team;
        const char *sent;
    };
    // The expected range is built with the same QVariant-to-text conversion paramsText uses, so it
    // does not depend on the date format.
    const QString range = QStringLiteral("DtStart=") + QVariant(kStart).toString() + QStringLiteral(" DtEnd=") + QVariant(kEnd).toString();
    // Direction "2" sends no Itype, while "0" and "1" do. A named guide sends its own id as
    // custid. An empty guide with a user id sends All with the logged-in id (1001) and the trimmed
    // Userid. An unmatched guide with an invalid id and a blank user id sends custid=null.
    const Case cases[] = {
        {"2", {QStringLiteral("王大明【账号IDZR1001】"), 1001, {}, 1001}, " custid=1001"},
        {"0", {QStringLiteral("李小红【账号IDZR1002】"), 1002, {}, 1001}, " Itype=0 custid=1002"},
        {"1", {QString(), 1002, QStringLiteral("  ZR1003 "), 1001}, " Itype=1 All=1001 Userid=ZR1003"},
        {"2", {QStringLiteral("外人"), QVariant(), QStringLiteral("   "), 1001}, " custid=null"},
    };
    for (const Case &test : cases) {
        Params params;
        // A parameter left from an earlier query; the expected text starts with DtStart, so
        // SetTradeQueryParams has to clear the list first.
        params.CreateParam(FieldType::String, QStringLiteral("left over"));
        SetTradeQueryParams(params, kStart, kEnd, QString::fromLatin1(test.direction), test.team);
        EXPECT_EQ(paramsText(params), range + QString::fromUtf8(test.sent));
    }
}

// The first filter sends no stype. The last sends its codes as one quoted list in a String
// parameter. The same Params object is reused, so the second call has to replace what the first
// set.
TEST(AccountQueryParams, TheFundsFlowSendsTheTypeListOnlyWhenOneIsChosen)
{
    const TeamFilter team{QString(), QVariant(), QString(), 1001};
    const QString range = QStringLiteral("dtStart=") + QVariant(kStart).toString() + QStringLiteral(" dtEnd=") + QVariant(kEnd).toString();
    Params params;
    SetFundsQueryParams(params, kStart, kEnd, FundTypeFilters().first().value, team);
    EXPECT_EQ(paramsText(params), range + QStringLiteral(" All=1001"));
    SetFundsQueryParams(params, kStart, kEnd, FundTypeFilters().last().value, team);
    EXPECT_EQ(paramsText(params), range + QStringLiteral(" stype=('FC','AD','DV','PF','ZS','TZS') All=1001"));
    EXPECT_EQ(params.ParamByName(QStringLiteral("stype")).dataType, FieldType::String);
}

// With no guide text, only custdesk is sent, and its value is an empty but valid string, not null.
TEST(AccountQueryParams, ThePartnerListSendsTheChosenGuideTwice)
{
    Params params;
    SetPartnerQueryParams(params, QStringLiteral("李小红【账号IDZR1002】"), 1002);
    EXPECT_EQ(paramsText(params), QStringLiteral("custid=1002 custdesk=1002"));
    SetPartnerQueryParams(params, QString(), 1002);
    EXPECT_EQ(paramsText(params), QStringLiteral("custdesk="));
}

// AccountLevel holds userType, level and pendingLevel, in the order the failure message prints
// them.
TEST(AccountLevels, TheNextLevelIsOfferedOnlyToAnAgentWithoutPendingApplicationAndEnoughPartners)
{
    struct Case {
        AccountLevel account;
        int partners;
        std::optional<int> offered;
    };
    // Type 2 at level 1 is offered level 2 with 3 partners, but not with 2. Level 0 with 4
    // partners gets level 1. Level 3 gets nothing even with 9. Type 1 gets nothing. A pending
    // level different from the current one blocks the offer.
    const Case cases[] = {
        {{2, 1, 1}, 3, 2},
        {{2, 1, 1}, 2, std::nullopt},
        {{2, 0, 0}, 4, 1},
        {{2, 3, 3}, 9, std::nullopt},
        {{1, 1, 1}, 9, std::nullopt},
        {{2, 1, 2}, 9, std::nullopt},
    };
    for (const Case &test : cases)
        EXPECT_EQ(OfferedLevel(test.account, test.partners), test.offered)
            << test.account.userType << ' ' << test.account.level << ' ' << test.account.pendingLevel << ' ' << test.partners;
    // An unknown fund type code is shown as the code itself.
    EXPECT_EQ(UserLevelName(2), QStringLiteral("MIB用户"));
    EXPECT_EQ(FundTypeName(QStringLiteral("TZS")), QStringLiteral("交易赠送"));
    EXPECT_EQ(FundTypeName(QStringLiteral("XX")), QStringLiteral("XX"));
}

TEST(AccountTotals, OpenOrdersAreCountedAndTheirExpectedGainsAddedNullAsZero)
{
    // A data set with only the two fields the summary reads.
    ClientDataSet orders;
    orders.CreateDataSet({{QStringLiteral("BillId"), FieldType::Integer, 0, {}, {}}, {QStringLiteral("MTMPL"), FieldType::Float, 0, {}, {}}});
    for (const QVariant &gain : {QVariant(80.5), QVariant(), QVariant(19.5)})
        orders.AppendRecord({1, gain});
    // Counts every row and adds MTMPL with null taken as 0: 80.5 + 0 + 19.5 = 100.
    const OpenOrderSummary summary = SummariseOpenOrders(orders);
    EXPECT_EQ(summary.count, 3);
    EXPECT_DOUBLE_EQ(summary.expectedGain, 100);
    ClientDataSet closed;
    // An empty data set with no fields defined gives a count of 0.
    EXPECT_EQ(SummariseOpenOrders(closed).count, 0);
}

// A logged-in real account (ZR1001, with ZR1002..4 below it) and its data module; the message
// boxes that come up are answered and kept.
class AccountWindows : public testing::Test {
protected:
    // The windows read the logged-in account from CDSUersInfo, so it is loaded before any window
    // is made. The info messages go through ShowInfo so that MessageBoxCatcher records their text
    // in messages.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EnterSandbox(sandbox));
        ASSERT_TRUE(LogInAsRealUser(dm));
        dm.CDSUersInfo.SetData(dm.LoadAccount());
        // As the main window does with the data module's messages.
        QObject::connect(&dm, &TDM::infoMessage, &receiver, [](const QString &text) { ShowInfo(text); });
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order.
        boxes.stop();
        dm.logout();
        LeaveSandbox();
    }
    // Runs SQL inside the sandbox server.
    void exec(const QString &sql, const QVariantList &values = {})
    {
        sandbox.run([&](SandboxServer &server) { server.database().exec(sql, values); });
    }
    QVariant value(const QString &sql, const QVariantList &values = {})
    {
        // Written inside run and read right after it returns, so run has to finish the lambda
        // before returning.
        QVariant result;
        // value_or gives an invalid QVariant when the query returns no row.
        sandbox.run([&](SandboxServer &server) { result = server.database().value(sql, values).value_or(QVariant()); });
        return result;
    }
    // Seconds of the sandbox's day (2026-12-16) at `time`.
    static qint64 at(QTime time) { return QDateTime(kStart.date(), time, Qt::UTC).toSecsSinceEpoch(); }

    // Orders close 300 s after they open and always carry mtmpl 80. `direction` goes into itype
    // and `result` into profitloss. State 1 is the default; AccountDetails passes 0 for its open
    // orders.
    void addOrder(int custid, int direction, double amount, double result, QTime opened, int state = 1)
    {
        exec(QStringLiteral("INSERT INTO orders (custid, symbol, dsymbol, itype, amount, openprice, closeprice, dtopen, dtclose,"
                            " framedata, mtmpl, profitloss, state) VALUES (?, 1, 'XAUUSD', ?, ?, 1850.5, 1851, ?, ?, 5, 80, ?, ?)"),
             {custid, direction, amount, at(opened), at(opened) + 300, result, state});
    }
    // `bonus` goes into rjezs, which the funds window totals as the bonus column.
    void addFunds(int custid, const QString &type, double amount, double bonus, QTime logged)
    {
        exec(QStringLiteral("INSERT INTO funds (custid, stype, befamount, amount, rjezs, lastamount, dtlog) VALUES (?, ?, 0, ?, ?, 0, ?)"),
             {custid, type, amount, bonus, at(logged)});
    }

    // Start and end each have a date editor and a time editor, and both are set. `from` lets a
    // test start the range later in the day.
    static void chooseDay(TfrmQuery &window, QTime from = QTime(0, 0))
    {
        for (QDateTimeEdit *start : {window.queryBar->DTPStartD, window.queryBar->DTPStartT})
            start->setDateTime(QDateTime(kStart.date(), from));
        for (QDateTimeEdit *end : {window.queryBar->DTPEndD, window.queryBar->DTPEndT})
            end->setDateTime(kEnd);
    }
    // The first check confirms that the query runs without blocking, since the button is disabled
    // until it ends. A failing ASSERT returns only from this helper.
    static void query(TfrmQuery &window)
    {
        window.queryBar->btnQuery->click();
        ASSERT_FALSE(window.queryBar->btnQuery->isEnabled()) << "busy while the query runs";
        ASSERT_TRUE(WaitUntil([&] { return window.queryBar->btnQuery->isEnabled(); }));
    }
    // Missing items give empty strings, so rows stay in place.
    static QStringList column(const QTableWidget &grid, int index)
    {
        QStringList texts;
        for (int row = 0; row < grid.rowCount(); ++row)
            texts << (grid.item(row, index) ? grid.item(row, index)->text() : QString());
        return texts;
    }

    RunningSandbox sandbox;
    TDM dm;
    // Context object of the connect in SetUp, so that connection ends with the fixture.
    QObject receiver;
    QStringList messages;
    // Built with a reference to messages, so it has to stay declared after messages.
    MessageBoxCatcher boxes{messages, 20};
};

// Two orders of ZR1001 (a buy at 9:00 and a sell at 9:30) and one of ZR1002 at 9:45. The default
// guide is the logged-in account, so the first query shows only its two orders. The amount total
// is 100 + 200 = 300 and the result total is 80 − 200 = −120.
TEST_F(AccountWindows, TheOrderHistoryShowsTheTeamsOrdersByGuideDirectionAndTime)
{
    addOrder(1001, 1, 100, 80, QTime(9, 0));
    addOrder(1001, 0, 200, -200, QTime(9, 30));
    addOrder(1002, 1, 50, 0, QTime(9, 45));
    TfrmQueryTrans window(dm);
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("交易记录查询"));
    EXPECT_EQ(window.queryBar->lblTime->text(), QStringLiteral("开单时间"));
    EXPECT_EQ(window.queryBar->cbbstype->currentText(), QStringLiteral("全部"));
    EXPECT_EQ(window.cbbGuide->count(), 4);
    EXPECT_EQ(window.cbbGuide->currentText(), QStringLiteral("王大明【账号ID：ZR1001】"));
    // Defaults to midnight of the server's day, not the test machine's.
    EXPECT_EQ(window.queryBar->DTPStartD->dateTime(), QDateTime(RunningSandbox::wednesdayMorning().date(), QTime(0, 0)))
        << "the server's day";
    EXPECT_EQ(window.queryBar->DTPEndT->time(), QTime(23, 59, 59));
    EXPECT_EQ(window.DBGridEh1->rowCount(), 0);

    chooseDay(window);
    query(window);
    EXPECT_EQ(column(*window.DBGridEh1, 1), QStringList({"ZR1001", "ZR1001"})) << "the chosen guide alone";
    EXPECT_EQ(column(*window.DBGridEh1, 5), QStringList({"买涨", "买跌"}));
    EXPECT_EQ(column(*window.DBGridEh1, 7).value(0), QStringLiteral("2026-12-16 09:00:00"));
    EXPECT_TRUE(window.DBGridEh1->isColumnHidden(11));
    // Footer column 0 holds the row count; 12 and 13 hold the amount and result totals.
    EXPECT_EQ(window.FooterText(0), QStringLiteral("合计：2"));
    EXPECT_EQ(window.FooterText(12), QStringLiteral("300"));
    window.resize(400, 300);  // narrower than the columns
    const QList<QTableWidget *> grids = window.findChildren<QTableWidget *>();
    // The footer is taken as the window's second QTableWidget; value() gives nullptr if there is
    // none.
    const QTableWidget *footer = grids.value(1);
    ASSERT_NE(footer, nullptr);
    EXPECT_GE(footer->viewport()->height(), footer->rowHeight(0)) << "the totals are not under a scroll bar";
    EXPECT_EQ(window.DBGridEh1->item(0, 12)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter)) << "a number";
    EXPECT_EQ(window.DBGridEh1->item(0, 1)->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter)) << "an account id";
    EXPECT_EQ(window.FooterText(13), QStringLiteral("-120.00")) << "the results' total as a result";

    // An empty guide text queries the whole team.
    window.cbbGuide->setEditText(QString());
    query(window);
    EXPECT_EQ(column(*window.DBGridEh1, 1), QStringList({"ZR1001", "ZR1001", "ZR1002"})) << "the whole team";
    EXPECT_EQ(column(*window.DBGridEh1, 13), QStringList({"+80.00", "-200.00", "0.00"})) << "as every grid shows results";
    // Rows come in the order +80, −200, 0, and each sign gets its own colour, all in bold.
    const QColor colours[] = {QColor(255, 0, 0), QColor(104, 180, 255), QColor(255, 128, 64)};
    for (int row = 0; row < 3; ++row) {
        const QTableWidgetItem *gain = window.DBGridEh1->item(row, 13);
        EXPECT_EQ(gain->foreground().color(), colours[row]) << row;
        EXPECT_TRUE(gain->font().bold());
    }

    window.queryBar->cbbstype->setCurrentIndex(1);
    // The surrounding spaces are trimmed before the id is sent.
    window.edtUserID->setText(QStringLiteral(" ZR1002 "));
    query(window);
    EXPECT_EQ(column(*window.DBGridEh1, 0).size(), 1);
    EXPECT_EQ(column(*window.DBGridEh1, 1), QStringList({"ZR1002"}));

    window.edtUserID->clear();
    window.queryBar->cbbstype->setCurrentIndex(2);
    window.queryBar->DTPStartT->setTime(QTime(9, 15));
    query(window);
    EXPECT_EQ(window.queryBar->DTPStartD->dateTime(), QDateTime(kStart.date(), QTime(9, 15))) << "the time goes into the date";
    // Only the two orders opened after 9:15 remain.
    EXPECT_EQ(column(*window.DBGridEh1, 6).size(), 2);
}

// After a successful query, a guide text that is not in the team list is refused. The grid and
// footer keep the earlier row and count, and no message box comes up.
TEST_F(AccountWindows, ARefusedQueryLeavesTheGridAsItWas)
{
    addOrder(1001, 1, 100, 80, QTime(9, 0));
    TfrmQueryTrans window(dm);
    window.show();
    chooseDay(window);
    query(window);
    ASSERT_EQ(window.DBGridEh1->rowCount(), 1);
    window.cbbGuide->setEditText(QStringLiteral("不在名单上的人"));
    query(window);
    EXPECT_EQ(window.DBGridEh1->rowCount(), 1);
    EXPECT_EQ(window.FooterText(0), QStringLiteral("合计：1"));
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join(u'|'));
}

TEST_F(AccountWindows, TheFundsFlowFiltersByEntryTypeAndShowsTheTypeNames)
{
    addFunds(1001, QStringLiteral("DP"), 1000, 0, QTime(9, 0));
    addFunds(1001, QStringLiteral("FC"), -5, 0, QTime(9, 10));
    addFunds(1002, QStringLiteral("WH"), -200, 0, QTime(9, 20));
    addFunds(1001, QStringLiteral("ZS"), 0, 20, QTime(9, 40));
    TfrmAcountList window(dm);
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("资金流水帐查询"));
    EXPECT_EQ(window.queryBar->cbbstype->currentText(), QStringLiteral("全部"));
    chooseDay(window);
    window.cbbGuide->setEditText(QString());

    struct Case {
        int type;
        QStringList shown;
        const char *amount;
        const char *bonus;
    };
    // Index 0 shows all four rows, with amounts 1000 − 5 − 200 + 0 = 795 and bonus 20; ZR1001's
    // entries come before ZR1002's. Index 6 shows the two rows whose codes are in the fee and
    // bonus list: −5 and 20. Index 4 matches no row, and its totals show 0.
    const Case cases[] = {
        {0, {"存款", "财务费", "活动赠送", "取款"}, "795", "20"},
        {1, {"存款"}, "1000", "0"},
        {2, {"取款"}, "-200", "0"},
        {6, {"财务费", "活动赠送"}, "-5", "20"},
        {4, {}, "0", "0"},
    };
    for (const Case &test : cases) {
        window.queryBar->cbbstype->setCurrentIndex(test.type);
        query(window);
        EXPECT_EQ(column(*window.DBGridEh1, 6), test.shown) << test.type;
        // The count caption comes from the current language's text 1000.
        EXPECT_EQ(window.FooterText(0), LanguageText(1000) + QString::number(test.shown.size()));
        EXPECT_EQ(window.FooterText(8), QString::fromLatin1(test.amount)) << test.type;
        EXPECT_EQ(window.FooterText(9), QString::fromLatin1(test.bonus)) << test.type;
    }
    // Columns hidden in the funds grid.
    for (int hidden : {3, 4, 5, 7, 10})
        EXPECT_TRUE(window.DBGridEh1->isColumnHidden(hidden)) << hidden;
}

// Whether the cell's text fits its column: not cut short, on one line.
bool shownWhole(const QTableWidget &grid, int row, int column)
{
    // A missing item counts as whole.
    const QTableWidgetItem *item = grid.item(row, column);
    // The margin is (PM_FocusFrameHMargin + 1) on each side, the text margin Qt's common style
    // leaves around item text.
    const int textMargins = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1);
    return !item || QFontMetrics(item->font()).horizontalAdvance(item->text()) + textMargins <= grid.columnWidth(column);
}

// The order history and the funds flow, each shown in Chinese and in English on the test's
// screen, the size of the virtual screen.
void forEachQueryWindow(TDM &dm, const std::function<void(TfrmQuery &, const std::string &)> &check)
{
    // Chinese first, then English; the language goes back to Chinese at the end, so later tests
    // see the default.
    for (const int language : {int(TLanguage::SimplifiedChinese), int(TLanguage::English)}) {
        SwitchLanguage(language);
        TfrmQueryTrans trades(dm);
        TfrmAcountList funds(dm);
        for (TfrmQuery *window : std::initializer_list<TfrmQuery *>{&trades, &funds}) {
            window->show();
            QCoreApplication::processEvents();
            // The width checks are made on a screen area of 1600 by 1000.
            ASSERT_EQ(window->screen()->availableGeometry().size(), QSize(1600, 1000));
            check(*window, window->objectName().toStdString() + (language == TLanguage::English ? " in English" : " in Chinese"));
            window->hide();
        }
    }
    SwitchLanguage(TLanguage::SimplifiedChinese);
}

// Wide values such as 100000 and 12345.5 test the column widths. For each visible column: the
// width is at least the header's hint, every cell and footer total fits on one line, and the
// footer column matches the grid column. Then no horizontal scrolling is needed, and the window
// frame lies inside the screen.
TEST_F(AccountWindows, TheQueryWindowsShowEveryColumnWholeAndTheirTimesOnOneLineInEitherLanguage)
{
    addOrder(1001, 1, 100, 80, QTime(9, 0));
    addOrder(1002, 0, 12345.5, -12345.5, QTime(9, 30));
    addFunds(1001, QStringLiteral("DP"), 100000, 0, QTime(9, 0));
    addFunds(1002, QStringLiteral("PL"), -12345.5, -20, QTime(9, 30));
    forEachQueryWindow(dm, [](TfrmQuery &window, const std::string &name) {
        window.cbbGuide->setEditText(QString());  // the whole team
        chooseDay(window);
        query(window);
        const QTableWidget &grid = *window.DBGridEh1;
        ASSERT_EQ(grid.rowCount(), 2) << name;
        EXPECT_FALSE(grid.wordWrap()) << name;
        const QTableWidget *footer = window.findChildren<QTableWidget *>().value(1);
        ASSERT_NE(footer, nullptr);
        for (int column = 0; column < grid.columnCount(); ++column) {
            if (grid.isColumnHidden(column))
                continue;
            const QString title = grid.horizontalHeaderItem(column)->text();
            EXPECT_GE(grid.columnWidth(column), grid.horizontalHeader()->sectionSizeHint(column)) << name << ": " << title.toStdString();
            for (int row = 0; row < grid.rowCount(); ++row)
                EXPECT_TRUE(shownWhole(grid, row, column)) << name << ": " << grid.item(row, column)->text().toStdString();
            EXPECT_TRUE(shownWhole(*footer, 0, column)) << name << ": the total " << window.FooterText(column).toStdString();
            EXPECT_EQ(footer->columnWidth(column), grid.columnWidth(column)) << name << ": under its column";
        }
        // Lets the layout settle before the scroll bar's range is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(grid.horizontalScrollBar()->maximum(), 0) << name << ": every column in sight";
        EXPECT_TRUE(window.screen()->availableGeometry().contains(window.frameGeometry())) << name;
    });
}

TEST_F(AccountWindows, TheTeamChooserShowsTheWholeNameAndAccountAndItsCaptionsInEitherLanguage)
{
    forEachQueryWindow(dm, [](TfrmQuery &window, const std::string &name) {
        const QLineEdit &guide = *window.cbbGuide->lineEdit();
        EXPECT_EQ(guide.text(), QStringLiteral("王大明【账号ID：ZR1001】")) << name;
        // 4 pixels are allowed for the line edit's own margins.
        EXPECT_LE(guide.fontMetrics().horizontalAdvance(guide.text()) + 4, guide.contentsRect().width()) << name << ": read whole";
        for (const QLabel *label : {window.lblTeam, window.lblOwn})
            EXPECT_GE(label->width(), label->sizeHint().width()) << name << ": " << label->text().toStdString();
        // The user id edit must be wide enough for a whole account id.
        EXPECT_GE(window.edtUserID->width(), window.edtUserID->fontMetrics().horizontalAdvance(QStringLiteral("ZR1001"))) << name;
    });
}

// The partner list hides the date controls, and its chooser in cbbstype lists guides by id. The
// logged-in account shows itself and the three below it; guide 1002 shows itself and ZR1004.
// Clicking a referrer id copies it, but a company name is not copied; the clipboard is primed with
// "before" to tell the two apart.
TEST_F(AccountWindows, ThePartnerListShowsTheUsersBelowTheGuideAndCopiesAccountIds)
{
    TfrmPartner window(dm);
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("伙伴信息"));
    EXPECT_FALSE(window.lblPartner->text().contains(QStringLiteral("XXX")));
    EXPECT_FALSE(window.queryBar->DTPStartD->isVisible());
    EXPECT_FALSE(window.queryBar->lblTime->isVisible());
    EXPECT_EQ(window.queryBar->cbbstype->currentText(), QStringLiteral("王大明【账号ID：ZR1001】"));
    query(window);
    EXPECT_EQ(column(*window.DBGridEh1, 0), QStringList({"ZR1001", "ZR1002", "ZR1003", "ZR1004"}));
    EXPECT_EQ(column(*window.DBGridEh1, 2).value(0), QStringLiteral("IB用户"));
    EXPECT_EQ(window.DBGridEh1->horizontalHeaderItem(5)->text(), QStringLiteral("推荐人ID"));

    window.queryBar->cbbstype->setCurrentIndex(window.queryBar->cbbstype->findData(1002));
    query(window);
    EXPECT_EQ(column(*window.DBGridEh1, 0), QStringList({"ZR1002", "ZR1004"}));

    QApplication::clipboard()->setText(QStringLiteral("before"));
    const auto click = [&](int column) {
        QTableWidget &grid = *window.DBGridEh1;
        // Scrolls first so that the cell's rect lies in the viewport before the click.
        grid.scrollToItem(grid.item(1, column));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualItemRect(grid.item(1, column)).center());
    };
    click(4);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before")) << "a company name is not copied";
    click(5);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ZR1002")) << "the referrer's id of ZR1004";
}

class AccountDetails : public AccountWindows {
protected:
    // Adds two open orders (state 0) for ZR1001 and fills CDSBill through the data module before
    // the window is created; the window then shows their count and gains.
    void SetUp() override
    {
        AccountWindows::SetUp();
        addOrder(1001, 1, 100, 0, QTime(10, 30), 0);  // open: they close after the sandbox's 10:00
        addOrder(1001, 0, 300, 0, QTime(10, 40), 0);
        dm.CDSBill.Params().CreateParam(FieldType::Integer, QStringLiteral("cstype")).value = 1;
        dm.getData(dm.CDSBill, QStringLiteral("888801"));
        window = std::make_unique<TfrmAcountInfo>(dm);
        window->show();
    }
    void TearDown() override
    {
        // The window goes before the base TearDown logs the data module out.
        window.reset();
        AccountWindows::TearDown();
    }
    QString shown(const char *field) const { return window->FieldEdit(QString::fromLatin1(field))->text(); }
    // Save, refresh and upgrade disable the button panel while the server answers. The wait lasts
    // until the panel is enabled and no modal box is open, so any message has been caught by then.
    void waitForServer()
    {
        ASSERT_FALSE(window->pnlButtons->isEnabled()) << "busy while the server is asked";
        ASSERT_TRUE(WaitUntil([&] { return window->pnlButtons->isEnabled() && QApplication::activeModalWidget() == nullptr; }));
    }
    // Reads ZR1001's stored column straight from the sandbox database, bypassing the window.
    QString stored(const char *column) { return value(QStringLiteral("SELECT %1 FROM customers WHERE custid = 1001").arg(QString::fromLatin1(column))).toString(); }

    std::unique_ptr<TfrmAcountInfo> window;
};

TEST_F(AccountDetails, TheWindowShowsTheAccountWithItsOpenOrdersAndOffersTheNextLevel)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("账户信息"));
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("lbltel"))->text(), QStringLiteral("联系电话"));
    EXPECT_EQ(shown("userID"), QStringLiteral("ZR1001"));
    EXPECT_EQ(shown("OpenTrades"), QStringLiteral("2"));
    // Two open orders at 80 each: 160.
    EXPECT_EQ(shown("MTMpl"), QStringLiteral("160"));
    EXPECT_EQ(shown("itype"), QStringLiteral("真实账户"));
    EXPECT_EQ(shown("Ulevel"), QStringLiteral("IB用户"));
    EXPECT_EQ(window->BitBtnUlevel->text(), QStringLiteral("申请成为：MIB用户")) << "four partners";
    EXPECT_TRUE(window->BitBtnUlevel->isEnabled());
    EXPECT_FALSE(window->BitBtnsave->isEnabled());
    EXPECT_FALSE(window->BitBtnCancel->isEnabled());
    for (const char *field : {"tel", "email", "Balance"})
        EXPECT_TRUE(window->FieldEdit(QString::fromLatin1(field))->isReadOnly()) << field;
}

// Rebuilds the window after each switch, English first; the last window is therefore Chinese,
// which the final check relies on.
TEST_F(AccountDetails, EveryCaptionAndTheUpgradeOfferAreReadWholeInEitherLanguage)
{
    for (const int language : {int(TLanguage::English), int(TLanguage::SimplifiedChinese)}) {
        SwitchLanguage(language);
        window = std::make_unique<TfrmAcountInfo>(dm);
        window->show();
        QCoreApplication::processEvents();
        // The caption is the language's prefix text 3201 followed by the level name.
        EXPECT_EQ(window->BitBtnUlevel->text(), LanguageText(3201) + QStringLiteral("MIB用户"));
        for (const QAbstractButton *button : window->findChildren<QAbstractButton *>())
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        for (const QLabel *label : window->findChildren<QLabel *>())
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    }
    EXPECT_TRUE(window->BitBtnUlevel->text().startsWith(QStringLiteral("申请成为："))) << "in Chinese";
}

// Edit opens only fields the user may change. Save stores them, shows message 1003, makes them
// read-only again and reloads CDSUersInfo. A second save with no change sends nothing and shows no
// message.
TEST_F(AccountDetails, SavingSendsTheEditedFieldsAndReloadsTheAccount)
{
    window->BitBtnEdit->click();
    EXPECT_TRUE(window->BitBtnsave->isEnabled());
    EXPECT_FALSE(window->FieldEdit(QStringLiteral("tel"))->isReadOnly());
    EXPECT_TRUE(window->FieldEdit(QStringLiteral("email"))->isReadOnly()) << "not the user's to change";
    EXPECT_TRUE(window->FieldEdit(QStringLiteral("Balance"))->isReadOnly());
    window->FieldEdit(QStringLiteral("tel"))->setText(QStringLiteral("13912345678"));
    window->FieldEdit(QStringLiteral("address"))->setText(QStringLiteral("新地址 8 号"));
    window->BitBtnsave->click();
    waitForServer();
    EXPECT_EQ(messages, QStringList{LanguageText(1003)});
    EXPECT_EQ(stored("tel"), QStringLiteral("13912345678"));
    EXPECT_EQ(stored("address"), QStringLiteral("新地址 8 号"));
    EXPECT_TRUE(window->FieldEdit(QStringLiteral("tel"))->isReadOnly());
    dm.CDSUersInfo.First();
    EXPECT_EQ(dm.CDSUersInfo.FieldByName(QStringLiteral("tel")).AsString(), QStringLiteral("13912345678")) << "reloaded";

    messages.clear();
    window->BitBtnEdit->click();
    window->BitBtnsave->click();
    waitForServer();
    EXPECT_TRUE(messages.isEmpty()) << "nothing changed, nothing sent";
}

// Cancel puts the stored tel back without the server. Refresh shows a balance changed directly in
// the database; the cancelled edit never reached it.
TEST_F(AccountDetails, CancelAndRefreshShowTheRecordAgain)
{
    window->BitBtnEdit->click();
    window->FieldEdit(QStringLiteral("tel"))->setText(QStringLiteral("000"));
    window->BitBtnCancel->click();
    EXPECT_EQ(shown("tel"), QStringLiteral("13800000000"));
    EXPECT_FALSE(window->BitBtnsave->isEnabled());

    exec(QStringLiteral("UPDATE customers SET balance = 1234.5 WHERE custid = 1001"));
    window->BitBtnRef->click();
    waitForServer();
    EXPECT_EQ(shown("Balance"), QStringLiteral("1234.5"));
    EXPECT_EQ(stored("tel"), QStringLiteral("13800000000"));
}

// Applying for the next level while editing stores upulevel 2, drops the unsaved tel and disables
// the button, since an application is now pending.
TEST_F(AccountDetails, TheUpgradeAppliesForTheNextLevelAndDropsUnsavedEdits)
{
    window->BitBtnEdit->click();
    window->FieldEdit(QStringLiteral("tel"))->setText(QStringLiteral("000"));
    window->BitBtnUlevel->click();
    waitForServer();
    EXPECT_EQ(messages, QStringList{LanguageText(1003)});
    EXPECT_EQ(stored("upulevel"), QStringLiteral("2"));
    EXPECT_EQ(stored("tel"), QStringLiteral("13800000000"));
    EXPECT_EQ(shown("upUlevel"), QStringLiteral("MIB用户"));
    EXPECT_FALSE(window->BitBtnUlevel->isEnabled());
    dm.CDSUersInfo.First();
    EXPECT_EQ(dm.CDSUersInfo.FieldByName(QStringLiteral("upUlevel")).AsInteger(), 2);
}

// With upulevel already 2 in the database, the server refuses the application. Exactly one message
// shows the refusal, and the stored value stays as it was.
TEST_F(AccountDetails, AnUpgradeTheServerRefusesIsShown)
{
    exec(QStringLiteral("UPDATE customers SET upulevel = 2 WHERE custid = 1001"));
    window->BitBtnUlevel->click();
    waitForServer();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("不能申请等级"))) << qPrintable(messages[0]);
    EXPECT_EQ(stored("upulevel"), QStringLiteral("2"));
}

}  // namespace
