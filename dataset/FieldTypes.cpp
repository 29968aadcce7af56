/*
 * Holds the facts of every field type in one static list and answers each question about a type by
 * looking it up there. `KnownFieldTypes` builds the list on first use. `FactsOf` turns a type's
 * number into its entry through an array of pointers into that list, built once; numbers without
 * an entry get `kUnknown`. The predicates and `FieldTypeName` each read a single member of what
 * `FactsOf` returns.
 */
#include "dataset/FieldTypes.h"

#include <array>
#include <limits>

namespace {

// The range comes from the C++ type, so `quint16` gives 0 to 65535 for Word, and AutoInc gets the
// same range as Integer.
template <typename T>
constexpr FieldTypeFacts wholeNumber(FieldType type, const char *name)
{
    return {type, name, ValueKind::WholeNumber, false, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()};
}

const FieldTypeFacts kUnknown{FieldType::Unknown, "unknown", ValueKind::None, false};
// Largeint (25) has the highest number, so the array has slots 0 to 25. Numbers with no type, such
// as 8 or 17 to 23, keep pointing at `kUnknown`.
constexpr size_t kNumberLimit = size_t(FieldType::Largeint) + 1;

}  // namespace

const QList<FieldTypeFacts> &KnownFieldTypes()
{
    static const QList<FieldTypeFacts> known{
        {FieldType::String, "string", ValueKind::Text, true},
        {FieldType::WideString, "widestring", ValueKind::Text, true},
        {FieldType::Memo, "memo", ValueKind::Text, false},
        wholeNumber<qint16>(FieldType::Smallint, "int16"),
        wholeNumber<qint32>(FieldType::Integer, "int32"),
        wholeNumber<qint64>(FieldType::Largeint, "int64"),
        wholeNumber<quint16>(FieldType::Word, "word"),
        wholeNumber<qint32>(FieldType::AutoInc, "autoinc"),
        {FieldType::Boolean, "bool", ValueKind::Boolean, false},
        {FieldType::Float, "float", ValueKind::Number, false},
        {FieldType::Currency, "currency", ValueKind::Number, false},
        {FieldType::Date, "date", ValueKind::Date, false},
        {FieldType::Time, "time", ValueKind::Time, false},
        {FieldType::DateTime, "datetime", ValueKind::DateTime, false},
        {FieldType::Bytes, "bytes", ValueKind::Bytes, true},
        {FieldType::VarBytes, "varbytes", ValueKind::Bytes, true},
        {FieldType::Blob, "blob", ValueKind::Bytes, false},
    };
    return known;
}

const FieldTypeFacts &FactsOf(FieldType type)
{
    // Indexed by the type's number: values are ordered and checked by it for every record.
    static const auto byNumber = [] {
        // The pointers aim into the function-local static list, which is never changed after it is
        // built, so they stay valid for the program's life.
        std::array<const FieldTypeFacts *, kNumberLimit> table;
        table.fill(&kUnknown);
        for (const FieldTypeFacts &facts : KnownFieldTypes())
            table[size_t(facts.type)] = &facts;
        return table;
    }();
    const auto number = size_t(type);
    // A negative number cast to `size_t` becomes huge, so this one bound check also sends
    // `FieldType(-1)` to `kUnknown`.
    return number < byNumber.size() ? *byNumber[number] : kUnknown;
}

bool FieldTypeHasWidth(FieldType type)
{
    return FactsOf(type).hasWidth;
}

bool FieldTypeIsText(FieldType type)
{
    return FactsOf(type).kind == ValueKind::Text;
}

bool FieldTypeIsBytes(FieldType type)
{
    return FactsOf(type).kind == ValueKind::Bytes;
}

bool FieldTypeIsNumeric(FieldType type)
{
    const ValueKind kind = FactsOf(type).kind;
    return kind == ValueKind::WholeNumber || kind == ValueKind::Number;
}

QString FieldTypeName(FieldType type)
{
    return QString::fromLatin1(FactsOf(type).name);
}
