/*
 * Loads the product list from the database once, keeps it in the database's `ord` order, and
 * answers prices and ticker text by passing each product's symbol, base price, daily move and
 * digits to the seeded price walk.
 */
#include "sandbox/SandboxMarket.h"

#include "sandbox/SandboxDatabase.h"

#include <QStringList>

SandboxMarket::SandboxMarket(SandboxDatabase &database, quint64 seed)
    : m_walk(seed)
{
    // The column order of this SELECT is the field order of SandboxProduct, so row[0] to row[7]
    // fill symbol through dailyMove by position.
    const QList<QVariantList> rows = database.rows(QStringLiteral(
        "SELECT symbol, sname, dsymbol, digit, ord, rate, baseprice, dailymove FROM products ORDER BY ord"));
    for (const QVariantList &row : rows)
        m_products.append(SandboxProduct{row[0].toInt(), row[1].toString(), row[2].toString(), row[3].toInt(),
                                         row[4].toInt(), row[5].toDouble(), row[6].toDouble(), row[7].toDouble()});
}

// A linear scan that returns a copy of the first product with that symbol, or nothing when none
// matches.
std::optional<SandboxProduct> SandboxMarket::product(int symbol) const
{
    for (const SandboxProduct &product : m_products)
        if (product.symbol == symbol)
            return product;
    return std::nullopt;
}

double SandboxMarket::priceAt(const SandboxProduct &product, qint64 second) const
{
    return m_walk.price(product.symbol, second, product.basePrice, product.dailyMove, product.digits);
}

QString SandboxMarket::tickerText(qint64 second) const
{
    QStringList pairs;
    for (const SandboxProduct &product : m_products)
        pairs.append(product.feedSymbol + QLatin1Char('=') + priceText(priceAt(product, second), product.digits));
    return pairs.join(QLatin1Char(','));
}

// Fixed notation with exactly `digits` decimals: 23.5 with 3 digits gives "23.500".
QString SandboxMarket::priceText(double price, int digits)
{
    return QString::number(price, 'f', digits);
}
