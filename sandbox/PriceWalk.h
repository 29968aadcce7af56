#pragma once
// Prices of the sandbox's products: a deterministic random walk per product, a pure function of
// the seed, the product and the second. Orders open and settle at its prices, and a restarted
// server (or the ticker feed, or the chart history) sees the very same prices for any second,
// past or future, without storing them.

#include <QtGlobal>

class PriceWalk {
public:
    explicit PriceWalk(quint64 seed)
        : m_seed(seed)
    {
    }

    // The price of product `symbol` at wall-clock second `second`, moving around `basePrice` by
    // about `dailyMove` (a fraction of it) in a day, rounded to `digits` decimals.
    double price(int symbol, qint64 second, double basePrice, double dailyMove, int digits) const;

private:
    double walk(int symbol, qint64 second) const;
    double latticeValue(int symbol, int level, qint64 cell) const;

    quint64 m_seed;
};
