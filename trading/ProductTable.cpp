/*
 * Copies every record of the product dataset into a TProduct list. Both lookups are linear scans
 * that return the first match.
 */
#include "trading/ProductTable.h"

#include "dataset/ClientDataSet.h"

ProductTable ProductTable::From(ClientDataSet &products)
{
    ProductTable table;
    if (!products.Active())
        return table;
    // The record number is saved and restored at the end, so the caller's current record is the
    // same after the scan.
    const int position = products.RecNo();
    for (products.First(); !products.Eof(); products.Next()) {
        table.m_products << TProduct{products.FieldByName(QStringLiteral("symbol")).AsInteger(),
                                     products.FieldByName(QStringLiteral("sname")).AsString(),
                                     products.FieldByName(QStringLiteral("dsymbol")).AsString(),
                                     products.FieldByName(QStringLiteral("digit")).AsInteger()};
    }
    products.SetRecNo(position);
    return table;
}

QString ProductTable::FeedSymbolOf(int symbol) const
{
    for (const TProduct &product : m_products) {
        if (product.symbol == symbol)
            return product.dsymbol;
    }
    // Returns an empty string when no product carries that number.
    return {};
}

std::optional<int> ProductTable::DigitsOf(const QString &sname) const
{
    for (const TProduct &product : m_products) {
        if (product.sname == sname)
            return product.digit;
    }
    return std::nullopt;
}
