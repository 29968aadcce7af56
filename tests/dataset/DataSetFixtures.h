#pragma once
// Small tables for the dataset tests.

#include "dataset/ClientDataSet.h"

#include <QList>
#include <QVariant>

namespace datasetfixtures {

FieldDef field(const char *name, FieldType type, int size = 0, FieldAttributes attributes = {});
// A table of `fields` holding `records`, with no pending changes; it stands on its last record.
ClientDataSet dataSetOf(const QList<FieldDef> &fields, const QList<QVariantList> &records);
// The values of every record in index order, and of one field.
QList<QVariantList> allRecords(ClientDataSet &dataSet);
QVariantList column(ClientDataSet &dataSet, const char *name);

}  // namespace datasetfixtures
