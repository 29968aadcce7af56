#pragma once
// An ordered list of named series that owns them; names match without letter case.

#include "formula/Tbian.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class SeriesList {
public:
    Tbian *Find(const QString &name) const;
    // A new zero-filled series at the end; the name is kept as given.
    Tbian &Add(const QString &name);
    void Clear();
    int Size() const { return int(m_series.size()); }
    Tbian &At(int index) const { return *m_series[std::size_t(index)]; }
    // Grows with every series added and every clearing: a lookup made at the same version would
    // find the same series.
    std::uint64_t Version() const { return m_version; }
    // Tells the lookups remembered at the current version to look again: what a name finds has
    // changed without a series added.
    void Touch() { ++m_version; }

private:
    std::vector<std::unique_ptr<Tbian>> m_series;
    QHash<QString, Tbian *> m_byLowerName;
    std::uint64_t m_version = 1;
};
