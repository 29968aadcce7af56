#include "tests/fuzz/DataPacketFuzzEntry.h"

#include "dataset/ClientDataSet.h"
#include "dataset/DataPacket.h"

namespace {

bool packetComesBack(const DataPacket &packet)
{
    const QByteArray written = packet.ToBytes();
    return DataPacket::FromBytes(written).ToBytes() == written;
}

// The records and pending changes survive Data and SetData, and the delta reads as one.
bool tableComesBack(ClientDataSet &dataSet)
{
    const QByteArray data = dataSet.Data();
    ClientDataSet copy;
    copy.SetData(data);
    ClientDataSet delta;
    delta.SetData(dataSet.Delta());
    return copy.Data() == data && copy.Delta() == dataSet.Delta() && delta.Delta() == dataSet.Delta()
        && copy.RecordCount() == dataSet.RecordCount();
}

}  // namespace

bool FuzzDataPacket(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    DataPacket packet;
    ClientDataSet dataSet;
    try {
        packet = DataPacket::FromBytes(bytes);
        dataSet.SetData(bytes);
    } catch (const DataPacketError &) {
        return true;  // refused input is an expected outcome for arbitrary bytes
    }
    try {
        return packetComesBack(packet) && tableComesBack(dataSet);
    } catch (const DataSetError &) {
        return false;
    }
}
