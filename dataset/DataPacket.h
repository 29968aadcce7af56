#pragma once
// A data packet: the binary form in which a client dataset travels and is saved. A packet holds
// the field definitions, a few properties of the table and the rows, each with its status.
//
// FromBytes never reads outside the bytes it is given and allocates for counts only after the
// bytes have been found to hold them; anything it cannot read throws DataPacketError with the
// byte offset and the column or row concerned.

#include "dataset/DataSetError.h"
#include "dataset/FieldDef.h"
#include "dataset/PacketProperty.h"

#include <QBitArray>
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QVariant>

#include <optional>

// Row status bits.
namespace rowstatus {
constexpr quint8 kUnmodified = 0x00;
constexpr quint8 kOriginal = 0x01;   // an older version of a changed row
constexpr quint8 kDeleted = 0x02;
constexpr quint8 kInserted = 0x04;
constexpr quint8 kModified = 0x08;
constexpr quint8 kUnused = 0x20;
constexpr quint8 kDetailModified = 0x40;
}  // namespace rowstatus

struct PacketRow {
    quint8 status = rowstatus::kUnmodified;
    QVariantList values;  // one per field; a null value is an invalid QVariant
    // Columns marked "not changed": a modified row in a delta carries no value for them.
    // Empty when there are none.
    QBitArray unchanged;

    bool isUnchanged(int column) const { return column < unchanged.size() && unchanged.testBit(column); }
    friend bool operator==(const PacketRow &, const PacketRow &) = default;
};

// One entry of a change log: `row` is a new version of `previousRow` (0 for none); rows count
// from 1 in the packet's row order.
struct ChangeLogEntry {
    quint32 row = 0;
    quint32 previousRow = 0;
    quint32 action = 0;  // the row status bit of the change: inserted, modified or deleted

    friend bool operator==(const ChangeLogEntry &, const ChangeLogEntry &) = default;
};

struct DataPacket {
    static DataPacket FromBytes(QByteArrayView bytes);
    // Throws DataPacketError when a value does not fit its column.
    QByteArray ToBytes() const;

    quint16 majorVersion = 1;
    quint16 minorVersion = 0;
    QList<FieldDef> fields;
    QList<PacketRow> rows;

    // Properties of the table; column indices count from 0.
    QList<int> primaryKey;
    QList<int> defaultOrder;
    std::optional<qint32> lcid;
    std::optional<qint32> autoIncValue;  // the next value of the table's AutoInc field
    bool isDelta = false;
    QList<ChangeLogEntry> changeLog;
    QList<PacketProperty> otherProperties;

    friend bool operator==(const DataPacket &, const DataPacket &) = default;
};
