#pragma once
// A client dataset as a table for people to read: a header of field names with their types,
// then one line per record, columns aligned for a terminal (a Chinese character takes two
// places). Null shows as <null>; line breaks and tabs as \n, \r, \t; long bytes are cut short.

#include "dataset/ClientDataSet.h"

#include <QString>

namespace cdstable {

QString render(ClientDataSet &dataSet);

}  // namespace cdstable
