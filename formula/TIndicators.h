#pragma once
// The indicator catalogue, read from the XML file "Chart.ind" (never written).

#include "formula/TIndicator.h"

#include <QStringList>

class QXmlStreamReader;

class TIndicators : public TQVCollection {
public:
    TIndicators()
        : TQVCollection(QStringLiteral("TIndicators"))
    {
    }

    // An empty path reloads the last file; a missing file leaves the catalogue as it was.
    void LoadFromFile(const QString &path = QString());
    const QString &FileName() const { return m_fileName; }
    // What the last load reported: XML errors and skipped collections.
    const QStringList &LoadMessages() const { return m_loadMessages; }

    TIndicator &ItemAt(int index) const { return static_cast<TIndicator &>(Items(index)); }
    // The first indicator of that name, ignoring case, or -1.
    int IndexOfName(const QString &name) const;
    TIndicator *FindByName(const QString &name) const;

protected:
    std::unique_ptr<TQVCollectionItem> createItem(int number) override
    {
        return std::make_unique<TIndicator>(this, number);
    }

private:
    void readIndicators(QXmlStreamReader &xml);
    void readItem(QXmlStreamReader &xml, TQVCollectionItem &item);
    void readCollection(QXmlStreamReader &xml, TQVCollection &collection);
    void dropUnnamedEntries();

    QString m_fileName;
    QStringList m_loadMessages;
};
