// The main window after a login: the start sequence, and the actions that need a session.

#include "trading/ui/UMain.h"

#include "charts/ui/UChartTabs.h"
#include "serverlink/UDM.h"
#include "serverlink/USession.h"
#include "shell/RunLog.h"
#include "shell/ULanguage.h"
#include "shell/WorkerCall.h"
#include "shell/ui/MessageBoxes.h"
#include "shell/ui/UMiddle.h"
#include "shell/ui/WindowLanguage.h"
#include "trading/TradingDesk.h"
#include "trading/ui/QueryBar.h"
#include "trading/ui/UOrderBill.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace {

constexpr int kLivePeriodLimit = 60;  // minutes; longer periods have no live line item

}  // namespace

void TfrmMain::init(const QByteArray &account)
{
    setLoggedInActionsEnabled(true);
    sessionStarted = true;
    desk.StartSession(account);
    initUmain();
    fillProductGrid();
    addLivePeriodItems();
}

void TfrmMain::initUmain()
{
    try {
        for (QPushButton *button : periodButtons)
            button->setEnabled(true);
        actRelogin->setVisible(false);
        setWindowTitle(titleBase() + QLatin1Char(':') + LoginUserID + QLatin1Char('(') + desk.AccountName() + QLatin1Char(')'));
        rzglyphsts1->setText(LanguageText(1017) + serverLineLabel());
        rzglyphsts1->show();
        pnlquery->ResetToToday();
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TfrmMain.initUmain") + ErrorText(error));
    }
}

// A pop-up item per enabled period of up to an hour; a relogin replaces them.
void TfrmMain::addLivePeriodItems()
{
    qDeleteAll(livePeriodItems);
    livePeriodItems.clear();
    try {
        ClientDataSet &periods = desk.DataModule().CDSFreamDate;
        if (!periods.Active())
            return;
        int index = 0;
        for (periods.First(); !periods.Eof(); periods.Next(), ++index) {
            const int minutes = periods.FieldByName(QStringLiteral("FRAMEDATA")).AsInteger();
            if (periods.FieldByName(QStringLiteral("state")).AsInteger() != 1 || minutes > kLivePeriodLimit)
                continue;
            auto *item = new QAction(periods.FieldByName(QStringLiteral("SNAME")).AsString() + QStringLiteral("图"), pmMain);
            item->setObjectName(QStringLiteral("mniCN") + QString::number(minutes));
            item->setData(minutes);
            SetTag(*item, kUntranslatedTag);
            connect(item, &QAction::triggered, this, [this, minutes] {
                pgcntrlTicker->setCurrentIndex(0);
                LivePeriod = minutes;
                openLiveLine(ADVColGProduct->currentRow());
            });
            pmMain->addAction(item);
            livePeriodItems << item;
        }
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TfrmMain.init  遍历 dm.CDSFreamDate 出错") + ErrorText(error));
    }
}

// The session ends on the server, off this thread, and the login window opens for the same or
// another account. The orders of the account logged out are no longer shown.
void TfrmMain::logOut()
{
    setLoggedInActionsEnabled(false);
    sessionStarted = false;
    RunOnWorker(logoutCall, this, [&dm = desk.DataModule()] {
        dm.EndSession();
        return true;
    }, [this](bool) {
        ADVColGBill->clearContents();
        setWindowTitle(titleBase());
        actRelogin->setVisible(true);
        showConnectionState();
        openForm(FormName::Login);
    });
}

// The refresh itself belongs to the live grid refresher; the action only asks for it.
void TfrmMain::refreshAccount()
{
    actAcountRefrush->setEnabled(false);
    desk.RequestReload();
    actAcountRefrush->setEnabled(true);
}

// A new order needs the account's balances and the order template: the desk loads them first
// when it must. Without a template the order window would refuse every order.
void TfrmMain::NewBill(std::optional<int> direction)
{
    actNewBill->setEnabled(false);
    desk.WithAccount([this, direction](bool accountReady) {
        if (!accountReady) {
            actNewBill->setEnabled(true);
            return;
        }
        desk.WithOrderTable([this, direction](bool) {
            actNewBill->setEnabled(true);
            openOrderWindow(direction);  // without a template it says so when an order is placed
        });
    });
}

void TfrmMain::openOrderWindow(std::optional<int> direction)
{
    try {
        TMiddle::instance().ShowFormWith(FormName::OrderBill, QVariant::fromValue(OrderWindowStart{chosenProduct(), direction}));
    } catch (const std::exception &) {
        // The user may try again.
    }
}

void TfrmMain::followChosenProduct()
{
    const auto chooseRow = [this](int row) {
        if (row >= 0)
            lastChosenProduct = productAtRow(row);
    };
    connect(ADVColGProduct, &QTableWidget::currentCellChanged, this, chooseRow);
    connect(ADVColGProduct, &QTableWidget::cellPressed, this, chooseRow);  // also the row already current
    const auto chooseSheet = [this](int index) {
        if (const TQVChartTabSheet *sheet = index >= 0 ? chartTabs->Sheet(index) : nullptr)
            lastChosenProduct = sheet->Symbol.toInt();
    };
    connect(chartTabs, &QTabWidget::currentChanged, this, chooseSheet);
    connect(chartTabs, &QTabWidget::tabBarClicked, this, chooseSheet);  // also the tab already shown
}

// The product the user chose last while it is still traded, else the product of the active
// K-line chart, else of the product grid's current row, else the first product.
int TfrmMain::chosenProduct()
{
    if (lastChosenProduct != 0 && !desk.FeedSymbolOf(lastChosenProduct).isEmpty())
        return lastChosenProduct;
    if (TfrmStockChart *chart = chartTabs->ActiveChart(); chart && !chart->Symbol().isEmpty())
        return chart->Symbol().toInt();
    return productAtRow(std::max(ADVColGProduct->currentRow(), 0));
}

// The grid lists the products in their order ("ord"); 0 when there are none.
int TfrmMain::productAtRow(int row)
{
    ClientDataSet &products = desk.Products();
    if (!products.Active() || products.IsEmpty() || row >= products.RecordCount())
        return 0;
    products.SetRecNo(row + 1);
    return products.FieldByName(QStringLiteral("symbol")).AsInteger();
}

// A desktop tool: the program named in Custom.ini [tools], else the first of `candidates` that starts.
void TfrmMain::startTool(const QString &settingKey, const QStringList &candidates)
{
    const QString chosen = customSettings.ReadString(QStringLiteral("tools"), settingKey, QString()).trimmed();
    for (const QString &program : chosen.isEmpty() ? candidates : QStringList{chosen}) {
        if (QProcess::startDetached(program, {}))
            return;
    }
    ShowWarning(QStringLiteral("无法启动: ") + (chosen.isEmpty() ? candidates.join(QStringLiteral(", ")) : chosen));
}

