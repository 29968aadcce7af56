/*
 * Matches a sent order to a row of the server's order list by product, direction, amount and
 * period. The match must have opened within a window around the send time, and rows whose billid
 * is in `taken` are skipped. Among the matches, the highest billid wins. SentOrderText builds the
 * display name of a sent order from language texts, with fallbacks.
 */
#include "trading/SentOrders.h"

#include "dataset/ClientDataSet.h"
#include "shell/ULanguage.h"
#include "trading/OrderRules.h"

namespace {

constexpr int kMinutesText = 1016;
constexpr int kBuyUpText = 3410;
constexpr int kBuyDownText = 3411;
// Sent at 10:00:00, a match may open from 09:59:00 to 10:05:00 inclusive.
constexpr qint64 kSentEarlySeconds = 60;    // the clocks of terminal and server may differ a little
constexpr qint64 kSentLateSeconds = 300;    // a server held up may store an order late

// The fields of a listed order, found once for all its records.
struct OrderFields {
    explicit OrderFields(ClientDataSet &orders)
        : billid(orders.FieldByName(QStringLiteral("billid")))
        , product(orders.FieldByName(QStringLiteral("SymbolName")))
        , direction(orders.FieldByName(QStringLiteral("itypeName")))
        , amount(orders.FieldByName(QStringLiteral("amount")))
        , minutes(orders.FieldByName(QStringLiteral("FrameData")))
        , openPrice(orders.FieldByName(QStringLiteral("openprice")))
        , opened(orders.FieldByName(QStringLiteral("Dtopen")))
        , closes(orders.FieldByName(QStringLiteral("Dtclose")))
    {
    }

    bool sameOrder(const SentOrder &sent) const
    {
        // Every field must be equal, with the amount compared exactly as a double. The direction
        // is compared through DirectionName.
        return product.AsString() == sent.product && direction.AsString() == DirectionName(sent.order.direction)
               && amount.AsFloat() == sent.order.amount && minutes.AsInteger() == sent.order.minutes;
    }

    const Field billid, product, direction, amount, minutes, openPrice, opened, closes;
};

bool openedNear(const QDateTime &opened, const QDateTime &sentAt)
{
    // secsTo is positive when the order opened after it was sent.
    const qint64 after = sentAt.secsTo(opened);
    return after >= -kSentEarlySeconds && after <= kSentLateSeconds;
}

}  // namespace

QString DirectionName(int direction)
{
    // Only 1 is up; every other value is named as down.
    return direction == 1 ? QStringLiteral("买涨") : QStringLiteral("买跌");
}

QString SentOrderText(const SentOrder &sent)
{
    const int direction = sent.order.direction;
    const QString directionText = LanguageTextOr(direction == 1 ? kBuyUpText : kBuyDownText, DirectionName(direction));
    // The three strings fill %1 to %3, then the minutes fill %4 and the minutes word fills %5.
    return QStringLiteral("%1 %2 %3 (%4%5)")
        .arg(sent.product, directionText, ShortestDecimal(sent.order.amount))
        .arg(sent.order.minutes)
        .arg(LanguageTextOr(kMinutesText, QStringLiteral("分钟")));
}

std::optional<ListedOrder> FindListedOrder(ClientDataSet &orders, const SentOrder &sent, const QSet<qint64> &taken)
{
    if (!orders.Active())
        return std::nullopt;
    try {
        const OrderFields fields(orders);
        std::optional<ListedOrder> newest;
        for (orders.First(); !orders.Eof(); orders.Next()) {
            const qint64 billid = fields.billid.AsLargeInt();
            // A row with a smaller billid than the best match so far is skipped before the
            // costlier field comparison, so the highest matching billid remains.
            if (taken.contains(billid) || (newest && billid < newest->billid) || !fields.sameOrder(sent))
                continue;
            const QDateTime opened = fields.opened.AsDateTime();
            if (openedNear(opened, sent.sentAt))
                newest = ListedOrder{billid, fields.openPrice.AsFloat(), opened, fields.closes.AsDateTime()};
        }
        return newest;
    } catch (const std::exception &) {
        return std::nullopt;  // a list without the fields of an order holds none
    }
}
