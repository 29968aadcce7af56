/*
 * Turns database rows into a serialized DataPacket: BuildPacket declares one field per column,
 * converts each row cell by its column's type through fieldValue, then writes the packet's bytes.
 */
#include "sandbox/PacketBuilder.h"

#include "dataset/DataPacket.h"
#include "sandbox/SandboxClock.h"

namespace {

// A null cell stays a null QVariant whatever the column type. Date-time cells are read as seconds
// and passed through SandboxClock::fromSeconds. String, Memo and any other type become text.
QVariant fieldValue(const PacketColumn &column, const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (column.type) {
    case FieldType::DateTime:
        return SandboxClock::fromSeconds(value.toLongLong());
    case FieldType::Integer:
        return value.toInt();
    case FieldType::Largeint:
        return value.toLongLong();
    case FieldType::Float:
        return value.toDouble();
    default:
        return value.toString();
    }
}

}  // namespace

QByteArray BuildPacket(const QList<PacketColumn> &columns, const QList<QVariantList> &rows)
{
    DataPacket packet;
    for (const PacketColumn &column : columns)
        packet.fields.append(FieldDef{column.name, column.type, column.size, {}, {}});
    for (const QVariantList &row : rows) {
        PacketRow packetRow;
        for (qsizetype column = 0; column < columns.size(); ++column)
            packetRow.values.append(fieldValue(columns[column], column < row.size() ? row[column] : QVariant()));
        packet.rows.append(packetRow);
    }
    return packet.ToBytes();
}
