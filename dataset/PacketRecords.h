#pragma once
// The rows of a packet and the records of a table, both ways. A packet with pending changes
// holds every version of a changed row, with status bits and a change log of
// (row, previous row, action) triples; a delta holds the changes alone: inserts, deletes with
// their original values, and modifications as the original row followed by the new one, in
// which the columns that kept their value are marked "not changed".

#include "dataset/DataPacket.h"
#include "dataset/RecordStore.h"

namespace packetrecords {

// The records with their pending changes. Throws DataPacketError for rows whose versions do not
// form a consistent history (a modified row without its original, a row with two later
// versions, a loop).
RecordStore read(const DataPacket &packet);

// Every record as it is, with its earlier version and the change log.
void writeData(const RecordStore &store, DataPacket &packet);
// The pending changes, in the order they were made.
void writeDelta(const RecordStore &store, DataPacket &packet);

}  // namespace packetrecords
