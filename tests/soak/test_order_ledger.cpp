// The soak run's order ledger: what it counts as accounted for and what as a fault, held against
// the orders the server stored.

#include "soak/OrderLedger.h"

#include <gtest/gtest.h>

namespace {

// Each fate is one way answers to an order can arrive. A refusal answered with a fourth argument
// of false counts as a lost answer, which may later be followed by the looked-up result.
enum class Fate { Accepted, Refused, RefusedSilently, Unanswered, AnsweredTwice, LostThenPlaced, LostThenNotPlaced, LostNeverLookedUp };

// timesStored is how many copies of the order's amount go into the server's list, and
// refusedButStored is the expected count of orders told refused yet found stored.
struct LedgerCase {
    const char *name;
    Fate fate;
    int timesStored;
    bool isFault;
    int refusedButStored;
};

class OrderLedgerCases : public testing::TestWithParam<LedgerCase> {};

INSTANTIATE_TEST_SUITE_P(
    Fates, OrderLedgerCases,
    testing::Values(LedgerCase{"AcceptedAndStoredOnce", Fate::Accepted, 1, false, 0},
                    LedgerCase{"AcceptedButNotStored", Fate::Accepted, 0, true, 0},
                    LedgerCase{"AcceptedAndStoredTwice", Fate::Accepted, 2, true, 0},
                    LedgerCase{"RefusedAndNotStored", Fate::Refused, 0, false, 0},
                    LedgerCase{"ToldRefusedButStored", Fate::Refused, 1, true, 1},
                    LedgerCase{"LostThenFoundPlaced", Fate::LostThenPlaced, 1, false, 0},
                    LedgerCase{"LostThenFoundPlacedButNotStored", Fate::LostThenPlaced, 0, true, 0},
                    LedgerCase{"LostThenFoundNotPlaced", Fate::LostThenNotPlaced, 0, false, 0},
                    LedgerCase{"LostThenFoundNotPlacedButStored", Fate::LostThenNotPlaced, 1, true, 1},
                    LedgerCase{"LostAndNeverLookedUp", Fate::LostNeverLookedUp, 1, true, 0},
                    LedgerCase{"RefusedWithoutAMessage", Fate::RefusedSilently, 0, true, 0},
                    LedgerCase{"NeverAnswered", Fate::Unanswered, 0, true, 0},
                    LedgerCase{"AnsweredTwice", Fate::AnsweredTwice, 1, true, 0}),
    [](const testing::TestParamInfo<LedgerCase> &ledgerCase) { return std::string(ledgerCase.param.name); });

// The order under test sits between two accepted and stored neighbours, which must stay clean.
TEST_P(OrderLedgerCases, ReconcilesOneOrderAmongCleanNeighbours)
{
    const LedgerCase &given = GetParam();
    OrderLedger ledger;
    QList<double> stored;
    // Makes a clean neighbour: a fresh amount, placed, accepted and stored once.
    const auto placeStored = [&] {
        const double amount = ledger.NextAmount();
        ledger.Answer(ledger.Place(amount), true, {});
        stored << amount;
    };
    placeStored();
    // Stored amounts are matched back to orders by value, so each order takes its own amount from
    // NextAmount.
    const double amount = ledger.NextAmount();
    const int order = ledger.Place(amount);
    switch (given.fate) {
    case Fate::Accepted:
        ledger.Answer(order, true, {});
        break;
    case Fate::Refused:
        ledger.Answer(order, false, QStringLiteral("余额不足"));
        break;
    case Fate::RefusedSilently:
        // A refusal with no message is a fault even though nothing was stored.
        ledger.Answer(order, false, {});
        break;
    case Fate::Unanswered:
        break;
    case Fate::AnsweredTwice:
        ledger.Answer(order, true, {});
        // Two acceptances of one order are a fault even when it is stored once.
        ledger.Answer(order, true, {});
        break;
    case Fate::LostThenPlaced:
        ledger.Answer(order, false, QStringLiteral("结果未知"), false);
        ledger.Answer(order, true, {});
        break;
    case Fate::LostThenNotPlaced:
        ledger.Answer(order, false, QStringLiteral("结果未知"), false);
        ledger.Answer(order, false, QStringLiteral("未下单"));
        break;
    case Fate::LostNeverLookedUp:
        // Never looked up after the loss, this order counts both as lost and as unanswered.
        ledger.Answer(order, false, QStringLiteral("结果未知"), false);
        break;
    }
    // The copies land between the neighbours' amounts. For example, AcceptedAndStoredTwice gives a
    // stored list of [a1, a2, a2, a3].
    for (int time = 0; time < given.timesStored; ++time)
        stored << amount;
    placeStored();

    const OrderLedger::Reconciliation result = ledger.Reconcile(stored);
    // Every case places three orders: the one under test and its two neighbours.
    EXPECT_EQ(result.placed, 3);
    EXPECT_EQ(result.stored, stored.size());
    // The fault list is empty exactly when the case is clean; any faults are joined into the
    // failure message.
    EXPECT_EQ(result.faults.isEmpty(), !given.isFault) << qPrintable(result.faults.join(QStringLiteral("; ")));
    EXPECT_EQ(result.refusedButStored, given.refusedButStored);
    const bool neverTold = given.fate == Fate::Unanswered || given.fate == Fate::LostNeverLookedUp;
    EXPECT_EQ(result.unanswered, neverTold ? 1 : 0);
    const bool lost = given.fate == Fate::LostThenPlaced || given.fate == Fate::LostThenNotPlaced || given.fate == Fate::LostNeverLookedUp;
    EXPECT_EQ(result.answersLost, lost ? 1 : 0);
    EXPECT_EQ(result.lostButPlaced, given.fate == Fate::LostThenPlaced ? 1 : 0);
    // The ledger's own unanswered count must agree with the reconciliation's.
    EXPECT_EQ(ledger.Unanswered(), result.unanswered);
}

TEST(OrderLedger, AStoredOrderThatWasNeverPlacedIsAFault)
{
    // The stored 10.0 must match the one placed order for only one fault to appear, so a ledger
    // built with 10 hands out 10 as its first amount.
    OrderLedger ledger(10);
    ledger.Answer(ledger.Place(ledger.NextAmount()), true, {});
    // Strangers below, above and between whole amounts each give exactly one fault, for an order
    // stored without being placed.
    for (const double stranger : {9.0, 11.0, 10.5}) {
        const OrderLedger::Reconciliation result = ledger.Reconcile({10.0, stranger});
        ASSERT_EQ(result.faults.size(), 1) << stranger;
        EXPECT_TRUE(result.faults.first().contains(QStringLiteral("without being placed"))) << qPrintable(result.faults.first());
    }
}

}  // namespace
