#pragma once
// Values of fields: bringing any value to the type its field stores (see FieldTypes.h), their
// text forms, and how they order and match.

#include "dataset/FieldDef.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

#include <optional>

namespace fieldvalue {

// `value` as `field` stores it; an invalid QVariant (or an invalid date or time) is null.
// Throws DataSetError naming the field when the value cannot be stored: text that is no number,
// a number out of the field's range, text longer than the field's width, characters an 8-bit
// field cannot hold.
QVariant coerce(const FieldDef &field, const QVariant &value);

// The text form of a stored value: numbers in decimal, dates and times as below, booleans
// "True" / "False", bytes one character each; null is the empty text.
QString toText(FieldType type, const QVariant &value);

// Dates "yyyy-MM-dd", times "HH:mm:ss" with ".zzz" when there are milliseconds, date-times
// both with a space between.
QString formatDate(QDate date);
QString formatTime(QTime time);
QString formatDateTime(const QDateTime &dateTime);
std::optional<QDate> parseDate(QStringView text);
std::optional<QTime> parseTime(QStringView text);
std::optional<QDateTime> parseDateTime(QStringView text);  // also with 'T', or a date alone

// Order of two stored values of one field for indexes: null first.
int compare(FieldType type, const QVariant &left, const QVariant &right, Qt::CaseSensitivity sensitivity);
// Whether a stored value matches a key of the same type; with `prefix`, text matches a key it
// begins with.
bool matches(FieldType type, const QVariant &stored, const QVariant &key, Qt::CaseSensitivity sensitivity, bool prefix);

}  // namespace fieldvalue
