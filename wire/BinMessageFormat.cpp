/*
 * Conversions that the reader and the writer share, so both sides read and write the same bytes.
 * GUIDs are split into their three little-endian groups and eight raw bytes, struct fields are
 * ordered by their upper-cased names, and date-times are converted between QDateTime and a day
 * count with bounds checks on the way back.
 */
#include "wire/BinMessageFormat.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace binformat {

namespace {

constexpr double kMsPerDay = 86400000.0;
constexpr double kFirstDay = -693593.0;   // 0001-01-01
constexpr double kLastDay = 2958466.0;    // 9999-12-31, the day itself

QDateTime epoch()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

}  // namespace

QByteArray guidToBytes(const QUuid &guid)
{
    QByteArray bytes(kGuidSize, Qt::Uninitialized);
    qToLittleEndian(guid.data1, bytes.data());
    qToLittleEndian(guid.data2, bytes.data() + 4);
    qToLittleEndian(guid.data3, bytes.data() + 6);
    std::memcpy(bytes.data() + 8, guid.data4, sizeof guid.data4);
    return bytes;
}

QUuid guidFromBytes(QByteArrayView sixteenBytes)
{
    QUuid guid;
    guid.data1 = qFromLittleEndian<quint32>(sixteenBytes.data());
    guid.data2 = qFromLittleEndian<quint16>(sixteenBytes.data() + 4);
    guid.data3 = qFromLittleEndian<quint16>(sixteenBytes.data() + 6);
    std::memcpy(guid.data4, sixteenBytes.data() + 8, sizeof guid.data4);
    return guid;
}

bool structFieldPrecedes(QStringView left, QStringView right)
{
    // Upper-cased copies are compared with QString's operator<, which orders by UTF-16 code unit;
    // "_" is 0x5F and sorts after every letter from 0x41 to 0x5A.
    return left.toString().toUpper() < right.toString().toUpper();
}

// Converts to local time first, then counts whole days from the epoch and adds the time of day;
// for example 1900-01-01 12:00 gives 2 days plus 0.5, that is 2.5.
double toDayCount(const QDateTime &dateTime)
{
    const QDateTime local = dateTime.toLocalTime();
    const double days = double(epoch().date().daysTo(local.date()));
    const double fraction = double(local.time().msecsSinceStartOfDay()) / kMsPerDay;
    // Before the epoch the fraction still counts forward from midnight: -1.25 is 1899-12-29 06:00.
    return days >= 0 ? days + fraction : days - fraction;
}

std::optional<QDateTime> fromDayCount(double days)
{
    // NaN, infinities and counts whose whole part lies outside the first and last day are refused;
    // a count such as kFirstDay - 0.5 still truncates to kFirstDay and passes.
    if (!std::isfinite(days) || days <= kFirstDay - 1 || days >= kLastDay + 1)
        return std::nullopt;
    const double wholeDays = std::trunc(days);
    // The fraction's magnitude is the time of day on either side of the epoch: for -1.25 the whole
    // part is -1 and 0.25 day gives 21600000 ms, that is 06:00.
    qint64 ms = std::llround(std::fabs(days - wholeDays) * kMsPerDay);
    qint64 dayNumber = qint64(wholeDays);
    // For example 2.99999999999 leaves 86399999.999 ms, which rounds to 86400000 and becomes day 3
    // at midnight.
    if (ms >= qint64(kMsPerDay)) {  // rounding reached the next midnight
        ms = 0;
        dayNumber += days >= 0 ? 1 : -1;
    }
    const QDate date = epoch().date().addDays(dayNumber);
    // The bounds above are on the count; this check catches a date that rounding or the calendar
    // still puts outside the years 1 to 9999.
    if (date.year() < 1 || date.year() > 9999)
        return std::nullopt;
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

}  // namespace binformat
