#pragma once
// The layout of binary messages that the reader and the writer share.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QStringView>
#include <QUuid>
#include <QtGlobal>

#include <optional>

namespace binformat {

constexpr QByteArrayView kSignature = "RO107";
constexpr qsizetype kHeaderSize = 28;
constexpr qsizetype kFlagsOffset = 5;
constexpr qsizetype kTypeOffset = 6;
constexpr qsizetype kUserDataOffset = 10;
constexpr qsizetype kClientIdOffset = 12;
constexpr quint8 kCompressedFlag = 0x01;
constexpr qsizetype kGuidSize = 16;
constexpr qsizetype kDecimalSize = 16;

// No message of this program comes near it; a larger one is refused before it is held whole.
constexpr qsizetype kMaxMessageSize = 64 * 1024 * 1024;
// Variant arrays inside variant arrays: deeper nesting is refused rather than recursed into.
constexpr int kMaxVariantDepth = 32;

// Variant type codes.
namespace variant {
constexpr qint32 kEmpty = 0x0000;
constexpr qint32 kNull = 0x0001;
constexpr qint32 kSmallint = 0x0002;
constexpr qint32 kInteger = 0x0003;
constexpr qint32 kSingle = 0x0004;
constexpr qint32 kDouble = 0x0005;
constexpr qint32 kCurrency = 0x0006;
constexpr qint32 kDate = 0x0007;
constexpr qint32 kOleStr = 0x0008;
constexpr qint32 kError = 0x000A;
constexpr qint32 kBoolean = 0x000B;
constexpr qint32 kDecimal = 0x000E;
constexpr qint32 kShortInt = 0x0010;
constexpr qint32 kByte = 0x0011;
constexpr qint32 kWord = 0x0012;
constexpr qint32 kLongWord = 0x0013;
constexpr qint32 kInt64 = 0x0014;
constexpr qint32 kGuid = 0x0072;
constexpr qint32 kAnsiString = 0x0100;
constexpr qint32 kUnicodeString = 0x0102;
constexpr qint32 kArray = 0x2000;
constexpr qint32 kVariantArray = kArray | 0x000C;
constexpr qint32 kByteArray = kArray | kByte;
}  // namespace variant

// GUIDs travel in the Windows layout: the first three groups little-endian, the rest as is.
QByteArray guidToBytes(const QUuid &guid);
QUuid guidFromBytes(QByteArrayView sixteenBytes);

// Struct fields go by name in ordinal order of the upper-case names, so "Ab" comes before "A_b".
bool structFieldPrecedes(QStringView left, QStringView right);

// Date-times travel as days since 1899-12-30 with the time of day as the fraction, in local
// wall-clock time. Days outside the years 1 to 9999 are no date.
double toDayCount(const QDateTime &dateTime);
std::optional<QDateTime> fromDayCount(double days);

}  // namespace binformat
