#include "DataPacket.h"

#include "DataPacketReader.h"
#include "DataPacketWriter.h"

DataPacket DataPacket::FromBytes(QByteArrayView bytes)
{
    return DataPacketReader(bytes).read();
}

QByteArray DataPacket::ToBytes() const
{
    return DataPacketWriter(*this).write();
}
