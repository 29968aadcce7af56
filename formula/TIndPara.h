#pragma once
// One adjustable parameter of a catalogue indicator.

#include "formula/TQVCollection.h"

class TIndPara : public TQVCollectionItem {
public:
    using TQVCollectionItem::TQVCollectionItem;

    // "N:=INPUT(minimum,maximum,default,current);"
    QString InputLine() const;
    // The same with `current` in place of the catalogue's value, brought within the range.
    QString InputLine(double current) const;
    // The range and the default as numbers.
    double Minimum() const { return VRangeS.toDouble(); }
    double Maximum() const { return VRangeE.toDouble(); }
    double Default() const { return VDefault.toDouble(); }
    // `value` brought within the range.
    double Within(double value) const;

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
