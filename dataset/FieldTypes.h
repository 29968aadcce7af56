#pragma once
// The kinds of field a client dataset holds, and the flags that go with a field.

#include <QFlags>
#include <QList>
#include <QString>
#include <QtGlobal>

// The numbers are the ordinals of the platform's field-type enumeration: parameter lists carry
// them to the server as they are.
enum class FieldType : int {
    Unknown = 0,
    String = 1,       // 8-bit text, GBK in packets; size = width in bytes
    Smallint = 2,     // signed 16-bit
    Integer = 3,      // signed 32-bit
    Word = 4,         // unsigned 16-bit
    Boolean = 5,
    Float = 6,        // double
    Currency = 7,     // double, marked as money
    Date = 9,
    Time = 10,
    DateTime = 11,
    Bytes = 12,       // fixed number of bytes; size = that number
    VarBytes = 13,    // up to size bytes
    AutoInc = 14,     // signed 32-bit numbered by the table
    Blob = 15,
    Memo = 16,        // 8-bit text of any length
    WideString = 24,  // UTF-16 text; size = width in characters
    Largeint = 25,    // signed 64-bit
};

// What the values of a field are inside the program: a null value is an invalid QVariant.
//   String, WideString, Memo -> QString          Smallint, Integer, Word, AutoInc -> int
//   Largeint -> qlonglong                         Boolean -> bool
//   Float, Currency -> double                     Date -> QDate, Time -> QTime
//   DateTime -> QDateTime in Qt::UTC, taken as the wall-clock time it shows: no time zone or
//   daylight-saving rule ever moves it
//   Bytes, VarBytes, Blob -> QByteArray

// What kind of value a field type stores, which decides how values are checked, ordered, shown
// and read back from text.
enum class ValueKind { None, Text, WholeNumber, Number, Boolean, Date, Time, DateTime, Bytes };

// The facts of one field type, in one table: every switch over field types that only needs these
// asks the table instead.
struct FieldTypeFacts {
    FieldType type;
    const char *name;     // as the tools write it: "string", "int16", ...
    ValueKind kind;
    bool hasWidth;        // the width is part of the definition (string, wide string, byte fields)
    qint64 lowest = 0;    // the range of whole-number types
    qint64 highest = 0;
};

// Every known field type, in the order the tools list them.
const QList<FieldTypeFacts> &KnownFieldTypes();
// The facts of `type`; Unknown (kind None) for a number that is no field type.
const FieldTypeFacts &FactsOf(FieldType type);

bool FieldTypeHasWidth(FieldType type);
bool FieldTypeIsText(FieldType type);
bool FieldTypeIsBytes(FieldType type);
bool FieldTypeIsNumeric(FieldType type);
QString FieldTypeName(FieldType type);

enum class FieldAttribute : quint16 {
    Hidden = 0x0001,
    ReadOnly = 0x0002,
    Required = 0x0004,  // Post refuses a null value
    Link = 0x0008,
};
Q_DECLARE_FLAGS(FieldAttributes, FieldAttribute)
Q_DECLARE_OPERATORS_FOR_FLAGS(FieldAttributes)
