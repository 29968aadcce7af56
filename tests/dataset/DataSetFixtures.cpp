/*
 * Helpers for the dataset tests: they build a ClientDataSet from field definitions and rows, and
 * read its rows or one column back by moving its cursor from First to Eof.
 */
#include "tests/dataset/DataSetFixtures.h"

namespace datasetfixtures {

FieldDef field(const char *name, FieldType type, int size, FieldAttributes attributes)
{
    // The last member is left empty.
    return FieldDef{name, type, size, attributes, {}};
}

ClientDataSet dataSetOf(const QList<FieldDef> &fields, const QList<QVariantList> &records)
{
    ClientDataSet dataSet;
    dataSet.CreateDataSet(fields);
    for (const QVariantList &record : records)
        dataSet.AppendRecord(record);
    // Called once all rows are appended, so the set is returned with its change log merged.
    dataSet.MergeChangeLog();
    return dataSet;
}

QList<QVariantList> allRecords(ClientDataSet &dataSet)
{
    QList<QVariantList> records;
    // Reading moves the cursor and leaves it at Eof, which is why the data set is taken by
    // non-const reference.
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        QVariantList values;
        for (int i = 0; i < dataSet.FieldCount(); ++i)
            values.append(dataSet.FieldValue(i));
        records.append(values);
    }
    return records;
}

QVariantList column(ClientDataSet &dataSet, const char *name)
{
    QVariantList values;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        values.append(dataSet.FieldByName(name).Value());
    return values;
}

}  // namespace datasetfixtures
