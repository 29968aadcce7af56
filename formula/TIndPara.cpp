/*
 * Builds the INPUT line that a catalogue parameter contributes to a formula, either with the
 * stored value or with a given value clamped into the parameter's range. The range's ends may be
 * stored in either order.
 */
#include "formula/TIndPara.h"

#include <algorithm>

QString TIndPara::InputLine() const
{
    return SName + QStringLiteral(":=INPUT(") + VRangeS + u',' + VRangeE + u',' + VDefault + u',' + Value
        + QStringLiteral(");");
}

QString TIndPara::InputLine(double current) const
{
    // The given value is written with up to 12 significant digits after clamping.
    return SName + QStringLiteral(":=INPUT(") + VRangeS + u',' + VRangeE + u',' + VDefault + u','
        + QString::number(Within(current), 'g', 12) + QStringLiteral(");");
}

double TIndPara::Within(double value) const
{
    // The ends are ordered first, so a stored range of 10..1 clamps 15 to 10.
    const double low = std::min(Minimum(), Maximum());
    const double high = std::max(Minimum(), Maximum());
    return std::clamp(value, low, high);
}

TQVCollectionItem::TextFields TIndPara::textFields()
{
    return {{"CHECKSUM", &CHECKSUM}, {"SName", &SName},     {"STitle", &STitle},     {"VRangeS", &VRangeS},
            {"VRangeE", &VRangeE},   {"Value", &Value},     {"VDefault", &VDefault}, {"Remark", &Remark}};
}
