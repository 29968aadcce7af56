#pragma once
// The parameters of one numbered query as the sandbox reads them: by name, converted to what
// the query needs, with a clear refusal for a value that is missing or cannot be converted.

#include "dataset/Params.h"

#include <QString>

#include <optional>

class QueryParams {
public:
    explicit QueryParams(Params params)
        : m_params(std::move(params))
    {
    }

    bool has(const QString &name) const;
    std::optional<qint64> integer(const QString &name) const;
    // A date-time parameter as wall-clock seconds.
    std::optional<qint64> dateTime(const QString &name) const;
    std::optional<QString> text(const QString &name) const;

    qint64 requiredInteger(const QString &name) const;
    qint64 requiredDateTime(const QString &name) const;

private:
    const Param *find(const QString &name) const;

    Params m_params;
};
