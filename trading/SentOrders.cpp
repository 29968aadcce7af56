#include "trading/SentOrders.h"

#include "dataset/ClientDataSet.h"
#include "shell/ULanguage.h"
#include "trading/OrderRules.h"

namespace {

constexpr int kMinutesText = 1016;
constexpr int kBuyUpText = 3410;
constexpr int kBuyDownText = 3411;
constexpr qint64 kSentEarlySeconds = 60;    // the clocks of terminal and server may differ a little
constexpr qint64 kSentLateSeconds = 300;    // a server held up may store an order late

bool sameOrder(ClientDataSet &orders, const SentOrder &sent)
{
    return orders.FieldByName(QStringLiteral("SymbolName")).AsString() == sent.product
           && orders.FieldByName(QStringLiteral("itypeName")).AsString() == DirectionName(sent.order.direction)
           && orders.FieldByName(QStringLiteral("amount")).AsFloat() == sent.order.amount
           && orders.FieldByName(QStringLiteral("FrameData")).AsInteger() == sent.order.minutes;
}

bool openedNear(const QDateTime &opened, const QDateTime &sentAt)
{
    const qint64 after = sentAt.secsTo(opened);
    return after >= -kSentEarlySeconds && after <= kSentLateSeconds;
}

}  // namespace

QString DirectionName(int direction)
{
    return direction == 1 ? QStringLiteral("买涨") : QStringLiteral("买跌");
}

QString SentOrderText(const SentOrder &sent)
{
    const auto text = [](int number, const QString &withoutPack) {
        const QString chosenLanguage = LanguageText(number);
        return chosenLanguage.isEmpty() ? withoutPack : chosenLanguage;
    };
    const QString direction = sent.order.direction == 1 ? text(kBuyUpText, DirectionName(1)) : text(kBuyDownText, DirectionName(0));
    return QStringLiteral("%1 %2 %3 (%4%5)")
        .arg(sent.product, direction, ShortestDecimal(sent.order.amount))
        .arg(sent.order.minutes)
        .arg(text(kMinutesText, QStringLiteral("分钟")));
}

std::optional<ListedOrder> FindListedOrder(ClientDataSet &orders, const SentOrder &sent, const QSet<qint64> &taken)
{
    if (!orders.Active())
        return std::nullopt;
    std::optional<ListedOrder> newest;
    for (orders.First(); !orders.Eof(); orders.Next()) {
        const qint64 billid = orders.FieldByName(QStringLiteral("billid")).AsLargeInt();
        const QDateTime opened = orders.FieldByName(QStringLiteral("Dtopen")).AsDateTime();
        if (taken.contains(billid) || (newest && billid < newest->billid) || !sameOrder(orders, sent)
            || !openedNear(opened, sent.sentAt))
            continue;
        newest = ListedOrder{billid, orders.FieldByName(QStringLiteral("openprice")).AsFloat(), opened,
                             orders.FieldByName(QStringLiteral("Dtclose")).AsDateTime()};
    }
    return newest;
}
