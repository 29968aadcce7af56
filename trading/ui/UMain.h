#pragma once

#include "dataset/ClientDataSet.h"
#include "shell/IniFile.h"
#include "trading/ProductTable.h"
#include "trading/TradingRules.h"

#include <QMainWindow>
#include <QMutex>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

class QAction;
class QDateTimeEdit;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QTimer;
class QToolBar;
class TAcceptTick;
class TFixAdv;
class TsetBill;
class TCanvasTick;
class TfrmCanvas;
class TgetHisdata;
class TDM;

// The terminal's main window. Creating it prepares the installation: the settings files,
// the run log, the system information record and its pictures.
class TfrmMain : public QMainWindow {
    Q_OBJECT

public:
    explicit TfrmMain(const QString &installDir);
    ~TfrmMain() override;

    // False when the installation has no "sysinfo.qv": the user was told, the program ends.
    bool ready() const { return installationFound; }

    // Connects the window to the data module: its messages, the clock, broadcasts and the login.
    void ConnectDataModule(TDM &dm);
    // The start sequence after each successful login, with the account record the login read.
    void init(const QByteArray &account);
    // The ticker feed, made when the login window closes after the first successful login.
    TAcceptTick *Feed() const { return feed.get(); }
    // Stops the feed and every thread of this window that calls the data module; the program
    // does so before the data module goes, however the event loop ended.
    void ReleaseWorkers();

    // The period list's text for an order of `minutes`, with its close time by the server clock.
    QString GetCbbTimeFreamText(int minutes) const;
    // True inside trading days and hours by the server clock; otherwise warns and returns false.
    bool CheckTradingTime() const;
    // The feed symbol of product number `symbol`; empty when there is none.
    QString FeedSymbolOf(int symbol) const { return products ? products->FeedSymbolOf(symbol) : QString(); }
    // Fills the open-order grid from the open orders and adds them up per product.
    void fixBilldata();
    // Fills the trade-record grid from the last trade-record query.
    void fixhisBilldata();
    // The products table, built at the first start sequence.
    const ProductTable *getTable() const { return products ? &*products : nullptr; }
    // Asks the order submission thread to send the orders the order window appended.
    void RequestSubmission();
    // The live grid refresher, running from the feed's start to its end.
    TFixAdv *LiveRefresher() const { return liveRefresher.get(); }
    // Asks before closing; tests answer for the user.
    void SetCloseQuestion(std::function<bool()> ask) { closeQuestion = std::move(ask); }

    IniFile &zorIni() { return zorSettings; }
    const IniFile &customIni() const { return customSettings; }
    bool darkSkin() const { return ColorScheme == 1; }

    // ---- settings and state ----
    int ColorScheme = 0;
    bool ShowOrderDialog = true;
    bool AmountInput = true;  // false: the order amount comes from the quick buttons only
    QStringList QuickAmounts;
    int LivePeriod = 60;
    int KLinePeriod = 5;
    int LastPeriodIndex = 0;
    TradingParameters Limits;
    int OpenOrderCount = 0;
    double OpenOrderAmount = 0;
    QString AccountName;
    ClientDataSet CDSproduct;
    ClientDataSet CDShisbilll;  // "888Q01": the trade records of the query bar's range

    // ---- actions ----
    QAction *actRelogin = nullptr;
    QAction *actSetPW = nullptr;
    QAction *actAcountRefrush = nullptr;
    QAction *actSystemInfo = nullptr;
    QAction *actExit = nullptr;
    QAction *actAccount = nullptr;
    QAction *actTransList = nullptr;
    QAction *actAccountList = nullptr;
    QAction *actTransfer = nullptr;
    QAction *actNewBill = nullptr;
    QAction *actCalc = nullptr;
    QAction *actNotepad = nullptr;
    QAction *actAbout = nullptr;
    QAction *actManual = nullptr;
    QAction *ActPartner = nullptr;
    QMenu *pmMain = nullptr;

    // ---- layout ----
    QToolBar *RzToolbar1 = nullptr;
    QLabel *pnltime = nullptr;
    QSplitter *RzSplitter1 = nullptr;
    QSplitter *RzSplitter2 = nullptr;
    QWidget *pnlBill = nullptr;
    QTableWidget *ADVColGProduct = nullptr;
    QTabWidget *pgcntrlTicker = nullptr;
    QTabWidget *TabSheSSX = nullptr;
    QLabel *img1 = nullptr;
    TfrmCanvas *canvas = nullptr;  // the live chart form, shown while a live line is drawn
    QTimer *tmrCanvas = nullptr;
    QWidget *pnl1 = nullptr;
    QList<QPushButton *> periodButtons;  // btnM1 ... btnD1
    QTabWidget *RzPageControl1 = nullptr;
    QTableWidget *ADVColGBill = nullptr;
    QWidget *pnlquery = nullptr;
    QDateTimeEdit *DTPStartD = nullptr;
    QDateTimeEdit *DTPStartT = nullptr;
    QDateTimeEdit *DTPEndD = nullptr;
    QDateTimeEdit *DTPEndT = nullptr;
    QComboBox *cbbstype = nullptr;
    QPushButton *btnQuery = nullptr;
    QTableWidget *ADVColGHisBill = nullptr;
    QLabel *StatusPaneMsg = nullptr;
    QLabel *rzglyphsts1 = nullptr;
    QLabel *statuTime = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void LoadInstallation(const QString &installDir);
    void ShowSysInfo();
    void readCustomSettings();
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
    void addUpProducts(ClientDataSet &bills);
    void queryTradeRecords();
    void startLiveRefresher();
    void refreshGrids(const QHash<QString, QString> &pricesByName);
    void refreshProductPrices(const QHash<QString, QString> &pricesByName);
    void refreshOpenOrders(const QHash<QString, QString> &pricesByName);
    void takeReload(const QByteArray &openOrders, const QByteArray &account);
    void publishCloseTimes();
    void productDoubleClicked(int row, int column);
    void openLiveLine(int row);
    void stopLiveLine();
    void showWaitingText();
    void tmrCanvasTimer();
    void guardPages(QTabWidget &pages);
    void applyColourScheme();
    void restoreLayout();
    void saveLayout();
    void setLoggedInActionsEnabled(bool enabled);
    void openForm(const QString &name);
    void startTool(const QString &settingKey, const QStringList &candidates);
    void openManual();
    void refreshAccount();
    void NewBill();
    void openOrderWindow();
    int chosenProduct();
    void setKLinePeriod(int minutes);
    void WMBroadcast();
    void loginWindowClosed();
    QString titleBase() const;
    QString serverLineLabel() const;

    // ---- start sequence ----
    void reloadAccount(const QByteArray &account);
    void loadTradingParameters();
    void initUmain();
    void addLivePeriodItems();
    void initThread();

    IniFile zorSettings;
    IniFile customSettings;
    QString installFolder;
    bool installationFound = false;
    bool layoutRestored = false;
    TDM *dataModule = nullptr;
    std::unique_ptr<TAcceptTick> feed;
    std::optional<ProductTable> products;
    std::unique_ptr<TFixAdv> liveRefresher;
    std::unique_ptr<TsetBill> orderSubmission;
    std::unique_ptr<TgetHisdata> historyLoader;
    std::unique_ptr<TCanvasTick> liveLine;
    int liveLineRow = -1;
    int liveLineList = -1;
    std::function<bool()> closeQuestion;
    QList<QAction *> livePeriodItems;
    QMutex gridLock;  // one filling of the open orders and product totals at a time
    std::jthread accountReload;
    std::jthread tradeRecordQuery;
};
