#pragma once
// One product's ticks of the current hour: entries "time=price" (server-clock seconds and the
// price as received) kept in text order without regard to case; an entry equal to one already
// there is not added again. Time texts of one width make text order time order. The entries are
// guarded by the tick store's lock; the two flags are read and written without it.

#include <QString>
#include <QStringList>

#include <atomic>

class ThashSL {
public:
    ThashSL(int productSymbol, const QString &displayName, const QString &feedSymbol, int digits);

    const int symbol;
    const QString sname;    // the display name of the product grid
    const QString dsymbol;  // the feed's symbol, compared in upper case
    const int Digit;        // decimals of the price
    // A live line drawer is attached; the hourly pruner leaves the list alone.
    std::atomic_bool dcanvas = false;
    // The current hour's history has been added; the live line starts drawing then.
    std::atomic_bool CanCanvas = false;

    // False when an equal entry is there already.
    bool Add(const QString &entry);
    int Count() const { return int(m_entries.size()); }
    const QStringList &Strings() const { return m_entries; }
    void Clear() { m_entries.clear(); }
    // Keeps only the newest entry.
    void KeepLast();

private:
    QStringList m_entries;
};
