#include "trading/LiveResult.h"

#include <QStringList>

#include <stdexcept>

namespace {

double price(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        throw std::invalid_argument("'" + text.toStdString() + "' is not a valid floating point value");
    return value;
}

}  // namespace

QString LiveProfitText(const QString &direction, const QString &currentPrice, const QString &openPrice,
                       const QString &expectedGain, const QString &amount)
{
    const double current = price(currentPrice);
    const double opened = price(openPrice);
    if (current == opened)
        return QStringLiteral("0");
    const bool up = direction == u"买涨";
    const bool won = up ? current > opened : current < opened;
    return won ? expectedGain : u'-' + amount;
}

// Up for a rise and down for a fall, as a trader reads every price board: an arrow pointing the
// other way would tell of the opposite move, and an order placed on it would be placed against it.
QString PriceArrow(double oldPrice, double newPrice)
{
    return newPrice >= oldPrice ? QStringLiteral("▲") : QStringLiteral("▼");
}

QHash<QString, QString> NameValueTable(const QString &lines)
{
    QHash<QString, QString> table;
    for (const QString &line : lines.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype separator = line.indexOf(u'=');
        if (separator > 0 && !table.contains(line.left(separator)))
            table.insert(line.left(separator), line.mid(separator + 1));
    }
    return table;
}

QString PriceText(const QString &price, std::optional<int> digits)
{
    bool isNumber = false;
    const double value = price.trimmed().toDouble(&isNumber);
    if (!isNumber || !digits || *digits < 0 || *digits > 10)
        return price;
    return QString::number(value, 'f', *digits);
}
