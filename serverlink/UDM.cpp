/*
 * Fills the shared datasets through numbered GetSvrDataByID queries, each synchronous one holding
 * queryLock. Order changes go out asynchronously: every send appends its callback to pendingSaves
 * under the same lock that issues it, and the one-second tmrsetBill timer pairs the proxy's
 * answers with those callbacks, oldest first. When any answer is accepted, open orders and
 * balances are reloaded on a worker before anyone is told. GetBaseData registers the ticker,
 * starts the clock timer and chains the initial loads. The destructor ends calls, joins both
 * threads, then unregisters and logs out within a one-second allowance.
 */
#include "serverlink/UDM.h"

#include "dataset/ParamList.h"
#include "serverlink/USession.h"
#include "shell/Installation.h"
#include "shell/RunLog.h"
#include "shell/ULanguage.h"
#include "shell/WorkerCall.h"

#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace {

// A variant holding nullptr is what an empty parameter list or a missing argument is sent as.
QVariant nullVariant()
{
    return QVariant::fromValue(nullptr);
}

// An invalid variant and one holding nullptr both mean "no data", so callers leave the dataset
// closed or give it an empty packet.
bool isNull(const QVariant &value)
{
    return !value.isValid() || value.metaType() == QMetaType::fromType<std::nullptr_t>();
}

// The logout at the program's end must not hold the end up.
constexpr std::chrono::milliseconds kLastCallTimeout(1000);

}  // namespace

TDM *DM = nullptr;

// std::_Exit ends the process without running destructors or atexit handlers.
TDM::TDM()
    : endProcess([](const QString &) { std::_Exit(0); })
{
    SessionAlive = 0;
    nameDataSets();
    // getData clears the parameters after every call, so this cstype only serves CDSBill's first
    // load in GetBaseData; reloadAfterOrder creates its own.
    CDSBill.Params().CreateParam(FieldType::Integer, QStringLiteral("cstype")).value = 1;
    tmrsetBill.setObjectName(QStringLiteral("tmrsetBill"));  // names in the fault soak's figures
    tmrsetBill.setInterval(1000);
    connect(&tmrsetBill, &QTimer::timeout, this, &TDM::tmrsetBillTimer);
    tmrTime.setObjectName(QStringLiteral("tmrTime"));
    tmrTime.setInterval(1000);
    connect(&tmrTime, &QTimer::timeout, this, &TDM::tmrTimeTimer);
}

TDM::~TDM()
{
    // Calls must fail at once before the joins below, or a thread waiting on the server would hold
    // the destructor up.
    EndCalls();
    if (orderReload.joinable())
        orderReload.join();
    // A failure to join the reconnect thread is logged, and the logout below still runs.
    try {
        if (TReConnect.joinable())
            TReConnect.join();
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TDM.DataModuleDestroy  ReConnect ") + ErrorText(error));
    }
    try {
        tmrTime.stop();
        UnRegTicker();
        // Lets the logout through after EndCalls, bounded by kLastCallTimeout.
        link.AcceptLastCalls(kLastCallTimeout);
        logout();
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TDM.DataModuleDestroy try 2") + ErrorText(error));
    }
}

void TDM::nameDataSets()
{
    const std::pair<ClientDataSet *, const char *> names[] = {
        {&CDSsysconf, "CDSsysconf"}, {&CDSFreamDate, "CDSFreamDate"}, {&CDSProduct, "CDSProduct"},
        {&CDStransInfo, "CDStransInfo"}, {&CDSguide, "CDSguide"}, {&CDSPathner, "CDSPathner"}, {&CDSBill, "CDSBill"},
        {&CDSsetbill, "CDSsetbill"}, {&CDSmsg, "CDSmsg"}, {&CDShisTick, "CDShisTick"}, {&CDSUersInfo, "CDSUersInfo"},
    };
    for (const auto &[dataSet, name] : names)
        dataSet->SetName(QString::fromLatin1(name));
}

QString TDM::terminalGuid() const
{
    // The link's client id, upper-case and in braces, is the guid every synchronous query sends;
    // saveData and the asynchronous save send SessionGuid instead.
    return link.clientId().toString(QUuid::WithBraces).toUpper();
}

// Starting a running timer again would put its next tick off: sends made every half second
// would keep the answer timer from ever firing.
void TDM::keepRunning(QTimer &timer)
{
    // Queued to the timer's own thread when called from elsewhere, since a QTimer is started on
    // the thread it lives on.
    QMetaObject::invokeMethod(&timer, [&timer] {
        if (!timer.isActive())
            timer.start();
    });
}

// ---------------------------------------------------------------- queries

SysCommProxy::GetSvrDataByIDResult TDM::callGetSvrDataByID(ClientDataSet &DS, const QString &ID)
{
    // Closing first means a failed or empty answer leaves DS closed, which callers test with
    // Active().
    DS.Close();
    const QVariant params = DS.Params().IsEmpty() ? nullVariant() : PackParamList(DS.Params());
    return link.sysComm().GetSvrDataByID(terminalGuid(), ID, params);
}

void TDM::getData(ClientDataSet &DS, const QString &ID)
{
    // A refused answer goes to checkNetError with the dataset name, ID and server message. A null
    // answer leaves DS closed. Exceptions are both checked and logged. The parameters are cleared
    // on every path, so callers set them again before each call.
    QMutexLocker locker(&queryLock);
    const QString name = DS.Name();
    try {
        const SysCommProxy::GetSvrDataByIDResult result = callGetSvrDataByID(DS, ID);
        if (!result.Result)
            checkNetError(QStringLiteral(" TDM.getData: ") + name + QLatin1Char(' ') + ID + QStringLiteral("  ") + result.ErrMsg);
        else if (!isNull(result.ADataList))
            DS.SetData(result.ADataList.toByteArray());
    } catch (const std::exception &error) {
        checkNetError(ErrorText(error));
        WriteLog(QStringLiteral("TDM.getdata: ") + name + QLatin1Char(' ') + ID + ErrorText(error));
    }
    DS.Params().Clear();
}

// Unlike getData, a successful answer without data still opens DS with an empty packet, and the
// result tells the caller whether the server accepted; errors are only logged.
bool TDM::gethisData_F(ClientDataSet &DS, const QString &ID)
{
    QMutexLocker locker(&queryLock);
    bool ok = false;
    try {
        const SysCommProxy::GetSvrDataByIDResult result = callGetSvrDataByID(DS, ID);
        if (result.Result) {
            DS.SetData(isNull(result.ADataList) ? QByteArray() : result.ADataList.toByteArray());
            ok = true;
        }
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TDM.gethisData_F ") + ErrorText(error));
    }
    DS.Params().Clear();
    return ok;
}

void TDM::saveData(ClientDataSet &DS, const QString &ID)
{
    QMutexLocker locker(&queryLock);
    try {
        // Sends only the changes, and reports the outcome as an infoMessage: text 1003 on success,
        // else the server's message or the exception text.
        const SysCommProxy::GetSvrDataByIDResult result = link.sysComm().GetSvrDataByID(SessionGuid, ID, DS.Delta());
        emit infoMessage(result.Result ? LanguageText(1003) : result.ErrMsg);
    } catch (const std::exception &error) {
        emit infoMessage(ID + QLatin1Char(':') + ErrorText(error));
    }
}

// Puts the template back into DS, with its changes in `delta` when asked for them; the first
// time, `takeSent` tells whom to answer.
void TDM::takeChanges(ClientDataSet &DS, QByteArray *delta, const std::function<SaveAnswered()> &takeSent,
                      SaveAnswered &answered)
{
    // The changes are taken before DS is reset to the template, so the order dataset is emptied
    // whether the send goes out or not. takeSent runs at most once per save, because `answered` is
    // set by the first call.
    QMutexLocker locker(&setBillLock);
    if (delta)
        *delta = DS.Delta();
    DS.SetData(BillTemplate);
    if (takeSent && !answered)
        answered = takeSent();
}

void TDM::saveDataP_asyc(ClientDataSet &DS, const QString &ID, const std::function<SaveAnswered()> &takeSent)
{
    SaveAnswered answered;
    const auto refuse = [this, &answered](const QString &message) {
        emit errorMessage(message);
        if (answered)
            answered({false, message});
    };
    try {
        ClientChannel *channel = link.ActiveChannel();
        // A busy link gets one 500 ms grace; if it is still busy, the changes are dropped and the
        // refusal is told on the calling thread.
        if (channel && channel->Busy()) {
            QThread::msleep(500);
            if (channel->Busy()) {
                takeChanges(DS, nullptr, takeSent, answered);
                return refuse(LanguageText(1005) + QStringLiteral("Error code 1001"));
            }
        }
        QByteArray delta;
        takeChanges(DS, &delta, takeSent, answered);
        {
            // Issuing the send and recording its callback under one lock keeps pendingSaves in
            // step with the proxy's outstanding answers, which takeLostSends counts on.
            QMutexLocker locker(&pendingSaveLock);
            link.sysCommAsync().InvokeGetSvrDataByID(SessionGuid, ID, delta);
            pendingSaves.push_back(answered);
        }
        keepRunning(tmrsetBill);
    } catch (const std::exception &error) {
        // If the delta was already taken, `answered` is set and takeSent is not asked again; DS is
        // reset to the template once more.
        takeChanges(DS, nullptr, takeSent, answered);
        refuse(LanguageText(1005) + ErrorText(error));
        checkNetError(ErrorText(error));
        WriteLog(QStringLiteral("TDM.saveDataP_asyc") + ErrorText(error));
    }
}

// Answers are taken in the order of the sends, each once, and taking one does not wait. The
// reload that follows accepted orders runs on a thread of its own and hands its tables to this
// thread. Until every answer taken has been told (after that reload, and after the message boxes
// that telling may open) the next answers wait, so every send hears its answer in order. While a
// send is being made the answers are about to change: the next tick looks again.
void TDM::tmrsetBillTimer()
{
    // Set while a reload or its telling is still under way; the next tick tries again.
    if (answersInHand)
        return;
    std::vector<SaveOutcome> outcomes;
    {
        std::unique_lock<QMutex> locker(pendingSaveLock, std::try_to_lock);
        if (!locker.owns_lock())
            return;
        // Lost sends are the oldest, so they are taken before any arrived answer is paired with
        // the front of the queue.
        takeLostSends(outcomes);
        while (link.sysCommAsync().AnswerReceived())
            outcomes.push_back(retrieveSaveAnswer());
        // Stopped only when nothing is pending; keepRunning starts it again on the next send.
        if (pendingSaves.empty())
            tmrsetBill.stop();
    }
    if (outcomes.empty())
        return;
    // Cleared by tellOutcomes, either here or on the GUI thread after the reload.
    answersInHand = true;
    // One accepted answer in the batch is enough for every outcome in it to wait for the reload.
    if (std::any_of(outcomes.begin(), outcomes.end(), [](const SaveOutcome &taken) { return taken.answer.accepted; }))
        return reloadAfterOrder(std::move(outcomes));
    tellOutcomes(outcomes);
}

// Under pendingSaveLock: sends whose answers went with the proxies a new login replaced.
void TDM::takeLostSends(std::vector<SaveOutcome> &outcomes)
{
    // The excess callbacks are the oldest ones: for example, 3 pending saves against 1 outstanding
    // answer marks the 2 oldest as lost with known = false.
    while (int(pendingSaves.size()) > link.sysCommAsync().Outstanding()) {
        outcomes.push_back({{false, QStringLiteral("the link was made anew before the answer came"), false},
                            std::move(pendingSaves.front())});
        pendingSaves.pop_front();
    }
}

// Under pendingSaveLock, with the oldest answer arrived.
TDM::SaveOutcome TDM::retrieveSaveAnswer()
{
    // The callback is dequeued before retrieval, so a throwing retrieval still consumes its place
    // and the pairing stays in order.
    SaveOutcome outcome{{}, std::move(pendingSaves.front())};
    pendingSaves.pop_front();
    try {
        const SysCommProxy::GetSvrDataByIDResult result = link.sysCommAsync().RetrieveGetSvrDataByID();
        // An accepted answer carries no message; a refusal keeps known = true and the server's
        // text.
        outcome.answer = {result.Result, result.Result ? QString() : result.ErrMsg};
        if (!result.Result)
            checkNetError(result.ErrMsg);
    } catch (const std::exception &error) {
        outcome.answer = {false, ErrorText(error), false};  // the send may have reached the server
        checkNetError(ErrorText(error));
        WriteLog(QStringLiteral(" TDM.tmrsetBillTimer异常") + ErrorText(error));
    }
    return outcome;
}

void TDM::tellOutcomes(const std::vector<SaveOutcome> &outcomes)
{
    for (const SaveOutcome &outcome : outcomes) {
        // Outcomes of unknown fate raise no error box; only their callback hears them.
        if (!outcome.answer.accepted && outcome.answer.known)
            emit errorMessage(LanguageText(1005) + outcome.answer.message);
        if (outcome.tell)
            outcome.tell(outcome.answer);
    }
    answersInHand = false;
}

void TDM::reloadAfterOrder(std::vector<SaveOutcome> outcomes)
{
    // Runs on the worker: fresh datasets named like the shared ones receive the data, and cstype
    // is created again because getData clears parameters. Each getData takes queryLock.
    const auto reload = [this] {
        ClientDataSet bills;
        bills.SetName(CDSBill.Name());
        bills.Params().CreateParam(FieldType::Integer, QStringLiteral("cstype")).value = 1;
        getData(bills, QStringLiteral("888801"));
        ClientDataSet account;
        account.SetName(CDSUersInfo.Name());
        getData(account, QStringLiteral("888Q03"));
        return std::pair{std::move(bills), account.Data()};
    };
    // The open orders are read into their table on the worker: decoding a long list here would
    // hold up the window.
    RunOnWorker(orderReload, this, reload, [this, outcomes = std::move(outcomes)](std::pair<ClientDataSet, QByteArray> reloaded) {
        auto &[orders, balances] = reloaded;
        try {
            if (orders.Active())  // a failed reload leaves the open orders shown as they were
                CDSBill.TakeContent(std::move(orders));
            // The balances are applied and accountChanged is emitted even when the order reload
            // failed.
            takeBalancePacket(balances);
            emit accountChanged();
        } catch (const std::exception &error) {
            WriteLog(QStringLiteral(" TDM.tmrsetBillTimer异常") + ErrorText(error));
        }
        // Outside the try, so every outcome is told, and answersInHand cleared, whatever the
        // reload did.
        tellOutcomes(outcomes);
    });
}

void TDM::takeBalances()
{
    // Reads from the current record; an empty or closed account keeps the previous balances.
    if (!CDSUersInfo.Active() || CDSUersInfo.IsEmpty())
        return;
    AccountBalance = CDSUersInfo.FieldByName(QStringLiteral("balance")).AsFloat();
    BonusBalance = CDSUersInfo.FieldByName(QStringLiteral("zsbalance")).AsFloat();
}

// The balances ("888Q03") go into the account record the login read, which keeps the rest of
// the account: the account window shows it whole after an order too.
void TDM::takeBalancePacket(const QByteArray &packet)
{
    ClientDataSet balances;
    balances.SetData(packet);
    // An empty or unreadable packet changes nothing, not even the atomic balances.
    if (!balances.Active() || balances.IsEmpty())
        return;
    const double balance = balances.FieldByName(QStringLiteral("balance")).AsFloat();
    const double bonus = balances.FieldByName(QStringLiteral("zsbalance")).AsFloat();
    AccountBalance = balance;
    BonusBalance = bonus;
    // Only an account of exactly one record is edited in place; any other count is replaced by the
    // balance packet.
    if (!CDSUersInfo.Active() || CDSUersInfo.RecordCount() != 1) {
        CDSUersInfo.SetData(packet);  // no account record to keep
        return;
    }
    CDSUersInfo.First();
    CDSUersInfo.Edit();
    CDSUersInfo.FieldByName(QStringLiteral("balance")).SetValue(balance);
    CDSUersInfo.FieldByName(QStringLiteral("zsbalance")).SetValue(bonus);
    CDSUersInfo.Post();
    // Merging keeps the edit from showing up as a pending change in a later Delta().
    CDSUersInfo.MergeChangeLog();
}

void TDM::GetCustBill()
{
    try {
        ClientDataSet balances;
        balances.SetName(CDSUersInfo.Name());
        // Read synchronously on the calling thread, under queryLock through getData.
        getData(balances, QStringLiteral("888Q03"));
        takeBalancePacket(balances.Data());
        emit accountChanged();
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral(" TDM.GetCustBill异常") + ErrorText(error));
    }
}

QStringList TDM::getHistickData_Th(const QString &symbol, qint64 start, qint64 end)
{
    QStringList lines;
    // Rebuilt before each attempt because gethisData_F clears the parameters afterwards.
    const auto setParams = [&] {
        CDShisTick.Params().Clear();
        CDShisTick.Params().CreateParam(FieldType::Largeint, QStringLiteral("dtStart")).value = start;
        CDShisTick.Params().CreateParam(FieldType::Largeint, QStringLiteral("dtEnd")).value = end;
        CDShisTick.Params().CreateParam(FieldType::String, QStringLiteral("dsymbol")).value = symbol;
    };
    try {
        setParams();
        // One retry after 500 ms when the server refuses or the call throws.
        if (!gethisData_F(CDShisTick, QStringLiteral("888Q05"))) {
            QThread::msleep(500);
            setParams();
            gethisData_F(CDShisTick, QStringLiteral("888Q05"));
        }
        // Each line joins the "time" field with the dataset's second field, for example "t=p";
        // fewer than two fields gives no lines.
        if (CDShisTick.Active() && !CDShisTick.IsEmpty() && CDShisTick.FieldCount() >= 2) {
            for (CDShisTick.First(); !CDShisTick.Eof(); CDShisTick.Next())
                lines.append(CDShisTick.FieldByName(QStringLiteral("time")).AsString() + QLatin1Char('=')
                             + CDShisTick.Fields(1).AsString());
        }
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TDM.getHistickData_Th  888Q05") + ErrorText(error));
    }
    return lines;
}

QString TDM::getCurrticker()
{
    QMutexLocker locker(&queryLock);
    try {
        // Sent without parameters; any failure gives an empty string.
        const SysCommProxy::GetSvrDataByIDResult result =
            link.sysComm().GetSvrDataByID(terminalGuid(), QStringLiteral("888TCT"), nullVariant());
        if (!result.Result) {
            checkNetError(QStringLiteral(" TDM.getCurrticker: 888TCT  ") + result.ErrMsg);
            return {};
        }
        return isNull(result.ADataList) ? QString() : result.ADataList.toString();
    } catch (const std::exception &error) {
        checkNetError(ErrorText(error));
        return {};
    }
}

void TDM::FillProductTicks()
{
    QHash<QString, QString> prices;
    // Splits on commas and spaces and keys by upper-case symbol: "ab=1.5,cd=2" gives AB→1.5 and
    // CD→2. A product missing from the list gets "0".
    for (const QString &pair : getCurrticker().split(QRegularExpression(QStringLiteral("[, ]")), Qt::SkipEmptyParts))
        prices.insert(pair.section(QLatin1Char('='), 0, 0).toUpper(), pair.section(QLatin1Char('='), 1));
    try {
        for (CDSProduct.First(); !CDSProduct.Eof(); CDSProduct.Next()) {
            CDSProduct.Edit();
            const QString symbol = CDSProduct.FieldByName(QStringLiteral("Dsymbol")).AsString().toUpper();
            CDSProduct.FieldByName(QStringLiteral("tick")).SetValue(prices.value(symbol, QStringLiteral("0")));
            CDSProduct.Post();
        }
        // Keeps the price edits out of the change log.
        CDSProduct.MergeChangeLog();
    } catch (const std::exception &) {
        // A product table without the fields keeps what it has.
    }
}

void TDM::GetBroMsg()
{
    try {
        // Held across the query so readers under BroadcastLock never see CDSmsg half filled; the
        // SetActive parameter is created with no value.
        QMutexLocker locker(&broadcastLock);
        CDSmsg.Params().Clear();
        CDSmsg.Params().CreateParam(FieldType::String, QStringLiteral("SetActive"));
        getData(CDSmsg, QStringLiteral("100312"));
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("GetBroMsg:") + ErrorText(error));
    }
    CDSmsg.Params().Clear();
}

// The template is read into a dataset of its own, so that the order dataset changes only under
// its lock: the order window and the submission thread may be at it.
bool TDM::EnsureSetBill()
{
    try {
        {
            // Only the check holds setBillLock; the query runs outside it so the order window is
            // not held up by the network. Two threads may both load, and the later copy replaces
            // the earlier.
            QMutexLocker locker(&setBillLock);
            if (CDSsetbill.Active())
                return true;
        }
        ClientDataSet orderTable;
        orderTable.SetName(CDSsetbill.Name());
        getData(orderTable, QStringLiteral("888800"));
        if (!orderTable.Active())
            return false;
        QMutexLocker locker(&setBillLock);
        CDSsetbill.SetData(orderTable.Data());
        // The template is taken right after loading, while it holds no appended rows.
        BillTemplate = CDSsetbill.Data();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

QByteArray TDM::LoadAccount()
{
    ClientDataSet account;
    account.SetName(CDSUersInfo.Name());
    // A failed query leaves the dataset closed, so the packet returned is empty.
    getData(account, QStringLiteral("100215"));
    return account.Data();
}

bool TDM::GetBaseData()
{
    try {
        // A clock that cannot be read is signalled, but the load continues.
        RegTicker();
        if (!GetServerTime())
            emit serverClockUnreadable();
        keepRunning(tmrTime);
        getData(CDSsysconf, QStringLiteral("100304"));
        getData(CDSFreamDate, QStringLiteral("100204"));
        getData(CDSProduct, QStringLiteral("100214"));
        // The customer id goes into every parameter here; they are set just before each call
        // because getData clears them.
        CDSguide.Params().CreateParam(FieldType::DateTime, QStringLiteral("custid")).value = int(CustID);
        getData(CDSguide, QStringLiteral("100221"));
        CDSPathner.Params().CreateParam(FieldType::Integer, QStringLiteral("custid")).value = int(CustID);
        CDSPathner.Params().CreateParam(FieldType::String, QStringLiteral("custdesk")).value = int(CustID);
        getData(CDSPathner, QStringLiteral("100222"));
        if (CDSProduct.Active()) {
            CDSProduct.SetIndexFieldNames(QStringLiteral("ord"));
            // The snapshot is taken after indexing by "ord" but before FillProductTicks writes
            // prices.
            ProductSnapshot = CDSProduct.Data();
        }
        getData(CDSBill, QStringLiteral("888801"));
        getData(CDSsetbill, QStringLiteral("888800"));
        // Taken from the freshly loaded order table, as EnsureSetBill does.
        BillTemplate = CDSsetbill.Data();
        FillProductTicks();
        // The copy is made after prices were filled, so it carries the ticks.
        CDStransInfo.SetData(CDSProduct.Data());
        if (CDStransInfo.Active())
            CDStransInfo.SetIndexFieldNames(QStringLiteral("ord"));
        GetBroMsg();
        // Only these five must have loaded; guide, partners and broadcasts may fail without
        // failing the base load.
        return CDSsysconf.Active() && CDSFreamDate.Active() && CDSProduct.Active() && CDSBill.Active() && CDSsetbill.Active();
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TDM.GetBaseData") + ErrorText(error));
        return false;
    }
}
