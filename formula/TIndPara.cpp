#include "formula/TIndPara.h"

QString TIndPara::InputLine() const
{
    return SName + QStringLiteral(":=INPUT(") + VRangeS + u',' + VRangeE + u',' + VDefault + u',' + Value
        + QStringLiteral(");");
}

TQVCollectionItem::TextFields TIndPara::textFields()
{
    return {{"CHECKSUM", &CHECKSUM}, {"SName", &SName},     {"STitle", &STitle},     {"VRangeS", &VRangeS},
            {"VRangeE", &VRangeE},   {"Value", &Value},     {"VDefault", &VDefault}, {"Remark", &Remark}};
}
