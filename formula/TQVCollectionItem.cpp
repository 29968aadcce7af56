/*
 * Reads and writes an item's simple properties through the name and field pairs that textFields
 * returns, so a subclass gains properties only by extending that list. Lookups walk the list and
 * compare names exactly; Assign copies by name between items of possibly different classes.
 */
#include "formula/TQVCollectionItem.h"

TQVCollectionItem::TQVCollectionItem(TQVCollection *collection, int creationNumber)
    : m_collection(collection)
    , m_creationNumber(creationNumber)
{
}

QStringList TQVCollectionItem::PropertyNames() const
{
    QStringList names;
    // textFields is non-const because it hands out writable pointers; the const_cast lets the
    // const readers reuse it, and they only read.
    for (const auto &[name, field] : const_cast<TQVCollectionItem *>(this)->textFields())
        names << QString::fromLatin1(name);
    return names;
}

QString TQVCollectionItem::Property(const QString &name) const
{
    for (const auto &[fieldName, field] : const_cast<TQVCollectionItem *>(this)->textFields()) {
        if (name == QLatin1String(fieldName))
            return *field;
    }
    return {};
}

bool TQVCollectionItem::SetProperty(const QString &name, const QString &value)
{
    for (const auto &[fieldName, field] : textFields()) {
        if (name == QLatin1String(fieldName)) {
            *field = value;
            return true;
        }
    }
    return false;
}

void TQVCollectionItem::Assign(const TQVCollectionItem &source)
{
    const QStringList names = source.PropertyNames();
    // Only names both items declare are copied; this item's other properties keep their values.
    for (const QString &name : PropertyNames()) {
        if (names.contains(name))
            SetProperty(name, source.Property(name));
    }
}
