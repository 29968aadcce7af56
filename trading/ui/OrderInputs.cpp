/*
 * Rules shared by each place that makes an order. A validator keeps the amount edit to typable
 * amounts within the largest order, and the account's funds come back rounded to four places.
 * CheckAndSubmit runs the desk's checks in a fixed order, shows the first refusal and submits only
 * when none refuses.
 */
#include "trading/ui/OrderInputs.h"

#include "serverlink/UDM.h"
#include "shell/ULanguage.h"
#include "shell/ui/MessageBoxes.h"
#include "trading/OrderRules.h"
#include "trading/TradingDesk.h"

#include <QLineEdit>
#include <QToolTip>

#include <cmath>

AmountValidator::AmountValidator(std::function<double()> maxOrderAmount, QLineEdit &edit)
    : QValidator(&edit)
    , largest(std::move(maxOrderAmount))
    , amountEdit(edit)
{
}

QValidator::State AmountValidator::validate(QString &input, int &) const
{
    if (TypableAmount(input, largest()))
        return Acceptable;
    // When the text is not typable, only a number above the largest order gets the tip with that
    // limit under the edit; any other text is refused silently.
    if (input.toDouble() > largest())
        QToolTip::showText(amountEdit.mapToGlobal(QPoint(0, amountEdit.height())),
                           LanguageText(1010) + ShortestDecimal(largest()), &amountEdit);
    return Invalid;
}

double AvailableFunds(TDM &dataModule)
{
    ClientDataSet &account = dataModule.CDSUersInfo;
    const double total = account.FieldByName(QStringLiteral("Balance")).AsFloat()
                         + account.FieldByName(QStringLiteral("ZSBalance")).AsFloat();
    // Rounds to four decimals: 100.123456 becomes 1001234.56, which rounds to 1001235 and returns
    // 100.1235.
    return std::round(total * 10000) / 10000;
}

bool CheckAndSubmit(TradingDesk &desk, const OrderInput &input, const std::function<void(double amount)> &showAmount,
                    const std::function<bool()> &confirm)
{
    if (!desk.OrderTableReady()) {
        ShowError(LanguageText(1005) + QStringLiteral(" Error code 1002"));
        return false;
    }
    if (const std::optional<OrderRefusal> refusal = desk.Check(input.amountText, input.periodText)) {
        if (refusal->amount)
            showAmount(*refusal->amount);
        if (!refusal->warning.isEmpty())
            ShowWarning(refusal->warning);
        return false;
    }
    if (const std::optional<QString> refusal = desk.TradingTimeRefusal()) {
        ShowWarning(*refusal);
        return false;
    }
    if (confirm && !confirm())
        return false;
    // The amount is read from the trimmed text, so " 100 " submits 100.
    return desk.submit({input.product, input.minutes, input.direction, input.amountText.trimmed().toDouble()});
}
