/*
 * Turns the server clock and the system parameter dataset into the rules an order must meet:
 * whether the trading week is open, the close time and list text of a period, the quick amounts
 * and the numeric limits. PeriodCloseText builds on PeriodCloseTime. TradingParameters::From reads
 * each limit through parameterText and parameterNumber, which locate a record by its PID and so
 * move the dataset's current record.
 */
#include "trading/TradingRules.h"

#include "dataset/ClientDataSet.h"
#include "shell/ULanguage.h"

#include <cmath>

namespace {

const QString kDefaultQuickAmounts = QStringLiteral("10,50,100,500,1000");
constexpr int kQuickAmountCount = 5;
constexpr int kPeriodCloseText = 3409;

// The parameter's value text, or nothing when the dataset has no such record.
std::optional<QString> parameterText(ClientDataSet &parameters, const QString &id)
{
    // Locate moves the dataset's current record, so the FieldByName read below is of the matching
    // row.
    if (!parameters.Locate(QStringLiteral("PID"), {id}))
        return std::nullopt;
    return parameters.FieldByName(QStringLiteral("PValue")).AsString().trimmed();
}

double parameterNumber(ClientDataSet &parameters, const QString &id)
{
    bool ok = false;
    const double value = parameterText(parameters, id).value_or(QString()).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

}  // namespace

std::optional<QString> TradingTimeRefusal(const QDateTime &serverTime)
{
    // Only the hour is checked. Monday opens from hour 8 (08:00) on and Saturday is open until
    // hour 3 (03:59). Sunday is refused all day, and Tuesday to Friday are always open.
    const int hour = serverTime.time().hour();
    switch (serverTime.date().dayOfWeek()) {
    case Qt::Sunday:
        return QStringLiteral("非交易日，不允许交易");
    case Qt::Monday:
        if (hour > 7)
            return std::nullopt;
        return QStringLiteral("非交易时间，不允许交易");
    case Qt::Saturday:
        if (hour < 4)
            return std::nullopt;
        return QStringLiteral("非交易时间，不允许交易");
    default:
        return std::nullopt;
    }
}

QDateTime PeriodCloseTime(int minutes, const QDateTime &serverTime)
{
    const QDateTime midnight(serverTime.date(), QTime(0, 0), serverTime.timeSpec());
    const int elapsed = serverTime.time().hour() * 60 + serverTime.time().minute();
    // A non-positive period would divide by zero, so midnight of the server's day is returned
    // instead.
    if (minutes <= 0)
        return midnight;
    // Seconds are ignored. With 15 minutes at 10:07, elapsed is 607 and 607 / 15 = 40, so 41
    // periods give 10:15. At exactly 10:15 (615) the result moves on to 10:30. A close past
    // midnight rolls into the next day through addSecs.
    const int periods = elapsed / minutes + 1;  // the smallest k with k * minutes > elapsed
    return midnight.addSecs(qint64(periods) * minutes * 60);
}

QString PeriodCloseText(int minutes, const QDateTime &serverTime)
{
    // The nine blanks are appended before the arguments are filled, so the language text must
    // carry the %1 and %2 places.
    return (LanguageTextOr(kPeriodCloseText, QStringLiteral("%1分钟 [平单时间:%2]")) + QStringLiteral("         "))
        .arg(minutes)
        .arg(PeriodCloseTime(minutes, serverTime).toString(QStringLiteral("MM-dd HH:mm")));
}

QStringList QuickAmountsFrom(const QString &setting)
{
    // split keeps empty pieces, so "10,,50" counts three items. With five or more, the first five
    // are taken as they are, without checking that they are numbers; otherwise the built-in five
    // are used.
    const QStringList amounts = setting.split(QLatin1Char(','));
    return amounts.size() >= kQuickAmountCount ? amounts.mid(0, kQuickAmountCount)
                                               : kDefaultQuickAmounts.split(QLatin1Char(','));
}

TradingParameters TradingParameters::From(ClientDataSet &parameters)
{
    TradingParameters limits;
    // An inactive dataset leaves every limit at 0.
    if (!parameters.Active())
        return limits;
    limits.MaxOpenOrders = int(parameterNumber(parameters, QStringLiteral("1017")));
    limits.MaxOrderAmount = parameterNumber(parameters, QStringLiteral("1021"));
    limits.MaxOpenAmount = parameterNumber(parameters, QStringLiteral("1022"));
    limits.MinOrderAmount = parameterNumber(parameters, QStringLiteral("1023"));
    // Rounded to four decimals: 12.34567 becomes 123456.7, rounds to 123457, and ends as 12.3457.
    limits.DefaultOrderAmount = std::round(parameterNumber(parameters, QStringLiteral("1047")) * 10000) / 10000;
    return limits;
}
