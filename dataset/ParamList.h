#pragma once
// The parameter list of a numbered query as it travels in a remote call: null without
// parameters, otherwise a variant array with one element per parameter, each an array of seven
// values: name, value, field type ordinal, parameter kind, size, precision and numeric scale.

#include "dataset/Params.h"

#include <QVariant>

// Null (std::nullptr_t) for an empty collection.
QVariant PackParamList(const Params &params);
// The collection a list describes; null or empty gives none. Throws DataSetError for anything
// else than a list of seven-value parameters with a text name and known type and kind numbers.
Params UnpackParamList(const QVariant &list);
