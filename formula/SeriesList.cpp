#include "formula/SeriesList.h"

#include <algorithm>

namespace {

// Whether lowering could change the name: the engine passes names it has lowered already, and
// scanning them is much cheaper than lowering them again.
bool mayHaveCapitals(const QString &name)
{
    return std::any_of(name.cbegin(), name.cend(),
                       [](QChar c) { return c.unicode() >= 0x80 || (c >= u'A' && c <= u'Z'); });
}

}  // namespace

Tbian *SeriesList::Find(const QString &name) const
{
    return m_byLowerName.value(mayHaveCapitals(name) ? name.toLower() : name, nullptr);
}

Tbian &SeriesList::Add(const QString &name)
{
    m_series.push_back(std::make_unique<Tbian>(name));
    Tbian &added = *m_series.back();
    m_byLowerName.insert(name.toLower(), &added);
    ++m_version;
    return added;
}

void SeriesList::Clear()
{
    m_byLowerName.clear();
    m_series.clear();
    ++m_version;
}
