#pragma once
// The tick store: a tick list (ThashSL) per product, in the order of the product dataset when
// the feed was created, and the two maps the trading desk reads once a second:
// ProductSymbolMap (display name to feed symbol) and LastPriceMap (feed symbol to the latest
// price text, starting from the product dataset's "tick"). TickStoreLock guards all of it:
// every method takes it for its one operation, and whoever reads a list's entries through
// TickList() holds it as well.

#include "marketdata/NameValueList.h"
#include "marketdata/UhashSL.h"

#include <QByteArrayView>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class ClientDataSet;

class TickStore {
public:
    mutable QMutex TickStoreLock;
    // True while the feed that fills the store is connected; the live line draws its
    // current-price line only then.
    std::atomic_bool FeedAlive = false;
    // When the last live tick came, on the steady clock (milliseconds); 0 before the first.
    std::atomic<qint64> LastTickSteadyMs = 0;
    static qint64 SteadyNowMs();

    // Builds the lists and maps from the product dataset unless they exist. A product that
    // cannot be read ends the build, logged; the products before it keep their lists.
    void CreateTempTickTSL(const ClientDataSet &products);

    int TickListCount() const;
    // Null outside 0..TickListCount()-1. A list lives until Clear().
    ThashSL *TickList(int index) const;
    // The first list whose display name is `sname`, case and all; -1 when there is none.
    int FindListByName(const QString &sname) const;
    std::optional<QString> FeedSymbolOf(const QString &sname) const;
    std::optional<QString> LastPrice(const QString &feedSymbol) const;
    // LastPriceMap whole: a line "symbol=price" per product.
    QString LastPriceText() const;
    // ProductSymbolMap whole: a line "display name=feed symbol" per product.
    QString ProductSymbolText() const;
    // A copy of one list's entries; empty when there is no such list.
    QStringList Entries(int index) const;

    // A tick of the feed, its fields as received: the price becomes the last price of the
    // symbol (compared without regard to case), and "time=price" joins the first list whose
    // feed symbol in upper case is `symbol`.
    void AddLiveTick(QByteArrayView symbol, QByteArrayView time, QByteArrayView price);
    // History entries join list `index`, which is then ready to draw.
    void AddHistory(int index, const QStringList &entries);
    // The hourly pruning: a list with more than two entries and no live line drawer keeps only
    // its newest entry.
    void PruneToNewest();
    void Clear();

private:
    void addProduct(ClientDataSet &products);
    ThashSL *listAt(int index) const;

    std::vector<std::unique_ptr<ThashSL>> TickLists;
    NameValueList ProductSymbolMap;
    NameValueList LastPriceMap;
    std::unordered_map<std::string, int> m_firstListOf;  // by the feed symbol in upper case
};
