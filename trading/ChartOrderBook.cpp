/*
 * Keeps the charts' orders per product in two maps and merges them into m_byProduct, the view
 * ByProduct returns. Open orders are rebuilt wholesale from the open-order dataset on each read.
 * Settled orders build up from settle reports and trade-record queries, and are kept once per
 * billid within a product. Each public method first drops settled orders closed on another date
 * than `today`, then updates its map, then calls gather so the merged view matches both maps.
 */
#include "trading/ChartOrderBook.h"

#include "shell/RunLog.h"

#include <algorithm>

namespace {

// Only the exact text "买涨" counts as up; any other text, including an empty one, counts as down.
bool isUp(const QString &direction)
{
    return direction == u"买涨";
}

}  // namespace

// A list that cannot be read leaves the charts without open orders rather than with stale ones.
void ChartOrderBook::ReadOpenOrders(ClientDataSet &bills, const QDate &today)
{
    // Dropping comes first, so a read on a new day removes the previous day's settled orders even
    // when the dataset is inactive.
    dropSettledBefore(today);
    m_open.clear();
    try {
        if (bills.Active())
            readOpenOrders(bills);
    } catch (const std::exception &error) {
        // Cleared again so that rows appended before the exception do not leave a partial list
        // behind.
        m_open.clear();
        WriteLog(QStringLiteral("ChartOrderBook.ReadOpenOrders ") + ErrorText(error));
    }
    // Runs on success and on failure alike, so ByProduct always follows m_open.
    gather();
}

void ChartOrderBook::readOpenOrders(ClientDataSet &bills)
{
    const Field billid = bills.FieldByName(QStringLiteral("billid"));
    const Field direction = bills.FieldByName(QStringLiteral("itypeName"));
    const Field product = bills.FieldByName(QStringLiteral("SymbolName"));
    const Field amount = bills.FieldByName(QStringLiteral("amount"));
    const Field entry = bills.FieldByName(QStringLiteral("openprice"));
    const Field opened = bills.FieldByName(QStringLiteral("Dtopen"));
    const Field closes = bills.FieldByName(QStringLiteral("Dtclose"));
    const Field period = bills.FieldByName(QStringLiteral("FrameData"));
    const Field gain = bills.FieldByName(QStringLiteral("MTMPL"));
    // Rows are grouped by SymbolName in dataset order and appended without a billid check. The
    // cursor is left past the last record.
    for (bills.First(); !bills.Eof(); bills.Next())
        m_open[product.AsString()].push_back({billid.AsLargeInt(), isUp(direction.AsString()), amount.AsFloat(),
                                              entry.AsFloat(), gain.AsFloat(), period.AsString(),
                                              WallSeconds(opened.AsDateTime()), WallSeconds(closes.AsDateTime())});
}

void ChartOrderBook::dropSettledBefore(const QDate &today)
{
    for (auto product = m_settled.begin(); product != m_settled.end(); ++product)
        std::erase_if(product.value(), [&](const SettledChartOrder &order) {
            // Closed is read back as UTC seconds, so the UTC date is compared. Any other date,
            // earlier or later, removes the order.
            return QDateTime::fromSecsSinceEpoch(order.Closed, Qt::UTC).date() != today;
        });
}

void ChartOrderBook::AddSettled(const QList<SettledOrder> &orders, const QDate &today)
{
    dropSettledBefore(today);
    for (const SettledOrder &order : orders) {
        // The optionals are dereferenced below only after this check has confirmed they hold
        // values.
        if (!order.result || !order.settlePrice || !order.closed.isValid() || order.closed.date() != today)
            continue;
        addSettled(order.product, {order.billid, isUp(order.direction), order.amount, *order.settlePrice,
                                   WallSeconds(order.closed), *order.result});
    }
    gather();
}

void ChartOrderBook::ReadTradeRecords(ClientDataSet &records, const QDate &today)
{
    dropSettledBefore(today);
    if (!records.Active())
        return;
    const Field billid = records.FieldByName(QStringLiteral("billid"));
    const Field direction = records.FieldByName(QStringLiteral("itypeName"));
    const Field product = records.FieldByName(QStringLiteral("SymbolName"));
    const Field amount = records.FieldByName(QStringLiteral("amount"));
    const Field settlePrice = records.FieldByName(QStringLiteral("ClosePrice"));
    const Field closed = records.FieldByName(QStringLiteral("Dtclose"));
    const Field result = records.FieldByName(QStringLiteral("Profitloss"));
    for (records.First(); !records.Eof(); records.Next()) {
        // Rows without ClosePrice or Dtclose, or closed on another date, are skipped. Profitloss
        // is read as it stands.
        if (settlePrice.IsNull() || closed.IsNull() || closed.AsDateTime().date() != today)
            continue;
        addSettled(product.AsString(), {billid.AsLargeInt(), isUp(direction.AsString()), amount.AsFloat(),
                                        settlePrice.AsFloat(), WallSeconds(closed.AsDateTime()), result.AsFloat()});
    }
    gather();
}

void ChartOrderBook::addSettled(const QString &product, const SettledChartOrder &order)
{
    std::vector<SettledChartOrder> &settled = m_settled[product];
    // This is a linear scan per order. When the same Id arrives again, the copy stored first is
    // kept and the new one is ignored.
    const bool held = std::any_of(settled.begin(), settled.end(), [&](const SettledChartOrder &kept) { return kept.Id == order.Id; });
    if (!held)
        settled.push_back(order);
}

void ChartOrderBook::gather()
{
    // The view is rebuilt from scratch. A product whose settled list has emptied stays a key in
    // m_settled and so appears here with an empty Settled list.
    m_byProduct.clear();
    for (auto product = m_open.cbegin(); product != m_open.cend(); ++product)
        m_byProduct[product.key()].Open = product.value();
    for (auto product = m_settled.cbegin(); product != m_settled.cend(); ++product)
        m_byProduct[product.key()].Settled = product.value();
}
