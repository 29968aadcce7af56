#include "formula/SeriesList.h"

Tbian *SeriesList::Find(const QString &name) const
{
    return m_byLowerName.value(name.toLower(), nullptr);
}

Tbian &SeriesList::Add(const QString &name)
{
    m_series.push_back(std::make_unique<Tbian>(name));
    Tbian &added = *m_series.back();
    m_byLowerName.insert(name.toLower(), &added);
    return added;
}

void SeriesList::Clear()
{
    m_byLowerName.clear();
    m_series.clear();
}
