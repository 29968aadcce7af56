/*
 * Holds parameters in a list in creation order. Lookups scan it in order and compare names without
 * letter case, so the earliest match wins.
 */
#include "dataset/Params.h"

#include "dataset/DataSetError.h"

Param &Params::CreateParam(FieldType dataType, const QString &name, ParamType paramType)
{
    m_params.append(Param{name, {}, dataType, paramType});
    // A reference into the list, which a later append may invalidate.
    return m_params.last();
}

Param &Params::ParamByName(const QString &name)
{
    Param *param = FindParam(name);
    if (!param)
        throw DataSetError(QString("parameter '%1' not found").arg(name));
    return *param;
}

Param *Params::FindParam(const QString &name)
{
    for (Param &param : m_params) {
        if (param.name.compare(name, Qt::CaseInsensitive) == 0)
            return &param;
    }
    return nullptr;
}
