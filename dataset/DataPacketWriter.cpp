/*
 * Serializes a DataPacket into the byte layout DataPacketReader parses: a header, one descriptor
 * per field with its properties, the data set properties, then one record per row. All output is
 * appended little-endian to m_out through put and the helpers. The header's first-row offset is
 * patched in place once the length of the descriptors is known. m_row and m_column track the
 * position, so fail can name it in the DataPacketError it throws. The packet is held by reference
 * and must outlive the writer.
 */
#include "dataset/DataPacketWriter.h"

#include "dataset/GbkText.h"
#include "dataset/PacketFormat.h"

#include <QtEndian>

#include <limits>

using namespace packetformat;

namespace {

// These positions follow the order writeHeader puts the fields in: 4 + 2 + 2 + 4 + 2 + 4 = 18
// bytes come before the properties word, and 4 more before the offset word.
constexpr int kPacketPropertiesAt = 18;
constexpr int kFirstRowOffsetAt = 22;
// This is the largest value the 16-bit offset word holds.
constexpr qsizetype kMaxFirstRowOffset = 0xFFFF;
constexpr qsizetype kTypicalValueBytes = 8;  // room made for the rows before they are written

template <typename T>
QByteArray littleEndian(T value)
{
    QByteArray bytes(sizeof(T), Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

PacketProperty numberProperty(const char *name, quint16 type, qint32 value)
{
    return {name, 4, type, littleEndian(value)};
}

PacketProperty widthProperty(int width)
{
    return {"WIDTH", 2, kUnsignedInt, littleEndian(quint16(width))};
}

PacketProperty subtypeProperty(const QByteArray &subtype)
{
    // The NUL is counted in the 2-byte length, as textOf expects when it chops it. Example: AB is
    // written as 03 00 'A' 'B' 00.
    const QByteArray text = subtype + '\0';
    return {"SUBTYPE", 2, quint16(kVarying | kAnsiString), littleEndian(quint16(text.size())) + text};
}

template <typename T>
PacketProperty arrayProperty(const char *name, const QList<T> &elements)
{
    // This uses the layout readProperty keeps for arrays: a 4-byte count, then each element in
    // sizeof(T) bytes.
    QByteArray value = littleEndian(quint32(elements.size()));
    for (const T element : elements)
        value += littleEndian(element);
    return {name, quint16(sizeof(T)), quint16(kArray | kUnsignedInt), value};
}

PacketProperty columnNumbers(const char *name, const QList<int> &columns)
{
    QList<quint16> numbers;
    // Columns are stored 0-based and written 1-based as 16-bit numbers; readColumnNumbers turns
    // them back.
    for (const int column : columns)
        numbers.append(quint16(column + 1));
    return arrayProperty(name, numbers);
}

PacketProperty changeLogProperty(const QList<ChangeLogEntry> &entries)
{
    QList<quint32> numbers;
    // Each entry becomes three 32-bit numbers in the order applyDataSetProperty reads them.
    for (const ChangeLogEntry &entry : entries)
        numbers << entry.row << entry.previousRow << entry.action;
    return arrayProperty("CHANGE_LOG", numbers);
}

}  // namespace

DataPacketWriter::DataPacketWriter(const DataPacket &packet)
    : m_packet(packet)
{
}

QByteArray DataPacketWriter::write()
{
    // Both counts go into fixed header words of 16 and 32 bits, so they must fit those widths.
    if (m_packet.fields.size() > 0xFFFF)
        fail(QString("%1 fields, more than a packet holds (65535)").arg(m_packet.fields.size()));
    if (quint64(m_packet.rows.size()) > std::numeric_limits<quint32>::max())
        fail("more rows than a packet counts");
    writeHeader();
    for (m_column = 0; m_column < m_packet.fields.size(); ++m_column)
        writeColumn(m_packet.fields[m_column]);
    // This is reset so a failure in the table properties names no field.
    m_column = -1;
    writeDataSetProperties();
    // The offset is a 16-bit word: descriptors that end beyond it leave it out rather than
    // give a wrong one, and readers walk to the rows.
    if (m_out.size() <= kMaxFirstRowOffset)
        qToLittleEndian(quint16(m_out.size()), m_out.data() + kFirstRowOffsetAt);
    else
        qToLittleEndian(kHasMetadata, m_out.data() + kPacketPropertiesAt);
    m_out.reserve(m_out.size() + m_packet.rows.size() * (1 + kTypicalValueBytes * m_packet.fields.size()));
    for (m_row = 0; m_row < m_packet.rows.size(); ++m_row)
        writeRow(m_packet.rows[m_row]);
    return m_out;
}

// The first row's offset is filled in once the descriptors are written.
void DataPacketWriter::writeHeader()
{
    put(kMagic);
    put(m_packet.majorVersion);
    put(m_packet.minorVersion);
    put(kHeaderSize);
    put(quint16(m_packet.fields.size()));
    put(quint32(m_packet.rows.size()));
    // Both flags are set here; write replaces the word with kHasMetadata alone when the offset
    // does not fit.
    put(kHasMetadata | kHasRowOffset);
    put(quint16(0));
}

void DataPacketWriter::writeColumn(const FieldDef &field)
{
    if (field.type == FieldType::Unknown)
        fail("a field of unknown type");
    // The reader applies the same maxWidth limit when it reads the column back.
    if (field.size < 0 || field.size > packetformat::maxWidth(field.type))
        fail(QString("width %1 is outside 0 to %2").arg(field.size).arg(packetformat::maxWidth(field.type)));
    writeName(gbk::encode(field.name), "field name");
    // columnTypeOf gives the size and type words and says whether a subtype or WIDTH must be
    // written.
    const ColumnType column = columnTypeOf(field);
    put(column.size);
    put(column.type);
    put(quint16(field.attributes.toInt()));
    QList<PacketProperty> properties;
    if (!column.subtype.isEmpty())
        properties.append(subtypeProperty(column.subtype));
    if (column.writesWidth)
        properties.append(widthProperty(field.size));
    // The generated SUBTYPE and WIDTH go before the kept properties, so they are the first of
    // their names and the ones the reader interprets.
    properties += field.properties;
    put(quint16(properties.size()));
    for (const PacketProperty &property : properties)
        writeProperty(property);
}

void DataPacketWriter::writeDataSetProperties()
{
    QList<PacketProperty> properties;
    // Only properties that hold something are written; the reader sets each packet member only
    // when its property is present.
    if (!m_packet.defaultOrder.isEmpty())
        properties.append(columnNumbers("DEFAULT_ORDER", m_packet.defaultOrder));
    if (!m_packet.primaryKey.isEmpty())
        properties.append(columnNumbers("PRIMARY_KEY", m_packet.primaryKey));
    if (m_packet.lcid)
        properties.append(numberProperty("LCID", kSignedInt, *m_packet.lcid));
    if (m_packet.autoIncValue)
        properties.append(numberProperty("AUTOINCVALUE", kSignedInt, *m_packet.autoIncValue));
    if (m_packet.isDelta)
        properties.append(numberProperty("DATASET_DELTA", kUnsignedInt, 1));
    if (!m_packet.changeLog.isEmpty())
        properties.append(changeLogProperty(m_packet.changeLog));
    // Properties the reader did not recognise go back after the known ones, in their original
    // order.
    properties += m_packet.otherProperties;
    put(quint16(properties.size()));
    for (const PacketProperty &property : properties)
        writeProperty(property);
}

void DataPacketWriter::writeRow(const PacketRow &row)
{
    if (row.values.size() != m_packet.fields.size())
        fail(QString("%1 values for %2 fields").arg(row.values.size()).arg(m_packet.fields.size()));
    put(row.status);
    // The status bytes are written as zeros first and filled in as each column's code is known.
    // Example: column 6 goes to the second byte, shifted left by 4.
    const qsizetype cellsAt = m_out.size();
    for (qsizetype i = 0; i < (m_packet.fields.size() + 3) / 4; ++i)
        put(quint8(0));
    for (m_column = 0; m_column < row.values.size(); ++m_column) {
        quint8 code = kCellValue;
        // Unchanged wins over an invalid value. Only a valid value that is not marked unchanged
        // writes bytes.
        if (row.isUnchanged(int(m_column)))
            code = kCellUnchanged;
        else if (!row.values[m_column].isValid())
            code = kCellNull;
        m_out[cellsAt + m_column / 4] = char(quint8(m_out[cellsAt + m_column / 4]) | (code << ((m_column % 4) * 2)));
        if (code == kCellValue)
            writeValue(m_packet.fields[m_column], row.values[m_column]);
    }
    m_column = -1;
}

void DataPacketWriter::writeValue(const FieldDef &field, const QVariant &value)
{
    const ColumnCoding coding = codingOf(field);
    switch (coding.coding) {
    case ValueCoding::Int16:
        return put(qint16(value.toInt()));
    case ValueCoding::UInt16:
        return put(quint16(value.toUInt()));
    case ValueCoding::Bool16:
        return put(quint16(value.toBool() ? 1 : 0));
    case ValueCoding::Int32:
        return put(qint32(value.toInt()));
    case ValueCoding::Int64:
        return put(qint64(value.toLongLong()));
    case ValueCoding::Float64:
        return put(value.toDouble());
    case ValueCoding::Date:
        // The date must be in the range the reader's dateFromDays accepts.
        if (!isStorableDate(value.toDate()))
            fail("a date outside 0001-01-01 to 9999-12-31");
        return put(daysOf(value.toDate()));
    case ValueCoding::Time:
        if (!value.toTime().isValid())
            fail("an invalid time");
        return put(msOf(value.toTime()));
    case ValueCoding::Timestamp:
        if (!value.toDateTime().isValid() || !isStorableDate(value.toDateTime().date()))
            fail("a date-time outside 0001-01-01 to 9999-12-31");
        return put(msOf(value.toDateTime()));
    case ValueCoding::FixedBytes: {
        const QByteArray bytes = value.toByteArray();
        // A fixed-bytes value must match the width exactly, because it is not padded.
        if (bytes.size() != coding.fixedBytes)
            fail(QString("%1 bytes for a field of %2").arg(bytes.size()).arg(coding.fixedBytes));
        m_out.append(bytes);
        return;
    }
    case ValueCoding::VarBytes:
    case ValueCoding::Blob:
        return writeVarying(coding.prefixBytes, coding.maxBytes, value.toByteArray());
    case ValueCoding::AnsiString:
    case ValueCoding::Memo:
        return writeVarying(coding.prefixBytes, coding.maxBytes, gbk::encode(value.toString()));
    case ValueCoding::WideString: {
        const QString text = value.toString();
        // Each UTF-16 code unit becomes two little-endian bytes, so the length written is twice
        // the string's size, as the reader checks.
        QByteArray bytes(text.size() * 2, Qt::Uninitialized);
        qToLittleEndian<quint16>(text.utf16(), text.size(), bytes.data());
        return writeVarying(coding.prefixBytes, coding.maxBytes, bytes);
    }
    }
}

void DataPacketWriter::writeVarying(int prefixBytes, qint64 maxBytes, const QByteArray &bytes)
{
    // The limit is checked on the encoded bytes, not on characters.
    if (bytes.size() > maxBytes)
        fail(QString("a value of %1 bytes, where the field holds %2").arg(bytes.size()).arg(maxBytes));
    // Any prefix width other than 1 and 2 is written as 4 bytes.
    if (prefixBytes == 1)
        put(quint8(bytes.size()));
    else if (prefixBytes == 2)
        put(quint16(bytes.size()));
    else
        put(quint32(bytes.size()));
    m_out.append(bytes);
}

void DataPacketWriter::writeName(const QByteArray &name, const char *what)
{
    // A name's length goes in one byte.
    if (name.size() > 0xFF)
        fail(QString("a %1 of %2 bytes, where it may have 255").arg(what).arg(name.size()));
    put(quint8(name.size()));
    m_out.append(name);
}

void DataPacketWriter::writeProperty(const PacketProperty &property)
{
    writeName(property.name, "property name");
    put(property.size);
    put(property.type);
    // The value already carries its count or length prefix, as readProperty kept it, so it is
    // appended unchanged.
    m_out.append(property.value);
}

template <typename T>
void DataPacketWriter::put(T value)
{
    // put writes exactly sizeof(T) bytes, so the type at each call sets the width of the field:
    // put(quint16(0)) writes two bytes.
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    m_out.append(bytes, sizeof(T));
}

void DataPacketWriter::fail(const QString &message) const
{
    // m_row is -1 while the descriptors are written, so a message reads like "table, field 2
    // 'NAME': ...".
    QString where = m_row < 0 ? "table" : QString("row %1").arg(m_row + 1);
    if (m_column >= 0)
        where += QString(", field %1 '%2'").arg(m_column + 1).arg(m_packet.fields[m_column].name);
    throw DataPacketError(QString("cannot write the data packet, %1: %2").arg(where, message));
}
