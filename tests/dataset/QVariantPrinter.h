#pragma once
// Readable values in the failure messages of the dataset tests.

#include <QDebug>
#include <QVariant>

#include <ostream>

inline void PrintTo(const QVariant &value, std::ostream *out)
{
    QString text;
    QDebug(&text).nospace() << value;
    *out << text.toStdString();
}
