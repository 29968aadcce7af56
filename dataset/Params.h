#pragma once
// The parameter collection of a client dataset, which a numbered query sends with it. Names
// compare without letter case.

#include "dataset/Param.h"

#include <QList>

class Params {
public:
    // Appends a parameter; a name given twice makes two parameters, and the first one is found.
    Param &CreateParam(FieldType dataType, const QString &name, ParamType paramType = ParamType::Input);
    // Throws DataSetError when there is no parameter of the name.
    Param &ParamByName(const QString &name);
    Param *FindParam(const QString &name);

    int Count() const { return int(m_params.size()); }
    bool IsEmpty() const { return m_params.isEmpty(); }
    void Clear() { m_params.clear(); }

    Param &operator[](int index) { return m_params[index]; }
    const Param &operator[](int index) const { return m_params[index]; }
    QList<Param>::const_iterator begin() const { return m_params.begin(); }
    QList<Param>::const_iterator end() const { return m_params.end(); }

private:
    QList<Param> m_params;
};
