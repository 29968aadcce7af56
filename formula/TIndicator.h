#pragma once
// One indicator of the catalogue: its names, group, parameters, series descriptions and
// formula program.

#include "formula/TIndPara.h"
#include "formula/TIndSerie.h"

#include <QHash>

class TIndicator : public TQVCollectionItem {
public:
    using TQVCollectionItem::TQVCollectionItem;

    QStringList PropertyNames() const override;
    QString Property(const QString &name) const override;
    bool SetProperty(const QString &name, const QString &value) override;
    TQVCollection *CollectionProperty(const QString &name) override;
    void Assign(const TQVCollectionItem &source) override;

    // The source text the chart compiles: TECHNAME, TECHTITLE, one INPUT line per parameter,
    // then the program, each line ended by CR LF.
    QString FormulaText() const;
    // The same with some parameters' current values replaced (by parameter name, case as in the
    // catalogue); values outside a parameter's range are brought within it.
    QString FormulaText(const QHash<QString, double> &values) const;

    QString GroupName;
    QString SName;
    QString STitle;
    bool MainWin = false;
    QString SProgram;
    QString Remark;
    TIndParas Parameters;
    TIndSeries Serieses;

protected:
    TextFields textFields() override;
};
