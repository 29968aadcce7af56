#pragma once

#include "dataset/ClientDataSet.h"
#include "shell/IniFile.h"
#include "trading/ChartOrderBook.h"
#include "trading/ui/ChartTradeBar.h"

#include <QMainWindow>
#include <QMutex>
#include <QPointer>

#include <optional>

#include <functional>
#include <memory>
#include <thread>

class QAction;
class SettlementNotices;
class TfrmBroadCast;
class TQueryBar;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QTimer;
class QToolBar;
class ChartAlerts;
class TCanvasTick;
class TQVChartXMng;
class TfrmCanvas;
class TradingDesk;
struct PlacedOrder;
struct SentOrder;

// The terminal's main window: the product, open-order and trade-record grids, the live line and
// K-line area, the actions. It shows what the trading desk holds and asks the desk for the rest.
class TfrmMain : public QMainWindow {
    Q_OBJECT

public:
    // The settings files are the installation's, read after its start-up; `installDir` holds
    // the user manual.
    TfrmMain(TradingDesk &desk, IniFile &zorIni, const IniFile &customIni, const QString &installDir);
    ~TfrmMain() override;

    // The start sequence after each successful login, with the account record the login read.
    void init(const QByteArray &account);
    // The login window closed after a successful login: the feed starts (once) and the K-line
    // page shows.
    void loginWindowClosed();
    // Another system information record was loaded: the icon, the picture and the title.
    // The texts of the window in the language in use, which the language menu marks.
    void ShowLanguage();
    void ShowSysInfo();
    // Stops the live line drawer, which reads the desk's tick store, and the desk's workers: the
    // feed hands its ticks to this window's chart tabs.
    void ReleaseWorkers();

    // Fills the open-order grid and the product grid's totals from the desk.
    void fixBilldata();
    // Fills the trade-record grid from the last trade-record query.
    void fixhisBilldata();
    // Asks before closing; tests answer for the user.
    void SetCloseQuestion(std::function<bool()> ask) { closeQuestion = std::move(ask); }

    bool darkSkin() const { return ColorScheme == 1; }
    // Prices and live results read stale: the feed or the session is down.
    bool PricesStale() const { return pricesStale; }

    int KLinePeriod = 5;
    ClientDataSet CDShisbilll;  // "888Q01": the trade records of the query bar's range

    QAction *actRelogin = nullptr;
    QAction *actLogout = nullptr;  // ends the session and shows the login window again
    QAction *actAcountRefrush = nullptr;
    QAction *actAccount = nullptr;
    QAction *actNewBill = nullptr;
    QMenu *pmMain = nullptr;

    QTableWidget *ADVColGProduct = nullptr;
    QTabWidget *pgcntrlTicker = nullptr;
    QTabWidget *TabSheSSX = nullptr;
    QLabel *img1 = nullptr;
    TfrmCanvas *canvas = nullptr;  // the live chart form, shown while a live line is drawn
    QTimer *tmrCanvas = nullptr;
    QList<QPushButton *> periodButtons;  // btnM1 ... btnD1
    TQVChartXMng *chartTabs = nullptr;  // the K-line page's chart tabs
    ChartOrderBook chartOrders;         // the desk's orders as the charts draw them
    ChartAlerts *chartAlerts = nullptr;  // the price alerts, checked on every tick the chart tabs get
    QTabWidget *RzPageControl1 = nullptr;
    QTableWidget *ADVColGBill = nullptr;
    TQueryBar *pnlquery = nullptr;  // the trade records' range, direction and query button
    QTableWidget *ADVColGHisBill = nullptr;
    QLabel *StatusPaneMsg = nullptr;
    QLabel *lblConnection = nullptr;  // the session and the price feed, as they are now
    SettlementNotices *settlementNotices = nullptr;  // each settled order with its result, for a while
    QPointer<TfrmBroadCast> arrivedBroadcasts;        // the broadcasts that arrived, shown without a modal window

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void connectDataModule();
    void buildActions();
    void buildMenus();
    void buildToolbar();
    void buildLayout();
    QWidget *buildTickerArea();
    QWidget *buildOrderArea();
    QWidget *buildQueryBar();
    void buildStatusBar();
    void setupGrids();
    void fillProductGrid();
    void fillOpenOrders(ClientDataSet &bills);
    void showProductTotals();
    void queryTradeRecords();
    void refreshGrids(const QHash<QString, QString> &pricesByName);
    void refreshProductPrices(const QHash<QString, QString> &pricesByName);
    void refreshOpenOrders(const QHash<QString, QString> &pricesByName);
    void productDoubleClicked(int row, int column);
    void openLiveLine(int row);
    void stopLiveLine();
    void showOrdersOnLiveLine();
    void showAlertsOnLiveLine();
    void showWaitingText();
    void tmrCanvasTimer();
    void guardPages(QTabWidget &pages);
    void applyColourScheme();
    void restoreLayout();
    void saveLayout();
    void setLoggedInActionsEnabled(bool enabled);
    void openForm(const QString &name);
    void openFundWindow();
    void EndByOperator(const QString &reason);
    void showConnectionState();
    // The grids mark prices and results stale while the feed or the session is down.
    void markPricesStale(bool stale, bool feedCut);
    void connectOrderNews();
    void showOrderNews(const QString &text, bool notice);
    void showAcceptedOrder(const PlacedOrder &placed);
    void chooseLanguage(int index);
    std::optional<int> digitsOf(const QString &product) const;
    void fitProductHeaders();
    void startTool(const QString &settingKey, const QStringList &candidates);
    void showAbout();
    void openManual();
    void refreshAccount();
    void logOut();
    // The order window on the chosen product; `direction` as for openOrderWindow.
    void NewBill(std::optional<int> direction = std::nullopt);
    // `direction`: the button that has the focus in the order window (1 buy up, 0 buy down).
    void openOrderWindow(std::optional<int> direction = std::nullopt);
    int chosenProduct();
    // The product the user chose last, a row of the product grid or a chart tab, is the one the
    // order window starts on.
    void followChosenProduct();
    int productAtRow(int row);
    void setKLinePeriod(int minutes);
    // ---- K-line page ----
    QWidget *buildKLinePage();
    void connectChartOrders();
    void connectChartTrading();
    void showOrderInList(qint64 id, bool settled);
    void showSettledOnCharts();
    void initKX();
    void WMBroadcast();
    QString titleBase() const;
    QString serverLineLabel() const;

    // ---- start sequence ----
    void initUmain();
    void addLivePeriodItems();

    TradingDesk &desk;
    IniFile &zorSettings;
    const IniFile &customSettings;
    const QString installFolder;
    int ColorScheme = 0;  // Custom.ini [nomal] "skins": 1 dark; other than 0 and 1, no live line
    int LivePeriod = 60;
    int lastChosenProduct = 0;  // the product number ("symbol"); 0 before the user chose one
    ChartTradeSettings chartTrading;
    QAction *actChartTradeBar = nullptr;
    QAction *actConfirmChartOrders = nullptr;
    bool layoutRestored = false;
    bool sessionStarted = false;  // a login succeeded: a session that is not alive is being reconnected
    bool pricesStale = false;     // the grids' delegates read it
    bool feedWasCut = false;
    std::unique_ptr<TCanvasTick> liveLine;
    std::jthread logoutCall;
    int liveLineRow = -1;
    int liveLineList = -1;
    QString liveLineProduct;
    std::function<bool()> closeQuestion;
    QList<QAction *> livePeriodItems;
    QMutex gridLock;  // one filling of the open orders and product totals at a time

    QAction *actSetPW = nullptr;
    QAction *actSystemInfo = nullptr;
    QAction *actExit = nullptr;
    QAction *actTransList = nullptr;
    QAction *actAccountList = nullptr;
    QAction *actTransfer = nullptr;
    QAction *actBuyUp = nullptr;
    QAction *actBuyDown = nullptr;
    QList<QAction *> periodActions;  // the K-line periods, as the buttons, with keys
    QAction *actCalc = nullptr;
    QAction *actNotepad = nullptr;
    QAction *actAbout = nullptr;
    QAction *actManual = nullptr;
    QAction *ActPartner = nullptr;
    QAction *actAlerts = nullptr;
    QToolBar *RzToolbar1 = nullptr;
    QLabel *pnltime = nullptr;
    QSplitter *RzSplitter1 = nullptr;
    QSplitter *RzSplitter2 = nullptr;
    QWidget *pnlBill = nullptr;
    QWidget *pnl1 = nullptr;
    QLabel *rzglyphsts1 = nullptr;
    QLabel *statuTime = nullptr;
};
