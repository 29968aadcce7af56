// Reading system information files: descrambling the largest text, walking the sections,
// and the update check's file checksum.

#include "sysinfo/SysInfo.h"
#include "tests/support/SysInfoFixtures.h"

#include <QTemporaryFile>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// The about text at its full 20481 bytes: 20480 hex digits and the closing NUL.
TSysInfoRecord recordWithFullAboutText()
{
    TSysInfoRecord record{};
    fixtures::setText(record.aboutText, QString::fromUtf8("关于本终端").repeated(1024));
    return record;
}

// Builds one record whose scrambled about text fills the field, so the decode benchmarks below
// time the largest text the file can hold.
void BM_DecodeAboutText(benchmark::State &state)
{
    const TSysInfoRecord record = recordWithFullAboutText();
    // strnlen is bounded by the field size, so the length stays within the array even with no NUL
    // in it. The byte array holds only the scrambled text, not the trailing zeros.
    const QByteArray scrambled(record.aboutText, qsizetype(strnlen(record.aboutText, sizeof record.aboutText)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Decode(scrambled));
    // Counts only the scrambled bytes handed to Decode. The next benchmark counts the whole field,
    // because DecodeField is given the raw array.
    state.SetBytesProcessed(state.iterations() * scrambled.size());
}
BENCHMARK(BM_DecodeAboutText);

// Decode plus the GBK conversion, as the programs read the field.
void BM_DecodeFieldAboutText(benchmark::State &state)
{
    const TSysInfoRecord record = recordWithFullAboutText();
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeField(record.aboutText));
    state.SetBytesProcessed(state.iterations() * qsizetype(sizeof record.aboutText));
}
BENCHMARK(BM_DecodeFieldAboutText);

void BM_ReadSysInfoSections(benchmark::State &state)
{
    // The file is built once, outside the timed loop, so only the section walk is measured: four
    // picture sections of different sizes, with "Bitmap" occurring twice.
    const QByteArray file = fixtures::sysInfoFile(
        fixtures::brandedRecord(),
        fixtures::section("ICOmap", fixtures::pictureFile("ICO", {32, 32}, Qt::darkRed))
            + fixtures::section("Bitmap", fixtures::pictureFile("BMP", {400, 300}, Qt::darkBlue))
            + fixtures::section("jpeg", fixtures::pictureFile("JPEG", {800, 120}, Qt::darkGreen))
            + fixtures::section("Bitmap", fixtures::pictureFile("BMP", {500, 360}, Qt::gray)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadSysInfoSections(file));
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_ReadSysInfoSections);

void BM_FileCheckSum(benchmark::State &state)
{
    QTemporaryFile file;
    // The write must be exactly 1 MiB (1 << 20 = 1,048,576 bytes) and flushed before FileCheckSum
    // opens the file by name. Otherwise the checksum could see fewer bytes. On failure the
    // benchmark is skipped and reports no timing.
    if (!file.open() || file.write(QByteArray(1 << 20, 'z')) != 1 << 20 || !file.flush()) {
        state.SkipWithError("cannot write the temporary file");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(FileCheckSum(file.fileName()));
    state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_FileCheckSum);

}  // namespace
