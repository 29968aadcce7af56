/*
 * Converts packets to and from bytes by handing them to DataPacketReader and DataPacketWriter.
 */
#include "dataset/DataPacket.h"

#include "dataset/DataPacketReader.h"
#include "dataset/DataPacketWriter.h"

DataPacket DataPacket::FromBytes(QByteArrayView bytes)
{
    return DataPacketReader(bytes).read();
}

QByteArray DataPacket::ToBytes() const
{
    return DataPacketWriter(*this).write();
}
