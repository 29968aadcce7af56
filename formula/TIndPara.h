#pragma once
// One adjustable parameter of a catalogue indicator.

#include "formula/TQVCollection.h"

class TIndPara : public TQVCollectionItem {
public:
    using TQVCollectionItem::TQVCollectionItem;

    // "N:=INPUT(minimum,maximum,default,current);"
    QString InputLine() const;

    QString SName;
    QString STitle;
    QString VRangeS;
    QString VRangeE;
    QString Value;
    QString VDefault;
    QString Remark;

protected:
    TextFields textFields() override;
};

class TIndParas : public TQVCollection {
public:
    TIndParas()
        : TQVCollection(QStringLiteral("TIndParas"))
    {
    }
    TIndPara &ItemAt(int index) const { return static_cast<TIndPara &>(Items(index)); }

protected:
    std::unique_ptr<TQVCollectionItem> createItem(int number) override { return std::make_unique<TIndPara>(this, number); }
};
