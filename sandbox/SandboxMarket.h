#pragma once
// The products the sandbox trades and their prices at any second, from the price walk.

#include "sandbox/PriceWalk.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class SandboxDatabase;

struct SandboxProduct {
    int symbol = 0;
    QString name;
    QString feedSymbol;
    int digits = 2;
    int order = 0;
    double rate = 0;  // percent paid on a won order
    double basePrice = 0;
    double dailyMove = 0;
};

class SandboxMarket {
public:
    // Reads the products once; they do not change while the server runs.
    SandboxMarket(SandboxDatabase &database, quint64 seed);

    const QList<SandboxProduct> &products() const { return m_products; }
    std::optional<SandboxProduct> product(int symbol) const;
    double priceAt(const SandboxProduct &product, qint64 second) const;
    // "XAUUSD=1850.12,XAGUSD=23.512,..." for all products at that second.
    QString tickerText(qint64 second) const;
    static QString priceText(double price, int digits);

private:
    QList<SandboxProduct> m_products;
    PriceWalk m_walk;
};
