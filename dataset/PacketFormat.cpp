/*
 * Maps field definitions to the packet's column descriptions and back. `columnTypeOf` gives the
 * size word, type word, subtype and a flag for writing a column, and `codingOf` gives how its
 * values are laid out. `fieldTypeOfColumn` reads a column description back to a field type, or
 * gives a reason why it cannot. Dates, times and date-times are turned into and out of the
 * packet's day and millisecond counts, with `julianDayBeforeFirst` linking Qt's Julian days to
 * those counts.
 */
#include "dataset/PacketFormat.h"

#include <cmath>
#include <limits>

namespace packetformat {
namespace {

// A String of width 254 gets a 1-byte length and one of width 255 gets a 2-byte length.
constexpr int kOneBytePrefixBelow = 255;  // a width from 255 on takes a 2-byte length
constexpr qint64 kMaxBlobBytes = std::numeric_limits<qint32>::max();

// These subtypes tell apart types that share a base: AutoInc from Integer, Currency from Float,
// and Memo from Blob.
const QByteArray kSubtypeAutoinc = "Autoinc";
const QByteArray kSubtypeMoney = "Money";
const QByteArray kSubtypeMemo = "Text";
const QByteArray kSubtypeBlob = "Binary";

int prefixForWidth(qint64 widthBytes)
{
    return widthBytes < kOneBytePrefixBelow ? 1 : 2;
}

// When a packet already gave the field a SUBTYPE property, `blobColumn` sets an empty subtype of
// its own.
bool keepsOwnSubtype(const FieldDef &field)
{
    for (const PacketProperty &property : field.properties) {
        if (property.name == "SUBTYPE")
            return true;
    }
    return false;
}

// Wide strings take two bytes a character, and the prefix has to count all of them.
qint64 widthInBytes(const FieldDef &field)
{
    // A WideString of 200 characters takes 400 bytes and so gets a 2-byte length, while a String
    // of 200 keeps a 1-byte one.
    return field.type == FieldType::WideString ? 2 * qint64(field.size) : field.size;
}

ColumnType varyingColumn(BaseType base, const FieldDef &field)
{
    // For varying columns the size word holds the length of the length prefix, not the width.
    return {quint16(prefixForWidth(widthInBytes(field))), quint16(kVarying | base), {}, true};
}

ColumnType blobColumn(const FieldDef &field, const QByteArray &subtype)
{
    // Blobs and memos always take a 4-byte length. The last member is set only when the field
    // declares a width.
    return {4, quint16(kVarying | kBytes), keepsOwnSubtype(field) ? QByteArray() : subtype, field.size > 0};
}

// An unsigned integer is read only at 2 bytes, as Word. A signed 4-byte column is AutoInc only
// with the "Autoinc" subtype, and only then is the second member set.
std::optional<ReadColumnType> readInteger(bool isSigned, quint16 size, const QByteArray &subtype, QString &reason)
{
    if (!isSigned && size == 2)
        return ReadColumnType{FieldType::Word};
    if (isSigned && size == 2)
        return ReadColumnType{FieldType::Smallint};
    if (isSigned && size == 4 && subtype == kSubtypeAutoinc)
        return ReadColumnType{FieldType::AutoInc, true};
    if (isSigned && size == 4)
        return ReadColumnType{FieldType::Integer};
    if (isSigned && size == 8)
        return ReadColumnType{FieldType::Largeint};
    reason = QString("%1 integers of %2 bytes are no field type").arg(isSigned ? "signed" : "unsigned").arg(size);
    return std::nullopt;
}

// A 1- or 2-byte length means String, WideString or VarBytes. A 4-byte byte column is a Memo with
// subtype "Text" and a Blob otherwise, with the second member set only for "Binary".
std::optional<ReadColumnType> readVarying(quint16 base, quint16 size, const QByteArray &subtype, QString &reason)
{
    const bool shortPrefix = size == 1 || size == 2;
    if (base == kAnsiString && shortPrefix)
        return ReadColumnType{FieldType::String, false, true};
    if (base == kUnicodeString && shortPrefix)
        return ReadColumnType{FieldType::WideString, false, true};
    if (base == kBytes && shortPrefix)
        return ReadColumnType{FieldType::VarBytes, false, true};
    if (base == kBytes && size == 4 && subtype == kSubtypeMemo)
        return ReadColumnType{FieldType::Memo, true, true};
    if (base == kBytes && size == 4)
        return ReadColumnType{FieldType::Blob, subtype == kSubtypeBlob, true};
    reason = QString("varying values of base type %1 with a %2-byte length are no field type").arg(base).arg(size);
    return std::nullopt;
}

std::optional<ReadColumnType> fixedOfSize(FieldType type, quint16 size, quint16 expected, QString &reason)
{
    if (size == expected)
        return ReadColumnType{type};
    reason = QString("%1 values of %2 bytes are no field type (they take %3)").arg(FieldTypeName(type)).arg(size).arg(expected);
    return std::nullopt;
}

// Chosen so that `daysOf` of 0001-01-01 is exactly `kFirstDay`, and the two conversions undo each
// other.
qint64 julianDayBeforeFirst()
{
    static const qint64 day = QDate(1, 1, 1).toJulianDay() - kFirstDay;
    return day;
}

}  // namespace

ColumnType columnTypeOf(const FieldDef &field)
{
    switch (field.type) {
    case FieldType::String:
        return varyingColumn(kAnsiString, field);
    case FieldType::WideString:
        return varyingColumn(kUnicodeString, field);
    case FieldType::VarBytes:
        return varyingColumn(kBytes, field);
    case FieldType::Bytes:
        // A fixed byte column's size word is the number of bytes itself.
        return {quint16(field.size), kBytes, {}, false};
    case FieldType::Smallint:
        return {2, kSignedInt, {}, false};
    case FieldType::Integer:
        return {4, kSignedInt, {}, false};
    case FieldType::AutoInc:
        return {4, kSignedInt, kSubtypeAutoinc, false};
    case FieldType::Largeint:
        return {8, kSignedInt, {}, false};
    case FieldType::Word:
        return {2, kUnsignedInt, {}, false};
    case FieldType::Boolean:
        return {2, kBoolean, {}, false};
    case FieldType::Float:
        return {8, kFloat, {}, false};
    case FieldType::Currency:
        return {8, kFloat, kSubtypeMoney, false};
    case FieldType::Date:
        return {4, kDate, {}, false};
    case FieldType::Time:
        return {4, kTime, {}, false};
    case FieldType::DateTime:
        return {8, kTimestamp, {}, false};
    case FieldType::Blob:
        return blobColumn(field, kSubtypeBlob);
    case FieldType::Memo:
        return blobColumn(field, kSubtypeMemo);
    case FieldType::Unknown:
        break;
    }
    // An Unknown field yields a default ColumnType.
    return {};
}

ColumnCoding codingOf(const FieldDef &field)
{
    const int prefix = prefixForWidth(widthInBytes(field));
    switch (field.type) {
    case FieldType::String:
        return {ValueCoding::AnsiString, prefix, 0, field.size};
    case FieldType::WideString:
        return {ValueCoding::WideString, prefix, 0, widthInBytes(field)};
    case FieldType::VarBytes:
        return {ValueCoding::VarBytes, prefix, 0, field.size};
    case FieldType::Bytes:
        return {ValueCoding::FixedBytes, 0, field.size, 0};
    case FieldType::Blob:
        return {ValueCoding::Blob, 4, 0, kMaxBlobBytes};
    case FieldType::Memo:
        return {ValueCoding::Memo, 4, 0, kMaxBlobBytes};
    case FieldType::Smallint:
        return {ValueCoding::Int16, 0, 2, 0};
    case FieldType::Word:
        return {ValueCoding::UInt16, 0, 2, 0};
    case FieldType::Boolean:
        return {ValueCoding::Bool16, 0, 2, 0};
    case FieldType::Integer:
    case FieldType::AutoInc:
        return {ValueCoding::Int32, 0, 4, 0};
    case FieldType::Largeint:
        return {ValueCoding::Int64, 0, 8, 0};
    case FieldType::Float:
    case FieldType::Currency:
        return {ValueCoding::Float64, 0, 8, 0};
    case FieldType::Date:
        return {ValueCoding::Date, 0, 4, 0};
    case FieldType::Time:
        return {ValueCoding::Time, 0, 4, 0};
    case FieldType::DateTime:
        return {ValueCoding::Timestamp, 0, 8, 0};
    case FieldType::Unknown:
        break;
    }
    return {};
}

// The `kIncludeInDelta` flag is ignored. Composite flags are refused first, exactly `kVarying`
// leads to the varying rules, any other flag is refused, and only a column with no flags reaches
// the switch on its base type.
std::optional<ReadColumnType> fieldTypeOfColumn(quint16 size, quint16 type, const QByteArray &subtype, QString &reason)
{
    const quint16 flags = type & ~kBaseTypeMask & ~kIncludeInDelta;
    const quint16 base = type & kBaseTypeMask;
    if (flags & (kArray | kComposite | kCompressedArray | kEmbeddedTable)) {
        // The type word is shown as four hex digits, zero-padded.
        reason = QString("type word 0x%1 marks a composite column (array, nested table or object), which is not read")
                     .arg(type, 4, 16, QChar('0'));
        return std::nullopt;
    }
    if (flags == kVarying)
        return readVarying(base, size, subtype, reason);
    if (flags != 0) {
        reason = QString("type word 0x%1 has flags this program does not know").arg(type, 4, 16, QChar('0'));
        return std::nullopt;
    }
    switch (base) {
    case kSignedInt:
    case kUnsignedInt:
        return readInteger(base == kSignedInt, size, subtype, reason);
    case kBoolean:
        return fixedOfSize(FieldType::Boolean, size, 2, reason);
    case kFloat:
        // A float column is Currency only at 8 bytes with the "Money" subtype; any other float
        // must be 8 bytes to be read as Float.
        if (size == 8 && subtype == kSubtypeMoney)
            return ReadColumnType{FieldType::Currency, true};
        return fixedOfSize(FieldType::Float, size, 8, reason);
    case kDate:
        return fixedOfSize(FieldType::Date, size, 4, reason);
    case kTime:
        return fixedOfSize(FieldType::Time, size, 4, reason);
    case kTimestamp:
        return fixedOfSize(FieldType::DateTime, size, 8, reason);
    case kBytes:
        if (size > 0)
            return ReadColumnType{FieldType::Bytes};
        reason = "fixed byte columns of 0 bytes are no field type";
        return std::nullopt;
    case kBcd:
        reason = "BCD numbers are not read: their byte layout is not known";
        return std::nullopt;
    default:
        reason = QString("base type %1 is not a type this program reads").arg(base);
        return std::nullopt;
    }
}

// A 1-byte length allows 254 bytes, which is 127 wide characters; a 2-byte length allows 65535
// bytes, which is 32767 wide characters.
int defaultWidth(FieldType type, int prefixBytes)
{
    const int widestBytes = prefixBytes == 1 ? kOneBytePrefixBelow - 1 : 0xFFFF;
    return type == FieldType::WideString ? widestBytes / 2 : widestBytes;
}

// A 2-byte length caps every width at 65535 bytes, which is 32767 characters for a WideString.
int maxWidth(FieldType type)
{
    return type == FieldType::WideString ? 0xFFFF / 2 : 0xFFFF;
}

std::optional<QDate> dateFromDays(qint64 days)
{
    if (days < kFirstDay || days > kLastDay)
        return std::nullopt;
    return QDate::fromJulianDay(days + julianDayBeforeFirst());
}

qint32 daysOf(QDate date)
{
    return qint32(date.toJulianDay() - julianDayBeforeFirst());
}

bool isStorableDate(QDate date)
{
    return date.isValid() && date.year() >= 1 && date.year() <= 9999;
}

// Valid counts run from 0 to `kMsPerDay` - 1; anything else is no time of day.
std::optional<QTime> timeFromMs(qint64 ms)
{
    if (ms < 0 || ms >= kMsPerDay)
        return std::nullopt;
    return QTime::fromMSecsSinceStartOfDay(int(ms));
}

qint32 msOf(QTime time)
{
    return time.msecsSinceStartOfDay();
}

std::optional<QDateTime> dateTimeFromMs(double ms)
{
    // Checked as a double first: rounding a value far out of range is undefined.
    if (!(ms >= double(kFirstDay) * kMsPerDay && ms < double(kLastDay + 1) * kMsPerDay))
        return std::nullopt;
    // Rounds to the nearest millisecond, so 12.6 gives 13. A value just under the upper bound can
    // round up to the first millisecond past the last day; `dateFromDays` then rejects it.
    const qint64 whole = std::llround(ms);
    const auto date = dateFromDays(whole / kMsPerDay);
    if (!date)
        return std::nullopt;
    return QDateTime(*date, QTime::fromMSecsSinceStartOfDay(int(whole % kMsPerDay)), Qt::UTC);
}

// Uses the date and time the QDateTime shows and ignores its zone, matching the UTC wall-clock
// values `dateTimeFromMs` builds.
double msOf(const QDateTime &dateTime)
{
    return double(daysOf(dateTime.date())) * kMsPerDay + dateTime.time().msecsSinceStartOfDay();
}

}  // namespace packetformat
