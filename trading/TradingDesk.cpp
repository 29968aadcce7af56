/*
 * Runs the trading desk behind its windows. StartSession loads the account, the saved or server
 * trading parameters, the products and the open-order totals, then starts the reconnect and
 * submission threads; StartFeed later adds the ticker feed and the refresher, and StopWorkers
 * takes them all down again. An order is checked, appended to CDSsetbill under SetBillLock() and
 * taken in batches by the submission thread through takeSent. Each send's answer comes back to
 * this thread in tellAnswer, and orders whose answer was lost are polled by outcomeLookup. Reloads
 * from the refresher arrive as queued calls in takeReload, which sums the open orders again and
 * compares them with the last load to find settled orders.
 */
#include "trading/TradingDesk.h"

#include "marketdata/ServerClock.h"
#include "marketdata/UAcceptTick.h"
#include "serverlink/USession.h"
#include "shell/IniFile.h"
#include "shell/RunLog.h"
#include "shell/ULanguage.h"
#include "shell/WorkerCall.h"
#include "trading/UFixAdv.h"
#include "trading/UsetBill.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace {

// File name only; loadTradingParameters joins it to installFolder.
const QString kSavedParameters = QStringLiteral("system.dat");
constexpr int kOutcomeUnknownText = 3402;
constexpr int kNotPlacedText = 3404;
// The texts without a language pack.
const QString kOutcomeUnknownChinese = QStringLiteral("订单结果未知：连接中断，恢复后将查询 %1 是否已下单。");
const QString kNotPlacedChinese = QStringLiteral("已查明：%1 未下单。");
// Interval of outcomeLookup: lookUpUnknownOrders runs once a beat while unknown orders remain.
constexpr std::chrono::milliseconds kLookUpBeat(1000);
// An order that reached a server as its answer was lost is stored within moments of the server
// answering again; the look-up waits that long after the last lost answer.
constexpr qint64 kLookUpGraceMs = 3000;

// An inactive dataset, or one with zero or several records, does not count as holding the record.
bool holdsOneRecord(const ClientDataSet &dataSet)
{
    return dataSet.Active() && dataSet.RecordCount() == 1;
}

}  // namespace

// Missing keys fall back to: dialog shown, amount input on, the quick amounts "10,50,100,500,1000"
// as parsed by QuickAmountsFrom, and an empty fund page.
DeskSettings DeskSettings::From(const IniFile &custom)
{
    DeskSettings settings;
    settings.ShowOrderDialog = custom.ReadBool(QStringLiteral("dzdialog"), QStringLiteral("setbill"), true);
    settings.AmountInput = custom.ReadBool(QStringLiteral("nomal"), QStringLiteral("AmountInput"), true);
    settings.QuickAmounts = QuickAmountsFrom(
        custom.ReadString(QStringLiteral("nomal"), QStringLiteral("btnamount"), QStringLiteral("10,50,100,500,1000")));
    settings.FundPage = custom.ReadString(QStringLiteral("nomal"), QStringLiteral("ws"), QString());
    return settings;
}

// outcomeLookup is only configured here; it first starts when tellAnswer queues a lost answer.
TradingDesk::TradingDesk(TDM &dm, const DeskSettings &deskSettings, const QString &folder)
    : dataModule(dm)
    , settings(deskSettings)
    , installFolder(folder)
{
    // The settlement event sums CDSBill as it stands and tells the grids; it reloads nothing
    // itself.
    connect(&dm, &TDM::accountChanged, this, [this] {
        addUpOpenOrders();
        emit openOrdersChanged();
    });
    // A settled order leaves the open orders at once, not at the refresher's next due time.
    connect(&dm, &TDM::ordersSettled, this, &TradingDesk::RequestReload);
    // While the session was lost the server may have settled orders, or lost them.
    connect(&dm, &TDM::loggedInAgain, this, &TradingDesk::RequestReload);
    outcomeLookup.setObjectName(QStringLiteral("outcomeLookup"));
    outcomeLookup.setInterval(kLookUpBeat);
    connect(&outcomeLookup, &QTimer::timeout, this, &TradingDesk::lookUpUnknownOrders);
}

TradingDesk::~TradingDesk()
{
    // Stops the threads before any member is destroyed, because their lambdas capture this.
    StopWorkers();
}

// ---------------------------------------------------------------- session

void TradingDesk::StartSession(const QByteArray &account)
{
    // The account comes first so that CustID and the names are set before anything uses them.
    reloadAccount(account);
    loadTradingParameters();
    loadProducts();
    // With openBills empty, the first sum below finds no settled orders, so a new account starts
    // without reports.
    openBills.clear();  // another account's orders are not this one's settlements
    takenBills.clear();
    addUpOpenOrders();
    try {
        // The submission thread is created once and kept across later sessions; either failure
        // here is only logged.
        dataModule.StartReConnect();
        if (!orderSubmission)
            orderSubmission = std::make_unique<TsetBill>(dataModule, [this] { return takeSent(); });
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TfrmMain.initThread setBillBut(True)") + ErrorText(error));
    }
}

void TradingDesk::reloadAccount(const QByteArray &account)
{
    try {
        ClientDataSet &users = dataModule.CDSUersInfo;
        // Zeroed before SetData, so a failing or empty account record leaves both balances at
        // zero.
        dataModule.AccountBalance = 0;
        dataModule.BonusBalance = 0;
        users.SetData(account);
        if (users.Active() && !users.IsEmpty()) {
            CustID = users.FieldByName(QStringLiteral("Custid")).AsInteger();
            accountName = users.FieldByName(QStringLiteral("sname")).AsString();
            LoginUserID = users.FieldByName(QStringLiteral("userid")).AsString();
            // A null balance keeps the zeroes set above.
            if (!users.FieldByName(QStringLiteral("balance")).IsNull())
                takeBalances();
        }
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("DM.getData(CDSUersInfo, 100215); //刷新账户信息") + ErrorText(error));
    }
}

// The login loaded the parameters; a copy without their names is kept in "system.dat" for the
// times the server cannot give them.
void TradingDesk::loadTradingParameters()
{
    // Reset first, so that any failure below leaves the default limits.
    limits = {};
    try {
        ClientDataSet &parameters = dataModule.CDSsysconf;
        const QString saved = QDir(installFolder).filePath(kSavedParameters);
        // With server parameters, a copy with every "PName" blanked is saved; without them, the
        // saved file is loaded into CDSsysconf instead.
        if (parameters.Active() && !parameters.IsEmpty()) {
            ClientDataSet copy;
            copy.SetData(parameters.Data());
            for (copy.First(); !copy.Eof(); copy.Next()) {
                copy.Edit();
                copy.FieldByName(QStringLiteral("PName")).SetValue(QString());
                copy.Post();
            }
            // Merges the edits into the data so that the saved file holds the blanked names.
            copy.MergeChangeLog();
            copy.SaveToFile(saved);
        } else if (QFileInfo::exists(saved)) {
            parameters.LoadFromFile(saved);
        }
        limits = TradingParameters::From(parameters);
    } catch (const std::exception &) {
        // No parameters: no limits and no default amount.
    }
}

void TradingDesk::loadProducts()
{
    try {
        // An empty snapshot keeps whatever CDSproduct held before.
        if (!dataModule.ProductSnapshot.isEmpty()) {
            CDSproduct.SetData(dataModule.ProductSnapshot);
            CDSproduct.SetIndexFieldNames(QStringLiteral("ord"));
        }
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TfrmMain.initUmain") + ErrorText(error));
    }
    // The table is built once, at the first session where building succeeds; later sessions
    // refresh CDSproduct but not the table.
    if (products)
        return;
    try {
        products = ProductTable::From(CDSproduct);
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral(" TfrmMain.getTable ") + ErrorText(error));
    }
}

// The totals the order window checks and the product grid shows, and the close times the
// refresher watches.
void TradingDesk::addUpOpenOrders()
{
    ClientDataSet &bills = dataModule.CDSBill;
    // An inactive dataset leaves the totals, openBills and the close times as they were.
    if (!bills.Active())
        return;
    QHash<qint64, SettledOrder> stillOpen;
    try {
        // The count comes from RecordCount; the amount is summed in the loop.
        openOrders = {bills.RecordCount(), 0};
        openOrdersByProduct.clear();
        // The fields are found once: this runs on the GUI thread after every reload.
        const Field amountField = bills.FieldByName(QStringLiteral("amount"));
        const Field productField = bills.FieldByName(QStringLiteral("SymbolName"));
        const Field billField = bills.FieldByName(QStringLiteral("billid"));
        const Field directionField = bills.FieldByName(QStringLiteral("itypeName"));
        const Field openedField = bills.FieldByName(QStringLiteral("Dtopen"));
        for (bills.First(); !bills.Eof(); bills.Next()) {
            const double amount = amountField.AsFloat();
            const QString product = productField.AsString();
            openOrders.amount += amount;
            OrderTotals &totals = openOrdersByProduct[product];
            ++totals.count;
            totals.amount += amount;
            const qint64 billid = billField.AsLargeInt();
            // Keyed by billid; a repeated billid keeps the last record.
            stillOpen.insert(billid, {billid, product, directionField.AsString(), amount, openedField.AsDateTime(), std::nullopt});
        }
        // Only a list read whole tells which orders left it.
        noticeSettledOrders(stillOpen);
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral(" TfrmMain.fixBilldata") + ErrorText(error));
    }
    // Published even after a failure, from whatever CDSBill holds.
    publishCloseTimes();
}

void TradingDesk::noticeSettledOrders(const QHash<qint64, SettledOrder> &stillOpen)
{
    QList<SettledOrder> settled;
    // Settled means open at the last load and missing now. Example: last load {5, 7, 9}, this one
    // {7, 9, 11}: 5 is settled and 11 is only recorded.
    for (const SettledOrder &order : std::as_const(openBills))
        if (!stillOpen.contains(order.billid))
            settled << order;
    openBills = stillOpen;
    // QHash order is arbitrary; sorting by billid gives a stable report order.
    std::sort(settled.begin(), settled.end(),
              [](const SettledOrder &one, const SettledOrder &other) { return one.billid < other.billid; });
    if (!settled.isEmpty())
        lookUpResults(std::move(settled));
}

// The trade records of the days the orders were opened hold their results.
void TradingDesk::lookUpResults(QList<SettledOrder> settled)
{
    // The caller passes a non-empty list; the query spans the earliest to the latest opening time.
    QDateTime first = settled.first().opened;
    QDateTime last = first;
    for (const SettledOrder &order : settled) {
        first = std::min(first, order.opened);
        last = std::max(last, order.opened);
    }
    // "2" asks for every direction; readTradeRecords then sets no "Itype".
    const auto query = [this, first, last] { return readTradeRecords(first, last, QStringLiteral("2")); };
    RunOnWorker(settlementQuery, this, query, [this, settled](ClientDataSet records) mutable {
        try {
            for (SettledOrder &order : settled) {
                // Unread records leave every order with no result and not vanished; they are still
                // reported.
                if (!records.Active())
                    continue;  // not read: the result is not known
                if (records.Locate(QStringLiteral("billid"), {order.billid})) {
                    order.result = records.FieldByName(QStringLiteral("Profitloss")).AsFloat();
                    order.settlePrice = records.FieldByName(QStringLiteral("ClosePrice")).AsFloat();
                    order.closed = records.FieldByName(QStringLiteral("Dtclose")).AsDateTime();
                } else {
                    // The records were read and lack this billid.
                    order.vanished = true;
                }
            }
        } catch (const std::exception &error) {
            WriteLog(QStringLiteral("TradingDesk.lookUpResults ") + ErrorText(error));
        }
        // Emitted even after an exception, with the results found up to that point.
        emit ordersSettled(settled);
    });
}

void TradingDesk::publishCloseTimes()
{
    // Before StartFeed there is no refresher; startRefresher publishes once it exists.
    if (!liveRefresher)
        return;
    QList<qint64> closeTimes;
    ClientDataSet &bills = dataModule.CDSBill;
    try {
        if (bills.Active()) {
            const Field closeField = bills.FieldByName(QStringLiteral("Dtclose"));
            for (bills.First(); !bills.Eof(); bills.Next())
                closeTimes << ServerClockSeconds(closeField.AsDateTime());
        }
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TFixAdv.setDogetData") + ErrorText(error));
    }
    // An inactive CDSBill or a failure publishes an empty list.
    liveRefresher->SetCloseTimes(closeTimes);
}

void TradingDesk::takeBalances()
{
    ClientDataSet &users = dataModule.CDSUersInfo;
    // Failures propagate to the caller, which catches them.
    dataModule.AccountBalance = users.FieldByName(QStringLiteral("balance")).AsFloat();
    dataModule.BonusBalance = users.FieldByName(QStringLiteral("zsbalance")).AsFloat();
}

// ---------------------------------------------------------------- workers

void TradingDesk::StartFeed(const TSysInfoRecord &installation, TickDispatcher *charts)
{
    try {
        // The feed is created once, and the refresher with it, so a refresher exists only after
        // StartFeed. The services capture the data module by reference.
        if (!feed) {
            FeedServices services;
            services.syncServerClock = [&dm = dataModule] { dm.SyncServerTime(); };
            services.fetchHistory = [&dm = dataModule](const QString &symbol, qint64 start, qint64 end) {
                return dm.getHistickData_Th(symbol, start, end);
            };
            services.started = [&dm = dataModule] { dm.ShowPendingBroadcasts(); };
            feed = std::make_unique<TAcceptTick>(TickerEndpoint::FromSysInfo(installation), dataModule.CDStransInfo,
                                                 charts, std::move(services));
            startRefresher();
        }
        // Rewinds CDStransInfo on every call, including calls after the first.
        if (dataModule.CDStransInfo.Active())
            dataModule.CDStransInfo.First();
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TfrmLogin.FormClose ") + ErrorText(error));
    }
}

// The refresher's passes and reloads come to this thread.
void TradingDesk::startRefresher()
{
    TFixAdv::Hooks hooks;
    // The hooks run on the refresher's thread; invokeMethod with this as context queues the work
    // onto the desk's thread.
    hooks.refresh = [this](const QHash<QString, QString> &prices) {
        QMetaObject::invokeMethod(this, [this, prices] { emit pricesRefreshed(prices); });
    };
    hooks.reloaded = [this](ClientDataSet bills, const QByteArray &account) {
        // mutable, so the captured dataset can be moved once more into takeReload.
        QMetaObject::invokeMethod(this, [this, bills = std::move(bills), account]() mutable { takeReload(std::move(bills), account); });
    };
    // Called only right after feed was created, so feed is not null here.
    liveRefresher = std::make_unique<TFixAdv>(dataModule, feed->Store(), std::move(hooks),
                                              [] { return ServerClockSeconds(); });
    publishCloseTimes();
}

void TradingDesk::takeReload(ClientDataSet bills, const QByteArray &account)
{
    try {
        // Balances are taken only when the new account data holds exactly one record.
        dataModule.CDSBill.TakeContent(std::move(bills));
        dataModule.CDSUersInfo.SetData(account);
        if (holdsOneRecord(dataModule.CDSUersInfo))
            takeBalances();
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TFixAdv.getBillData") + ErrorText(error));
    }
    // Runs even when taking failed, so the totals follow whatever CDSBill now holds.
    addUpOpenOrders();
    emit openOrdersChanged();
}

TickStore *TradingDesk::Store() const
{
    // Null before StartFeed and after StopWorkers.
    return feed ? &feed->Store() : nullptr;
}

void TradingDesk::StopSubmission()
{
    orderSubmission.reset();
}

void TradingDesk::joinQueries()
{
    // join blocks this thread until each query still running has finished.
    for (std::jthread *query : {&accountReload, &tradeRecordQuery, &settlementQuery, &outcomeQuery, &orderTableLoad}) {
        if (query->joinable())
            query->join();
    }
}

void TradingDesk::StopWorkers()
{
    // Stopping the timer first means no new look-up starts. Queries are joined before the objects
    // they use go, and the refresher goes before the feed whose store it holds.
    outcomeLookup.stop();
    joinQueries();
    orderSubmission.reset();
    liveRefresher.reset();
    feed.reset();
}

// ---------------------------------------------------------------- rules

std::optional<QString> TradingDesk::TradingTimeRefusal() const
{
    return ::TradingTimeRefusal(ServerTime());
}

QString TradingDesk::GetCbbTimeFreamText(int minutes) const
{
    return PeriodCloseText(minutes, ServerTime());
}

std::optional<OrderRefusal> TradingDesk::Check(const QString &amountText, const QString &periodText) const
{
    // Uses the totals from the last addUpOpenOrders.
    return CheckOrder(amountText, periodText, limits, {openOrders.count, openOrders.amount});
}

bool TradingDesk::OrderTableReady() const
{
    // Locked because the submission thread works on CDSsetbill.
    QMutexLocker locker(&dataModule.SetBillLock());
    return dataModule.CDSsetbill.Active();
}

std::optional<QString> TradingDesk::refusalOf(const NewOrder &order) const
{
    // Checks run in this order: table, limits, trading time; the first refusal wins.
    if (!OrderTableReady())
        return LanguageText(1005) + QStringLiteral(" Error code 1002");
    // A period of zero or less is passed as empty text.
    const QString period = order.minutes > 0 ? QString::number(order.minutes) : QString();
    if (const std::optional<OrderRefusal> refusal = Check(ShortestDecimal(order.amount), period))
        return refusal->warning;
    return TradingTimeRefusal();
}

// ---------------------------------------------------------------- requests

bool TradingDesk::submit(const NewOrder &order, OrderAnswered answered)
{
    // A refusal and an exception from appendOrder both reach answered with accepted false; no
    // orderSent is emitted then.
    std::optional<QString> refusal = refusalOf(order);
    try {
        if (!refusal)
            appendOrder(order, answered);
    } catch (const std::exception &error) {
        refusal = ErrorText(error);
    }
    if (refusal) {
        if (answered)
            answered({false, *refusal});
        return false;
    }
    emit orderSent(appendedOrders.constLast().sent);
    // Without a submission thread the order is appended, but no request is raised.
    if (orderSubmission)
        orderSubmission->RequestSubmission();
    return true;
}

void TradingDesk::appendOrder(const NewOrder &order, OrderAnswered answered)
{
    // Matched to kFields index by index. Billid and the prices stay 0, and the ServerTime at index
    // 7 becomes the sent time below.
    const QVariantList values = {
        int(CustID), 0, order.product, order.minutes, order.direction, order.amount,
        0.0, ServerTime(), 0.0, FeedSymbolOf(order.product), QStringLiteral("checksum"),
    };
    static const char *const kFields[] = {"custid", "Billid", "symbol", "FrameData", "itype", "amount",
                                          "openprice", "dtopen", "closeprice", "Dsymbol", "checksum"};
    QString product;
    // The display name is that of the first product with this symbol; it is empty without a table
    // or a match.
    if (products) {
        for (const TProduct &each : products->aProducts())
            if (each.symbol == order.product && product.isEmpty())
                product = each.sname;
    }
    // The lock covers both the row and the PendingOrder, and takeSent runs under it, so the two
    // always travel in the same send.
    QMutexLocker locker(&dataModule.SetBillLock());
    ClientDataSet &orders = dataModule.CDSsetbill;
    orders.Append();
    try {
        for (int i = 0; i < values.size(); ++i)
            orders.FieldByName(QString::fromLatin1(kFields[i])).SetValue(values[i]);
        orders.Post();
    } catch (const std::exception &) {
        // Drops the half-filled row before rethrowing; submit turns the exception into a refusal.
        orders.Cancel();
        throw;
    }
    appendedOrders << PendingOrder{{order, product, values.at(7).toDateTime()}, std::move(answered)};
}

// Runs under SetBillLock() as the submission thread takes the appended orders: they travel
// together, and each hears the answer of their send on this thread.
TDM::SaveAnswered TradingDesk::takeSent()
{
    // exchange empties appendedOrders, so each order belongs to exactly one send. The QPointer
    // drops answers that arrive after the desk is gone.
    return [desk = QPointer<TradingDesk>(this), sent = std::exchange(appendedOrders, {})](const TDM::SaveAnswer &answer) {
        if (!desk)
            return;
        // The answer may come on another thread; the queued call tells each order of the send in
        // append order, on the desk's thread.
        QMetaObject::invokeMethod(desk, [desk, sent, answer] {
            for (const PendingOrder &order : sent) {
                if (desk)
                    desk->tellAnswer(order.sent, order.answered, answer);
            }
        });
    };
}

// The grids were reloaded before an accepted order is told, so the open orders show it.
void TradingDesk::tellAnswer(const SentOrder &sent, const OrderAnswered &answered, const TDM::SaveAnswer &answer)
{
    // The server's answer as it came; only a lost answer gets its message replaced.
    OrderAnswer told{answer.accepted, answer.message, answer.known};
    if (answer.accepted) {
        // takenBills keeps two identical orders from both matching the same listed bill.
        const std::optional<ListedOrder> listed = FindListedOrder(dataModule.CDSBill, sent, takenBills);
        if (listed)
            takenBills.insert(listed->billid);
        emit orderAccepted({sent, listed});
    } else if (answer.known) {
        emit orderRefused(sent, answer.message);
    } else {
        WriteLog(QStringLiteral("TradingDesk: the answer to ") + SentOrderText(sent) + QStringLiteral(" was lost: ")
                 + answer.message);
        // Each lost answer restarts the grace period, and QTimer::start restarts the timer if it
        // is already running.
        unknownOrders << PendingOrder{sent, answered};
        sinceUnknownAnswer.start();
        outcomeLookup.start();
        told.message = LanguageTextOr(kOutcomeUnknownText, kOutcomeUnknownChinese).arg(SentOrderText(sent));
        emit orderOutcomeUnknown(sent);
    }
    if (answered)
        answered(told);
}

// Once the session is back, the unknown orders are looked up in the open orders and the trade
// records of their days, on a worker.
void TradingDesk::lookUpUnknownOrders()
{
    // The timer stops itself once nothing is left; tellAnswer starts it again.
    if (unknownOrders.isEmpty()) {
        outcomeLookup.stop();
        return;
    }
    // Waits while a look-up is in flight, while SessionAlive is not 1, or within kLookUpGraceMs of
    // the last lost answer.
    if (lookUpRunning || SessionAlive != 1 || sinceUnknownAnswer.elapsed() < kLookUpGraceMs)
        return;
    QDateTime earliest = unknownOrders.constFirst().sent.sentAt;
    for (const PendingOrder &order : std::as_const(unknownOrders))
        earliest = std::min(earliest, order.sent.sentAt);
    // The window runs 600 s before the earliest send to 600 s after now. Example: earliest
    // 10:00:00, now 10:03:00 gives 09:50:00 to 10:13:00.
    const QDateTime from = earliest.addSecs(-600);
    const QDateTime to = ServerTime().addSecs(600);
    lookUpRunning = true;
    // On the worker: a fresh read of the open orders under CDSBill's name, plus the trade records
    // of every direction.
    const auto query = [this, from, to] {
        ClientDataSet open;
        open.SetName(dataModule.CDSBill.Name());
        open.Params().CreateParam(FieldType::Integer, QStringLiteral("cstype")).value = 1;
        dataModule.getData(open, QStringLiteral("888801"));
        return std::pair{std::move(open), readTradeRecords(from, to, QStringLiteral("2"))};
    };
    // asked is the count at the start, so orders lost during the query wait for a later beat.
    RunOnWorker(outcomeQuery, this, query, [this, asked = unknownOrders.size()](std::pair<ClientDataSet, ClientDataSet> found) {
        lookUpRunning = false;
        // Cleared before the check, so that a failed read is retried on the next beat.
        if (!found.first.Active() || !found.second.Active())
            return;  // the next beat asks again
        resolveUnknownOrders(found.first, found.second, asked);
    });
}

// The first `asked` unknown orders, those lost before the look-up began, are placed when the
// server lists them.
void TradingDesk::resolveUnknownOrders(ClientDataSet &open, ClientDataSet &records, qsizetype asked)
{
    // The min guards the removal should fewer than asked orders remain.
    const QList<PendingOrder> resolved = unknownOrders.mid(0, asked);
    unknownOrders.remove(0, std::min(asked, unknownOrders.size()));
    bool anyPlaced = false;
    for (const PendingOrder &order : resolved) {
        // The open orders are searched first, then the trade records for orders already settled.
        std::optional<ListedOrder> listed = FindListedOrder(open, order.sent, takenBills);
        if (!listed)
            listed = FindListedOrder(records, order.sent, takenBills);
        if (listed)
            takenBills.insert(listed->billid);
        anyPlaced = anyPlaced || listed.has_value();
        WriteLog(QStringLiteral("TradingDesk: ") + SentOrderText(order.sent)
                 + (listed ? QStringLiteral(" was placed as %1").arg(listed->billid) : QStringLiteral(" was not placed")));
        emit orderOutcomeFound(order.sent, listed.has_value());
        // A placed order gets an empty message; one not placed is told so by name.
        const QString why = listed ? QString() : LanguageTextOr(kNotPlacedText, kNotPlacedChinese).arg(SentOrderText(order.sent));
        if (order.answered)
            order.answered({listed.has_value(), why, true});
    }
    if (anyPlaced)
        RequestReload();  // the grids show what the server took
}

void TradingDesk::RequestReload()
{
    // A no-op before StartFeed.
    if (liveRefresher)
        liveRefresher->RequestReload();
}

void TradingDesk::WithAccount(std::function<void(bool ready)> done)
{
    // Turns a failure into false, so done always hears a result.
    const auto takeAccount = [this] {
        if (!holdsOneRecord(dataModule.CDSUersInfo))
            return false;
        try {
            takeBalances();
            return true;
        } catch (const std::exception &) {
            return false;
        }
    };
    // The fast path calls done before WithAccount returns.
    if (holdsOneRecord(dataModule.CDSUersInfo))
        return done(takeAccount());
    // The balances read zero until the reload below succeeds.
    dataModule.AccountBalance = 0;
    dataModule.BonusBalance = 0;
    const auto loadAccount = [this] {
        QByteArray account;
        // At most two attempts, stopping at the first non-empty packet.
        for (int attempt = 0; attempt < 2 && account.isEmpty(); ++attempt)
            account = dataModule.LoadAccount();
        return account;
    };
    RunOnWorker(accountReload, this, loadAccount, [this, done = std::move(done), takeAccount](const QByteArray &account) {
        try {
            // Unless the reloaded data leaves exactly one record, done hears false.
            dataModule.CDSUersInfo.SetData(account);
        } catch (const std::exception &) {
            return done(false);
        }
        done(takeAccount());
    });
}

void TradingDesk::WithOrderTable(std::function<void(bool ready)> done)
{
    // done is called at once when the template is there; otherwise it hears EnsureSetBill's
    // result.
    if (OrderTableReady())
        return done(true);
    RunOnWorker(orderTableLoad, this, [this] { return dataModule.EnsureSetBill(); }, std::move(done));
}

void TradingDesk::QueryTradeRecords(const QDateTime &start, const QDateTime &end, const QString &direction,
                                    std::function<void(const QByteArray &records)> done)
{
    // The arguments are captured by value because the query runs after this call returns.
    const auto query = [this, start, end, direction] { return loadTradeRecords(start, end, direction); };
    RunOnWorker(tradeRecordQuery, this, query, std::move(done));
}

// On a worker: the "888Q01" table as a packet, empty when the query failed.
QByteArray TradingDesk::loadTradeRecords(const QDateTime &start, const QDateTime &end, const QString &direction)
{
    const ClientDataSet records = readTradeRecords(start, end, direction);
    // An inactive table becomes an empty array, which callers take as a failed query.
    return records.Active() ? records.Data() : QByteArray();
}

// On a worker: the "888Q01" table, closed when the query failed. Read here, so that the thread
// that takes it need not decode it.
ClientDataSet TradingDesk::readTradeRecords(const QDateTime &start, const QDateTime &end, const QString &direction)
{
    ClientDataSet records;
    records.Params().CreateParam(FieldType::DateTime, QStringLiteral("DtStart")).value = start;
    records.Params().CreateParam(FieldType::DateTime, QStringLiteral("DtEnd")).value = end;
    // "2" sets no "Itype". Any other text goes through toInt, which turns non-numeric text into 0.
    if (direction != u"2")
        records.Params().CreateParam(FieldType::Integer, QStringLiteral("Itype")).value = direction.toInt();
    dataModule.getData(records, QStringLiteral("888Q01"));
    return records;
}
