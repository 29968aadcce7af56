/*
 * Holds one ThashSL of entries per product, with two name maps: product name to feed symbol, and
 * feed symbol to last price. m_firstListOf maps an upper-cased feed symbol to the index of its
 * first list. Each public method takes TickStoreLock; listAt and addProduct rely on the caller
 * holding it. CreateTempTickTSL fills everything once from the products. AddLiveTick records each
 * feed tick, AddHistory appends older entries, and PruneToNewest and Clear trim or empty the
 * lists.
 */
#include "marketdata/TickStore.h"

#include "dataset/ClientDataSet.h"
#include "shell/RunLog.h"

#include <QVarLengthArray>

#include <chrono>

namespace {

// Built on the stack: the feed's hot path allocates only the entry itself.
QString entryText(QByteArrayView time, QByteArrayView price)
{
    // 64 bytes live on the stack; a longer entry spills to the heap.
    QVarLengthArray<char, 64> entry;
    entry.append(time.data(), time.size());
    entry.append('=');
    entry.append(price.data(), price.size());
    return QString::fromUtf8(entry.data(), entry.size());
}

}  // namespace

void TickStore::CreateTempTickTSL(const ClientDataSet &products)
{
    QMutexLocker locker(&TickStoreLock);
    // Fills only an empty store: once lists exist this returns, until Clear() empties them.
    if (!TickLists.empty() || !products.Active() || products.IsEmpty())
        return;
    try {
        // A copy is walked, so the caller's const data set keeps its cursor.
        ClientDataSet copy;
        copy.SetData(products.Data());
        for (copy.First(); !copy.Eof(); copy.Next())
            addProduct(copy);
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TAcceptTick.CreateTempTickTSL 异常") + ErrorText(error));
    }
}

// Every field is read before anything is added, so a product is either complete or absent.
void TickStore::addProduct(ClientDataSet &products)
{
    const int symbol = products.FieldByName(QStringLiteral("symbol")).AsInteger();
    const QString sname = products.FieldByName(QStringLiteral("sname")).AsString();
    const QString dsymbol = products.FieldByName(QStringLiteral("Dsymbol")).AsString();
    const int digit = products.FieldByName(QStringLiteral("Digit")).AsInteger();
    const QString tick = products.FieldByName(QStringLiteral("tick")).AsString();
    ProductSymbolMap.Add(sname, dsymbol);
    LastPriceMap.Add(dsymbol, tick);
    // A repeated feed symbol keeps its first list's index.
    m_firstListOf.try_emplace(dsymbol.toUpper().toStdString(), int(TickLists.size()));
    TickLists.push_back(std::make_unique<ThashSL>(symbol, sname, dsymbol, digit));
}

int TickStore::TickListCount() const
{
    QMutexLocker locker(&TickStoreLock);
    return int(TickLists.size());
}

ThashSL *TickStore::TickList(int index) const
{
    QMutexLocker locker(&TickStoreLock);
    return listAt(index);
}

ThashSL *TickStore::listAt(int index) const
{
    // Out of range, negative included, gives null; Entries then returns an empty list.
    return index >= 0 && std::size_t(index) < TickLists.size() ? TickLists[std::size_t(index)].get() : nullptr;
}

int TickStore::FindListByName(const QString &sname) const
{
    QMutexLocker locker(&TickStoreLock);
    for (std::size_t index = 0; index < TickLists.size(); ++index) {
        // An exact, case-sensitive comparison; the first match wins.
        if (TickLists[index]->sname == sname)
            return int(index);
    }
    return -1;
}

std::optional<QString> TickStore::FeedSymbolOf(const QString &sname) const
{
    QMutexLocker locker(&TickStoreLock);
    return ProductSymbolMap.Value(sname);
}

std::optional<QString> TickStore::LastPrice(const QString &feedSymbol) const
{
    QMutexLocker locker(&TickStoreLock);
    return LastPriceMap.Value(feedSymbol);
}

QString TickStore::LastPriceText() const
{
    QMutexLocker locker(&TickStoreLock);
    return LastPriceMap.Text();
}

QString TickStore::ProductSymbolText() const
{
    QMutexLocker locker(&TickStoreLock);
    return ProductSymbolMap.Text();
}

QStringList TickStore::Entries(int index) const
{
    QMutexLocker locker(&TickStoreLock);
    const ThashSL *list = listAt(index);
    return list ? list->Strings() : QStringList();
}

qint64 TickStore::SteadyNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void TickStore::AddLiveTick(QByteArrayView symbol, QByteArrayView time, QByteArrayView price)
{
    // Stamped on the steady clock for every tick, whether or not its symbol is known.
    LastTickSteadyMs = SteadyNowMs();
    QMutexLocker locker(&TickStoreLock);
    // An unknown symbol leaves the map unchanged.
    LastPriceMap.SetValue(symbol, price);
    const auto list = m_firstListOf.find(std::string(symbol.data(), std::size_t(symbol.size())));
    if (list != m_firstListOf.end())
        TickLists[std::size_t(list->second)]->Add(entryText(time, price));
}

void TickStore::AddHistory(int index, const QStringList &entries)
{
    QMutexLocker locker(&TickStoreLock);
    ThashSL *list = listAt(index);
    if (!list)
        return;
    for (const QString &entry : entries)
        list->Add(entry);
    // Set even when `entries` is empty.
    list->CanCanvas = true;
}

void TickStore::PruneToNewest()
{
    QMutexLocker locker(&TickStoreLock);
    for (const std::unique_ptr<ThashSL> &list : TickLists) {
        // Lists with dcanvas set, or with two entries or fewer, are left as they are.
        if (!list->dcanvas && list->Count() > 2)
            list->KeepLast();
    }
}

void TickStore::Clear()
{
    QMutexLocker locker(&TickStoreLock);
    // An emptied store can be filled again by CreateTempTickTSL.
    TickLists.clear();
    m_firstListOf.clear();
    ProductSymbolMap.Clear();
    LastPriceMap.Clear();
}
