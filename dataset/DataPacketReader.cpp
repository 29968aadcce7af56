/*
 * Parses a data packet from a byte view in one forward pass: the header, the column descriptors
 * with their properties, the data set properties, then the rows, which must end exactly at the
 * last byte. Each step reads through take, which moves m_offset only after checking that the bytes
 * are there. Counts read from the packet are checked with requireLeft against the bytes left
 * before anything is reserved. m_part, m_column, m_row and m_columnName track the position, so
 * fail can name it in the DataPacketError it throws. m_offset is never reset, so a second call to
 * read would start where the first one stopped.
 */
#include "dataset/DataPacketReader.h"

#include "dataset/GbkText.h"
#include "dataset/PacketFormat.h"

#include <QtEndian>

#include <cstring>

using namespace packetformat;

namespace {

// The least bytes a column descriptor, a property and a row of the packet can take.
constexpr qint64 kMinColumnBytes = 1 + 2 + 2 + 2 + 2;
// Holds the name length byte, the size word and the type word; a fixed property of size 0 carries
// no value bytes.
constexpr qint64 kMinPropertyBytes = 1 + 2 + 2;
// CHANGE_LOG entries are stored flat as a row, a previous row and a third number.
constexpr int kTripleSize = 3;

bool isIntegerType(quint16 type)
{
    // Only the base type bits count, so the array and varying flags do not change the answer;
    // booleans are read as numbers too.
    const quint16 base = type & kBaseTypeMask;
    return base == kSignedInt || base == kUnsignedInt || base == kBoolean;
}

bool isIntegerSize(quint16 size)
{
    return size == 1 || size == 2 || size == 4 || size == 8;
}

// Reads a little-endian integer of 1, 2, 4 or 8 bytes and sign- or zero-extends the narrower
// widths. Any other size falls to the 8-byte case, which is why callers check isIntegerSize first.
// Example: the byte 0xFF gives -1 when signed and 255 when not.
qint64 integerAt(const char *data, quint16 size, bool isSigned)
{
    switch (size) {
    case 1:
        return isSigned ? qint64(qint8(data[0])) : qint64(quint8(data[0]));
    case 2:
        return isSigned ? qint64(qFromLittleEndian<qint16>(data)) : qint64(qFromLittleEndian<quint16>(data));
    case 4:
        return isSigned ? qint64(qFromLittleEndian<qint32>(data)) : qint64(qFromLittleEndian<quint32>(data));
    default:
        return qFromLittleEndian<qint64>(data);
    }
}

bool isSignedType(quint16 type)
{
    return (type & kBaseTypeMask) == kSignedInt;
}

// A property's single number, whatever width and signedness its type word gives it.
std::optional<qint64> integerOf(const PacketProperty &property)
{
    // Arrays and varying values carry a prefix before their number, so only plain fixed integer
    // properties of a known width qualify.
    if ((property.type & (kArray | kVarying)) || !isIntegerType(property.type) || !isIntegerSize(property.size))
        return std::nullopt;
    return integerAt(property.value.constData(), property.size, isSignedType(property.type));
}

std::optional<QList<qint64>> integerArrayOf(const PacketProperty &property)
{
    if (!(property.type & kArray) || !isIntegerType(property.type) || !isIntegerSize(property.size))
        return std::nullopt;
    // readProperty kept the 4-byte element count at the front of the value, followed by count
    // elements of size bytes each, so every element read here lies within the value.
    const quint32 count = qFromLittleEndian<quint32>(property.value.constData());
    QList<qint64> numbers;
    numbers.reserve(count);
    for (quint32 i = 0; i < count; ++i)
        numbers.append(integerAt(property.value.constData() + 4 + qint64(i) * property.size, property.size, isSignedType(property.type)));
    return numbers;
}

// A varying text property without the NUL the platform writes after it.
std::optional<QByteArray> textOf(const PacketProperty &property)
{
    // kIncludeInDelta is masked off, so a text with that flag still matches; every other bit must
    // be exactly varying ANSI string.
    if ((property.type & ~kIncludeInDelta) != (kVarying | kAnsiString))
        return std::nullopt;
    // The value begins with a length prefix of size bytes, as readProperty kept it, and mid skips
    // it. Example: size 2 and the value 03 00 'A' 'B' 00 leave AB after the chop.
    QByteArray text = property.value.mid(property.size);
    if (text.endsWith('\0'))
        text.chop(1);
    return text;
}

QString quoted(const QString &name)
{
    return "'" + name + "'";
}

}  // namespace

DataPacketReader::DataPacketReader(QByteArrayView bytes)
    : m_bytes(bytes)
{
}

DataPacket DataPacketReader::read()
{
    DataPacket packet;
    const Header header = readHeader(packet);
    // This is checked before reserve, so a column count from a damaged header cannot reserve more
    // than the bytes could hold. For 3 columns at least 27 bytes must remain.
    requireLeft(header.columnCount * kMinColumnBytes, QString("%1 column descriptors").arg(header.columnCount));
    packet.fields.reserve(header.columnCount);
    m_part = Part::Column;
    for (m_column = 0; m_column < header.columnCount; ++m_column) {
        // The name is cleared so that a failure before it is read gives only the column number.
        m_columnName.clear();
        packet.fields.append(readColumn());
    }
    m_part = Part::TableProperties;
    readDataSetProperties(packet, header);
    // When the header says it carries a row offset, that offset must land exactly where the table
    // properties ended; without the flag the rows simply follow.
    if ((header.properties & kHasRowOffset) && header.firstRowOffset != m_offset)
        fail(QString("the header puts the first row at byte %1, but the descriptors end here").arg(header.firstRowOffset));
    readRows(packet, header);
    m_part = Part::End;
    // The rows must use up the packet: trailing bytes fail instead of being ignored.
    if (m_offset != m_bytes.size())
        fail(QString("%1 bytes follow the last row").arg(m_bytes.size() - m_offset));
    return packet;
}

DataPacketReader::Header DataPacketReader::readHeader(DataPacket &packet)
{
    // This is checked up front, so a short input gets one message about its size rather than one
    // about whichever field runs out first. m_part is still Header here.
    if (m_bytes.size() < qsizetype(kHeaderSize))
        fail(QString("the packet has %1 bytes, fewer than its %2-byte header").arg(m_bytes.size()).arg(kHeaderSize));
    const quint32 magic = quint32(readUnsigned(4, "magic number"));
    if (magic != kMagic)
        fail(QString("magic number 0x%1 is not 0x%2: this is no data packet").arg(magic, 8, 16, QChar('0')).arg(kMagic, 8, 16));
    packet.majorVersion = quint16(readUnsigned(2, "version"));
    packet.minorVersion = quint16(readUnsigned(2, "version"));
    if (packet.majorVersion < 1 || packet.majorVersion > kNewestMajorVersion)
        fail(QString("version %1 is not a packet version this program reads (1 to %2)").arg(packet.majorVersion).arg(kNewestMajorVersion));
    const quint32 headerSize = quint32(readUnsigned(4, "header size"));
    if (headerSize != kHeaderSize)
        fail(QString("header size %1, where it is always %2").arg(headerSize).arg(kHeaderSize));
    Header header;
    header.columnCount = quint16(readUnsigned(2, "column count"));
    header.rowCount = quint32(readUnsigned(4, "row count"));
    header.properties = quint32(readUnsigned(4, "packet properties"));
    header.firstRowOffset = quint16(readUnsigned(2, "first row offset"));
    // Without descriptors the layout of a row is unknown, because the bytes of each value depend
    // on its column's type.
    if (!(header.properties & kHasMetadata))
        fail("the packet carries no column descriptors, so its rows cannot be read");
    return header;
}

FieldDef DataPacketReader::readColumn()
{
    FieldDef field;
    // A name holds at most 255 bytes because its length is one byte. It is decoded with
    // gbk::decode and kept, so later failures in this descriptor quote it.
    const qint64 nameLength = readUnsigned(1, "name length");
    field.name = gbk::decode(take(nameLength, "field name"));
    m_columnName = field.name;
    const quint16 size = quint16(readUnsigned(2, "size word"));
    const quint16 type = quint16(readUnsigned(2, "type word"));
    field.attributes = FieldAttributes::fromInt(int(readUnsigned(2, "attributes")));
    const qint64 propertyCount = readUnsigned(2, "property count");
    // Every property takes at least kMinPropertyBytes, so the count is checked against the bytes
    // left before the loop.
    requireLeft(propertyCount * kMinPropertyBytes, QString("%1 properties").arg(propertyCount));
    QByteArray subtype;
    // A value of -1 and a null subtype mean not seen yet; this is how applyColumnProperty
    // interprets only the first of each.
    int width = -1;
    for (qint64 i = 0; i < propertyCount; ++i)
        applyColumnProperty(field, readProperty(), subtype, width);
    finishColumn(field, size, type, subtype, width);
    return field;
}

// WIDTH and SUBTYPE are read; other properties are kept as they are.
void DataPacketReader::applyColumnProperty(FieldDef &field, const PacketProperty &property, QByteArray &subtype, int &width)
{
    // Only the first WIDTH is interpreted, because a second one fails the width < 0 test and is
    // kept below as an ordinary property. The interpreted one is kept too, so finishColumn drops
    // it only when the type takes the width; otherwise it comes through a read and write
    // unchanged.
    if (property.name == "WIDTH" && width < 0) {
        const auto value = integerOf(property);
        if (!value || *value < 0 || *value > 0xFFFF)
            fail("WIDTH is not a number from 0 to 65535");
        width = int(*value);
        field.properties.append(property);  // dropped again when the field type takes it
        return;
    }
    // SUBTYPE works the same way: the first one is read as text and kept until finishColumn
    // decides.
    if (property.name == "SUBTYPE" && subtype.isNull()) {
        const auto text = textOf(property);
        if (!text)
            fail("SUBTYPE is not a text");
        subtype = *text;
        field.properties.append(property);
        return;
    }
    field.properties.append(property);
}

void DataPacketReader::finishColumn(FieldDef &field, quint16 size, quint16 type, const QByteArray &subtype, int width)
{
    QString reason;
    // fieldTypeOfColumn maps the size word, type word and subtype to a field type and says whether
    // it took the subtype and the width; when it fails, reason holds the message.
    const auto read = fieldTypeOfColumn(size, type, subtype, reason);
    if (!read)
        fail(reason);
    field.type = read->type;
    // Only the first property of that name is removed. Properties are appended in packet order, so
    // that is the one applyColumnProperty interpreted.
    const auto dropFirst = [&field](const char *name) {
        for (qsizetype i = 0; i < field.properties.size(); ++i) {
            if (field.properties[i].name == name) {
                field.properties.removeAt(i);
                return;
            }
        }
    };
    if (read->subtypeConsumed)
        dropFirst("SUBTYPE");
    if (read->widthConsumed) {
        dropFirst("WIDTH");
        // A column without WIDTH falls back to the type's default width only when its size word is
        // 1 or 2; any other size word leaves 0. Example: WIDTH 20 gives size 20 whatever the size
        // word, and no WIDTH with size word 2 gives defaultWidth(type, 2).
        const bool hasPrefix = size == 1 || size == 2;
        field.size = width >= 0 ? width : (hasPrefix ? defaultWidth(field.type, size) : 0);
    } else if (field.type == FieldType::Bytes) {
        field.size = size;
    }
    if (field.size > maxWidth(field.type))
        fail(QString("WIDTH %1 is more than a %2 field holds (%3)").arg(field.size).arg(FieldTypeName(field.type)).arg(maxWidth(field.type)));
}

void DataPacketReader::readDataSetProperties(DataPacket &packet, const Header &header)
{
    // Table properties come after all descriptors, so the column numbers in them are checked
    // against the header's column count.
    const qint64 count = readUnsigned(2, "property count");
    requireLeft(count * kMinPropertyBytes, QString("%1 properties").arg(count));
    for (qint64 i = 0; i < count; ++i)
        applyDataSetProperty(packet, readProperty(), header);
}

void DataPacketReader::applyDataSetProperty(DataPacket &packet, const PacketProperty &property, const Header &header)
{
    const int columnCount = header.columnCount;
    // PRIMARY_KEY and DEFAULT_ORDER hold 1-based column numbers and are stored 0-based.
    if (property.name == "PRIMARY_KEY") {
        packet.primaryKey = readColumnNumbers(property, columnCount);
    } else if (property.name == "DEFAULT_ORDER") {
        packet.defaultOrder = readColumnNumbers(property, columnCount);
    } else if (property.name == "LCID" || property.name == "AUTOINCVALUE") {
        // Both must fit a signed 32-bit number, whatever width the property was written with.
        const auto value = integerOf(property);
        if (!value || *value < std::numeric_limits<qint32>::min() || *value > std::numeric_limits<qint32>::max())
            fail(QString("%1 is not a 32-bit number").arg(QString::fromLatin1(property.name)));
        (property.name == "LCID" ? packet.lcid : packet.autoIncValue) = qint32(*value);
    } else if (property.name == "DATASET_DELTA") {
        const auto value = integerOf(property);
        if (!value)
            fail("DATASET_DELTA is not a number");
        // Any nonzero number marks the packet as a delta.
        packet.isDelta = *value != 0;
    } else if (property.name == "CHANGE_LOG") {
        const auto numbers = integerArrayOf(property);
        // Example: the numbers 2, 0, 4 make one entry, row 2 after row 0, while five numbers fail.
        if (!numbers || numbers->size() % kTripleSize != 0)
            fail("CHANGE_LOG is not an array of number triples");
        for (qsizetype i = 0; i < numbers->size(); i += kTripleSize) {
            const qint64 row = (*numbers)[i];
            const qint64 previous = (*numbers)[i + 1];
            // Rows are not read yet, so the entries are checked against the header's row count.
            // The row is 1-based and the previous row may be 0; the third number is taken as it
            // stands.
            if (row < 1 || row > header.rowCount || previous < 0 || previous > header.rowCount)
                fail(QString("CHANGE_LOG entry %1 names row %2 after row %3, of %4 rows").arg(i / kTripleSize + 1).arg(row).arg(previous).arg(header.rowCount));
            packet.changeLog.append({quint32(row), quint32(previous), quint32((*numbers)[i + 2])});
        }
    } else {
        // Unrecognised properties are kept whole, so the writer can put them back.
        packet.otherProperties.append(property);
    }
}

QList<int> DataPacketReader::readColumnNumbers(const PacketProperty &property, int columnCount)
{
    // Example: with 3 columns, the numbers 1 and 3 give columns 0 and 2, while a 0 or a 4 fails.
    const auto numbers = integerArrayOf(property);
    const QString name = QString::fromLatin1(property.name);
    if (!numbers)
        fail(name + " is not an array of column numbers");
    QList<int> columns;
    for (const qint64 number : *numbers) {
        if (number < 1 || number > columnCount)
            fail(QString("%1 names column %2 of %3").arg(name).arg(number).arg(columnCount));
        columns.append(int(number) - 1);
    }
    return columns;
}

PacketProperty DataPacketReader::readProperty()
{
    PacketProperty property;
    // The name's bytes are not decoded as text, so comparisons with names such as WIDTH go byte
    // for byte.
    property.name = take(readUnsigned(1, "property name length"), "property name").toByteArray();
    property.size = quint16(readUnsigned(2, "property size word"));
    property.type = quint16(readUnsigned(2, "property type word"));
    // The value recorded below runs from here, so it includes any element count or length prefix.
    // integerArrayOf, textOf and the writer all rely on that.
    const qsizetype valueStart = m_offset;
    const QString what = "value of property " + QString::fromLatin1(property.name);
    if (property.type & kArray) {
        // An array is a 4-byte element count followed by count elements of size bytes each. The
        // product fits a qint64, and take checks it against the bytes left.
        const qint64 count = readUnsigned(4, "element count");
        take(count * property.size, qPrintable(what));
    } else if (property.type & kVarying) {
        // For a varying value, size is the width of its length prefix, so it must be one of the
        // widths readUnsigned is given.
        if (property.size != 1 && property.size != 2 && property.size != 4)
            fail(QString("%1 has a length of %2 bytes").arg(what).arg(property.size));
        take(readUnsigned(property.size, qPrintable(what)), qPrintable(what));
    } else {
        take(property.size, qPrintable(what));
    }
    property.value = m_bytes.sliced(valueStart, m_offset - valueStart).toByteArray();
    return property;
}

void DataPacketReader::readRows(DataPacket &packet, const Header &header)
{
    // A row is one status byte plus two status bits per column, packed four to a byte. Example: 5
    // columns give at least 1 + 2 = 3 bytes.
    const qint64 minRowBytes = 1 + (qint64(packet.fields.size()) + 3) / 4;
    // m_part is Rows while the count is checked, then Row, so each later failure names its row.
    m_part = Part::Rows;
    requireLeft(qint64(header.rowCount) * minRowBytes, QString("%1 rows").arg(header.rowCount));
    packet.rows.reserve(header.rowCount);
    m_part = Part::Row;
    // fail reads column names through m_fields while a row is read.
    m_fields = &packet.fields;
    for (m_row = 0; m_row < header.rowCount; ++m_row)
        packet.rows.append(readRow(packet.fields));
}

PacketRow DataPacketReader::readRow(const QList<FieldDef> &fields)
{
    PacketRow row;
    row.status = quint8(readUnsigned(1, "row status"));
    // There are two bits per column, lowest bits first. Example: column 5 uses bits 2 and 3 of the
    // second byte.
    const QByteArrayView cells = take((fields.size() + 3) / 4, "column status");
    row.values.resize(fields.size());
    for (m_column = 0; m_column < fields.size(); ++m_column) {
        const int code = (quint8(cells[m_column / 4]) >> ((m_column % 4) * 2)) & 0x3;
        if (code == kCellUnchanged) {
            // The bit array gets a size only when a row has an unchanged cell, so other rows keep
            // an empty one.
            row.unchanged.resize(int(fields.size()));
            row.unchanged.setBit(int(m_column));
        }
        // Any code other than unchanged or value reads no bytes and leaves the value invalid.
        if (code == kCellValue)
            row.values[m_column] = readValue(fields[m_column]);
    }
    // This is reset so a failure on the next row's status byte names no column.
    m_column = -1;
    return row;
}

QVariant DataPacketReader::readValue(const FieldDef &field)
{
    // codingOf decides from the field how its value is laid out: either fixed bytes, taken here
    // first, or a length prefix read by readVaryingBytes.
    const ColumnCoding coding = codingOf(field);
    const char *data = nullptr;
    if (coding.fixedBytes > 0)
        data = take(coding.fixedBytes, "value").data();
    switch (coding.coding) {
    case ValueCoding::Int16:
        return int(qFromLittleEndian<qint16>(data));
    case ValueCoding::UInt16:
        // An unsigned 16-bit value always fits an int.
        return int(qFromLittleEndian<quint16>(data));
    case ValueCoding::Bool16:
        return qFromLittleEndian<quint16>(data) != 0;
    case ValueCoding::Int32:
        return int(qFromLittleEndian<qint32>(data));
    case ValueCoding::Int64:
        return qlonglong(qFromLittleEndian<qint64>(data));
    case ValueCoding::Float64:
        return qFromLittleEndian<double>(data);
    case ValueCoding::Date: {
        const qint32 days = qFromLittleEndian<qint32>(data);
        const auto date = dateFromDays(days);
        if (!date)
            fail(QString("day %1 is outside 0001-01-01 to 9999-12-31").arg(days));
        return *date;
    }
    case ValueCoding::Time: {
        const qint32 ms = qFromLittleEndian<qint32>(data);
        const auto time = timeFromMs(ms);
        if (!time)
            fail(QString("%1 ms is no time of day").arg(ms));
        return *time;
    }
    case ValueCoding::Timestamp: {
        const double ms = qFromLittleEndian<double>(data);
        const auto dateTime = dateTimeFromMs(ms);
        if (!dateTime)
            fail(QString("timestamp %1 ms is outside 0001-01-01 to 9999-12-31").arg(ms, 0, 'g', 17));
        return *dateTime;
    }
    case ValueCoding::FixedBytes:
        // The bytes are copied because data points into the input.
        return QByteArray(data, coding.fixedBytes);
    case ValueCoding::VarBytes:
    case ValueCoding::Blob:
        return readVaryingBytes(coding.prefixBytes, coding.maxBytes).toByteArray();
    case ValueCoding::AnsiString:
    case ValueCoding::Memo:
        return gbk::decode(readVaryingBytes(coding.prefixBytes, coding.maxBytes));
    case ValueCoding::WideString: {
        const QByteArrayView bytes = readVaryingBytes(coding.prefixBytes, coding.maxBytes);
        // The length counts bytes, so it must be even.
        if (bytes.size() % 2 != 0)
            fail(QString("a wide string of %1 bytes, which is no whole number of UTF-16 code units").arg(bytes.size()));
        QString text(bytes.size() / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(qFromLittleEndian<quint16>(bytes.data() + 2 * i));
        return text;
    }
    }
    return {};
}

QByteArrayView DataPacketReader::readVaryingBytes(int prefixBytes, qint64 maxBytes)
{
    // The length is checked against the field's limit before take, so an oversized value fails
    // with the limit in its message rather than as a run past the end.
    const qint64 length = readUnsigned(prefixBytes, "value length");
    if (length > maxBytes)
        fail(QString("a value of %1 bytes, where the field holds %2").arg(length).arg(maxBytes));
    return take(length, "value");
}

qint64 DataPacketReader::readUnsigned(int bytes, const char *what)
{
    // Every caller passes 1, 2 or 4 bytes, so the result is never negative.
    const char *data = take(bytes, what).data();
    return integerAt(data, quint16(bytes), false);
}

QByteArrayView DataPacketReader::take(qint64 count, const char *what)
{
    if (count > m_bytes.size() - m_offset)
        requireLeft(count, QString::fromLatin1(what));  // the message is made only when it fails
    // The view points into the input and is valid only while the bytes given to the constructor
    // live. m_offset moves only after the check passes, so a failing take reports the offset where
    // that read began.
    const QByteArrayView taken = m_bytes.sliced(m_offset, qsizetype(count));
    m_offset += qsizetype(count);
    return taken;
}

void DataPacketReader::requireLeft(qint64 count, const QString &what) const
{
    const qint64 left = m_bytes.size() - m_offset;
    if (count > left)
        fail(QString("%1 (%2 bytes) run past the end of the packet, %3 bytes on").arg(what).arg(count).arg(left));
}

void DataPacketReader::fail(const QString &message) const
{
    QString where;
    switch (m_part) {
    case Part::Header:
        where = ", header";
        break;
    case Part::Column:
        where = QString(", column %1").arg(m_column + 1) + (m_columnName.isNull() ? QString() : " " + quoted(m_columnName));
        break;
    case Part::TableProperties:
        where = ", table properties";
        break;
    case Part::Rows:
        where = ", rows";
        break;
    case Part::Row:
        where = QString(", row %1").arg(m_row + 1) + (m_column < 0 ? QString() : ", column " + quoted((*m_fields)[m_column].name));
        break;
    case Part::End:
        break;
    }
    // Example: a bad value in row 3, column NAME gives "data packet, byte N, row 3, column 'NAME':
    // ...", where N is m_offset at the failure, past any bytes already taken for that value.
    throw DataPacketError(QString("data packet, byte %1%2: %3").arg(m_offset).arg(where, message));
}
