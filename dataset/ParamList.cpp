/*
 * Converts a Params collection to and from the variant array a remote call carries. Packing writes
 * each parameter as seven values with size, precision and scale set to 0. Unpacking checks each
 * element in turn and rebuilds the collection through CreateParam, so parameters keep their order
 * and duplicate names stay separate.
 */
#include "dataset/ParamList.h"

#include "dataset/DataSetError.h"

#include <QVariantList>

namespace {

constexpr int kValuesPerParam = 7;

bool isNull(const QVariant &value)
{
    // An invalid variant and one holding nullptr both count as null.
    return !value.isValid() || value.metaType() == QMetaType::fromType<std::nullptr_t>();
}

std::optional<int> integerOf(const QVariant &value)
{
    bool ok = false;
    // Anything QVariant::toInt can convert is accepted, such as a numeric string.
    const int number = value.toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

// The platform's field types number 0 to 51; a parameter may be declared with any of them.
bool isFieldTypeOrdinal(int ordinal)
{
    return ordinal >= 0 && ordinal <= 51;
}

// The index is 0-based; messages number parameters from 1. Values 4 to 6 (size, precision, scale)
// are never read.
Param unpackParam(const QVariant &element, qsizetype index)
{
    const auto fail = [index](const QString &what) -> DataSetError {
        return DataSetError(QStringLiteral("parameter %1 of the list: %2").arg(index + 1).arg(what));
    };
    if (element.metaType() != QMetaType::fromType<QVariantList>())
        throw fail(QStringLiteral("not an array"));
    const QVariantList values = element.toList();
    if (values.size() != kValuesPerParam)
        throw fail(QStringLiteral("%1 values instead of %2").arg(values.size()).arg(kValuesPerParam));
    if (values[0].metaType() != QMetaType::fromType<QString>())
        throw fail(QStringLiteral("the name is no text"));
    const std::optional<int> type = integerOf(values[2]);
    const std::optional<int> kind = integerOf(values[3]);
    if (!type || !isFieldTypeOrdinal(*type))
        throw fail(QStringLiteral("unknown field type"));
    // Kinds 0 (Unknown) through 4 (Result).
    if (!kind || *kind < int(ParamType::Unknown) || *kind > int(ParamType::Result))
        throw fail(QStringLiteral("unknown parameter kind"));
    // A null value becomes an invalid QVariant.
    return Param{values[0].toString(), isNull(values[1]) ? QVariant() : values[1], FieldType(*type), ParamType(*kind)};
}

}  // namespace

QVariant PackParamList(const Params &params)
{
    // An empty collection packs as a null variant, not as an empty array.
    if (params.IsEmpty())
        return QVariant::fromValue(nullptr);
    QVariantList list;
    for (const Param &param : params) {
        // An invalid value travels as nullptr so the array holds an explicit null.
        const QVariant value = param.value.isValid() ? param.value : QVariant::fromValue(nullptr);
        list.append(QVariant(QVariantList{param.name, value, int(param.dataType), int(param.paramType), 0, 0, 0}));
    }
    return list;
}

Params UnpackParamList(const QVariant &list)
{
    Params params;
    // An invalid or nullptr variant gives an empty collection.
    if (isNull(list))
        return params;
    if (list.metaType() != QMetaType::fromType<QVariantList>())
        throw DataSetError(QStringLiteral("the parameter list is not an array"));
    const QVariantList elements = list.toList();
    for (qsizetype i = 0; i < elements.size(); ++i) {
        // Any bad element throws, and the parameters unpacked so far are discarded.
        const Param param = unpackParam(elements[i], i);
        Param &added = params.CreateParam(param.dataType, param.name, param.paramType);
        // CreateParam leaves the value empty, so it is set afterwards.
        added.value = param.value;
    }
    return params;
}
