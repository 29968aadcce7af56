#pragma once
// Orders the terminal sent, found again among the orders the server lists (the open orders
// "888801" and the trade records "888Q01"): the same product, direction, amount and period,
// opened near the time the order was sent, and not already taken for another sent order. An
// accepted order is found this way for its price and close time; an order whose answer was lost
// tells by it whether the server took it.

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>

class ClientDataSet;

// An order as the order window chose it.
struct NewOrder {
    int product = 0;    // the product number ("symbol")
    int minutes = 0;    // the period ("FrameData")
    int direction = 0;  // 1 buy up, 0 buy down
    double amount = 0;
};

// An order on its way, with what the grids call its product and when (server clock) it left.
struct SentOrder {
    NewOrder order;
    QString product;  // the product's display name ("SymbolName")
    QDateTime sentAt;
};

// An order as the server lists it.
struct ListedOrder {
    qint64 billid = 0;
    double openPrice = 0;
    QDateTime opened;
    QDateTime closes;
};

// The direction as the server names it ("itypeName").
QString DirectionName(int direction);

// "黄金 买涨 100 (5分钟)": the order as the notices and the status bar name it.
QString SentOrderText(const SentOrder &sent);

// The listed order of `orders` (open orders or trade records) that is `sent`: the newest match
// opened from a minute before it was sent to five minutes after, whose "billid" is not in
// `taken`. None when there is none, or `orders` is not open.
std::optional<ListedOrder> FindListedOrder(ClientDataSet &orders, const SentOrder &sent, const QSet<qint64> &taken);
