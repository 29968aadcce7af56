/*
 * Maps the stored text field names to this series description's members.
 */
#include "formula/TIndSerie.h"

TQVCollectionItem::TextFields TIndSerie::textFields()
{
    return {{"CHECKSUM", &CHECKSUM}, {"SName", &SName}, {"STitle", &STitle}, {"SProgram", &SProgram}, {"Remark", &Remark}};
}
