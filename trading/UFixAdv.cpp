/*
 * Runs a background thread that, once a second, decides whether the open orders must be reloaded
 * and hands the latest prices, keyed by product display name, to the refresh hook. The GUI side
 * passes in close times through SetCloseTimes and asks for reloads through RequestReload. A due
 * close time or such a request makes the same pass fetch the open orders and the account and hand
 * them to the reloaded hook. closeTimes is shared under closeTimesLock, and reloadRequest is
 * atomic. The thread is the last member, so it starts only after every other member is
 * initialised.
 */
#include "trading/UFixAdv.h"

#include "dataset/ClientDataSet.h"
#include "marketdata/StoppableSleep.h"
#include "marketdata/TickStore.h"
#include "serverlink/UDM.h"
#include "shell/RunLog.h"
#include "trading/LiveResult.h"

#include <algorithm>

namespace {

constexpr std::chrono::milliseconds kPassInterval(1000);

}  // namespace

TFixAdv::TFixAdv(TDM &dm, const TickStore &tickStore, Hooks passHooks, std::function<qint64()> clock)
    : dataModule(dm)
    , store(tickStore)
    , hooks(std::move(passHooks))
    , serverSeconds(std::move(clock))
    , symbolByName(NameValueTable(tickStore.ProductSymbolText()))
    , thread([this](std::stop_token stop) { run(stop); })
{
}

TFixAdv::~TFixAdv()
{
    // Stopping wakes the one-second sleep. join then waits for a pass in progress, including a
    // reload, to finish before the members it uses are destroyed.
    thread.request_stop();
    thread.join();
}

void TFixAdv::SetCloseTimes(const QList<qint64> &closeSeconds)
{
    QMutexLocker locker(&closeTimesLock);
    closeTimes = closeSeconds;
}

void TFixAdv::run(std::stop_token stop)
{
    do {
        setDogetData();
        if (reloadRequest)
            getBillData();
        // A reload that fails or returns an inactive dataset still clears the flag; a close time
        // that is still due sets it again on the next pass.
        reloadRequest = false;
        if (hooks.refresh)
            hooks.refresh(pricesByName());
    } while (SleepUnlessStopped(stop, kPassInterval));
}

// An order at or past its close time has been settled by now: the open orders are reloaded
// until the server no longer lists it.
void TFixAdv::setDogetData()
{
    // The lock is held while the clock is read and compared, so a SetCloseTimes call waits for
    // this check to finish.
    QMutexLocker locker(&closeTimesLock);
    if (closeTimes.isEmpty())
        return;
    const qint64 now = serverSeconds();
    if (std::any_of(closeTimes.cbegin(), closeTimes.cend(), [now](qint64 close) { return now >= close; }))
        reloadRequest = true;
}

void TFixAdv::getBillData()
{
    try {
        ClientDataSet bills;
        bills.SetName(dataModule.CDSBill.Name());
        bills.Params().CreateParam(FieldType::Integer, QStringLiteral("cstype")).value = 1;
        dataModule.getData(bills, QStringLiteral("888801"));
        // An inactive result reaches neither hook, and the account is then not read.
        if (!bills.Active())
            return;
        const QByteArray account = dataModule.LoadAccount();
        if (hooks.reloaded)
            hooks.reloaded(std::move(bills), account);
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TFixAdv.getBillData") + ErrorText(error));
    }
}

QHash<QString, QString> TFixAdv::pricesByName() const
{
    const QHash<QString, QString> prices = NameValueTable(store.LastPriceText());
    QHash<QString, QString> byName;
    // A product whose symbol has no entry in the latest price text is left out, rather than shown
    // with an empty price.
    for (auto product = symbolByName.cbegin(); product != symbolByName.cend(); ++product) {
        const auto price = prices.constFind(product.value());
        if (price != prices.cend())
            byName.insert(product.key(), price.value());
    }
    return byName;
}
