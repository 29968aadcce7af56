/*
 * Keeps handlers under lower-case names and finds them in any case through the stored index; a
 * repeated name or a registration past kUsableSlots is refused.
 */
#include "formula/TFunclist.h"

TFunclist::Registration TFunclist::Register(const QString &name, FunctionHandler handler)
{
    const QString key = name.toLower();
    if (m_indexOfName.contains(key))
        return Registration::AlreadyPresent;
    if (m_names.size() >= kUsableSlots)
        return Registration::TableFull;
    // The index is taken before the push, so it is the new entry's position in m_entries.
    m_indexOfName.insert(key, int(m_entries.size()));
    m_entries.push_back({handler});
    m_names << key;
    return Registration::Added;
}

const TFunclist::Entry *TFunclist::Lookup(const QString &name) const
{
    const auto found = m_indexOfName.constFind(name.toLower());
    return found == m_indexOfName.constEnd() ? nullptr : &m_entries[std::size_t(*found)];
}
