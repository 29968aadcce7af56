#include "dataset/FieldTypes.h"

bool FieldTypeHasWidth(FieldType type)
{
    switch (type) {
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::Bytes:
    case FieldType::VarBytes:
        return true;
    default:
        return false;
    }
}

bool FieldTypeIsText(FieldType type)
{
    return type == FieldType::String || type == FieldType::WideString || type == FieldType::Memo;
}

QString FieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::Unknown:
        break;
    case FieldType::String:
        return "string";
    case FieldType::Smallint:
        return "int16";
    case FieldType::Integer:
        return "int32";
    case FieldType::Word:
        return "word";
    case FieldType::Boolean:
        return "bool";
    case FieldType::Float:
        return "float";
    case FieldType::Currency:
        return "currency";
    case FieldType::Date:
        return "date";
    case FieldType::Time:
        return "time";
    case FieldType::DateTime:
        return "datetime";
    case FieldType::Bytes:
        return "bytes";
    case FieldType::VarBytes:
        return "varbytes";
    case FieldType::AutoInc:
        return "autoinc";
    case FieldType::Blob:
        return "blob";
    case FieldType::Memo:
        return "memo";
    case FieldType::WideString:
        return "widestring";
    case FieldType::Largeint:
        return "int64";
    }
    return "unknown";
}
