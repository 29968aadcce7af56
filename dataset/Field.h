#pragma once
// One field of a client dataset's current record: a light handle that reads and writes the
// value through its dataset. Valid while the dataset keeps its fields.

#include "dataset/FieldDef.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

class ClientDataSet;

class Field {
public:
    Field(ClientDataSet &dataSet, int index);

    int Index() const { return m_index; }
    const FieldDef &Def() const;
    QString FieldName() const { return Def().name; }
    FieldType DataType() const { return Def().type; }
    int Size() const { return Def().size; }

    QVariant Value() const;
    bool IsNull() const { return !Value().isValid(); }

    // The value converted as the platform's fields do; null gives "", 0, 0.0, false or an
    // invalid date-time. A value that does not convert (text that is no number) throws
    // DataSetError.
    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;

    // Only while the dataset edits or inserts a record; the value is converted to the field's
    // type or refused with DataSetError.
    void SetValue(const QVariant &value);
    void Clear() { SetValue(QVariant()); }

private:
    QVariant valueAs(FieldType type) const;

    ClientDataSet *m_dataSet;
    int m_index;
};
