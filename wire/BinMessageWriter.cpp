/*
 * Serialises one message into the m_bytes buffer. The constructor appends the 28-byte header and,
 * for types that carry them, the two names; callers then append values in the order both ends
 * know. Each write appends little-endian words, and sized payloads carry a 32-bit count first.
 * compressedBytes returns a copy whose body is deflated, leaving the buffer as written. Variants
 * mirror the reader: lists become variant arrays within the same depth limit, and other QVariant
 * types map to one type code each.
 */
#include "wire/BinMessageWriter.h"

#include "sysinfo/AnsiText.h"
#include "wire/BinMessageError.h"
#include "wire/BinMessageFormat.h"
#include "wire/ZlibStream.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

using namespace binformat;

namespace {

// Names and struct type names are refused when GBK cannot hold them, rather than sent changed.
QByteArray gbkOf(QStringView text, const char *what)
{
    if (!ansi::canEncode(text))
        throw BinMessageError(QStringLiteral("%1 \"%2\" has characters GBK cannot hold").arg(QLatin1String(what), text));
    return ansi::fromUnicode(text);
}

}  // namespace

BinMessageWriter::BinMessageWriter(const BinMessage &message)
{
    writeHeader(message);
    if (!message.hasNames())
        return;
    writeSizedBytes(gbkOf(message.interfaceName, "the name"));
    writeSizedBytes(gbkOf(message.messageName, "the name"));
}

void BinMessageWriter::writeHeader(const BinMessage &message)
{
    // 5 signature bytes, flags at 5, type at 6, a zero byte, a zero word at 8, userData at 10 and
    // the GUID at 12 to 27 make up the 28 header bytes.
    m_bytes.append(kSignature.data(), kSignature.size());
    writeUInt8(0);  // flags: never compressed
    writeUInt8(quint8(message.type));
    writeUInt8(0);
    writeUInt16(0);
    writeUInt16(message.userData);
    writeGuid(message.clientId);
}

QByteArray BinMessageWriter::compressedBytes() const
{
    // Works on a copy, so the buffer keeps its uncompressed form and this call can be repeated.
    QByteArray compressed = m_bytes.first(kHeaderSize);
    compressed[kFlagsOffset] = char(kCompressedFlag);
    return compressed + zlibstream::deflate(QByteArrayView(m_bytes).sliced(kHeaderSize), zlibstream::kBestLevel);
}

void BinMessageWriter::writeUInt8(quint8 value)
{
    m_bytes.append(char(value));
}

void BinMessageWriter::writeUInt16(quint16 value)
{
    const quint16 little = qToLittleEndian(value);
    m_bytes.append(reinterpret_cast<const char *>(&little), sizeof little);
}

void BinMessageWriter::writeUInt32(quint32 value)
{
    const quint32 little = qToLittleEndian(value);
    m_bytes.append(reinterpret_cast<const char *>(&little), sizeof little);
}

void BinMessageWriter::writeInt32(qint32 value)
{
    writeUInt32(quint32(value));
}

void BinMessageWriter::writeInt64(qint64 value)
{
    const qint64 little = qToLittleEndian(value);
    m_bytes.append(reinterpret_cast<const char *>(&little), sizeof little);
}

void BinMessageWriter::writeDouble(double value)
{
    qint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    writeInt64(bits);
}

void BinMessageWriter::writeCurrency(Currency value)
{
    writeInt64(value.scaled);
}

void BinMessageWriter::writeDateTime(const QDateTime &value)
{
    writeDouble(toDayCount(value));
}

void BinMessageWriter::writeBoolean(bool value)
{
    writeInt32(value ? 1 : 0);
}

void BinMessageWriter::writeSizedBytes(QByteArrayView bytes)
{
    // The count is the byte size as a 32-bit integer, which the reader takes back through
    // readCount.
    writeInt32(qint32(bytes.size()));
    m_bytes.append(bytes.data(), bytes.size());
}

void BinMessageWriter::writeAnsiString(QStringView value)
{
    writeSizedBytes(ansi::fromUnicode(value));
}

void BinMessageWriter::writeUtf8String(QStringView value)
{
    writeSizedBytes(value.toUtf8());
}

void BinMessageWriter::writeWideString(QStringView value)
{
    // The count is in UTF-16 units, not characters, which is what readWideString expects.
    writeInt32(qint32(value.size()));
    for (const QChar c : value)
        writeUInt16(c.unicode());
}

void BinMessageWriter::writeGuid(const QUuid &value)
{
    m_bytes.append(guidToBytes(value));
}

void BinMessageWriter::writeDecimal(const Decimal &value)
{
    // The check comes before anything is appended, so a refused decimal leaves no partial bytes in
    // the buffer.
    if (value.scale > Decimal::kMaxScale)
        throw BinMessageError(QStringLiteral("decimal scale %1 is above %2").arg(value.scale).arg(Decimal::kMaxScale));
    writeUInt32(value.low);
    writeUInt32(value.middle);
    writeUInt32(value.high);
    // For example a negative value with scale 2 gives the flag word 0x80020000.
    writeUInt32((value.negative ? 0x80000000u : 0u) | (quint32(value.scale) << 16));
}

void BinMessageWriter::writeBinary(const std::optional<QByteArray> &value)
{
    writeUInt8(value ? 1 : 0);
    if (value)
        writeSizedBytes(*value);
}

void BinMessageWriter::writeStruct(QStringView typeName, QList<StructField> fields)
{
    // The sort is stable, so fields whose upper-cased names are equal keep the caller's order; the
    // list is taken by value, leaving the caller's copy unsorted.
    std::stable_sort(fields.begin(), fields.end(), [](const StructField &left, const StructField &right) {
        return structFieldPrecedes(left.name, right.name);
    });
    // Flag 1 marks an assigned struct; each field then writes its own value in the sorted order.
    writeUInt8(1);
    writeSizedBytes(gbkOf(typeName, "the struct type"));
    for (const StructField &field : fields)
        field.write(*this);
}

void BinMessageWriter::writeNilStruct()
{
    writeUInt8(0);
}

void BinMessageWriter::writeArrayStart(qint32 count)
{
    writeUInt8(1);
    // Only the flag and count are written; the caller appends the elements.
    writeInt32(count);
}

void BinMessageWriter::writeNilArray()
{
    writeUInt8(0);
}

void BinMessageWriter::writeVariant(const QVariant &value)
{
    writeVariantAt(value, 0);
}

void BinMessageWriter::writeVariantAt(const QVariant &value, int depth)
{
    // A QStringList is also written as a variant array; toList turns each string into a QString
    // variant.
    if (value.metaType().id() == QMetaType::QVariantList || value.metaType().id() == QMetaType::QStringList) {
        // The same depth limit as the reader's, so anything written can also be read back.
        if (depth >= kMaxVariantDepth)
            throw BinMessageError(QStringLiteral("variant arrays are nested deeper than %1").arg(kMaxVariantDepth));
        writeVariantList(value.toList(), depth + 1);
        return;
    }
    if (!writeVariantScalar(value))
        throw BinMessageError(QStringLiteral("a variant of type %1 cannot be written").arg(QLatin1String(value.metaType().name())));
}

void BinMessageWriter::writeVariantList(const QVariantList &list, int depth)
{
    // The bounds are 0 and size - 1; an empty list gives 0 and -1, which the reader takes as no
    // elements.
    writeInt32(variant::kVariantArray);
    writeInt32(0);
    writeInt32(qint32(list.size()) - 1);
    for (const QVariant &element : list)
        writeVariantAt(element, depth);
}

// Writes the type code and payload of a variant that is no array; false for a type without one.
bool BinMessageWriter::writeVariantScalar(const QVariant &value)
{
    const int type = value.metaType().id();
    // Currency and Decimal are registered at run time, so their ids are not constants and cannot
    // be case labels.
    if (type == qMetaTypeId<Currency>()) {
        writeInt32(variant::kCurrency);
        writeCurrency(value.value<Currency>());
        return true;
    }
    if (type == qMetaTypeId<Decimal>()) {
        writeInt32(variant::kDecimal);
        writeDecimal(value.value<Decimal>());
        return true;
    }
    switch (type) {
    // An invalid QVariant is written as empty.
    case QMetaType::UnknownType:
        writeInt32(variant::kEmpty);
        return true;
    case QMetaType::Nullptr:
        writeInt32(variant::kNull);
        return true;
    case QMetaType::Short:
        writeInt32(variant::kSmallint);
        writeUInt16(quint16(value.value<qint16>()));
        return true;
    case QMetaType::Int:
        writeInt32(variant::kInteger);
        writeInt32(value.toInt());
        return true;
    case QMetaType::Float: {
        writeInt32(variant::kSingle);
        const float single = value.toFloat();
        quint32 bits = 0;
        std::memcpy(&bits, &single, sizeof bits);
        writeUInt32(bits);
        return true;
    }
    case QMetaType::Double:
        writeInt32(variant::kDouble);
        writeDouble(value.toDouble());
        return true;
    case QMetaType::QDateTime:
    // A QDate is converted to a date-time before it is written.
    case QMetaType::QDate:
        writeInt32(variant::kDate);
        writeDateTime(value.toDateTime());
        return true;
    case QMetaType::QString:
        // Every QString goes out as kOleStr with a UTF-8 payload, which the reader reads back the
        // same way.
        writeInt32(variant::kOleStr);
        writeUtf8String(value.toString());
        return true;
    case QMetaType::Bool:
        writeInt32(variant::kBoolean);
        writeBoolean(value.toBool());
        return true;
    case QMetaType::Char:
    // Both char types are written as a one-byte shortint.
    case QMetaType::SChar:
        writeInt32(variant::kShortInt);
        writeUInt8(quint8(value.value<qint8>()));
        return true;
    case QMetaType::UChar:
        writeInt32(variant::kByte);
        writeUInt8(value.value<quint8>());
        return true;
    case QMetaType::UShort:
        writeInt32(variant::kWord);
        writeUInt16(value.value<quint16>());
        return true;
    case QMetaType::UInt:
        writeInt32(variant::kLongWord);
        writeUInt32(value.toUInt());
        return true;
    case QMetaType::LongLong:
        writeInt32(variant::kInt64);
        writeInt64(value.toLongLong());
        return true;
    case QMetaType::QUuid:
        writeInt32(variant::kGuid);
        writeGuid(value.toUuid());
        return true;
    case QMetaType::QByteArray:
        writeInt32(variant::kByteArray);
        writeSizedBytes(value.toByteArray());
        return true;
    // Types with no code here, such as qulonglong or a QVariantMap, return false and
    // writeVariantAt throws.
    default:
        return false;
    }
}
