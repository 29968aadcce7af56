#pragma once
// What the open-order grid shows while an order runs: its result at the current price under the
// fixed payout (the expected gain, nothing, or the whole amount lost), and the product grid's
// price direction.

#include <QHash>
#include <QString>

#include <optional>

// The result text of an order in direction `direction` ("买涨" or "买跌"), opened at `openPrice`,
// at `currentPrice`; the gain and amount texts are copied as they are. Prices that are not
// numbers throw std::invalid_argument.
QString LiveProfitText(const QString &direction, const QString &currentPrice, const QString &openPrice,
                       const QString &expectedGain, const QString &amount);

// A price as the product shows it: `digits` decimals ("1853.80", not "1853.8"); a text that is no
// number, or no digits known, stays as it is.
QString PriceText(const QString &price, std::optional<int> digits);

// "▲" when the price rose or stayed, "▼" when it fell.
QString PriceArrow(double oldPrice, double newPrice);

// "name=value" lines (a name-value list's text) as a table.
QHash<QString, QString> NameValueTable(const QString &lines);
