#pragma once
// What every place that makes an order shares (the order window and the chart's trade bar): the
// amount edit's rule, the funds an amount may use, and the checks an order passes before the
// desk submits it.

#include <QString>
#include <QValidator>

#include <functional>

class QLineEdit;
class TDM;
class TradingDesk;

// Refuses a keystroke that would leave no number or one above the largest order, and says why.
class AmountValidator : public QValidator {
public:
    AmountValidator(std::function<double()> maxOrderAmount, QLineEdit &edit);
    State validate(QString &input, int &) const override;

private:
    std::function<double()> largest;
    QLineEdit &amountEdit;
};

// Balance and bonus together, as currency.
double AvailableFunds(TDM &dataModule);

// An order as its window shows it: the product and period numbers, the direction (1 buy up, 0
// buy down), the amount and the period as the user sees them.
struct OrderInput {
    int product = 0;
    int minutes = 0;
    int direction = 0;
    QString amountText;
    QString periodText;
};

// The checks in their order (the order table, the limits, the trading hours), each refusal told
// in a box; `showAmount` puts back an amount a limit changed. Then `confirm`, when given, may
// still hold the order back. True when the desk took the order.
bool CheckAndSubmit(TradingDesk &desk, const OrderInput &input, const std::function<void(double amount)> &showAmount,
                    const std::function<bool()> &confirm = {});
