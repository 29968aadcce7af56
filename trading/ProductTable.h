#pragma once
// The desk's in-memory list of products ("Tables" with "aProducts"), built once from the
// product dataset; order entry finds a product's feed symbol in it.

#include <QList>
#include <QString>

#include <optional>

class ClientDataSet;

struct TProduct {
    int symbol = 0;
    QString sname;
    QString dsymbol;
    int digit = 0;
};

class ProductTable {
public:
    // Every record of `products` in its current order.
    static ProductTable From(ClientDataSet &products);

    const QList<TProduct> &aProducts() const { return m_products; }
    // The feed symbol of the first product numbered `symbol`; empty when there is none.
    QString FeedSymbolOf(int symbol) const;
    // The decimals of the first product named `sname`; none when there is no such product.
    std::optional<int> DigitsOf(const QString &sname) const;

private:
    QList<TProduct> m_products;
};
