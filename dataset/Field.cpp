/*
 * Gives access to one column of a ClientDataSet by its index. Reads and writes go through the data
 * set, and the As methods convert the current value with fieldvalue's rules. Only a pointer to the
 * data set and the index are held, so the data set must outlive the field.
 */
#include "dataset/Field.h"

#include "dataset/ClientDataSet.h"
#include "dataset/FieldValue.h"

#include <cmath>

namespace {

// What a time of day alone is as a date-time: the platform's day zero.
const QDate kDayZero(1899, 12, 30);

}  // namespace

Field::Field(ClientDataSet &dataSet, int index)
    : m_dataSet(&dataSet)
    , m_index(index)
{
}

const FieldDef &Field::Def() const
{
    return m_dataSet->FieldDefs()[m_index];
}

QVariant Field::Value() const
{
    return m_dataSet->FieldValue(m_index);
}

QString Field::AsString() const
{
    return fieldvalue::toText(DataType(), Value());
}

int Field::AsInteger() const
{
    return valueAs(FieldType::Integer).toInt();
}

qint64 Field::AsLargeInt() const
{
    return valueAs(FieldType::Largeint).toLongLong();
}

double Field::AsFloat() const
{
    return valueAs(FieldType::Float).toDouble();
}

bool Field::AsBoolean() const
{
    return valueAs(FieldType::Boolean).toBool();
}

QDateTime Field::AsDateTime() const
{
    const QVariant value = Value();
    // A time alone is placed on kDayZero in UTC; without a value, it goes through valueAs like any
    // other type.
    if (DataType() == FieldType::Time && value.isValid())
        return QDateTime(kDayZero, value.toTime(), Qt::UTC);
    return valueAs(FieldType::DateTime).toDateTime();
}

void Field::SetValue(const QVariant &value)
{
    m_dataSet->SetFieldValue(m_index, value);
}

QVariant Field::valueAs(FieldType type) const
{
    QVariant value = Value();
    const bool roundsToWhole = type == FieldType::Integer || type == FieldType::Largeint;
    // Float and Currency values are rounded to the nearest whole number, halves away from zero,
    // before they become Integer or Largeint. Example: 2.5 gives 3 and -2.5 gives -3.
    if (roundsToWhole && (DataType() == FieldType::Float || DataType() == FieldType::Currency) && value.isValid())
        value = std::round(value.toDouble());
    // coerce gets a definition of the target type that carries this field's name.
    return fieldvalue::coerce(FieldDef{FieldName(), type, 0, {}, {}}, value);
}
