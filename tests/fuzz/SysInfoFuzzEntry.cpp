/*
 * Feeds one input to the record reader and the section reader: when a record reads, each of its
 * listed text fields is decoded, and each section's picture is decoded. Nothing is returned, so
 * only a crash or a sanitizer report fails an input.
 */
#include "tests/fuzz/SysInfoFuzzEntry.h"

#include "sysinfo/SysInfo.h"

namespace {

// Invalid hex pairs are an expected outcome for arbitrary bytes; anything else must not happen.
template <std::size_t N>
void decodeField(const char (&field)[N])
{
    try {
        DecodeField(field);
    } catch (const DecodeError &) {
    }
}

void decodeTextFields(const TSysInfoRecord &record)
{
    decodeField(record.tickerHost);
    decodeField(record.tickerUser);
    decodeField(record.tickerPassword);
    decodeField(record.unusedText);
    decodeField(record.updateHost);
    decodeField(record.terminalManifest);
    decodeField(record.adminManifest);
    decodeField(record.footerText);
    decodeField(record.windowTitle);
    decodeField(record.fundPageAddress);
    decodeField(record.aboutText);
}

}  // namespace

void FuzzSysInfo(const std::uint8_t *data, std::size_t size)
{
    const QByteArray file = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    TSysInfoRecord record{};
    // Text fields are decoded only when ReadSysInfoRecord reports success; the sections are read
    // whatever it gave.
    if (ReadSysInfoRecord(file, record))
        decodeTextFields(record);
    for (const SysInfoSection &section : ReadSysInfoSections(file))
        DecodePicture(section);
}
