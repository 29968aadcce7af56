/*
 * Keeps a tick list's entries in case-insensitive text order without duplicates. The usual append
 * goes at the end, and anything else is placed by binary search. KeepLast cuts the list to its
 * final entry.
 */
#include "marketdata/UhashSL.h"

#include <algorithm>

namespace {

bool textLess(const QString &left, const QString &right)
{
    return QString::compare(left, right, Qt::CaseInsensitive) < 0;
}

}  // namespace

ThashSL::ThashSL(int productSymbol, const QString &displayName, const QString &feedSymbol, int digits)
    : symbol(productSymbol)
    , sname(displayName)
    , dsymbol(feedSymbol)
    , Digit(digits)
{
}

bool ThashSL::Add(const QString &entry)
{
    // Live ticks come in time order: the usual place is the end.
    if (m_entries.isEmpty() || textLess(m_entries.constLast(), entry)) {
        m_entries.append(entry);
        return true;
    }
    const auto place = std::lower_bound(m_entries.begin(), m_entries.end(), entry, textLess);
    // An entry equal to an existing one, ignoring case, is refused.
    if (place != m_entries.end() && !textLess(entry, *place))
        return false;
    m_entries.insert(place, entry);
    return true;
}

void ThashSL::KeepLast()
{
    // Removes all but the last; for example, 5 entries lose the first 4.
    if (!m_entries.isEmpty())
        m_entries.remove(0, m_entries.size() - 1);
}
