/*
 * Records each placed order under its index, with the answers it received, and reconciles the
 * ledger against the amounts the server stored. An amount maps back to its order because amounts
 * run firstAmount, firstAmount+1 and so on, one per order.
 */
#include "soak/OrderLedger.h"

#include <QHash>

#include <algorithm>

#include <cmath>

int OrderLedger::Place(double amount)
{
    m_orders.append({amount, 0, false, false, {}});
    // The order's number is its index, and its amount is NextAmount() at the time it was placed.
    return int(m_orders.size() - 1);
}

void OrderLedger::Answer(int order, bool accepted, const QString &message, bool known)
{
    Order &answered = m_orders[order];
    // A lost answer marks the order for look-up without counting as an answer; the look-up's
    // result arrives as a later known answer.
    if (!known) {
        answered.lost = true;
        return;
    }
    ++answered.answers;
    answered.accepted = accepted;
    answered.message = message;
}

int OrderLedger::Unanswered() const
{
    return int(std::count_if(m_orders.cbegin(), m_orders.cend(), [](const Order &order) { return order.answers == 0; }));
}

std::optional<int> OrderLedger::orderOf(double amount) const
{
    // With firstAmount 10, the amount 13 gives index 3; 13.5 is 0.5 away from a whole step and
    // matches no order, and amounts below 10 or past the last order match none either.
    const double index = std::round(amount - m_firstAmount);
    if (std::abs(amount - m_firstAmount - index) > 1e-6 || index < 0 || index >= double(m_orders.size()))
        return std::nullopt;
    return int(index);
}

OrderLedger::Reconciliation OrderLedger::Reconcile(const QList<double> &storedAmounts) const
{
    Reconciliation result;
    result.placed = int(m_orders.size());
    result.stored = int(storedAmounts.size());
    QHash<int, int> timesStored;
    for (const double amount : storedAmounts) {
        if (const std::optional<int> order = orderOf(amount))
            ++timesStored[*order];
        else
            result.faults << QStringLiteral("stored without being placed: amount %1").arg(amount);
    }
    for (int index = 0; index < m_orders.size(); ++index) {
        const Order &order = m_orders[index];
        // value() gives 0 for an order that was never stored.
        const int stored = timesStored.value(index);
        if (stored > 1)
            result.faults << QStringLiteral("order %1 stored %2 times").arg(index).arg(stored);
        result.answersLost += order.lost ? 1 : 0;
        if (order.answers == 0) {
            ++result.unanswered;
            // A lost order with no known answer means the look-up never reported back.
            result.faults << (order.lost ? QStringLiteral("order %1 never looked up") : QStringLiteral("order %1 never answered")).arg(index);
            continue;
        }
        if (order.answers > 1)
            result.faults << QStringLiteral("order %1 answered %2 times").arg(index).arg(order.answers);
        if (order.accepted) {
            ++result.accepted;
            result.lostButPlaced += order.lost ? 1 : 0;
            if (stored == 0)
                result.faults << QStringLiteral("order %1 accepted but not stored").arg(index);
            continue;
        }
        ++result.refused;
        if (order.message.isEmpty())
            result.faults << QStringLiteral("order %1 refused without a message").arg(index);
        if (stored > 0) {
            ++result.refusedButStored;
            result.faults << QStringLiteral("order %1 told it was not placed, but stored").arg(index);
        }
    }
    return result;
}
