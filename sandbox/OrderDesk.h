#pragma once
// Fixed-period orders: placing them from the order window's delta, the open-order and history
// queries, and settlement when their period has ended. Every order is checked against the
// session's account, the products, the enabled periods, the trading parameters and the trading
// hours before any of them is taken; a delta's orders are taken all or none.

#include "sandbox/QueryParams.h"
#include "sandbox/SandboxSession.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class AccountDesk;
class SandboxClock;
class SandboxDatabase;
class SandboxMarket;

class OrderDesk {
public:
    OrderDesk(SandboxDatabase &database, const SandboxClock &clock, const SandboxMarket &market, AccountDesk &accounts);

    QByteArray orderTemplate();                                                     // "888800"
    QByteArray openOrders(const SandboxSession &session);                           // "888801"
    QByteArray orderHistory(const SandboxSession &session, const QueryParams &params);  // "888Q01"
    QByteArray teamTrades(const SandboxSession &session, const QueryParams &params);    // "888Q07"
    void placeOrders(const SandboxSession &session, const QByteArray &delta);       // "888802"

    // Settles every open order whose close time has come, at the price of its close second.
    // Returns the customers whose orders were settled.
    QList<int> settleDueOrders();

    // The first boundary of `minutes`-long periods counted from midnight after the open time.
    static qint64 closeTimeFor(qint64 openSecond, int minutes);
    // The refusal text outside trading hours, nullopt inside them.
    static std::optional<QString> tradingHoursRefusal(const QDateTime &wallClock);

private:
    struct OrderRequest;
    OrderRequest checkedOrder(const SandboxSession &session, const class DeltaChanges &delta, const struct DeltaChange &change);
    void takeOrder(const OrderRequest &order);
    void settle(const QVariantList &order);
    double parameter(const QString &pid);

    SandboxDatabase &m_database;
    const SandboxClock &m_clock;
    const SandboxMarket &m_market;
    AccountDesk &m_accounts;
};
