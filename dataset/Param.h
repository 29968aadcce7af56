#pragma once
// One parameter of a numbered query.

#include "dataset/FieldTypes.h"

#include <QString>
#include <QVariant>

// The numbers are the platform's: parameter lists carry them as they are.
enum class ParamType : int {
    Unknown = 0,
    Input = 1,
    Output = 2,
    InputOutput = 3,
    Result = 4,
};

struct Param {
    QString name;
    // Kept as given: the declared type does not convert it (a query may declare one type and
    // carry a value of another).
    QVariant value;
    FieldType dataType = FieldType::Unknown;
    ParamType paramType = ParamType::Input;

    friend bool operator==(const Param &, const Param &) = default;
};
