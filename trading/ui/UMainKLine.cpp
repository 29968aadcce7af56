// The main window's K-line page: the chart tabs, opened on the product grid's current product
// after the login and on a double click of a product's chart cell, and the period buttons.

#include "trading/ui/UMain.h"

#include "charts/ui/ChartAlerts.h"
#include "charts/ui/ChartTexts.h"
#include "charts/ui/UChartTabs.h"
#include "marketdata/UAcceptTick.h"
#include "serverlink/UDM.h"
#include "serverlink/USession.h"
#include "shell/Installation.h"
#include "shell/RunLog.h"
#include "shell/ULanguage.h"
#include "shell/ui/WindowLanguage.h"
#include "trading/TradingDesk.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int kTextTradeBar = 3170;
constexpr int kTextConfirmChartOrders = 3171;

// The style's own pressed look hardly shows on the dark skin: the active period stands out in the
// selection's blue on either skin.
const char *const kPeriodButtonStyle =
    "QPushButton:checked { background: #2a6fc9; color: white; border: 1px solid #9cc3f5; border-radius: 2px; }";

// The button of the active chart's period shows pressed, the others not.
void showActivePeriod(const QList<QPushButton *> &buttons, int minutes)
{
    const QString active = QStringLiteral("btn") + TQVChartXMng::PeriodCode(minutes);
    for (QPushButton *button : buttons) {
        if (!button->isCheckable()) {
            button->setCheckable(true);
            button->setStyleSheet(QString::fromLatin1(kPeriodButtonStyle));
        }
        button->setChecked(button->objectName() == active);
    }
}

// The charts of the last run whose products the login loaded.
bool reopenCharts(TQVChartXMng &tabs, ClientDataSet &products)
{
    if (!products.Active())
        return false;
    const int chosen = products.RecNo();  // the product the windows work on stays chosen
    const bool reopened = tabs.ReopenTabs([&products](const QString &symbol) -> std::optional<ChartProduct> {
        for (int row = 1; row <= products.RecordCount(); ++row) {
            products.SetRecNo(row);
            if (products.FieldByName(QStringLiteral("symbol")).AsString() != symbol)
                continue;
            return ChartProduct{products.FieldByName(QStringLiteral("sname")).AsString(), symbol,
                                products.FieldByName(QStringLiteral("dsymbol")).AsString(),
                                products.FieldByName(QStringLiteral("digit")).AsInteger()};
        }
        return std::nullopt;
    });
    products.SetRecNo(chosen);
    return reopened;
}

}  // namespace

QWidget *TfrmMain::buildKLinePage()
{
    pnl1 = new QWidget(pgcntrlTicker);
    pnl1->setObjectName(QStringLiteral("pnl1"));
    chartTabs = new TQVChartXMng(installFolder, pnl1);
    SetTag(*chartTabs, kUntranslatedTag);
    chartAlerts = new ChartAlerts(installFolder, *chartTabs, this);
    connect(actAlerts, &QAction::triggered, chartAlerts, [this] { chartAlerts->ShowWindow(); });
    connect(chartAlerts, &ChartAlerts::AlertsChanged, this, &TfrmMain::showAlertsOnLiveLine);
    auto *layout = new QVBoxLayout(pnl1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chartTabs);
    connect(chartTabs, &TQVChartXMng::ActivePeriodChanged, this,
            [this](int minutes) { showActivePeriod(periodButtons, minutes); });
    connect(chartTabs, &TQVChartXMng::TabLimitReached, this, [this] {
        StatusPaneMsg->setText(ChartText(kTextTabLimit).arg(TQVChartXMng::kMostTabs));
    });
    return pnl1;
}

// The charts draw the orders the desk holds, as it reloads them and as they settle.
void TfrmMain::connectChartOrders()
{
    chartTabs->SetOrderClock([] { return WallMilliseconds(ServerTime()); });
    connect(&desk, &TradingDesk::openOrdersChanged, this, [this] {
        chartOrders.ReadOpenOrders(desk.DataModule().CDSBill, ServerTime().date());
        chartTabs->SetOrders(chartOrders.ByProduct());
        showOrdersOnLiveLine();
    });
    connect(&desk, &TradingDesk::ordersSettled, this, [this](const QList<SettledOrder> &orders) {
        chartOrders.AddSettled(orders, ServerTime().date());
        chartTabs->SetOrders(chartOrders.ByProduct());
    });
}

// Every chart gets a trade bar; the trading menu switches the bars and their confirmation, kept in
// "zor.ini".
void TfrmMain::connectChartTrading()
{
    chartTrading = ChartTradeSettings::From(zorSettings);
    const auto applyToBars = [this] {
        chartTrading.Save(zorSettings);
        for (ChartTradeBar *bar : chartTabs->findChildren<ChartTradeBar *>())
            bar->Apply(chartTrading);
    };
    connect(chartTabs, &TQVChartXMng::ChartOpened, this, [this, applyToBars](TfrmStockChart *frame) {
        auto *bar = new ChartTradeBar(desk, *frame, chartTrading);
        connect(bar, &ChartTradeBar::ConfirmationDeclined, this, [this, applyToBars] {
            chartTrading.Confirm = false;
            actConfirmChartOrders->setChecked(false);
            applyToBars();
        });
        connect(&frame->Chart(), &TGP::OrderListAsked, this, &TfrmMain::showOrderInList);
    });
    QMenu *trading = menuBar()->findChild<QAction *>(QStringLiteral("actTrans"))->menu();
    trading->addSeparator();
    actChartTradeBar = trading->addAction(QString(), this, [this, applyToBars](bool shown) {
        chartTrading.Shown = shown;
        applyToBars();
    });
    actConfirmChartOrders = trading->addAction(QString(), this, [this, applyToBars](bool confirm) {
        chartTrading.Confirm = confirm;
        applyToBars();
    });
    actChartTradeBar->setObjectName(QStringLiteral("actChartTradeBar"));
    actConfirmChartOrders->setObjectName(QStringLiteral("actConfirmChartOrders"));
    for (QAction *item : {actChartTradeBar, actConfirmChartOrders}) {
        SetTag(*item, kUntranslatedTag);
        item->setCheckable(true);
    }
    actChartTradeBar->setChecked(chartTrading.Shown);
    actConfirmChartOrders->setChecked(chartTrading.Confirm);
    const auto caption = [this] {  // in the language in use, also after a change of it
        actChartTradeBar->setText(LanguageText(kTextTradeBar));
        actConfirmChartOrders->setText(LanguageText(kTextConfirmChartOrders));
    };
    caption();
    connect(trading, &QMenu::aboutToShow, this, caption);
}

// The order's row in the open orders or, once settled, in the trade records when they list it.
void TfrmMain::showOrderInList(qint64 id, bool settled)
{
    QTableWidget *grid = settled ? ADVColGHisBill : ADVColGBill;
    RzPageControl1->setCurrentIndex(settled ? 1 : 0);
    const int idColumn = 1;
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QTableWidgetItem *cell = grid->item(row, idColumn);
        if (cell && cell->text() == QString::number(id)) {
            grid->selectRow(row);
            grid->scrollToItem(cell);
            return;
        }
    }
}

// The feed starts (once) with the chart tabs as the receiver of its ticks, and the K-line page
// shows the chart of the current product.
void TfrmMain::loginWindowClosed()
{
    const TickerEndpoint ticker = TickerEndpoint::FromSysInfo(SysInfo);
    chartTabs->HistoryHost = ticker.host;
    chartTabs->HistoryPort = quint16(ticker.port + 1);
    desk.StartFeed(SysInfo, chartTabs);
    pgcntrlTicker->setCurrentIndex(1);
    // Asking for the history may wait for its connection: not inside the login window's closing.
    // The charts open at the end of the last run come back; without them, the current product's.
    QMetaObject::invokeMethod(this, [this] {
        if (chartTabs->count() > 0 || !reopenCharts(*chartTabs, desk.DataModule().CDStransInfo))
            initKX();
    }, Qt::QueuedConnection);
}

void TfrmMain::initKX()
{
    try {
        ClientDataSet &product = desk.DataModule().CDStransInfo;
        if (!product.Active() || product.IsEmpty())
            return;
        chartTabs->OpenChart(product.FieldByName(QStringLiteral("sname")).AsString(),
                             product.FieldByName(QStringLiteral("symbol")).AsString(),
                             product.FieldByName(QStringLiteral("dsymbol")).AsString(),
                             product.FieldByName(QStringLiteral("digit")).AsInteger(), KLinePeriod);
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TfrmMain.initKX+:") + QString::fromUtf8(error.what()));
    }
}

void TfrmMain::setKLinePeriod(int minutes)
{
    KLinePeriod = minutes;
    pgcntrlTicker->setCurrentIndex(1);
    chartTabs->SetPeriod(minutes);
}
