/*
 * Turns a delta packet into a list of inserts, deletions and modifications. It keeps the packet's
 * fields so that values can be looked up by column name without regard to case.
 */
#include "sandbox/DeltaChanges.h"

#include "dataset/DataSetError.h"
#include "sandbox/SandboxError.h"

namespace {

// Pairs an original row with its modified row. Each modified column takes the modified value when
// marked changed and the original one otherwise, which is null when the original row is shorter.
DeltaChange modification(const PacketRow &original, const PacketRow &modified)
{
    DeltaChange change{DeltaChange::Kind::Modify, original.values, {}, {}};
    for (qsizetype column = 0; column < modified.values.size(); ++column) {
        const bool changed = !modified.isUnchanged(int(column));
        change.changed.append(changed);
        change.values.append(changed ? modified.values[column] : original.values.value(column));
    }
    return change;
}

}  // namespace

DeltaChanges DeltaChanges::FromBytes(const QByteArray &bytes)
{
    DataPacket packet;
    try {
        packet = DataPacket::FromBytes(bytes);
    } catch (const DataSetError &error) {
        throw SandboxError(QStringLiteral("数据包无法读取: %1").arg(QString::fromUtf8(error.what())));
    }
    DeltaChanges delta;
    delta.m_fields = packet.fields;
    const QList<PacketRow> &rows = packet.rows;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Only these four status bits are compared, and any other bits are ignored.
        const quint8 status = rows[i].status & (rowstatus::kOriginal | rowstatus::kDeleted | rowstatus::kInserted | rowstatus::kModified);
        if (status == rowstatus::kInserted) {
            delta.m_changes.append({DeltaChange::Kind::Insert, {}, rows[i].values, {}});
        } else if (status == rowstatus::kDeleted) {
            delta.m_changes.append({DeltaChange::Kind::Delete, rows[i].values, {}, {}});
        } else if (status == rowstatus::kOriginal && i + 1 < rows.size() && (rows[i + 1].status & rowstatus::kModified)) {
            delta.m_changes.append(modification(rows[i], rows[i + 1]));
            ++i;
        } else if (status != rowstatus::kUnmodified) {
            // Rows in the error are numbered from 1.
            throw SandboxError(QStringLiteral("数据包第 %1 行的状态无效").arg(i + 1));
        }
    }
    return delta;
}

std::optional<int> DeltaChanges::column(const QString &name) const
{
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return std::nullopt;
}

QVariant DeltaChanges::valueOf(const DeltaChange &change, const QString &name) const
{
    const std::optional<int> index = column(name);
    if (!index)
        return {};
    // A deletion has only its original values. Inserts and modifications read the values after the
    // change, and an unknown column gives a null value.
    if (change.kind == DeltaChange::Kind::Delete)
        return change.original.value(*index);
    return change.values.value(*index);
}
