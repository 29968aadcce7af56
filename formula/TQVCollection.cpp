/*
 * Keeps owned items in creation order, each made by the subclass's createItem with a counter that
 * only grows, so creation numbers are never reused after Delete, Clear or Assign.
 */
#include "formula/TQVCollection.h"

TQVCollection::TQVCollection(QString className)
    : m_className(std::move(className))
{
}

TQVCollectionItem &TQVCollection::Add()
{
    m_items.push_back(createItem(m_itemCounter++));
    return *m_items.back();
}

void TQVCollection::Clear()
{
    m_items.clear();
}

void TQVCollection::Delete(int index)
{
    m_items.erase(m_items.begin() + index);
}

void TQVCollection::Assign(const TQVCollection &source)
{
    Clear();
    for (const auto &item : source.m_items)
        Add().Assign(*item);
}
