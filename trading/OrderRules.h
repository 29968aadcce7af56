#pragma once
// The checks of the order window: what an amount may be, which quick amounts are offered, the
// expected gain, and the limits an order must keep before it is sent.

#include "trading/TradingRules.h"

#include <QString>
#include <QStringList>

#include <optional>

// A number as its shortest decimal text ("150.5", "20000", "-20").
QString ShortestDecimal(double value);

// Whether the quick amount button captioned `caption` is offered under the largest order amount.
bool QuickAmountOffered(const QString &caption, double maxOrderAmount);
// The amount after a quick amount button: the caption added, or 0 for a caption worth 0.
double AmountAfterQuickButton(double amount, const QString &caption);
// Where a notch of the mouse wheel over an amount leads: the next offered quick amount above
// `amount` (`up`) or below it; none past the last or the first.
std::optional<double> AmountAfterWheel(double amount, const QStringList &quickAmounts, double maxOrderAmount, bool up);
// The expected gain of `amount` at a payout rate in percent.
QString ExpectedGainText(double ratePercent, double amount);

// What typing an amount leaves in the edit: negative amounts become 0; more than the balance and
// bonus together (`available`) becomes its whole part, and the user is told.
struct TypedAmount {
    std::optional<double> corrected;
    bool aboveAvailable = false;
};
TypedAmount CheckTypedAmount(double amount, double available);

// Whether a keystroke may leave `text` in the amount edit: the start of a number that is not above
// the largest order (`maxOrderAmount`; 0, no largest).
bool TypableAmount(const QString &text, double maxOrderAmount);

// Why an order may not be sent, and the amount the edit then shows (when it changes).
struct OrderRefusal {
    QString warning;  // empty: refused without a word
    std::optional<double> amount;
};
struct OpenOrders {
    int count = 0;
    double amount = 0;
};
// The checks in their order, the trading hours aside (those come last, with their own warning).
std::optional<OrderRefusal> CheckOrder(const QString &amountText, const QString &periodText,
                                       const TradingParameters &limits, const OpenOrders &open);
