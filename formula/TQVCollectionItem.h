#pragma once
// An item of a TQVCollection, described by named properties (texts; booleans as "True" or
// "False") and named sub-collections, so that readers fill items by property name.

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class TQVCollection;

class TQVCollectionItem {
public:
    TQVCollectionItem(TQVCollection *collection, int creationNumber);
    virtual ~TQVCollectionItem() = default;
    TQVCollectionItem(const TQVCollectionItem &) = delete;
    TQVCollectionItem &operator=(const TQVCollectionItem &) = delete;

    TQVCollection *Collection() const { return m_collection; }
    int CreationNumber() const { return m_creationNumber; }

    // The simple properties in declaration order.
    virtual QStringList PropertyNames() const;
    virtual QString Property(const QString &name) const;
    // False when the item declares no such property.
    virtual bool SetProperty(const QString &name, const QString &value);
    virtual TQVCollection *CollectionProperty(const QString &) { return nullptr; }
    // Copies every simple property of `source` that this item declares.
    virtual void Assign(const TQVCollectionItem &source);

    QString CHECKSUM;

protected:
    using TextFields = QList<std::pair<const char *, QString *>>;
    virtual TextFields textFields() { return {{"CHECKSUM", &CHECKSUM}}; }

private:
    TQVCollection *m_collection;
    int m_creationNumber;
};
