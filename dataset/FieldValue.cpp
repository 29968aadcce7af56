/*
 * Brings any incoming QVariant to the single form its field's type stores. `coerce` does this by
 * dispatching on the kind `FactsOf` gives to one converter per kind; each converter returns the
 * stored form or throws DataSetError through `refuse`. The converters share `textOf`, which gives
 * text for text fields and for messages, and `wholeNumberOf`, which reads integers and non-text
 * booleans. The same file writes and parses the fixed date and time forms and orders and matches
 * stored values for indexes.
 */
#include "dataset/FieldValue.h"

#include "dataset/DataSetError.h"
#include "dataset/GbkText.h"
#include "dataset/PacketFormat.h"

#include <cmath>
#include <limits>

namespace fieldvalue {
namespace {

// Fifteen digits print a double without binary noise: 0.1 gives "0.1", not "0.10000000000000001".
constexpr int kMaxSignificantDigits = 15;

// Every refusal names the field and its type, as in "field 'qty' (int32): 'abc' is no whole
// number".
[[noreturn]] void refuse(const FieldDef &field, const QString &message)
{
    throw DataSetError(QString("field '%1' (%2): %3").arg(field.name, FieldTypeName(field.type), message));
}

// An invalid QDate, QTime or QDateTime counts as null, so it is stored as null rather than refused
// by the date and time checks.
bool isNullValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return true;
    case QMetaType::QDate:
        return !value.toDate().isValid();
    case QMetaType::QTime:
        return !value.toTime().isValid();
    case QMetaType::QDateTime:
        return !value.toDateTime().isValid();
    default:
        return false;
    }
}

// Booleans give "True"/"False" and doubles give 15 significant digits (1e20 gives "1e+20"). Dates
// and times use this file's own formats, and everything else falls back to `QVariant::toString`.
QString textOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? "True" : "False";
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', kMaxSignificantDigits);
    case QMetaType::QDate:
        return formatDate(value.toDate());
    case QMetaType::QTime:
        return formatTime(value.toTime());
    case QMetaType::QDateTime:
        return formatDateTime(value.toDateTime());
    default:
        return value.toString();
    }
}

// Returns nothing when the value is not exactly a whole number: 3.0 gives 3, 3.5 gives nothing, "
// 42 " gives 42, "4.0" gives nothing. A boolean counts as 1 or 0.
std::optional<qint64> wholeNumberOf(const QVariant &value)
{
    bool ok = false;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // 2^63 is exact as a double; every whole double below it fits in 64 bits.
        if (std::trunc(number) != number || !(std::fabs(number) < 9223372036854775808.0))
            return std::nullopt;
        return qint64(number);
    }
    // A `qulonglong` above `qint64`'s maximum would turn negative in the cast, so it is refused
    // instead.
    case QMetaType::ULongLong: {
        const qulonglong number = value.toULongLong();
        if (number > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(number);
    }
    case QMetaType::QString: {
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(number) : std::nullopt;
    }
    default: {
        const qint64 number = value.toLongLong(&ok);
        return ok ? std::optional<qint64>(number) : std::nullopt;
    }
    }
}

// The range is checked in 64 bits before narrowing, so 70000 for a Word is refused as "70000 is
// outside 0 to 65535". Every whole type except Largeint fits in an int, which is what those fields
// store.
QVariant integerFor(const FieldDef &field, const QVariant &value, qint64 lowest, qint64 highest)
{
    const auto number = wholeNumberOf(value);
    if (!number)
        refuse(field, QString("'%1' is no whole number").arg(textOf(value)));
    if (*number < lowest || *number > highest)
        refuse(field, QString("%1 is outside %2 to %3").arg(*number).arg(lowest).arg(highest));
    if (field.type == FieldType::Largeint)
        return qlonglong(*number);
    return int(*number);
}

// Text is trimmed before parsing. A boolean passes whatever `ok` says and is stored as 1.0 or 0.0.
// No range is checked, because both Float and Currency take any double.
QVariant floatFor(const FieldDef &field, const QVariant &value)
{
    bool ok = false;
    const double number = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                                : value.toDouble(&ok);
    if (!ok && value.typeId() != QMetaType::Bool)
        refuse(field, QString("'%1' is no number").arg(textOf(value)));
    return number;
}

// A non-text value goes through `wholeNumberOf`, so 2 and 2.0 are true, 0 is false, and 0.5 is
// refused. Text is matched case-insensitively against a fixed list of words.
QVariant booleanFor(const FieldDef &field, const QVariant &value)
{
    if (value.typeId() != QMetaType::QString) {
        const auto number = wholeNumberOf(value);
        if (!number)
            refuse(field, QString("'%1' is no boolean").arg(textOf(value)));
        return *number != 0;
    }
    const QString text = value.toString().trimmed().toLower();
    if (text == "true" || text == "t" || text == "yes" || text == "y" || text == "1")
        return true;
    if (text == "false" || text == "f" || text == "no" || text == "n" || text == "0")
        return false;
    refuse(field, QString("'%1' is no boolean").arg(value.toString()));
}

QDate storableDate(const FieldDef &field, QDate date)
{
    if (!packetformat::isStorableDate(date))
        refuse(field, QString("%1 is outside 0001-01-01 to 9999-12-31").arg(date.toString(Qt::ISODate)));
    return date;
}

// A date-time gives its date and drops its time. Parsed text needs no second range check, because
// `parseDate` already applies `isStorableDate`.
QVariant dateFor(const FieldDef &field, const QVariant &value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return storableDate(field, value.toDateTime().date());
    if (value.typeId() != QMetaType::QString)
        return storableDate(field, value.toDate());
    const auto date = parseDate(value.toString().trimmed());
    if (!date)
        refuse(field, QString("'%1' is no date (yyyy-MM-dd)").arg(value.toString()));
    return *date;
}

// A non-text value that is no time converts to an invalid QTime, which the validity check then
// refuses.
QVariant timeFor(const FieldDef &field, const QVariant &value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().time();
    const auto time = value.typeId() == QMetaType::QString ? parseTime(value.toString().trimmed()) : value.toTime();
    if (!time || !time->isValid())
        refuse(field, QString("'%1' is no time (HH:mm:ss)").arg(textOf(value)));
    return *time;
}

// A QDate becomes midnight of that day. The result is rebuilt in UTC from the shown date and time,
// so 10:00 at +08:00 is stored as 10:00 UTC.
QVariant dateTimeFor(const FieldDef &field, const QVariant &value)
{
    std::optional<QDateTime> dateTime;
    if (value.typeId() == QMetaType::QString)
        dateTime = parseDateTime(value.toString().trimmed());
    else if (value.typeId() == QMetaType::QDate)
        dateTime = QDateTime(value.toDate(), QTime(0, 0), Qt::UTC);
    else if (value.canConvert<QDateTime>())
        dateTime = value.toDateTime();
    if (!dateTime || !dateTime->isValid())
        refuse(field, QString("'%1' is no date-time (yyyy-MM-dd HH:mm:ss)").arg(textOf(value)));
    // The wall-clock time it shows, whatever zone it came in.
    return QDateTime(storableDate(field, dateTime->date()), dateTime->time(), Qt::UTC);
}

// Walks code points, not UTF-16 units, so a surrogate pair such as an emoji is tested and listed
// as one character. Each missing character is listed only once.
QString charactersWithoutGbkForm(const QString &text)
{
    QString missing;
    for (const uint codePoint : text.toUcs4()) {
        const QString character = QString::fromUcs4(reinterpret_cast<const char32_t *>(&codePoint), 1);
        if (!gbk::canEncode(character) && !missing.contains(character))
            missing += character;
    }
    return missing;
}

// A WideString width counts UTF-16 units. String and Memo text must all have a GBK form, but only
// String is held to its width in GBK bytes: "中文ab" takes 6 bytes and is refused by a width of 5.
// Memo has no length check here.
QVariant textFor(const FieldDef &field, const QVariant &value)
{
    const QString text = textOf(value);
    if (field.type == FieldType::WideString) {
        if (text.size() > field.size)
            refuse(field, QString("%1 characters, the field holds %2").arg(text.size()).arg(field.size));
        return text;
    }
    if (!gbk::canEncode(text))
        refuse(field, QString("characters without a GBK form: %1").arg(charactersWithoutGbkForm(text)));
    if (field.type == FieldType::String && gbk::encodedSize(text) > field.size)
        refuse(field, QString("'%1' takes %2 bytes in GBK (a Chinese character takes 2); the field holds %3")
                          .arg(text).arg(gbk::encodedSize(text)).arg(field.size));
    return text;
}

// A Blob takes any length and VarBytes keeps its own length. A Bytes value is padded with zero
// bytes to exactly its width, so "ab" in a field of 4 becomes "ab\0\0".
QVariant bytesFor(const FieldDef &field, const QVariant &value)
{
    QByteArray bytes = value.toByteArray();
    if (field.type != FieldType::Blob && bytes.size() > field.size)
        refuse(field, QString("%1 bytes, the field holds %2").arg(bytes.size()).arg(field.size));
    if (field.type == FieldType::Bytes)
        bytes.append(field.size - bytes.size(), '\0');  // a fixed field is always full
    return bytes;
}

// Needs only `operator<`, so it serves every Qt type that has one.
template <typename T>
int ordered(const T &left, const T &right)
{
    return left < right ? -1 : (right < left ? 1 : 0);
}

// NaN sorts after every number so that sorting keeps a strict order.
int orderedDoubles(double left, double right)
{
    // Two NaNs give 0 - 0 = 0, and NaN against 1.0 gives 1 - 0 = 1, so all NaNs tie and follow
    // every number.
    if (std::isnan(left) || std::isnan(right))
        return int(std::isnan(left)) - int(std::isnan(right));
    return ordered(left, right);
}

// Returns -1 when the digits run past the end or a character is not an ASCII digit. `isDigit` also
// accepts other Unicode digits, which the `> '9'` test shuts out. For example, "2024-05" at 0 with
// a count of 4 gives 2024.
int digitsAt(QStringView text, qsizetype at, qsizetype count)
{
    if (at + count > text.size())
        return -1;
    int number = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        if (!text[i].isDigit() || text[i].unicode() > '9')
            return -1;
        number = number * 10 + (text[i].unicode() - '0');
    }
    return number;
}

}  // namespace

// Null is checked first, so every converter can assume a real value. An Unknown field accepts only
// null.
QVariant coerce(const FieldDef &field, const QVariant &value)
{
    if (isNullValue(value))
        return {};
    const FieldTypeFacts &facts = FactsOf(field.type);
    switch (facts.kind) {
    case ValueKind::Text:
        return textFor(field, value);
    case ValueKind::WholeNumber:
        return integerFor(field, value, facts.lowest, facts.highest);
    case ValueKind::Boolean:
        return booleanFor(field, value);
    case ValueKind::Number:
        return floatFor(field, value);
    case ValueKind::Date:
        return dateFor(field, value);
    case ValueKind::Time:
        return timeFor(field, value);
    case ValueKind::DateTime:
        return dateTimeFor(field, value);
    case ValueKind::Bytes:
        return bytesFor(field, value);
    case ValueKind::None:
        break;
    }
    refuse(field, "a field of unknown type holds no value");
}

// Bytes map one to one onto Latin-1 characters, so byte 0xE9 shows as 'é' and the text keeps the
// byte count.
QString toText(FieldType type, const QVariant &value)
{
    if (!value.isValid())
        return {};
    if (FieldTypeIsBytes(type))
        return QString::fromLatin1(value.toByteArray());
    return textOf(value);
}

QString formatDate(QDate date)
{
    // Fields are zero-padded to a fixed width, so year 5 gives "0005-01-02".
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

QString formatTime(QTime time)
{
    // 09:05:00.250 gives "09:05:00.250", while 09:05:00.000 gives "09:05:00".
    QString text = QString::asprintf("%02d:%02d:%02d", time.hour(), time.minute(), time.second());
    if (time.msec() != 0)
        text += QString::asprintf(".%03d", time.msec());
    return text;
}

QString formatDateTime(const QDateTime &dateTime)
{
    return formatDate(dateTime.date()) + ' ' + formatTime(dateTime.time());
}

// A -1 from `digitsAt` makes the QDate invalid, and so does an impossible day such as
// "2024-02-30"; `isStorableDate` rejects both.
std::optional<QDate> parseDate(QStringView text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    const QDate date(digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2));
    if (!packetformat::isStorableDate(date))
        return std::nullopt;
    return date;
}

// Accepts only lengths 5 (HH:mm), 8 (HH:mm:ss) and 12 (HH:mm:ss.zzz). The length test comes first,
// so the separator checks never index past the end.
std::optional<QTime> parseTime(QStringView text)
{
    const bool hasSeconds = text.size() >= 8;
    const bool hasMs = text.size() == 12;
    if ((text.size() != 5 && text.size() != 8 && !hasMs) || text[2] != ':' || (hasSeconds && text[5] != ':')
        || (hasMs && text[8] != '.'))
        return std::nullopt;
    const int hour = digitsAt(text, 0, 2);
    const int minute = digitsAt(text, 3, 2);
    const int second = hasSeconds ? digitsAt(text, 6, 2) : 0;
    const int ms = hasMs ? digitsAt(text, 9, 3) : 0;
    if (hour < 0 || minute < 0 || second < 0 || ms < 0 || !QTime::isValid(hour, minute, second, ms))
        return std::nullopt;
    return QTime(hour, minute, second, ms);
}

std::optional<QDateTime> parseDateTime(QStringView text)
{
    // Shorter text survives `left(10)` whole and is then rejected by `parseDate`'s length check. A
    // bare "2024-05-01 " passes an empty time to `parseTime`, which rejects it.
    const auto date = parseDate(text.left(10));
    if (!date)
        return std::nullopt;
    if (text.size() == 10)
        return QDateTime(*date, QTime(0, 0), Qt::UTC);
    if (text[10] != ' ' && text[10] != 'T')
        return std::nullopt;
    const auto time = parseTime(text.mid(11));
    if (!time)
        return std::nullopt;
    return QDateTime(*date, *time, Qt::UTC);
}

// Null orders first: null against a value gives 0 - 1 = -1, and two nulls tie. Whole numbers and
// unknown kinds are compared as 64-bit integers.
int compare(FieldType type, const QVariant &left, const QVariant &right, Qt::CaseSensitivity sensitivity)
{
    if (!left.isValid() || !right.isValid())
        return int(left.isValid()) - int(right.isValid());
    switch (FactsOf(type).kind) {
    case ValueKind::Text:
        return ordered(QString::compare(left.toString(), right.toString(), sensitivity), 0);
    case ValueKind::Number:
        return orderedDoubles(left.toDouble(), right.toDouble());
    case ValueKind::Boolean:
        return ordered(left.toBool(), right.toBool());
    case ValueKind::Date:
        return ordered(left.toDate(), right.toDate());
    case ValueKind::Time:
        return ordered(left.toTime(), right.toTime());
    case ValueKind::DateTime:
        return ordered(left.toDateTime(), right.toDateTime());
    case ValueKind::Bytes:
        return ordered(left.toByteArray(), right.toByteArray());
    case ValueKind::WholeNumber:
    case ValueKind::None:
        break;
    }
    return ordered(left.toLongLong(), right.toLongLong());
}

// A null key matches only a null stored value. A prefix match applies only to text types; every
// other type needs an exact match under `compare`, which ignores case for text when asked to.
bool matches(FieldType type, const QVariant &stored, const QVariant &key, Qt::CaseSensitivity sensitivity, bool prefix)
{
    if (!key.isValid() || !stored.isValid())
        return key.isValid() == stored.isValid();
    if (prefix && FieldTypeIsText(type))
        return stored.toString().startsWith(key.toString(), sensitivity);
    return compare(type, stored, key, sensitivity) == 0;
}

}  // namespace fieldvalue
