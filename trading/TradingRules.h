#pragma once
// The rules the trading desk applies before an order is placed: trading days and hours, the
// close time offered for a period, the quick amounts and the trading parameters.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class ClientDataSet;

// The warning shown when the server clock is outside the trading week; none inside it.
std::optional<QString> TradingTimeRefusal(const QDateTime &serverTime);

// The first close of a `minutes` period after `serverTime`, counting periods from midnight.
QDateTime PeriodCloseTime(int minutes, const QDateTime &serverTime);
// The period list's item text: the period and its close time, then nine blanks.
QString PeriodCloseText(int minutes, const QDateTime &serverTime);

// The five quick amounts from the "btnamount" setting; the defaults unless it names five.
QStringList QuickAmountsFrom(const QString &setting);

// The limits an order is checked against; 0 means no limit (or no default amount).
struct TradingParameters {
    int MaxOpenOrders = 0;         // "1017"
    double MaxOrderAmount = 0;     // "1021"
    double MaxOpenAmount = 0;      // "1022"
    double MinOrderAmount = 0;     // "1023"
    double DefaultOrderAmount = 0; // "1047", a currency value

    // From the system parameter dataset ("PID", "PValue"); a missing or unreadable value stays 0.
    static TradingParameters From(ClientDataSet &parameters);
};
