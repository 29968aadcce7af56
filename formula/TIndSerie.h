/*
 * Defines one output series description and the collection that holds such descriptions.
 */
#pragma once
// The description of one output series of a catalogue indicator.

#include "formula/TQVCollection.h"

class TIndSerie : public TQVCollectionItem {
public:
    using TQVCollectionItem::TQVCollectionItem;

    QString SName;
    QString STitle;
    QString SProgram;
    QString Remark;

protected:
    TextFields textFields() override;
};

class TIndSeries : public TQVCollection {
public:
    TIndSeries()
        : TQVCollection(QStringLiteral("TIndSeries"))
    {
    }
    TIndSerie &ItemAt(int index) const { return static_cast<TIndSerie &>(Items(index)); }

protected:
    // Each new item is a TIndSerie, which lets ItemAt cast the result of Items.
    std::unique_ptr<TQVCollectionItem> createItem(int number) override { return std::make_unique<TIndSerie>(this, number); }
};
