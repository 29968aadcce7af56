/*
 * Places, lists and settles a customer's up-or-down orders against the sandbox database and market
 * prices. placeOrders checks every change of a delta packet with checkedOrder before writing
 * anything, then applies all of them through takeOrder in one transaction. takeOrder enforces the
 * sysparams limits, pays the amount from the balance first and the bonus second, records the order
 * with its open price and close time, and logs a funds row. settleDueOrders later closes each
 * order whose close time has passed, each in its own transaction, through settle, which credits
 * the payout and logs it. The query methods build result packets from orders joined with
 * customers, products, periods and guides.
 */
#include "sandbox/OrderDesk.h"

#include "sandbox/AccountDesk.h"
#include "sandbox/DeltaChanges.h"
#include "sandbox/PacketBuilder.h"
#include "sandbox/SandboxClock.h"
#include "sandbox/SandboxDatabase.h"
#include "sandbox/SandboxError.h"
#include "sandbox/SandboxMarket.h"

#include <cmath>

namespace {

// Used by closeTimeFor to find the midnight before an open time.
constexpr qint64 kSecondsPerDay = 86400;
// The itype values of an order: 1 is buy up and 0 is buy down.
constexpr int kBuyUp = 1;
constexpr int kBuyDown = 0;

// Rounds to two decimals, e.g. 12.3456 becomes 12.35.
double roundedMoney(double amount)
{
    return std::round(amount * 100.0) / 100.0;
}

// The columns the order queries share, as SQL over orders o, customers c and products p.
const QString kOrderJoin = QStringLiteral(
    " FROM orders o JOIN customers c ON c.custid = o.custid LEFT JOIN products p ON p.symbol = o.symbol"
    " LEFT JOIN periods f ON f.framedata = o.framedata LEFT JOIN customers g ON g.custid = c.guide ");
// SQL label of an order's direction: itype 1 gives the buy-up label, any other value the buy-down
// one.
const QString kDirectionName = QStringLiteral("CASE o.itype WHEN 1 THEN '买涨' ELSE '买跌' END");

}  // namespace

// One order that passed checkedOrder, with its amount already rounded to cents.
struct OrderDesk::OrderRequest {
    int custid = 0;
    SandboxProduct product;
    int minutes = 0;
    int direction = kBuyUp;
    double amount = 0;
};

OrderDesk::OrderDesk(SandboxDatabase &database, const SandboxClock &clock, const SandboxMarket &market, AccountDesk &accounts)
    : m_database(database)
    , m_clock(clock)
    , m_market(market)
    , m_accounts(accounts)
{
}

// Closes at the end of the current period of `minutes` counted from midnight, and `minutes` must
// be positive. For example, opening at 10:07 with 5 minutes gives 607 / 5 = 121, plus one makes
// 122 periods, so the order closes at 10:10. An open at exactly 10:10:00 closes at 10:15, and a
// late open can close at the next midnight. The double modulo keeps midnight correct for negative
// seconds.
qint64 OrderDesk::closeTimeFor(qint64 openSecond, int minutes)
{
    const qint64 midnight = openSecond - ((openSecond % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay;
    const qint64 minuteOfDay = (openSecond - midnight) / 60;
    return midnight + (minuteOfDay / minutes + 1) * minutes * 60;
}

// Sunday is closed all day. Monday is open only from 08:00, since the hour must exceed 7, and
// Saturday only before 04:00. Every other day is open around the clock; for example, Monday 07:59
// is refused and 08:00 is allowed.
std::optional<QString> OrderDesk::tradingHoursRefusal(const QDateTime &wallClock)
{
    const int hour = wallClock.time().hour();
    switch (wallClock.date().dayOfWeek()) {
    case Qt::Sunday:
        return QStringLiteral("非交易日，不允许交易");
    case Qt::Monday:
        return hour > 7 ? std::nullopt : std::optional<QString>(QStringLiteral("非交易时间，不允许交易"));
    case Qt::Saturday:
        return hour < 4 ? std::nullopt : std::optional<QString>(QStringLiteral("非交易时间，不允许交易"));
    default:
        return std::nullopt;
    }
}

// A packet with the order columns and no rows; the names include the columns checkedOrder reads.
QByteArray OrderDesk::orderTemplate()
{
    return BuildPacket({PacketColumn::integer("Billid"), PacketColumn::integer("custid"), PacketColumn::integer("symbol"),
                        PacketColumn::text("Dsymbol", 10), PacketColumn::integer("itype"), PacketColumn::number("amount"),
                        PacketColumn::number("openprice"), PacketColumn::number("closeprice"), PacketColumn::dateTime("dtopen"),
                        PacketColumn::integer("FrameData"), PacketColumn::text("checksum", 20)},
                       {});
}

// The session's open orders (state 0), in billid order. The SELECT list follows the packet's
// columns one for one.
QByteArray OrderDesk::openOrders(const SandboxSession &session)
{
    return BuildPacket({PacketColumn::integer("billid"), PacketColumn::integer("symbol"), PacketColumn::text("Dsymbol", 10),
                        PacketColumn::integer("itype"), PacketColumn::text("itypeName", 10), PacketColumn::text("SymbolName", 30),
                        PacketColumn::number("amount"), PacketColumn::number("openprice"), PacketColumn::dateTime("Dtopen"),
                        PacketColumn::dateTime("Dtclose"), PacketColumn::integer("FrameData"), PacketColumn::number("MTMPL")},
                       m_database.rows(QStringLiteral("SELECT o.billid, o.symbol, o.dsymbol, o.itype, ") + kDirectionName
                                           + QStringLiteral(", p.sname, o.amount, o.openprice, o.dtopen, o.dtclose, o.framedata,"
                                                            " o.mtmpl") + kOrderJoin
                                           + QStringLiteral("WHERE o.custid = ? AND o.state = 0 ORDER BY o.billid"),
                                       {session.custid}));
}

QByteArray OrderDesk::orderHistory(const SandboxSession &session, const QueryParams &params)
{
    // Without Itype the value is -1. In the SQL, any value other than 0 or 1 disables the
    // direction filter, so -1 or 2 return both directions.
    const qint64 direction = params.integer("Itype").value_or(-1);
    // Closed orders (state 1) whose open time lies between DtStart and DtEnd, both ends included.
    return BuildPacket({PacketColumn::integer("billid"), PacketColumn::text("itypeName", 10), PacketColumn::text("SymbolName", 30),
                        PacketColumn::number("amount"), PacketColumn::number("openprice"), PacketColumn::number("ClosePrice"),
                        PacketColumn::dateTime("Dtopen"), PacketColumn::dateTime("Dtclose"), PacketColumn::integer("FrameData"),
                        PacketColumn::number("MTMPL"), PacketColumn::number("Profitloss")},
                       m_database.rows(QStringLiteral("SELECT o.billid, ") + kDirectionName
                                           + QStringLiteral(", p.sname, o.amount, o.openprice, o.closeprice, o.dtopen, o.dtclose,"
                                                            " o.framedata, o.mtmpl, o.profitloss") + kOrderJoin
                                           + QStringLiteral("WHERE o.custid = ? AND o.state = 1 AND o.dtopen BETWEEN ? AND ?"
                                                            " AND (? NOT IN (0, 1) OR o.itype = ?) ORDER BY o.billid"),
                                       {session.custid, params.requiredDateTime("DtStart"), params.requiredDateTime("DtEnd"),
                                        direction, direction}));
}

QByteArray OrderDesk::teamTrades(const SandboxSession &session, const QueryParams &params)
{
    // Without custid the whole team of the "All" customer is listed; otherwise just that customer.
    // requireInTeam runs first in both cases, before any query.
    const bool wholeTeam = !params.has("custid");
    const qint64 custid = wholeTeam ? params.requiredInteger("All") : params.requiredInteger("custid");
    m_accounts.requireInTeam(session, custid);
    const QList<int> customers = wholeTeam ? m_accounts.team(int(custid)) : QList<int>{int(custid)};
    const qint64 direction = params.integer("Itype").value_or(-1);
    const QString user = params.text("Userid").value_or(QString()).trimmed();
    QList<QVariantList> rows;
    // One query per customer, so rows come grouped in team order and sorted by billid only within
    // each customer.
    for (int customer : customers)
        rows += m_database.rows(
            QStringLiteral("SELECT o.billid, c.userid, g.sname, p.sname, f.sname, ") + kDirectionName
                + QStringLiteral(", o.mtmpl, o.dtopen, o.openprice, o.dtclose, o.closeprice, o.state, o.amount, o.profitloss")
                + kOrderJoin
                + QStringLiteral("WHERE o.custid = ? AND o.dtopen BETWEEN ? AND ? AND (? NOT IN (0, 1) OR o.itype = ?)"
                                 " AND (? OR c.userid = ? OR CAST(c.custid AS TEXT) = ?) ORDER BY o.billid"),
            {customer, params.requiredDateTime("DtStart"), params.requiredDateTime("DtEnd"), direction, direction, int(user.isEmpty()), user, user});
    return BuildPacket({PacketColumn::integer("BillId"), PacketColumn::text("userid", 20), PacketColumn::text("sname", 50),
                        PacketColumn::text("SymbolName", 30), PacketColumn::text("FrameDataName", 20),
                        PacketColumn::text("itypeName", 10), PacketColumn::number("MTMPL"), PacketColumn::dateTime("dtOpen"),
                        PacketColumn::number("OpenPrice"), PacketColumn::dateTime("dtClose"), PacketColumn::number("ClosePrice"),
                        PacketColumn::integer("State"), PacketColumn::number("amount"), PacketColumn::number("profitloss")},
                       rows);
}

double OrderDesk::parameter(const QString &pid)
{
    // A missing sysparams row reads as 0, which takeOrder treats as no limit.
    return m_database.value(QStringLiteral("SELECT pvalue FROM sysparams WHERE pid = ?"), {pid}).value_or(0).toDouble();
}

OrderDesk::OrderRequest OrderDesk::checkedOrder(const SandboxSession &session, const DeltaChanges &delta, const DeltaChange &change)
{
    // A modify or delete anywhere in the delta rejects the whole delta.
    if (change.kind != DeltaChange::Kind::Insert)
        throw SandboxError(QStringLiteral("订单只能新增"));
    const QVariant custid = delta.valueOf(change, "custid");
    // A missing custid column gives an invalid value and is accepted; the order always goes to the
    // session's customer.
    if (custid.isValid() && custid.toLongLong() != session.custid)
        throw SandboxError(QStringLiteral("只能为本账户下单"));
    const std::optional<SandboxProduct> product = m_market.product(delta.valueOf(change, "symbol").toInt());
    if (!product)
        throw SandboxError(QStringLiteral("交易商品不存在"));
    const int minutes = delta.valueOf(change, "FrameData").toInt();
    // The period must exist and have state 1.
    if (!m_database.value(QStringLiteral("SELECT 1 FROM periods WHERE framedata = ? AND state = 1"), {minutes}))
        throw SandboxError(QStringLiteral("交易时段 %1 分钟不可用").arg(minutes));
    const int direction = delta.valueOf(change, "itype").toInt();
    if (direction != kBuyUp && direction != kBuyDown)
        throw SandboxError(QStringLiteral("购买方向无效"));
    // Rounded before the check, so 0.004 becomes 0 and is refused; the negated comparison also
    // refuses NaN.
    const double amount = roundedMoney(delta.valueOf(change, "amount").toDouble());
    if (!(amount > 0))
        throw SandboxError(QStringLiteral("交易金额必须大于 0"));
    return OrderRequest{session.custid, *product, minutes, direction, amount};
}

void OrderDesk::placeOrders(const SandboxSession &session, const QByteArray &deltaBytes)
{
    if (session.service)
        throw SandboxError(QStringLiteral("服务账户不能下单"));
    if (const std::optional<QString> refusal = tradingHoursRefusal(m_clock.now()))
        throw SandboxError(*refusal);
    // Malformed bytes throw before any order is looked at.
    const DeltaChanges delta = DeltaChanges::FromBytes(deltaBytes);
    if (delta.changes().isEmpty())
        throw SandboxError(QStringLiteral("没有订单"));
    // Every change is checked before the transaction starts, so one bad change rejects the delta
    // with nothing written.
    QList<OrderRequest> orders;
    for (const DeltaChange &change : delta.changes())
        orders.append(checkedOrder(session, delta, change));
    // If takeOrder throws, control leaves before commit.
    SandboxDatabase::Transaction transaction(m_database);
    for (const OrderRequest &order : orders)
        takeOrder(order);
    transaction.commit();
}

// Within the transaction of the whole delta, so that its orders count against each other.
void OrderDesk::takeOrder(const OrderRequest &order)
{
    // Limits are read again for each order; a value of zero or a missing row disables that limit.
    const double minAmount = parameter("1023");
    const double maxAmount = parameter("1021");
    if (minAmount > 0 && order.amount < minAmount)
        throw SandboxError(QStringLiteral("交易金额不能小于 %1").arg(minAmount));
    if (maxAmount > 0 && order.amount > maxAmount)
        throw SandboxError(QStringLiteral("交易金额不能大于 %1").arg(maxAmount));
    // The count and sum include the orders inserted earlier in this transaction. For example, with
    // a maximum of 3 and 2 open, the first of two new orders makes 3 and passes, while the second
    // makes 4 and fails the whole delta.
    const QVariantList open = m_database.rows(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(amount), 0) FROM orders"
                                                             " WHERE custid = ? AND state = 0"),
                                              {order.custid}).value(0);
    const double maxOpenOrders = parameter("1017");
    const double maxOpenAmount = parameter("1022");
    if (maxOpenOrders > 0 && open.value(0).toInt() + 1 > maxOpenOrders)
        throw SandboxError(QStringLiteral("持仓单数不能超过 %1").arg(maxOpenOrders));
    if (maxOpenAmount > 0 && open.value(1).toDouble() + order.amount > maxOpenAmount)
        throw SandboxError(QStringLiteral("持仓金额不能超过 %1").arg(maxOpenAmount));

    const QVariantList account = m_database.rows(QStringLiteral("SELECT balance, zsbalance FROM customers WHERE custid = ?"),
                                                 {order.custid}).value(0);
    const double balance = account.value(0).toDouble();
    const double bonus = account.value(1).toDouble();
    // Compares with the rounded sum, so cents lost to binary fractions do not refuse an order that
    // balance plus bonus cover exactly.
    if (order.amount > roundedMoney(balance + bonus))
        throw SandboxError(QStringLiteral("余额不足"));
    // The balance pays first, the bonus the rest.
    const double fromBalance = std::min(order.amount, balance);
    // For example, a balance of 30 and a bonus of 50 with an amount of 50 take 30 from the balance
    // and 20 from the bonus, leaving 0 and 30.
    const double fromBonus = roundedMoney(order.amount - fromBalance);

    const qint64 now = m_clock.nowSeconds();
    // The open price is the market price at this second.
    const double openPrice = m_market.priceAt(order.product, now);
    // For example, an amount of 100 at a rate of 80 expects 80.00. It is stored as mtmpl and paid
    // by settle on a win.
    const double expectedGain = roundedMoney(order.amount * order.product.rate / 100.0);
    // A new order has state 0 (open) and closes at the next period boundary.
    m_database.exec(QStringLiteral("INSERT INTO orders (custid, symbol, dsymbol, itype, amount, openprice, dtopen, dtclose,"
                                   " framedata, mtmpl, state, checksum) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 'checksum')"),
                    {order.custid, order.product.symbol, order.product.feedSymbol, order.direction, order.amount, openPrice, now,
                     closeTimeFor(now, order.minutes), order.minutes, expectedGain});
    // The new order's billid, used by the funds row below.
    const qint64 billid = m_database.lastInsertId();
    const double newBalance = roundedMoney(balance - fromBalance);
    m_database.exec(QStringLiteral("UPDATE customers SET balance = ?, zsbalance = ? WHERE custid = ?"),
                    {newBalance, roundedMoney(bonus - fromBonus), order.custid});
    // The row records the balance before, the negative parts taken from the balance (amount) and
    // from the bonus (rjezs), and the balance after, with stype PL.
    m_database.exec(QStringLiteral("INSERT INTO funds (custid, billid, stype, befamount, amount, rjezs, lastamount, dtlog)"
                                   " VALUES (?, ?, 'PL', ?, ?, ?, ?, ?)"),
                    {order.custid, billid, balance, -fromBalance, -fromBonus, newBalance, now});
}

QList<int> OrderDesk::settleDueOrders()
{
    // Due once dtclose is not later than now. Ordering by close time and then billid fixes the
    // order of settlement.
    const QList<QVariantList> due = m_database.rows(
        QStringLiteral("SELECT billid, custid, symbol, itype, amount, openprice, dtclose, mtmpl FROM orders"
                       " WHERE state = 0 AND dtclose <= ? ORDER BY dtclose, billid"),
        {m_clock.nowSeconds()});
    QList<int> customers;
    for (const QVariantList &order : due) {
        // Each order commits on its own, so orders settled before a failing one stay settled.
        SandboxDatabase::Transaction transaction(m_database);
        settle(order);
        transaction.commit();
        // Each affected customer is listed once, in the order of their first settled order.
        if (!customers.contains(order[1].toInt()))
            customers.append(order[1].toInt());
    }
    return customers;
}

// A win pays the amount and the expected gain, a tie returns the amount, a loss pays nothing.
void OrderDesk::settle(const QVariantList &order)
{
    const qint64 billid = order[0].toLongLong();
    const int custid = order[1].toInt();
    // When the product no longer exists, the close price equals the open price and the order
    // settles as a tie.
    const std::optional<SandboxProduct> product = m_market.product(order[2].toInt());
    const double amount = order[4].toDouble();
    const double openPrice = order[5].toDouble();
    const qint64 closeSecond = order[6].toLongLong();
    const double expectedGain = order[7].toDouble();
    // Priced at the order's close second, not at the moment of settlement.
    const double closePrice = product ? m_market.priceAt(*product, closeSecond) : openPrice;
    const bool tie = closePrice == openPrice;
    // A buy up wins when the close is higher, a buy down when it is lower; for example, open 10.0,
    // close 10.5 and buy up is a win.
    const bool won = !tie && ((order[3].toInt() == kBuyUp) == (closePrice > openPrice));
    // With an amount of 100 and a gain of 80: a win pays 180 with a profit of 80, a tie pays 100
    // with 0, and a loss pays 0 with -100. The whole payout goes to the balance, even the part
    // staked from the bonus.
    const double payout = won ? amount + expectedGain : tie ? amount : 0;
    const double profitLoss = won ? expectedGain : tie ? 0 : -amount;

    m_database.exec(QStringLiteral("UPDATE orders SET state = 1, closeprice = ?, profitloss = ? WHERE billid = ?"),
                    {closePrice, profitLoss, billid});
    const double balance = m_database.value(QStringLiteral("SELECT balance FROM customers WHERE custid = ?"), {custid})
                               .value_or(0).toDouble();
    const double newBalance = roundedMoney(balance + payout);
    m_database.exec(QStringLiteral("UPDATE customers SET balance = ? WHERE custid = ?"), {newBalance, custid});
    // The stype is PM for a win and PL for a tie or loss, so a loss still logs a row, with amount
    // 0; dtlog is the close second.
    m_database.exec(QStringLiteral("INSERT INTO funds (custid, billid, stype, befamount, amount, rjezs, lastamount, dtlog)"
                                   " VALUES (?, ?, ?, ?, ?, 0, ?, ?)"),
                    {custid, billid, won ? QStringLiteral("PM") : QStringLiteral("PL"), balance, payout, newBalance, closeSecond});
}
