/*
 * Parses one message through a single cursor, m_offset, that walks m_bytes. Every read goes
 * through take, which checks the bytes are there and advances the cursor, or through fail, which
 * throws with the offset where the failing value began. The constructor reads the header and
 * inflates a compressed body, so later offsets count in the inflated bytes. It then reads the two
 * names for types that carry them. Variants are read recursively: readVariantAt dispatches on the
 * type code, with readVariantArray for arrays and readVariantScalar for single values, and the
 * nesting depth is bounded.
 */
#include "wire/BinMessageReader.h"

#include "sysinfo/AnsiText.h"
#include "wire/BinMessageError.h"
#include "wire/BinMessageFormat.h"
#include "wire/ZlibStream.h"

#include <QtEndian>

#include <cstring>

using namespace binformat;

namespace {

// Any byte is cast to the enum and the switch lists the accepted values; anything else, such as
// 0x03, is unknown.
bool isKnownType(quint8 type)
{
    switch (BinMessageType(type)) {
    case BinMessageType::Message:
    case BinMessageType::Exception:
    case BinMessageType::Event:
    case BinMessageType::Poll:
    case BinMessageType::PollResponse:
        return true;
    }
    return false;
}

}  // namespace

// The bytes are copied into m_bytes, so the views that take returns stay valid for as long as the
// reader lives.
BinMessageReader::BinMessageReader(QByteArrayView bytes)
    : m_bytes(bytes.toByteArray())
{
    readHeader();
    if (!m_message.hasNames())
        return;
    m_message.interfaceName = readAnsiString();
    m_message.messageName = readAnsiString();
}

void BinMessageReader::readHeader()
{
    // The size is checked before any other work; a compressed body is limited again when it is
    // inflated.
    if (m_bytes.size() > kMaxMessageSize)
        fail(QStringLiteral("the message of %1 bytes is larger than %2").arg(m_bytes.size()).arg(kMaxMessageSize), 0);
    if (!QByteArrayView(m_bytes).startsWith(kSignature))
        fail(QStringLiteral("the message does not begin with \"RO107\""), 0);
    // take checks that all 28 header bytes are present, and the fixed fields are then read by
    // index.
    take(kHeaderSize, "the header");
    const quint8 flags = quint8(m_bytes[kFlagsOffset]);
    // Only the compressed bit may be set; 0x03, for example, is refused.
    if (flags & ~kCompressedFlag)
        fail(QStringLiteral("unknown message options 0x%1").arg(flags, 2, 16, QLatin1Char('0')), kFlagsOffset);
    const quint8 type = quint8(m_bytes[kTypeOffset]);
    if (!isKnownType(type))
        fail(QStringLiteral("unknown message type 0x%1").arg(type, 2, 16, QLatin1Char('0')), kTypeOffset);
    m_message.type = BinMessageType(type);
    m_message.userData = qFromLittleEndian<quint16>(m_bytes.constData() + kUserDataOffset);
    // Rewinds to the client ID so it is read through take; 12 plus 16 GUID bytes leaves the cursor
    // at 28, the start of the body.
    m_offset = kClientIdOffset;
    m_message.clientId = readGuid();
    if (!(flags & kCompressedFlag))
        return;
    // The inflate limit is what kMaxMessageSize leaves after the header, so the inflated message
    // stays within the same bound.
    const std::optional<QByteArray> body = zlibstream::inflate(QByteArrayView(m_bytes).sliced(kHeaderSize), kMaxMessageSize - kHeaderSize);
    if (!body)
        fail(QStringLiteral("the compressed body is no whole zlib stream of at most %1 bytes").arg(kMaxMessageSize - kHeaderSize), kHeaderSize);
    // The header is kept in front of the inflated body, so the cursor, already at 28, points at
    // the first inflated byte.
    m_bytes = m_bytes.first(kHeaderSize) + *body;
}

void BinMessageReader::fail(const QString &message, qsizetype offset) const
{
    throw BinMessageError(QStringLiteral("binary message, byte %1: %2").arg(offset).arg(message));
}

QByteArrayView BinMessageReader::take(qsizetype count, const char *what)
{
    // Written as a subtraction from the bytes left, so a huge count cannot overflow m_offset +
    // count.
    if (count > m_bytes.size() - m_offset)
        fail(QStringLiteral("%1 needs %2 bytes, %3 are left").arg(QLatin1String(what)).arg(count).arg(m_bytes.size() - m_offset), m_offset);
    const QByteArrayView taken = QByteArrayView(m_bytes).sliced(m_offset, count);
    m_offset += count;
    return taken;
}

quint8 BinMessageReader::readUInt8(const char *what)
{
    return quint8(take(1, what)[0]);
}

quint16 BinMessageReader::readUInt16(const char *what)
{
    return qFromLittleEndian<quint16>(take(2, what).data());
}

quint32 BinMessageReader::readUInt32(const char *what)
{
    return qFromLittleEndian<quint32>(take(4, what).data());
}

qint32 BinMessageReader::readInt32()
{
    return qint32(readUInt32("an integer"));
}

qint64 BinMessageReader::readInt64()
{
    return qFromLittleEndian<qint64>(take(8, "a 64-bit integer").data());
}

double BinMessageReader::readDouble()
{
    // The eight bytes are taken bit for bit as an IEEE double.
    const qint64 bits = qFromLittleEndian<qint64>(take(8, "a double").data());
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

Currency BinMessageReader::readCurrency()
{
    return {qFromLittleEndian<qint64>(take(8, "a currency").data())};
}

QDateTime BinMessageReader::readDateTime()
{
    // The start offset is kept so an error points at the beginning of the date-time, not past it.
    const qsizetype start = m_offset;
    const double days = readDouble();
    const std::optional<QDateTime> dateTime = fromDayCount(days);
    if (!dateTime)
        fail(QStringLiteral("the date-time %1 is no day of the years 1 to 9999").arg(days), start);
    return *dateTime;
}

// Any value but 0 is true: the platform's own true may be -1.
bool BinMessageReader::readBoolean()
{
    return readUInt32("a boolean") != 0;
}

// A count of `unitSize`-byte units that must all be there.
qint32 BinMessageReader::readCount(qsizetype unitSize, const char *what)
{
    const qsizetype start = m_offset;
    // The unsigned word is reinterpreted as signed, so 0xFFFFFFFF becomes -1 and is refused.
    const qint32 count = qint32(readUInt32(what));
    if (count < 0)
        fail(QStringLiteral("%1 has the negative length %2").arg(QLatin1String(what)).arg(count), start);
    // Dividing the bytes left, instead of multiplying the count, cannot overflow; for example with
    // units of 2 and 7 bytes left a count of 4 exceeds 3 and is refused.
    if (qsizetype(count) > (m_bytes.size() - m_offset) / unitSize)
        fail(QStringLiteral("%1 of length %2 runs past the end of the message").arg(QLatin1String(what)).arg(count), start);
    return count;
}

QByteArrayView BinMessageReader::readSizedBytes(const char *what)
{
    return take(readCount(1, what), what);
}

QString BinMessageReader::readAnsiString()
{
    return ansi::toUnicode(readSizedBytes("a string").toByteArray());
}

QString BinMessageReader::readUtf8String()
{
    return QString::fromUtf8(readSizedBytes("a UTF-8 string"));
}

QString BinMessageReader::readWideString()
{
    // The count is in UTF-16 units, and readCount has already checked that twice that many bytes
    // are left.
    const qint32 length = readCount(2, "a wide string");
    const QByteArrayView units = take(qsizetype(length) * 2, "a wide string");
    QString text(length, Qt::Uninitialized);
    for (qint32 i = 0; i < length; ++i)
        text[i] = QChar(qFromLittleEndian<quint16>(units.data() + 2 * i));
    return text;
}

QUuid BinMessageReader::readGuid()
{
    return guidFromBytes(take(kGuidSize, "a GUID"));
}

Decimal BinMessageReader::readDecimal()
{
    const qsizetype start = m_offset;
    // All 16 bytes are checked first and the cursor is then rewound, so a short decimal fails at
    // its start instead of partway through.
    take(kDecimalSize, "a decimal");
    m_offset = start;
    Decimal value;
    value.low = readUInt32("a decimal");
    value.middle = readUInt32("a decimal");
    value.high = readUInt32("a decimal");
    const quint32 flags = readUInt32("a decimal");
    // Bit 31 is the sign and bits 16 to 23 the scale; 0x80020000, for example, is negative with
    // scale 2.
    value.negative = flags & 0x80000000u;
    value.scale = quint8(flags >> 16);
    // Bits 0 to 15 and 24 to 30 must be zero.
    if ((flags & 0x7F00FFFFu) || value.scale > Decimal::kMaxScale)
        fail(QStringLiteral("the decimal flags 0x%1 are no sign and scale of at most 28").arg(flags, 8, 16, QLatin1Char('0')), start + 12);
    return value;
}

std::optional<QByteArray> BinMessageReader::readBinary()
{
    // A zero flag is nil; any other value means a length and bytes follow.
    if (readUInt8("a binary's flag") == 0)
        return std::nullopt;
    return readSizedBytes("a binary").toByteArray();
}

std::optional<QString> BinMessageReader::readStructStart()
{
    if (readUInt8("a struct's flag") == 0)
        return std::nullopt;
    return readAnsiString();
}

std::optional<qint32> BinMessageReader::readArrayStart(qsizetype minElementSize)
{
    if (readUInt8("an array's flag") == 0)
        return std::nullopt;
    // The floor of 1 keeps the division in readCount valid when the caller passes 0.
    return readCount(std::max<qsizetype>(minElementSize, 1), "an array");
}

void BinMessageReader::expectEnd() const
{
    if (!atEnd())
        fail(QStringLiteral("%1 bytes follow the last value").arg(m_bytes.size() - m_offset), m_offset);
}

QVariant BinMessageReader::readVariant()
{
    return readVariantAt(0);
}

QVariant BinMessageReader::readVariantAt(int depth)
{
    const qsizetype start = m_offset;
    const qint32 code = qint32(readUInt32("a variant's type"));
    // The byte-array code 0x2011 has the array bit set but carries a single sized payload, so it
    // is handled before the general array case.
    if (code == variant::kByteArray)
        return readSizedBytes("a byte array").toByteArray();
    // Every other code with 0x2000 set is read as a list of variants, whatever its element bits
    // say.
    if (code & variant::kArray) {
        // The root is depth 0 and each array adds one, so the 33rd nested array is refused before
        // its elements are read.
        if (depth >= kMaxVariantDepth)
            fail(QStringLiteral("variant arrays are nested deeper than %1").arg(kMaxVariantDepth), start);
        return readVariantArray(code, depth + 1);
    }
    std::optional<QVariant> value = readVariantScalar(code);
    if (!value)
        fail(QStringLiteral("unknown variant type 0x%1").arg(quint32(code), 4, 16, QLatin1Char('0')), start);
    return *value;
}

QVariant BinMessageReader::readVariantArray(qint32 code, int depth)
{
    const qsizetype start = m_offset;
    // The bounds are widened to 64 bits so high - low + 1 cannot overflow; bounds of 0 and -1 give
    // no elements, while 5 and 3 give -1 and are refused.
    const qint64 low = readInt32();
    const qint64 high = readInt32();
    const qint64 count = high - low + 1;
    // Every element carries at least its 4-byte type code.
    if (count < 0 || count > (m_bytes.size() - m_offset) / 4)
        fail(QStringLiteral("the variant array 0x%1 with bounds %2..%3 does not fit the message")
                 .arg(quint32(code), 4, 16, QLatin1Char('0')).arg(low).arg(high),
             start);
    QVariantList elements;  // grows with the elements read, not with the bounds claimed
    for (qint64 i = 0; i < count; ++i)
        elements.append(readVariantAt(depth));
    return elements;
}

// The value of a variant that is no array; nullopt for a code without one.
std::optional<QVariant> BinMessageReader::readVariantScalar(qint32 code)
{
    switch (code) {
    case variant::kEmpty:
    case variant::kError:
        // Empty and error come back as an empty QVariant with no payload read.
        return QVariant();
    case variant::kNull:
        // Null is a QVariant holding nullptr, which keeps it apart from empty; the writer turns
        // Nullptr back into this code.
        return QVariant::fromValue(nullptr);
    case variant::kSmallint:
        // Signed kinds are read as unsigned and cast, so 0xFFFF comes back as -1.
        return QVariant::fromValue(qint16(readUInt16("a smallint")));
    case variant::kInteger:
        return readInt32();
    case variant::kSingle: {
        const quint32 bits = readUInt32("a single");
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    case variant::kDouble:
        return readDouble();
    case variant::kCurrency:
        return QVariant::fromValue(readCurrency());
    case variant::kDate:
        return readDateTime();
    case variant::kOleStr:
    case variant::kUnicodeString:
        // Both wide string codes carry UTF-8 with a byte count, the form in which the writer sends
        // every QString.
        return readUtf8String();
    case variant::kAnsiString:
        return readAnsiString();
    case variant::kBoolean:
        return readBoolean();
    case variant::kDecimal:
        return QVariant::fromValue(readDecimal());
    case variant::kShortInt:
        return QVariant::fromValue(qint8(readUInt8("a shortint")));
    case variant::kByte:
        return QVariant::fromValue(readUInt8("a byte"));
    case variant::kWord:
        return QVariant::fromValue(readUInt16("a word"));
    case variant::kLongWord:
        return QVariant::fromValue(readUInt32("a longword"));
    case variant::kInt64:
        return QVariant::fromValue(readInt64());
    case variant::kGuid:
        return readGuid();
    default:
        return std::nullopt;
    }
}
