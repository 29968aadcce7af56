#include "sandbox/QueryParams.h"

#include "sandbox/SandboxError.h"

#include <QDateTime>

namespace {

[[noreturn]] void refuse(const QString &name, const QString &what)
{
    throw SandboxError(QStringLiteral("参数 %1 %2").arg(name, what));
}

}  // namespace

const Param *QueryParams::find(const QString &name) const
{
    for (const Param &param : m_params)
        if (param.name.compare(name, Qt::CaseInsensitive) == 0)
            return &param;
    return nullptr;
}

bool QueryParams::has(const QString &name) const
{
    return find(name) != nullptr;
}

std::optional<qint64> QueryParams::integer(const QString &name) const
{
    const Param *param = find(name);
    if (!param || !param->value.isValid())
        return std::nullopt;
    bool ok = false;
    const qint64 number = param->value.metaType() == QMetaType::fromType<QString>()
                              ? param->value.toString().trimmed().toLongLong(&ok)
                              : param->value.toLongLong(&ok);
    if (!ok)
        refuse(name, QStringLiteral("不是整数"));
    return number;
}

std::optional<qint64> QueryParams::dateTime(const QString &name) const
{
    const Param *param = find(name);
    if (!param || !param->value.isValid())
        return std::nullopt;
    const QDateTime value = param->value.toDateTime();
    if (!value.isValid())
        refuse(name, QStringLiteral("不是日期时间"));
    return QDateTime(value.date(), value.time(), Qt::UTC).toSecsSinceEpoch();
}

std::optional<QString> QueryParams::text(const QString &name) const
{
    const Param *param = find(name);
    if (!param || !param->value.isValid())
        return std::nullopt;
    return param->value.toString();
}

qint64 QueryParams::requiredInteger(const QString &name) const
{
    if (const std::optional<qint64> number = integer(name))
        return *number;
    refuse(name, QStringLiteral("缺失"));
}

qint64 QueryParams::requiredDateTime(const QString &name) const
{
    if (const std::optional<qint64> seconds = dateTime(name))
        return *seconds;
    refuse(name, QStringLiteral("缺失"));
}
