#pragma once
// An ordered list of named series that owns them; names match without letter case.

#include "formula/Tbian.h"

#include <QHash>
#include <QString>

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

private:
    std::vector<std::unique_ptr<Tbian>> m_series;
    QHash<QString, Tbian *> m_byLowerName;
};
