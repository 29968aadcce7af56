#pragma once
// The trading desk without its windows. The windows show and ask; the desk holds what they show
// (the desk's settings, the trading limits, the products, the open-order totals) and does what
// they ask (check and submit an order, reload the account, query trade records), and it starts
// and stops the workers: the ticker feed with its tick store, pruner and history loader, the live
// grid refresher, the order submission thread and the data module's reconnect thread.
//
// Where things go:
// - An order: the order window checks it (Check, TradingTimeRefusal) and hands it to submit().
//   The desk appends it to the data module's order dataset and raises the request of the
//   submission thread `TsetBill`, which every 500 ms sends what was appended meanwhile as one
//   "888802" save (TDM::saveDataP_asyc) without waiting. The data module's answer timer
//   (`tmrsetBill`) takes the server's answer; when it accepted, the open orders ("888801") and
//   the balances ("888Q03") are reloaded, the desk adds up the open orders again
//   (openOrdersChanged: the grids) and tells every order of that send its answer (the callback
//   given to submit()). Refusals, the desk's own or the server's, reach the callback too. An
//   order whose answer was lost on the way back is told that its outcome is not known; once the
//   session is back the desk looks it up in the open orders and the trade records
//   (SentOrders.h) and tells it again whether it was placed.
// - A relogin after a lost session reloads the open orders and the account: what the server
//   holds may have changed meanwhile. An open order that left without a settlement record is
//   reported as vanished.
// - A tick: feed socket -> TickStore (tick lists, last prices). Once a second the live grid
//   refresher `TFixAdv` hands the prices on (pricesRefreshed: the grids' prices and live
//   results); when an open order reaches its close time, or the user asks (RequestReload), it
//   reloads the open orders and the account (openOrdersChanged).
// - The account: the record the login read (StartSession), then the reloads above and the
//   server's settlement event (TDM::accountChanged, and a reload of the open orders), each ending
//   in openOrdersChanged. Orders that left the open orders are looked up in the trade records
//   and reported with their results (ordersSettled).
//
// Threads: the desk lives on the GUI thread and emits its signals and calls its callbacks there;
// the workers hand their results over with queued calls.

#include "dataset/ClientDataSet.h"
#include "serverlink/UDM.h"
#include "trading/OrderRules.h"
#include "trading/ProductTable.h"
#include "trading/SentOrders.h"
#include "trading/TradingRules.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

class IniFile;
class TAcceptTick;
class TFixAdv;
class TickDispatcher;
class TickStore;
class TsetBill;
struct TSysInfoRecord;

// The operator's settings (Custom.ini) that the desk and its order window follow.
struct DeskSettings {
    bool ShowOrderDialog = true;  // [dzdialog] "setbill": tell the user when an order was accepted
    bool AmountInput = true;      // [nomal] "AmountInput": false, the amount comes from the quick buttons only
    QStringList QuickAmounts;     // [nomal] "btnamount": five amounts
    QString FundPage;             // [nomal] "ws": the fund page's address, scrambled; empty, the system information's

    static DeskSettings From(const IniFile &custom);
};

// What became of one submitted order. An order whose answer was lost hears {known = false}
// first, and its outcome once the desk has looked it up.
struct OrderAnswer {
    bool accepted = false;
    QString message;  // why not: the desk's warning or the server's message
    bool known = true;
};
using OrderAnswered = std::function<void(const OrderAnswer &)>;

// Open orders and their amounts together.
struct OrderTotals {
    int count = 0;
    double amount = 0;
};

// An order that left the open orders because the server settled it, with its result.
struct SettledOrder {
    qint64 billid = 0;
    QString product;    // "SymbolName"
    QString direction;  // "itypeName"
    double amount = 0;
    QDateTime opened;
    std::optional<double> result;  // "Profitloss"; none when the trade records did not tell
    bool vanished = false;         // the trade records were read and do not hold it
    std::optional<double> settlePrice{};  // "ClosePrice" and "Dtclose" of the trade records, when they tell
    QDateTime closed{};
};

// An order the server accepted, as the open orders list it when they show it.
struct PlacedOrder {
    SentOrder sent;
    std::optional<ListedOrder> listed;
};

class TradingDesk : public QObject {
    Q_OBJECT

public:
    // `installFolder` keeps "system.dat", the parameters of the last login.
    TradingDesk(TDM &dm, const DeskSettings &settings, const QString &installFolder);
    ~TradingDesk() override;

    TDM &DataModule() const { return dataModule; }
    const DeskSettings &Settings() const { return settings; }

    // ---- after a login ----
    // The desk's part of the start sequence, with the account record the login read: the
    // account, the trading parameters, the products, the open-order totals, the reconnect and
    // submission threads.
    void StartSession(const QByteArray &account);
    // The ticker feed with its history loader and the live grid refresher, once; `charts` (may
    // be null) receives every tick and must outlive the desk's workers.
    void StartFeed(const TSysInfoRecord &installation, TickDispatcher *charts);
    // Stops the submission thread; the main window does so when it closes.
    void StopSubmission();
    // Stops every worker; the program does so before the data module goes.
    void StopWorkers();

    // ---- what the windows show ----
    const TradingParameters &Limits() const { return limits; }
    const QString &AccountName() const { return accountName; }
    // The products: `CDSproduct`, a copy of the base load's products in the order "ord".
    ClientDataSet &Products() { return CDSproduct; }
    // The products table, built at the first session.
    const ProductTable *getTable() const { return products ? &*products : nullptr; }
    // The feed symbol of product number `symbol`; empty when there is none.
    QString FeedSymbolOf(int symbol) const { return products ? products->FeedSymbolOf(symbol) : QString(); }
    int OpenOrderCount() const { return openOrders.count; }
    double OpenOrderAmount() const { return openOrders.amount; }
    // The open orders of each product, by the product's display name ("SymbolName").
    const QHash<QString, OrderTotals> &OpenOrdersByProduct() const { return openOrdersByProduct; }
    // The order window's period last chosen; it survives from one order window to the next.
    int LastPeriodIndex = 0;
    TAcceptTick *Feed() const { return feed.get(); }
    TickStore *Store() const;

    // ---- rules ----
    // The warning when the server clock is outside the trading days and hours.
    std::optional<QString> TradingTimeRefusal() const;
    // The order window's item text for `minutes`: the period and its next close time.
    QString GetCbbTimeFreamText(int minutes) const;
    // The limits and the open orders against the amount and period as typed.
    std::optional<OrderRefusal> Check(const QString &amountText, const QString &periodText) const;
    // Whether the order dataset holds its template, so that an order can be appended.
    bool OrderTableReady() const;

    // ---- what the windows ask ----
    // Checks `order` (limits, open orders, trading hours) and submits it; `answered` hears its
    // refusal at once, or the answer of the send that carried it. False when it was refused here.
    bool submit(const NewOrder &order, OrderAnswered answered = {});
    // The next pass of the refresher reloads the open orders and the account.
    void RequestReload();
    // Makes sure the account dataset holds the one account record, reloading it off the GUI
    // thread when it does not (two attempts), and takes its balances; `done` hears whether it does.
    void WithAccount(std::function<void(bool ready)> done);
    // Makes sure the order dataset holds its template, loading it off the GUI thread when it does
    // not; `done` hears whether it does.
    void WithOrderTable(std::function<void(bool ready)> done);
    // The trade records ("888Q01") between two times, of one direction ("0", "1"; "2" all), off the
    // GUI thread; `done` receives the table, empty when the query failed.
    void QueryTradeRecords(const QDateTime &start, const QDateTime &end, const QString &direction,
                           std::function<void(const QByteArray &records)> done);

signals:
    // The open orders and the balances were loaded again, and the totals follow them.
    void openOrdersChanged();
    // Every pass of the refresher: the latest price text of each product, by its display name.
    void pricesRefreshed(const QHash<QString, QString> &pricesByName);
    // Open orders that are gone since the last load, settled, with their results.
    void ordersSettled(const QList<SettledOrder> &orders);
    // An order passed the desk's checks and is on its way to the server.
    void orderSent(const SentOrder &order);
    // The server accepted an order (after the reload of the open orders).
    void orderAccepted(const PlacedOrder &order);
    // The server refused an order, with its reason.
    void orderRefused(const SentOrder &order, const QString &why);
    // An order's answer was lost: whether it was placed is looked up once the session is back.
    void orderOutcomeUnknown(const SentOrder &order);
    // What the look-up found of an order whose answer was lost.
    void orderOutcomeFound(const SentOrder &order, bool placed);

private:
    void reloadAccount(const QByteArray &account);
    void loadTradingParameters();
    void loadProducts();
    void addUpOpenOrders();
    void noticeSettledOrders(const QHash<qint64, SettledOrder> &stillOpen);
    void lookUpResults(QList<SettledOrder> settled);
    QByteArray loadTradeRecords(const QDateTime &start, const QDateTime &end, const QString &direction);
    ClientDataSet readTradeRecords(const QDateTime &start, const QDateTime &end, const QString &direction);
    void publishCloseTimes();
    void takeReload(ClientDataSet openOrders, const QByteArray &account);
    void takeBalances();
    void startRefresher();
    std::optional<QString> refusalOf(const NewOrder &order) const;
    void appendOrder(const NewOrder &order, OrderAnswered answered);
    TDM::SaveAnswered takeSent();
    void tellAnswer(const SentOrder &sent, const OrderAnswered &answered, const TDM::SaveAnswer &answer);
    void lookUpUnknownOrders();
    void resolveUnknownOrders(ClientDataSet &open, ClientDataSet &records, qsizetype asked);
    void joinQueries();

    TDM &dataModule;
    const DeskSettings settings;
    const QString installFolder;
    TradingParameters limits;
    QString accountName;
    ClientDataSet CDSproduct;
    std::optional<ProductTable> products;
    OrderTotals openOrders;
    QHash<QString, OrderTotals> openOrdersByProduct;
    QHash<qint64, SettledOrder> openBills;  // as last loaded, by "billid"
    // An order appended and not yet answered, or answered without a known outcome.
    struct PendingOrder {
        SentOrder sent;
        OrderAnswered answered;
    };
    QList<PendingOrder> appendedOrders;  // guarded by the data module's SetBillLock()
    QList<PendingOrder> unknownOrders;   // answers lost, to be looked up
    QSet<qint64> takenBills;             // listed orders already found for a sent one
    QTimer outcomeLookup;                // looks the unknown orders up while there are any
    QElapsedTimer sinceUnknownAnswer;    // the server gets a moment to store what reached it
    bool lookUpRunning = false;
    std::unique_ptr<TAcceptTick> feed;
    std::unique_ptr<TFixAdv> liveRefresher;
    std::unique_ptr<TsetBill> orderSubmission;
    std::jthread accountReload;
    std::jthread tradeRecordQuery;
    std::jthread settlementQuery;
    std::jthread outcomeQuery;
    std::jthread orderTableLoad;
};
