#pragma once
// An owned, ordered list of items of one item class, numbered as they are created.

#include "formula/TQVCollectionItem.h"

#include <QString>

#include <memory>
#include <vector>

class TQVCollection {
public:
    explicit TQVCollection(QString className);
    virtual ~TQVCollection() = default;
    TQVCollection(const TQVCollection &) = delete;
    TQVCollection &operator=(const TQVCollection &) = delete;

    // The name the catalogue file gives the collection, "(" + name + ")".
    const QString &ClassName() const { return m_className; }
    TQVCollectionItem &Add();
    void Clear();
    void Delete(int index);
    int Count() const { return int(m_items.size()); }
    TQVCollectionItem &Items(int index) const { return *m_items[std::size_t(index)]; }
    // Clears, then adds one item per source item and assigns it.
    void Assign(const TQVCollection &source);

protected:
    virtual std::unique_ptr<TQVCollectionItem> createItem(int creationNumber) = 0;

private:
    QString m_className;
    std::vector<std::unique_ptr<TQVCollectionItem>> m_items;
    int m_itemCounter = 0;
};
