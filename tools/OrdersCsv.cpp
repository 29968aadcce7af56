/*
 * Reads a trader's orders file line by line into one ProductOrders. Each line that is neither
 * blank nor a comment is split on commas: six fields make an open order and eight make a settled
 * one. The first line that does not read stops the whole read, with an error naming the path, the
 * line number and the line.
 */
#include "tools/OrdersCsv.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QTextStream>

std::optional<qint64> WallTimeOf(const QString &text)
{
    // Surrounding blanks are trimmed first; the format needs the date and time as one string
    // separated by a single space.
    const QDateTime time = QDateTime::fromString(text.trimmed(), QStringLiteral("yyyyMMdd HHmmss"));
    if (!time.isValid())
        return std::nullopt;
    return WallSeconds(time);
}

namespace {

std::optional<double> numberOf(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// One line's order into `orders`; false when it does not read.
bool readOrder(const QStringList &fields, double ratePercent, ProductOrders &orders)
{
    // The split is on plain commas, so any other field count, including one caused by a comma
    // inside a value, is refused.
    if (fields.size() != 6 && fields.size() != 8)
        return false;
    bool idRead = false;
    const qint64 id = fields[0].trimmed().toLongLong(&idRead);
    // The direction ignores case, so UP and Down both read.
    const QString direction = fields[1].trimmed().toLower();
    const std::optional<double> amount = numberOf(fields[2]);
    const std::optional<qint64> opened = WallTimeOf(fields[3]);
    const std::optional<double> entry = numberOf(fields[4]);
    const std::optional<qint64> closes = WallTimeOf(fields[5]);
    if (!idRead || (direction != u"up" && direction != u"down") || !amount || !opened || !entry || !closes)
        return false;
    const bool up = direction == u"up";
    if (fields.size() == 6) {
        // The value after the entry price is amount times ratePercent / 100; for example, an
        // amount of 200 at a rate of 85 gives 170.
        orders.Open.push_back({id, up, *amount, *entry, *amount * ratePercent / 100, QString(), *opened, *closes});
        return true;
    }
    const std::optional<double> settle = numberOf(fields[6]);
    const std::optional<double> result = numberOf(fields[7]);
    if (!settle || !result)
        return false;
    // A settled line must still have a valid entry time and entry price, though only the close
    // time and the settle values are kept.
    orders.Settled.push_back({id, up, *amount, *settle, *closes, *result});
    return true;
}

}  // namespace

std::optional<ProductOrders> ReadOrdersCsv(const QString &path, double ratePercent, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("cannot read ") + path;
        return std::nullopt;
    }
    ProductOrders orders;
    QTextStream lines(&file);
    // number counts every line read, skipped ones included, so the error's line number matches the
    // file.
    for (int number = 1; !lines.atEnd(); ++number) {
        const QString line = lines.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (!readOrder(line.split(u','), ratePercent, orders)) {
            error = QStringLiteral("%1:%2: not an order (id,up|down,amount,YYYYMMDD HHMMSS,price,YYYYMMDD HHMMSS"
                                   "[,settle price,result]): %3")
                        .arg(path)
                        .arg(number)
                        .arg(line);
            return std::nullopt;
        }
    }
    return orders;
}
