#pragma once
// The layout facts of data packets in one place: header constants, type words, how each field
// type is stored, and the calendar of dates and times. Whatever a capture from a real server
// may still settle (the width of the length in front of wide strings, how a delta marks itself)
// is decided here.

#include "dataset/FieldDef.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <optional>

namespace packetformat {

constexpr quint32 kMagic = 0xBDE01996;
constexpr quint32 kHeaderSize = 24;
constexpr quint16 kMajorVersion = 1;
constexpr quint16 kNewestMajorVersion = 3;
constexpr quint32 kHasMetadata = 0x1;   // packet properties: column descriptors present
constexpr quint32 kHasRowOffset = 0x2;  // packet properties: the header gives the first row's offset

// Type words: the base type in the low six bits, then flags.
constexpr quint16 kBaseTypeMask = 0x003F;
constexpr quint16 kVarying = 0x0040;  // a length of size-word bytes comes first
constexpr quint16 kArray = 0x0080;    // a uint32 element count comes first
constexpr quint16 kComposite = 0x0100;
constexpr quint16 kCompressedArray = 0x0200;
constexpr quint16 kEmbeddedTable = 0x0400;
constexpr quint16 kIncludeInDelta = 0x8000;

enum BaseType : quint16 {
    kSignedInt = 1,
    kUnsignedInt = 2,
    kBoolean = 3,
    kFloat = 4,
    kBcd = 5,
    kDate = 6,
    kTime = 7,
    kTimestamp = 8,
    kAnsiString = 9,
    kUnicodeString = 10,
    kBytes = 11,
};

// Two bits per column in each row.
constexpr quint8 kCellValue = 0;
constexpr quint8 kCellNull = 1;
constexpr quint8 kCellUnchanged = 2;

// How the values of one column are stored in a row.
enum class ValueCoding {
    Int16, Int32, Int64, UInt16, Bool16, Float64, Date, Time, Timestamp,
    AnsiString, WideString, FixedBytes, VarBytes, Blob, Memo,
};

struct ColumnCoding {
    ValueCoding coding = ValueCoding::Int32;
    int prefixBytes = 0;  // the length in front of varying values: 1, 2 or 4
    int fixedBytes = 0;   // the value bytes of fixed-size codings
    // Varying values: the most bytes the field's width allows.
    qint64 maxBytes = 0;
};

// What a column descriptor says of a field, apart from its name and attributes.
struct ColumnType {
    quint16 size = 0;     // the size word
    quint16 type = 0;     // the type word
    QByteArray subtype;   // written as SUBTYPE when not empty
    bool writesWidth = false;
};

ColumnType columnTypeOf(const FieldDef &field);
ColumnCoding codingOf(const FieldDef &field);

// The field type of a column descriptor; nullopt for one no client dataset field stores
// (`reason` then says why). `subtypeConsumed` tells whether the SUBTYPE belongs to the type
// (Money, Autoinc, Text) rather than to the kept properties.
struct ReadColumnType {
    FieldType type = FieldType::Unknown;
    bool subtypeConsumed = false;
    bool widthConsumed = false;
};
std::optional<ReadColumnType> fieldTypeOfColumn(quint16 size, quint16 type, const QByteArray &subtype, QString &reason);

// A string or byte column without WIDTH: the widest field whose length prefix is the one read.
int defaultWidth(FieldType type, int prefixBytes);
// The widest a field of the type may be declared.
int maxWidth(FieldType type);

// Dates count days from 0001-01-01, which is day 1; times count milliseconds from midnight.
constexpr qint32 kFirstDay = 1;        // 0001-01-01
constexpr qint32 kLastDay = 3652059;   // 9999-12-31
constexpr qint64 kMsPerDay = 86400000;
std::optional<QDate> dateFromDays(qint64 days);
qint32 daysOf(QDate date);  // `date` within 0001-01-01 .. 9999-12-31
std::optional<QTime> timeFromMs(qint64 ms);
qint32 msOf(QTime time);
std::optional<QDateTime> dateTimeFromMs(double ms);
double msOf(const QDateTime &dateTime);
bool isStorableDate(QDate date);

}  // namespace packetformat
