#pragma once
// The desk's orders as the charts draw them, by product name ("SymbolName"): the open orders as
// the open-order dataset lists them after every reload, and the orders settled today as the desk
// reports them, each with the settle price and close the trade records told. It reads what the
// desk already has and asks nothing of the server. GUI thread only, like the datasets.

#include "charts/ChartOrders.h"
#include "dataset/ClientDataSet.h"
#include "trading/TradingDesk.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

class ChartOrderBook {
public:
    // The open orders from the whole open-order dataset ("billid", "itypeName", "SymbolName",
    // "amount", "openprice", "Dtopen", "Dtclose", "FrameData", "MTMPL"); an inactive one holds none.
    // Settled orders of a day before `today` (the server's date) leave the charts.
    void ReadOpenOrders(ClientDataSet &bills, const QDate &today);
    // Settled orders whose settle price and close are known join those of `today` (the server's
    // date); those of an earlier day are dropped.
    void AddSettled(const QList<SettledOrder> &orders, const QDate &today);
    // The orders of `today` a trade-record query listed ("billid", "itypeName", "SymbolName",
    // "amount", "ClosePrice", "Dtclose", "Profitloss") join the settled ones: those settled before
    // the terminal started too. An order already held is not added again.
    void ReadTradeRecords(ClientDataSet &records, const QDate &today);
    const QHash<QString, ProductOrders> &ByProduct() const { return m_byProduct; }

private:
    QHash<QString, std::vector<ChartOrder>> m_open;
    QHash<QString, std::vector<SettledChartOrder>> m_settled;
    QHash<QString, ProductOrders> m_byProduct;
    void readOpenOrders(ClientDataSet &bills);
    void dropSettledBefore(const QDate &today);
    void gather();
    void addSettled(const QString &product, const SettledChartOrder &order);
};
