#include "trading/ChartOrderBook.h"

#include "shell/RunLog.h"

namespace {

bool isUp(const QString &direction)
{
    return direction == u"买涨";
}

}  // namespace

// A list that cannot be read leaves the charts without open orders rather than with stale ones.
void ChartOrderBook::ReadOpenOrders(ClientDataSet &bills, const QDate &today)
{
    dropSettledBefore(today);
    m_open.clear();
    try {
        if (bills.Active())
            readOpenOrders(bills);
    } catch (const std::exception &error) {
        m_open.clear();
        WriteLog(QStringLiteral("ChartOrderBook.ReadOpenOrders ") + ErrorText(error));
    }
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
    for (bills.First(); !bills.Eof(); bills.Next())
        m_open[product.AsString()].push_back({billid.AsLargeInt(), isUp(direction.AsString()), amount.AsFloat(),
                                              entry.AsFloat(), gain.AsFloat(), period.AsString(),
                                              WallSeconds(opened.AsDateTime()), WallSeconds(closes.AsDateTime())});
}

void ChartOrderBook::dropSettledBefore(const QDate &today)
{
    for (auto product = m_settled.begin(); product != m_settled.end(); ++product)
        std::erase_if(product.value(), [&](const SettledChartOrder &order) {
            return QDateTime::fromSecsSinceEpoch(order.Closed, Qt::UTC).date() != today;
        });
}

void ChartOrderBook::AddSettled(const QList<SettledOrder> &orders, const QDate &today)
{
    dropSettledBefore(today);
    for (const SettledOrder &order : orders) {
        if (!order.result || !order.settlePrice || !order.closed.isValid() || order.closed.date() != today)
            continue;
        m_settled[order.product].push_back({order.billid, isUp(order.direction), order.amount, *order.settlePrice,
                                            WallSeconds(order.closed), *order.result});
    }
    gather();
}

void ChartOrderBook::gather()
{
    m_byProduct.clear();
    for (auto product = m_open.cbegin(); product != m_open.cend(); ++product)
        m_byProduct[product.key()].Open = product.value();
    for (auto product = m_settled.cbegin(); product != m_settled.cend(); ++product)
        m_byProduct[product.key()].Settled = product.value();
}
