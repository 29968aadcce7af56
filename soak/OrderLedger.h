#pragma once
// The orders a soak run placed and what became of each, held against the orders the server
// stored. Every order carries an amount of its own, which finds it among the stored ones.
// An order is accounted for when it was stored exactly once after it was accepted, or was
// refused with a message and not stored. An order whose answer was lost hears first that its
// outcome is not known, then what the look-up found: placed or not, which counts as accepted or
// refused. Anything else is a fault: an order never answered (or never looked up), answered
// twice, accepted but not stored, refused but stored, stored twice, or stored without being
// placed.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class OrderLedger {
public:
    struct Reconciliation {
        int placed = 0;
        int accepted = 0;
        int refused = 0;
        int unanswered = 0;
        int stored = 0;
        int refusedButStored = 0;  // told it was not placed, and yet the server stored it
        int answersLost = 0;       // the outcome was looked up
        int lostButPlaced = 0;     // ... and the look-up found the order placed
        QStringList faults;
    };

    // The amount of the next order; every one differs from the others.
    double NextAmount() const { return m_firstAmount + double(m_orders.size()); }
    // Returns the order's number in the ledger.
    int Place(double amount);
    // `known` false: the answer was lost and the order is to be looked up.
    void Answer(int order, bool accepted, const QString &message, bool known = true);
    int Unanswered() const;

    Reconciliation Reconcile(const QList<double> &storedAmounts) const;

    explicit OrderLedger(double firstAmount = 10)
        : m_firstAmount(firstAmount)
    {
    }

private:
    struct Order {
        double amount = 0;
        int answers = 0;  // with a known outcome
        bool lost = false;
        bool accepted = false;
        QString message;
    };
    std::optional<int> orderOf(double amount) const;

    double m_firstAmount;
    QList<Order> m_orders;
};
