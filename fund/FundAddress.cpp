/*
 * Picks the fund page address: the trimmed setting decoded when it has any text, else the system
 * information's field; a blank result gives an empty URL.
 */
#include "fund/FundAddress.h"

#include "sysinfo/AnsiText.h"
#include "sysinfo/SysInfo.h"

QUrl FundPageAddress(const QString &scrambledSetting, const TSysInfoRecord &record)
{
    const QString address = scrambledSetting.trimmed().isEmpty()
                                ? DecodeField(record.fundPageAddress)
                                : ansi::toUnicode(Decode(scrambledSetting.trimmed().toLatin1()));
    return address.trimmed().isEmpty() ? QUrl() : QUrl::fromUserInput(address.trimmed());
}
