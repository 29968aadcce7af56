/*
 * Pure functions over amounts; nothing is stored. A maxOrderAmount of 0 means no upper bound
 * everywhere. Captions are read with toInt, so a caption that is not an integer counts as 0.
 */
#include "trading/OrderRules.h"

#include "shell/ULanguage.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

QString ShortestDecimal(double value)
{
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

bool QuickAmountOffered(const QString &caption, double maxOrderAmount)
{
    // With a maximum of 200, a "500" caption is not offered. A non-numeric caption reads as 0 and
    // is offered under any non-negative maximum.
    return maxOrderAmount == 0 || caption.trimmed().toInt() <= maxOrderAmount;
}

double AmountAfterQuickButton(double amount, const QString &caption)
{
    const int value = caption.trimmed().toInt();
    // For example, amount 50 and caption "100" give 150. A caption of "0", or one that is not a
    // number, resets the amount to 0 instead of adding to it.
    return value == 0 ? 0 : amount + value;
}

std::optional<double> AmountAfterWheel(double amount, const QStringList &quickAmounts, double maxOrderAmount, bool up)
{
    std::optional<double> next;
    for (const QString &caption : quickAmounts) {
        const double value = caption.trimmed().toInt();
        if (value <= 0 || !QuickAmountOffered(caption, maxOrderAmount))
            continue;
        // The nearest offered caption strictly above or below wins. With captions 10, 50 and 100
        // and amount 30, up gives 50 and down gives 10. At amount 100, up gives none.
        if (up && value > amount && (!next || value < *next))
            next = value;
        if (!up && value < amount && (!next || value > *next))
            next = value;
    }
    return next;
}

QString ExpectedGainText(double ratePercent, double amount)
{
    // Rate 85 and amount 100 give "85".
    return ShortestDecimal(ratePercent / 100 * amount);
}

TypedAmount CheckTypedAmount(double amount, double available)
{
    if (available >= amount)
        return {amount < 0 ? std::optional<double>(0) : std::nullopt, false};
    return {std::trunc(available), true};
}

bool TypableAmount(const QString &text, double maxOrderAmount)
{
    static const QRegularExpression numberStart(QStringLiteral("^-?[0-9]*\\.?[0-9]*$"));
    if (!numberStart.match(text).hasMatch())
        return false;
    bool isNumber = false;
    const double amount = text.toDouble(&isNumber);
    return !isNumber || maxOrderAmount == 0 || amount <= maxOrderAmount;
}

std::optional<OrderRefusal> CheckOrder(const QString &amountText, const QString &periodText,
                                       const TradingParameters &limits, const OpenOrders &open)
{
    bool whole = false;
    const qlonglong wholeAmount = amountText.trimmed().toLongLong(&whole);
    // "12.5" fails here and is refused with an empty warning, leaving the edit unchanged.
    if (!whole)
        return OrderRefusal{};
    if (wholeAmount <= 0)
        return OrderRefusal{LanguageText(1008), std::nullopt};
    if (periodText.isEmpty())
        return OrderRefusal{LanguageText(1009), std::nullopt};
    const double amount = double(wholeAmount);
    // The refusal puts the limit, truncated, into the edit.
    if (limits.MaxOrderAmount != 0 && amount > limits.MaxOrderAmount)
        return OrderRefusal{LanguageText(1010) + ShortestDecimal(limits.MaxOrderAmount), std::trunc(limits.MaxOrderAmount)};
    if (limits.MinOrderAmount != 0 && amount < limits.MinOrderAmount)
        return OrderRefusal{LanguageText(1011) + ShortestDecimal(limits.MinOrderAmount), std::trunc(limits.MinOrderAmount)};
    if (limits.MaxOpenAmount != 0 && amount + open.amount > limits.MaxOpenAmount)
        return OrderRefusal{LanguageText(1012) + ShortestDecimal(limits.MaxOpenAmount) + LanguageText(1014), std::nullopt};
    // For example, MaxOpenOrders 5 with 5 orders open is refused, because a new order would make
    // 6.
    if (limits.MaxOpenOrders != 0 && limits.MaxOpenOrders < open.count + 1)
        return OrderRefusal{LanguageText(1013) + QString::number(open.count) + LanguageText(1014), std::nullopt};
    return std::nullopt;
}
