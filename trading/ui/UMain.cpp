/*
 * The main trading window: the constructor builds actions, menus, toolbar, splitters, grids and
 * status bar in a fixed order, then wires the TradingDesk and TDM signals that bring order news,
 * prices, broadcasts, the server clock and operator shutdown. The globals SessionAlive and
 * sessionStarted, read by the connection label, the stale-price marking and the page guard, decide
 * what the trader may do and see. A one-second timer refreshes the connection state. The splitter
 * and column layout is read from the zor ini once, shortly after the first show, and written back
 * on a confirmed close or an operator-ordered end.
 */
#include "trading/ui/UMain.h"

#include "charts/ui/UCanvas.h"
#include "charts/ui/UCanvasTick.h"
#include "charts/ui/UChartTabs.h"
#include "serverlink/UDM.h"
#include "serverlink/USession.h"
#include "shell/Installation.h"
#include "shell/RunLog.h"
#include "shell/ULanguage.h"
#include "shell/ui/MessageBoxes.h"
#include "shell/ui/NamedWidget.h"
#include "shell/ui/Skin.h"
#include "shell/ui/UMiddle.h"
#include "shell/ui/WindowLanguage.h"
#include "marketdata/TickStore.h"
#include "trading/ConnectionStatus.h"
#include "trading/LiveResult.h"
#include "trading/TradingDesk.h"
#include "trading/ui/QueryBar.h"
#include "trading/ui/SettlementNotices.h"
#include "trading/ui/UBroadCast.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedLayout>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Ids of texts fetched through LanguageText; kBuyUp and kBuyDown are the direction arguments the
// two buy actions pass to NewBill.
constexpr int kPracticeTransferText = 2030;
constexpr int kBuyUp = 1;
constexpr int kBuyDown = 0;
constexpr int kOperatorEndedText = 2034;
constexpr int kNoReasonText = 2035;
// The shutdown notice accepts itself after 10 s; order news stays in the status bar for 15 s,
// which is also the life of the accepted-order box when the order has no listing.
constexpr int kShutdownNoticeMilliseconds = 10000;
constexpr int kOrderNewsMilliseconds = 15000;
constexpr int kOrderPlacedText = 3400;
constexpr int kOrderSentText = 3401;
constexpr int kOutcomeUnknownText = 3402;
constexpr int kFoundPlacedText = 3403;
constexpr int kFoundNotPlacedText = 3404;
constexpr int kOrderRefusedText = 3407;

// Indexes into SysInfoImages; ShowSysInfo uses each only when the list is longer than that index.
enum PictureIndex { ApplicationIcon = 0, MainWindowPicture = 2 };

// Sections of zorSettings: the user section holds the splitter sizes and the language index, the
// column section holds the order grids' column widths.
const QString kUserSection = QStringLiteral("user");
const QString kColumnSection = QStringLiteral("dingzhicol");

// One K-line period, in minutes as setKLinePeriod takes them.
struct PeriodButton {
    const char *name;
    int minutes;
};
// Each entry becomes both a menu action and a corner button, in this order; the order also sets
// the Alt+digit keys, so M1 is Alt+1 and D1 is Alt+7.
constexpr PeriodButton kPeriodButtons[] = {{"M1", 1},   {"M5", 5},    {"M15", 15},  {"M30", 30},
                                           {"H1", 60},  {"H4", 240},  {"D1", 1440}};

// The order grids' columns whose widths the main ini keeps, with their keys and defaults.
struct SavedColumn {
    const char *column;
    const char *key;
    int defaultWidth;
};
// Columns are found by the name kept under ColumnNameRole in the header item, not by the visible
// header text, so a translated header still matches.
constexpr SavedColumn kSavedColumns[] = {{"Pname", "billpname", 120}, {"Amount", "billamount", 95},
                                         {"Profitloss", "billfitloss", 95}};

// Returns the first column whose header carries the name under ColumnNameRole, or -1 when none
// does, as in a grid with no columns yet; every caller skips -1.
int columnNamed(const QTableWidget &grid, const QString &name)
{
    for (int column = 0; column < grid.columnCount(); ++column) {
        const QTableWidgetItem *header = grid.horizontalHeaderItem(column);
        if (header && header->data(ColumnNameRole).toString() == name)
            return column;
    }
    return -1;
}

// Read-only grids that select one whole row at a time and show no row numbers.
QTableWidget *makeGrid(const QString &name, QWidget *parent)
{
    auto *grid = new QTableWidget(parent);
    grid->setObjectName(name);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    return grid;
}

QLabel *makeLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

}  // namespace

// ColorScheme comes from the custom ini's "skins" key and is 0 when it is absent. The build steps
// depend on their order: buildStatusBar already runs showConnectionState, which needs the grids
// and charts from buildLayout, and settlementNotices must exist before connectDataModule connects
// ordersSettled to it.
TfrmMain::TfrmMain(TradingDesk &tradingDesk, IniFile &zorIni, const IniFile &customIni, const QString &installDir)
    : desk(tradingDesk)
    , zorSettings(zorIni)
    , customSettings(customIni)
    , installFolder(installDir)
    , ColorScheme(customIni.ReadInteger(QStringLiteral("nomal"), QStringLiteral("skins"), 0))
{
    setObjectName(QStringLiteral("frmMain"));
    SetTag(*this, kUntranslatedTag);  // the caption is the installation's title and the user
    resize(1024, 700);
    // The resize gives the window its normal size for when it is unmaximized.
    setWindowState(Qt::WindowMaximized);
    buildActions();
    buildMenus();
    buildToolbar();
    buildLayout();
    buildStatusBar();
    setupGrids();
    settlementNotices = new SettlementNotices(*this);
    ShowSysInfo();
    applyColourScheme();
    connectDataModule();
    followChosenProduct();
    connectOrderNews();
    ShowLanguage();  // the language kept from the last run, before the window shows
}

// Stops the live line and the desk's workers before the window's members go.
TfrmMain::~TfrmMain()
{
    ReleaseWorkers();
}

// Every action gets an object name and a tooltip; with no hint the tooltip is the text itself, so
// actSetPW shows "设置密码" in its menu and "设置" as its tooltip.
void TfrmMain::buildActions()
{
    const auto action = [this](const char *name, const QString &text, const QString &hint = {}) {
        auto *made = new QAction(text, this);
        made->setObjectName(QString::fromLatin1(name));
        made->setToolTip(hint.isEmpty() ? text : hint);
        return made;
    };
    actRelogin = action("actRelogin", QStringLiteral("登录"));
    actLogout = action("actLogout", QStringLiteral("注销"));
    actSetPW = action("actSetPW", QStringLiteral("设置密码"), QStringLiteral("设置"));
    actAcountRefrush = action("actAcountRefrush", QStringLiteral("账户刷新"), QStringLiteral("刷新"));
    actSystemInfo = action("actSystemInfo", QStringLiteral("系统广播"));
    actExit = action("actExit", QStringLiteral("退出系统"), QStringLiteral("退出"));
    actAccount = action("actAccount", QStringLiteral("账户信息"));
    actTransList = action("actTransList", QStringLiteral("交易记录"), QStringLiteral("历史订单"));
    actAccountList = action("actAccountList", QStringLiteral("资金流水帐"));
    actTransfer = action("actTransfer", QStringLiteral("银商转账"));
    actNewBill = action("actNewBill", QStringLiteral("新建订单"));
    actBuyUp = action("actBuyUp", QStringLiteral("买涨"));
    actBuyDown = action("actBuyDown", QStringLiteral("买跌"));
    actCalc = action("actCalc", QStringLiteral("计算器"));
    actNotepad = action("actNotepad", QStringLiteral("记事本"));
    actAbout = action("actAbout", QStringLiteral("关于"));
    actManual = action("actManual", QStringLiteral("使用手册"));
    ActPartner = action("ActPartner", QStringLiteral("伙伴信息"));
    actAlerts = action("actAlerts", QStringLiteral("价格提醒"));

    // Dialogs are opened by name through openForm; the rest call members of this window.
    connect(actRelogin, &QAction::triggered, this, [this] { openForm(FormName::Login); });
    connect(actLogout, &QAction::triggered, this, &TfrmMain::logOut);
    connect(actSetPW, &QAction::triggered, this, [this] { openForm(FormName::SetPassword); });
    connect(actAcountRefrush, &QAction::triggered, this, &TfrmMain::refreshAccount);
    connect(actSystemInfo, &QAction::triggered, this, [this] { openForm(FormName::BroadCast); });
    connect(actExit, &QAction::triggered, this, &QWidget::close);
    connect(actAccount, &QAction::triggered, this, [this] { openForm(FormName::AcountInfo); });
    connect(actTransList, &QAction::triggered, this, [this] { openForm(FormName::QueryTrans); });
    connect(actAccountList, &QAction::triggered, this, [this] { openForm(FormName::AcountList); });
    connect(actTransfer, &QAction::triggered, this, &TfrmMain::openFundWindow);
    connect(actNewBill, &QAction::triggered, this, [this] { NewBill(); });
    connect(actBuyUp, &QAction::triggered, this, [this] { NewBill(kBuyUp); });
    connect(actBuyDown, &QAction::triggered, this, [this] { NewBill(kBuyDown); });
    // Keys a trader's hands learn; the chart keeps its own (arrows, F5, Ctrl+digit).
    actNewBill->setShortcut(Qt::Key_F9);
    actBuyUp->setShortcut(Qt::Key_F11);
    actBuyDown->setShortcut(Qt::Key_F12);
    actAcountRefrush->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // Each period action is named "actPeriod" plus the period and keeps its Latin text in every
    // language. Its key is taken from the count of actions made before it, so the first gets
    // Alt+1, the second Alt+2, and so on.
    for (const PeriodButton &period : kPeriodButtons) {
        auto *choose = action(qPrintable(QStringLiteral("actPeriod") + QString::fromLatin1(period.name)), QString::fromLatin1(period.name));
        SetTag(*choose, kUntranslatedTag);
        choose->setShortcut(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_1 + int(periodActions.size()))));
        // The minutes are copied into the lambda, so every action keeps its own period.
        connect(choose, &QAction::triggered, this, [this, minutes = period.minutes] { setKLinePeriod(minutes); });
        periodActions << choose;
    }
    // The window holds them too, so that their keys work wherever its focus is.
    addActions({actNewBill, actBuyUp, actBuyDown, actAcountRefrush});
    addActions(periodActions);
    // startTool gets a tool name and a list of desktop programs to try for it.
    connect(actCalc, &QAction::triggered, this, [this] {
        startTool(QStringLiteral("calculator"), {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),
                                                 QStringLiteral("galculator"), QStringLiteral("xcalc")});
    });
    connect(actNotepad, &QAction::triggered, this, [this] {
        startTool(QStringLiteral("notepad"), {QStringLiteral("gnome-text-editor"), QStringLiteral("gedit"),
                                              QStringLiteral("kate"), QStringLiteral("mousepad"), QStringLiteral("xedit")});
    });
    connect(actManual, &QAction::triggered, this, &TfrmMain::openManual);
    connect(actAbout, &QAction::triggered, this, &TfrmMain::showAbout);
    connect(ActPartner, &QAction::triggered, this, [this] { openForm(FormName::Partner); });
    // Everything starts disabled; a login turns the actions on.
    setLoggedInActionsEnabled(false);
}

// Everything but exit and login waits for a login.
void TfrmMain::setLoggedInActionsEnabled(bool enabled)
{
    // Logout is hidden rather than disabled. actRelogin, actExit and actAlerts are not in this
    // list and keep the state they have.
    actLogout->setVisible(enabled);
    for (QAction *action : {actSetPW, actAcountRefrush, actSystemInfo, actAccount, actTransList, actAccountList,
                            actTransfer, actNewBill, actBuyUp, actBuyDown, actCalc, actNotepad, actAbout, actManual, ActPartner})
        action->setEnabled(enabled);
    for (QAction *action : std::as_const(periodActions))
        action->setEnabled(enabled);
}

// The menu helper names each menu's own action, so the menus can be found by object name like the
// other actions.
void TfrmMain::buildMenus()
{
    menuBar()->setObjectName(QStringLiteral("actmmb"));
    const auto menu = [this](const char *name, const QString &title, const QList<QAction *> &actions) {
        QMenu *made = menuBar()->addMenu(title);
        made->menuAction()->setObjectName(QString::fromLatin1(name));
        made->addActions(actions);
        return made;
    };
    menu("actFile", QStringLiteral("文件(&W)"), {actRelogin, actLogout, actSetPW, actAcountRefrush, actSystemInfo, actExit});
    menu("actAccountInfo", QStringLiteral("账户情况(&Z)"), {actAccount, actTransList, actAccountList});
    // The bar's own entry for it, so that it has a key like the menus beside it.
    auto *transferBarItem = new QAction(QStringLiteral("银商转账(&Y)"), this);
    transferBarItem->setObjectName(QStringLiteral("actTransferBar"));
    // The bar item only forwards to actTransfer and mirrors its enabled state; enabledChanged
    // fires only on a change, so the state at this moment is copied once, disabled since
    // buildActions ran first.
    connect(transferBarItem, &QAction::triggered, actTransfer, &QAction::trigger);
    connect(actTransfer, &QAction::enabledChanged, transferBarItem, &QAction::setEnabled);
    transferBarItem->setEnabled(actTransfer->isEnabled());
    menuBar()->addAction(transferBarItem);
    QMenu *trading = menu("actTrans", QStringLiteral("在线交易(&J)"), {actNewBill, actBuyUp, actBuyDown});
    trading->addSeparator();
    QMenu *periods = trading->addMenu(QStringLiteral("K线周期"));
    periods->menuAction()->setObjectName(QStringLiteral("actPeriods"));
    // The submenu holds the same period actions as the window, so menu, keys and buttons lead to
    // the same setKLinePeriod call.
    periods->addActions(periodActions);
    menu("actTool", QStringLiteral("交易工具(&T)"), {actCalc, actNotepad, actAlerts});
    QMenu *help = menu("actHelp", QStringLiteral("平台帮助(&A)"), {actAbout, actManual});
    QMenu *languages = help->addMenu(QStringLiteral("语言"));
    languages->menuAction()->setObjectName(QStringLiteral("actLanguage"));
    auto *oneLanguage = new QActionGroup(this);
    int index = 0;
    // The group makes the three entries exclusive. When Language is still null nothing is checked
    // here; ShowLanguage checks the chosen entry later.
    for (const QString &name : {QStringLiteral("中文简体"), QStringLiteral("中文繁體"), QStringLiteral("English")}) {
        QAction *choose = languages->addAction(name);
        choose->setObjectName(QStringLiteral("actLanguage%1").arg(index));
        SetTag(*choose, kUntranslatedTag);  // each language names itself
        choose->setCheckable(true);
        choose->setChecked(Language && Language->languageIndex() == index);
        oneLanguage->addAction(choose);
        // The index is copied, so each entry switches to its own language.
        connect(choose, &QAction::triggered, this, [this, index] { chooseLanguage(index); });
        ++index;
    }

    // The context menu that contextMenuEvent pops up; it shares its actions with the menus, so
    // their enabled states follow a login too.
    pmMain = new QMenu(this);
    pmMain->setObjectName(QStringLiteral("pmMain"));
    pmMain->addAction(actNewBill);
    pmMain->addSeparator();
    pmMain->addActions({actTransfer, actSystemInfo, actTransList, actAccountList, actAccount, actAcountRefrush});
    pmMain->addSeparator();
    pmMain->addActions({actNotepad, actCalc});
    pmMain->addSeparator();
}

void TfrmMain::buildToolbar()
{
    RzToolbar1 = addToolBar(QStringLiteral("RzToolbar1"));
    RzToolbar1->setObjectName(QStringLiteral("RzToolbar1"));
    RzToolbar1->setMovable(false);
    RzToolbar1->addActions({actRelogin, actSetPW, actAcountRefrush, actSystemInfo, actAccount, actTransList,
                            actAccountList, actNewBill, actCalc, actNotepad, actAbout, actManual, ActPartner, actExit});
    // The partner button is hidden on the toolbar although its action is added to it.
    RzToolbar1->widgetForAction(ActPartner)->setVisible(false);
    // The expanding spacer pushes pnltime, the server clock set on clockTicked, to the toolbar's
    // right end.
    auto *spacer = new QWidget(RzToolbar1);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    RzToolbar1->addWidget(spacer);
    pnltime = makeLabel(QStringLiteral("pnltime"), {}, this);
    SetTag(*pnltime, kUntranslatedTag);
    RzToolbar1->addWidget(pnltime);
}

// The vertical RzSplitter1 puts the product grid beside the charts on top and the order tabs
// below.
void TfrmMain::buildLayout()
{
    RzSplitter1 = new QSplitter(Qt::Vertical, this);
    RzSplitter1->setObjectName(QStringLiteral("RzSplitter1"));
    RzSplitter2 = new QSplitter(Qt::Horizontal, RzSplitter1);
    RzSplitter2->setObjectName(QStringLiteral("RzSplitter2"));
    ADVColGProduct = makeGrid(QStringLiteral("ADVColGProduct"), RzSplitter2);
    RzSplitter2->addWidget(ADVColGProduct);
    // The ticker area goes second in RzSplitter2, so it is child 1 and takes the stretch below.
    RzSplitter2->addWidget(buildTickerArea());
    // The grid keeps its width when the window grows; the charts take the rest.
    RzSplitter2->setChildrenCollapsible(false);
    RzSplitter2->setStretchFactor(0, 0);
    RzSplitter2->setStretchFactor(1, 1);
    RzSplitter1->addWidget(RzSplitter2);
    RzSplitter1->addWidget(buildOrderArea());
    setCentralWidget(RzSplitter1);
}

// The live page stacks img1, the installation's picture, over the canvas; a QStackedLayout shows
// its first widget, the picture, until another index is made current. Qt::Widget lets the canvas
// form live inside the sheet instead of as a window of its own. tmrCanvas gets its one-second
// interval here but is not started here.
QWidget *TfrmMain::buildTickerArea()
{
    pgcntrlTicker = new QTabWidget(this);
    pgcntrlTicker->setObjectName(QStringLiteral("pgcntrlTicker"));

    auto *livePage = new QWidget(pgcntrlTicker);
    livePage->setObjectName(QStringLiteral("TabSheetLive"));
    TabSheSSX = new QTabWidget(livePage);
    TabSheSSX->setObjectName(QStringLiteral("TabSheSSX"));
    img1 = new QLabel(this);
    img1->setObjectName(QStringLiteral("img1"));
    img1->setAlignment(Qt::AlignCenter);
    SetTag(*img1, kUntranslatedTag);
    auto *liveSheet = new QWidget(TabSheSSX);
    liveSheet->setObjectName(QStringLiteral("TabSheSSXSheet"));
    SetTag(*liveSheet, kUntranslatedTag);
    canvas = new TfrmCanvas(liveSheet);
    canvas->setWindowFlags(Qt::Widget);
    auto *liveStack = new QStackedLayout(liveSheet);
    liveStack->addWidget(img1);
    liveStack->addWidget(canvas);
    TabSheSSX->addTab(liveSheet, QString());
    SetTag(*TabSheSSX, kUntranslatedTag);
    tmrCanvas = new QTimer(this);
    tmrCanvas->setInterval(1000);
    connect(tmrCanvas, &QTimer::timeout, this, &TfrmMain::tmrCanvasTimer);
    auto *liveLayout = new QVBoxLayout(livePage);
    liveLayout->setContentsMargins(0, 0, 0, 0);
    liveLayout->addWidget(TabSheSSX);
    pgcntrlTicker->addTab(livePage, QStringLiteral("实时线"));

    pgcntrlTicker->addTab(buildKLinePage(), QStringLiteral("K   线"));

    auto *buttons = new QWidget(pgcntrlTicker);
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    // Each button's tooltip is the key of the period action at the same index, which holds because
    // both loops walk kPeriodButtons in the same order and buildActions runs first. The buttons
    // start disabled.
    for (const PeriodButton &period : kPeriodButtons) {
        auto *button = new QPushButton(QString::fromLatin1(period.name), buttons);
        button->setObjectName(QStringLiteral("btn") + QString::fromLatin1(period.name));
        // As wide as their text: at the style's default width the row would hold the charts wide.
        button->setFixedWidth(button->fontMetrics().horizontalAdvance(button->text()) + 16);
        button->setToolTip(periodActions.value(int(periodButtons.size()))->shortcut().toString(QKeySequence::NativeText));
        SetTag(*button, kUntranslatedTag);
        button->setEnabled(false);
        connect(button, &QPushButton::clicked, this, [this, minutes = period.minutes] { setKLinePeriod(minutes); });
        buttonRow->addWidget(button);
        periodButtons << button;
    }
    pgcntrlTicker->setCornerWidget(buttons, Qt::TopRightCorner);
    // Both tab widgets refuse page changes without a live session.
    guardPages(*pgcntrlTicker);
    return pgcntrlTicker;
}

// Two pages: the open-orders grid alone, and the records page with the query bar above the history
// grid.
QWidget *TfrmMain::buildOrderArea()
{
    pnlBill = new QWidget(this);
    pnlBill->setObjectName(QStringLiteral("pnlBill"));
    RzPageControl1 = new QTabWidget(pnlBill);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    auto *openOrdersPage = new QWidget(RzPageControl1);
    openOrdersPage->setObjectName(QStringLiteral("TabSheetBill"));
    ADVColGBill = makeGrid(QStringLiteral("ADVColGBill"), openOrdersPage);
    auto *openOrdersLayout = new QVBoxLayout(openOrdersPage);
    openOrdersLayout->setContentsMargins(0, 0, 0, 0);
    openOrdersLayout->addWidget(ADVColGBill);
    RzPageControl1->addTab(openOrdersPage, QStringLiteral("在手订单"));
    auto *recordsPage = new QWidget(RzPageControl1);
    recordsPage->setObjectName(QStringLiteral("TabSheetHisBill"));
    auto *recordsLayout = new QVBoxLayout(recordsPage);
    recordsLayout->setContentsMargins(0, 0, 0, 0);
    recordsLayout->addWidget(buildQueryBar());
    ADVColGHisBill = makeGrid(QStringLiteral("ADVColGHisBill"), recordsPage);
    recordsLayout->addWidget(ADVColGHisBill);
    RzPageControl1->addTab(recordsPage, QStringLiteral("交易记录"));
    guardPages(*RzPageControl1);
    auto *layout = new QVBoxLayout(pnlBill);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(RzPageControl1);
    return pnlBill;
}

QWidget *TfrmMain::buildQueryBar()
{
    // The bar gets its direction picker, then its query button, then a stretch that keeps them at
    // the left.
    pnlquery = Named(new TQueryBar(this), "pnlquery");
    pnlquery->AddDirections();
    pnlquery->row->addWidget(pnlquery->btnQuery);
    pnlquery->row->addStretch();
    return pnlquery;
}

// The message label takes the free width; the permanent labels sit at the right in the order
// added: connection, server line, time. rzglyphsts1 stays hidden here.
void TfrmMain::buildStatusBar()
{
    StatusPaneMsg = makeLabel(QStringLiteral("StatusPaneMsg"), {}, this);
    rzglyphsts1 = makeLabel(QStringLiteral("rzglyphsts1"), {}, this);
    statuTime = makeLabel(QStringLiteral("statuTime"), {}, this);
    lblConnection = makeLabel(QStringLiteral("lblConnection"), {}, this);
    for (QLabel *label : {StatusPaneMsg, rzglyphsts1, statuTime, lblConnection})
        SetTag(*label, kUntranslatedTag);
    rzglyphsts1->hide();
    statusBar()->addWidget(StatusPaneMsg, 1);
    statusBar()->addPermanentWidget(lblConnection);
    statusBar()->addPermanentWidget(rzglyphsts1);
    auto *connectionWatch = new QTimer(this);
    connect(connectionWatch, &QTimer::timeout, this, &TfrmMain::showConnectionState);
    connectionWatch->start(1000);
    // Run once at once, so the label is filled before the timer's first tick a second later.
    showConnectionState();
    statusBar()->addPermanentWidget(statuTime);
}

// The session reads as logged in while SessionAlive, as reconnecting once sessionStarted is set,
// otherwise as none. Feed data exists only when the desk has a TickStore; a LastTickSteadyMs of 0
// means no tick yet and leaves the age empty.
void TfrmMain::showConnectionState()
{
    const SessionState session = SessionAlive ? SessionState::LoggedIn
                                 : sessionStarted ? SessionState::Reconnecting
                                                  : SessionState::None;
    FeedState feed;
    if (const TickStore *store = desk.Store()) {
        feed.started = true;
        feed.alive = store->FeedAlive;
        if (const qint64 last = store->LastTickSteadyMs; last > 0)
            feed.lastTickAgeSeconds = (TickStore::SteadyNowMs() - last) / 1000;
    }
    // A feed that delivered and has been down for a while is cut; one still making its first
    // connection is not, nor one whose ticks come before its watchdog has seen it connected.
    constexpr qint64 kCutAfterSeconds = 2;
    // An empty age counts as 0, so a feed that never ticked is not cut; one down with its last
    // tick 2500 ms old is, at 1999 ms it is not.
    const bool feedCut = feed.started && !feed.alive && feed.lastTickAgeSeconds.value_or(0) >= kCutAfterSeconds;
    chartTabs->SetFeedCut(feedCut);
    canvas->SetFeedCut(feedCut);
    const QString text = ConnectionStatusText(session, feed);
    // The text is set only when it changed, so the label is not redone every second.
    if (lblConnection->text() != text)
        lblConnection->setText(text);
    // Before any session nothing is stale; after one started, prices are stale while not logged in
    // or while the feed is cut.
    markPricesStale(sessionStarted && (session != SessionState::LoggedIn || feedCut), feedCut);
}

// ProbeSession runs only on the step from not cut to cut while the session is alive, so once per
// cut. feedWasCut follows every call, the repaint of both grids only a change of stale.
void TfrmMain::markPricesStale(bool stale, bool feedCut)
{
    // The feed and the trading server often go down together: the session is asked at once
    // rather than at the next call, so that it reads as lost within moments too.
    if (feedCut && !feedWasCut && SessionAlive)
        desk.DataModule().ProbeSession();
    feedWasCut = feedCut;
    if (stale == pricesStale)
        return;
    pricesStale = stale;
    ADVColGProduct->viewport()->update();
    ADVColGBill->viewport()->update();
}

// Unknown and later-found outcomes also go to the settlement notices; sent and refused orders only
// reach the status bar.
void TfrmMain::connectOrderNews()
{
    connect(&desk, &TradingDesk::orderSent, this, [this](const SentOrder &sent) {
        showOrderNews(LanguageText(kOrderSentText).arg(SentOrderText(sent)), false);
    });
    connect(&desk, &TradingDesk::orderAccepted, this, &TfrmMain::showAcceptedOrder);
    connect(&desk, &TradingDesk::orderRefused, this, [this](const SentOrder &sent, const QString &why) {
        // The refused text takes two arguments, the order and the server's reason.
        showOrderNews(LanguageText(kOrderRefusedText).arg(SentOrderText(sent), why), false);
    });
    connect(&desk, &TradingDesk::orderOutcomeUnknown, this, [this](const SentOrder &sent) {
        showOrderNews(LanguageText(kOutcomeUnknownText).arg(SentOrderText(sent)), true);
    });
    connect(&desk, &TradingDesk::orderOutcomeFound, this, [this](const SentOrder &sent, bool placed) {
        showOrderNews(LanguageText(placed ? kFoundPlacedText : kFoundNotPlacedText).arg(SentOrderText(sent)), true);
    });
}

// The status bar tells what became of the latest order; what the trader must not miss stays a
// while among the notices too.
void TfrmMain::showOrderNews(const QString &text, bool notice)
{
    // A new message replaces the one shown, and each goes after 15 s.
    statusBar()->showMessage(text, kOrderNewsMilliseconds);
    if (notice)
        settlementNotices->ShowLine(text);
}

// The box the settings ask for names the order, and goes when the order closes.
void TfrmMain::showAcceptedOrder(const PlacedOrder &placed)
{
    // The open price is written with six decimals and then cut to the product's digits by
    // PriceText; without a listing price and close time show "-".
    const std::optional<ListedOrder> &listed = placed.listed;
    const QString price = listed ? PriceText(QString::number(listed->openPrice, 'f', 6), digitsOf(placed.sent.product))
                                 : QStringLiteral("-");
    const QString closes = listed ? listed->closes.toString(QStringLiteral("HH:mm:ss")) : QStringLiteral("-");
    const QString text = LanguageText(kOrderPlacedText).arg(SentOrderText(placed.sent), price, closes);
    showOrderNews(text, false);
    if (!desk.Settings().ShowOrderDialog)
        return;
    auto *box = new QMessageBox(QMessageBox::Information, LanguageText(1111), text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("OrderPlacedBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    // The box lives until the listed close time by the server clock, and at least a second: a
    // close already past gives a negative span and so 1000 ms. Without a listing it stays 15 s.
    // The timer is bound to the box, so a box the trader closed first is not closed again.
    const qint64 untilClose = listed ? ServerTime().msecsTo(listed->closes) : kOrderNewsMilliseconds;
    QTimer::singleShot(std::max<qint64>(untilClose, 1000), box, &QWidget::close);
    box->show();
}

// Pages change only while a session is alive; a refused change goes back to the page shown.
void TfrmMain::guardPages(QTabWidget &pages)
{
    // Each tab widget gets its own lambda, whose shown starts at page 0, the current page when the
    // guard is set. The QSignalBlocker keeps the reset from coming back into this slot.
    connect(&pages, &QTabWidget::currentChanged, this, [&pages, shown = 0](int index) mutable {
        if (SessionAlive || index == shown) {
            shown = index;
            return;
        }
        const QSignalBlocker blocker(pages);
        pages.setCurrentIndex(shown);
    });
}

// Only scheme 1 repaints anything; every other value leaves the default palettes. The grids go
// black with white text and red selection, and the period buttons get the same colours.
void TfrmMain::applyColourScheme()
{
    if (ColorScheme != 1)
        return;
    QPalette grids = ADVColGProduct->palette();
    grids.setColor(QPalette::Base, Qt::black);
    grids.setColor(QPalette::Text, Qt::white);
    grids.setColor(QPalette::Highlight, Qt::red);
    grids.setColor(QPalette::HighlightedText, Qt::white);
    grids.setColor(QPalette::Button, kDarkPanelColor);
    grids.setColor(QPalette::ButtonText, Qt::white);
    for (QTableWidget *grid : {ADVColGProduct, ADVColGBill, ADVColGHisBill})
        grid->setPalette(grids);
    QPalette buttons = grids;
    for (QPushButton *button : periodButtons)
        button->setPalette(buttons);
    // The date and type pickers get a grey base with white text instead of the grids' black.
    QPalette pickers = palette();
    pickers.setColor(QPalette::Base, QColor(120, 120, 120));
    pickers.setColor(QPalette::Text, Qt::white);
    for (QWidget *picker : std::initializer_list<QWidget *>{pnlquery->DTPStartD, pnlquery->DTPStartT, pnlquery->DTPEndD,
                                                          pnlquery->DTPEndT, pnlquery->cbbstype})
        picker->setPalette(pickers);
    PaintDarkPanel(*pgcntrlTicker);
    PaintDarkPanel(*pnl1);
    // The live-line page: its sheet behind the picture and the line.
    for (QWidget *livePage : {TabSheSSX->widget(0), static_cast<QWidget *>(img1)}) {
        // Without autoFillBackground the black Window colour would not be painted.
        livePage->setAutoFillBackground(true);
        QPalette black = livePage->palette();
        black.setColor(QPalette::Window, Qt::black);
        livePage->setPalette(black);
    }
}

// Runs its body on the first show only. The layout is restored 100 ms later, after the show, since
// the defaults in restoreLayout read the splitters' current sizes.
void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (layoutRestored)
        return;
    layoutRestored = true;
    LivePeriod = 60;
    KLinePeriod = 5;
    menuBar()->setStyleSheet(QStringLiteral("QMenuBar { background-color: rgb(171, 225, 237); }"));
    QTimer::singleShot(100, this, &TfrmMain::restoreLayout);
}

// With no saved value the top part is the splitter's height less 310: at 900 that gives 590 on top
// and 310 below. A saved top larger than the height leaves 0 below rather than a negative size.
void TfrmMain::restoreLayout()
{
    const int top = zorSettings.ReadInteger(kUserSection, QStringLiteral("Splitter1"), RzSplitter1->height() - 310);
    const int left = zorSettings.ReadInteger(kUserSection, QStringLiteral("Splitter2"), 440);
    RzSplitter1->setSizes({top, std::max(RzSplitter1->height() - top, 0)});
    RzSplitter2->setSizes({left, std::max(RzSplitter2->width() - left, 0)});
    // Both order grids get the same width from one key; a grid without that column is skipped.
    for (const SavedColumn &saved : kSavedColumns) {
        const int width = zorSettings.ReadInteger(kColumnSection, QString::fromLatin1(saved.key), saved.defaultWidth);
        for (QTableWidget *grid : {ADVColGBill, ADVColGHisBill}) {
            const int column = columnNamed(*grid, QString::fromLatin1(saved.column));
            if (column >= 0)
                grid->setColumnWidth(column, width);
        }
    }
}

void TfrmMain::saveLayout()
{
    // value(0) gives 0 for a splitter without children.
    zorSettings.WriteInteger(kUserSection, QStringLiteral("Splitter1"), RzSplitter1->sizes().value(0));
    zorSettings.WriteInteger(kUserSection, QStringLiteral("Splitter2"), RzSplitter2->sizes().value(0));
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Splitter3 keeps the width of the window's screen, of the primary screen when the window has
    // none, and 0 when there is no screen at all.
    zorSettings.WriteInteger(kUserSection, QStringLiteral("Splitter3"), screen ? screen->geometry().width() : 0);
    // Widths are read from the open-orders grid only, and restoreLayout gives them to both grids.
    for (const SavedColumn &saved : kSavedColumns) {
        const int column = columnNamed(*ADVColGBill, QString::fromLatin1(saved.column));
        if (column >= 0)
            zorSettings.WriteInteger(kColumnSection, QString::fromLatin1(saved.key), ADVColGBill->columnWidth(column));
    }
}

// The session is over already. What a close keeps is kept, the user reads why, and the terminal
// ends when the notice is answered or after a while, whoever is at the desk.
void TfrmMain::EndByOperator(const QString &reason)
{
    // A failing save does not stop the end.
    try {
        saveLayout();
    } catch (const std::exception &) {
        // Ending goes on: the layout is only a convenience.
    }
    stopLiveLine();
    desk.StopSubmission();
    // A reason of only spaces counts as none and gets the stock text.
    const QString why = reason.trimmed().isEmpty() ? LanguageText(kNoReasonText) : reason.trimmed();
    auto *notice = new QMessageBox(QMessageBox::Information, LanguageText(1111), LanguageText(kOperatorEndedText).arg(why),
                                   QMessageBox::Ok, this);
    notice->setObjectName(QStringLiteral("ShutdownNotice"));
    notice->setAttribute(Qt::WA_DeleteOnClose);
    // finished comes both from the OK button and from the timed accept, so the terminal ends
    // either way; the calls are ended before the quit.
    connect(notice, &QDialog::finished, this, [this] {
        desk.DataModule().EndCalls();  // a window still open must not wait on the server as it closes
        QCoreApplication::quit();
    });
    // The timer is bound to the notice; once the notice is closed and deleted the timed accept
    // does not come.
    QTimer::singleShot(kShutdownNoticeMilliseconds, notice, &QDialog::accept);
    notice->open();
}

// closeQuestion, when set, takes the place of the question box. A "No" leaves the window open; a
// "Yes" saves the layout and stops the live line and order submission before the close goes on,
// but, unlike EndByOperator, does not end the data module's calls.
void TfrmMain::closeEvent(QCloseEvent *event)
{
    const bool quit = closeQuestion ? closeQuestion()
                                    : QMessageBox::question(this, LanguageText(1113), LanguageText(1112),
                                                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    if (!quit) {
        event->ignore();
        return;
    }
    try {
        saveLayout();
    } catch (const std::exception &) {
        // Closing goes on: the layout is only a convenience.
    }
    stopLiveLine();
    desk.StopSubmission();
    event->accept();
}

void TfrmMain::contextMenuEvent(QContextMenuEvent *event)
{
    // The popup opens at the mouse wherever no child takes the event.
    pmMain->popup(event->globalPos());
}

void TfrmMain::connectDataModule()
{
    TDM &dm = desk.DataModule();
    // Info and error texts from the data module go to the shared message boxes.
    connect(&dm, &TDM::infoMessage, this, [](const QString &text) { ShowInfo(text); });
    connect(&dm, &TDM::errorMessage, this, [](const QString &text) { ShowError(text); });
    connect(&dm, &TDM::clockTicked, this, [this](const QDateTime &clock) {
        pnltime->setText(clock.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    });
    // Without a readable server clock the terminal shows the text and exits with code 0.
    connect(&dm, &TDM::serverClockUnreadable, this, [] {
        ShowInfo(LanguageText(1001));
        QApplication::exit(0);
    });
    connect(&dm, &TDM::broadcastsArrived, this, &TfrmMain::WMBroadcast);
    connect(&desk, &TradingDesk::openOrdersChanged, this, &TfrmMain::fixBilldata);
    connect(&desk, &TradingDesk::pricesRefreshed, this, &TfrmMain::refreshGrids);
    connect(&desk, &TradingDesk::ordersSettled, settlementNotices, &SettlementNotices::Show);
    connectChartOrders();
    connectChartTrading();
    // An operator shutdown is handled by EndByOperator after the session is already gone.
    connect(&dm, &TDM::shutDownOrdered, this, &TfrmMain::EndByOperator);
}

// After a successful login: the feed, once, from the products the login loaded.
void TfrmMain::ReleaseWorkers()
{
    // The destructor calls this too.
    stopLiveLine();
    desk.StopWorkers();
}

// Message 2027: broadcasts are waiting. They are shown beside the trading, never in its way: the
// window waits for nobody and takes no focus from an order being typed.
void TfrmMain::WMBroadcast()
{
    // The broadcast lock is held only while the message set is read and is released before any
    // window is made. Without an open, non-empty set nothing is shown.
    try {
        bool any = false;
        {
            TDM &dm = desk.DataModule();
            QMutexLocker locker(&dm.BroadcastLock());
            any = dm.CDSmsg.Active() && !dm.CDSmsg.IsEmpty();
        }
        if (!any)
            return;
        // A window is made only when arrivedBroadcasts is empty; otherwise the open one is shown
        // and raised again, and it shows without taking focus.
        if (!arrivedBroadcasts) {
            arrivedBroadcasts = new TfrmBroadCast(desk.DataModule(), this);
            arrivedBroadcasts->setAttribute(Qt::WA_DeleteOnClose);
            arrivedBroadcasts->setAttribute(Qt::WA_ShowWithoutActivating);
            arrivedBroadcasts->setWindowModality(Qt::NonModal);
        }
        arrivedBroadcasts->show();
        arrivedBroadcasts->raise();
    } catch (const std::exception &) {
        // The next broadcast tries again.
    }
}

void TfrmMain::openForm(const QString &name)
{
    // The forms are looked up and shown by TMiddle, the window only passes their names.
    TMiddle::instance().ShowForm(name);
}

// The whole terminal speaks the chosen language from now on, and from the next start too.
void TfrmMain::chooseLanguage(int index)
{
    // Without a language pack nothing changes and nothing is stored.
    if (!Language)
        return;
    SwitchLanguage(index);
    // The index is stored under "LG" in the user section.
    zorSettings.WriteInteger(kUserSection, QStringLiteral("LG"), index);
    ShowLanguage();
    fixBilldata();  // the open orders' periods are named in the language
}

void TfrmMain::ShowLanguage()
{
    if (!Language || !Language->loaded())
        return;  // without a pack the window keeps its own texts rather than empty ones
    ApplyLanguage(*this);
    // The server-line label gets its text only once a session has started.
    if (sessionStarted)
        rzglyphsts1->setText(LanguageText(1017) + serverLineLabel());
    fitProductHeaders();
    // The entry for the pack's index is checked again, which also covers the build in the
    // constructor when Language was still null.
    if (Language)
        if (QAction *chosen = findChild<QAction *>(QStringLiteral("actLanguage%1").arg(Language->languageIndex())))
            chosen->setChecked(true);
    // The connection label is rebuilt so that its text follows the new language.
    showConnectionState();
}

// Money moves on the broker's page; the account is read again once the window closes.
void TfrmMain::openFundWindow()
{
    // A practice login only gets a notice; no form opens and no reload is asked for.
    if (LoginSimulate) {
        ShowInfo(LanguageText(kPracticeTransferText));
        return;
    }
    openForm(FormName::AmountManage);
    desk.RequestReload();
}

QString TfrmMain::titleBase() const
{
    // DecodeField may throw DecodeError, which ShowSysInfo catches.
    return DecodeField(SysInfo.windowTitle);
}

// The last byte of the first server's address.
QString TfrmMain::serverLineLabel() const
{
    // The fourth byte is written as a plain number, so a byte value of 27 gives "27".
    return QString::number(SysInfo.superTcpServer.address[3]);
}

void TfrmMain::ShowSysInfo()
{
    // The icon and the picture are set only when the image list holds them.
    if (SysInfoImages.size() > ApplicationIcon)
        setWindowIcon(QIcon(QPixmap::fromImage(SysInfoImages[ApplicationIcon])));
    if (SysInfoImages.size() > MainWindowPicture)
        img1->setPixmap(QPixmap::fromImage(SysInfoImages[MainWindowPicture]));
    try {
        setWindowTitle(titleBase());
    } catch (const DecodeError &error) {
        WriteLog(QStringLiteral("TfrmMain.FormCreate") + QString::fromLocal8Bit(error.what()));
    }
}
