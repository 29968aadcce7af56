// LoadSysInfo: the record of a system information file as the programs read it.

#include "sysinfo/SysInfo.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "tests/support/SysInfoFixtures.h"

namespace {

using fixtures::head;
using fixtures::recordBytes;

const QByteArray kBranded = recordBytes(fixtures::brandedRecord());

// When the head is shorter than the record, the record's start is filled from the file and the
// rest is zero bytes, as this padding gives.
QByteArray zeroPadded(const QByteArray &bytes)
{
    return bytes.leftJustified(kSysInfoRecordSize, '\0');
}

struct RecordCase {
    const char *name;
    QByteArray file;
    SysInfoLoad result;
    QByteArray record;  // what the caller's record holds afterwards
};

void PrintTo(const RecordCase &tested, std::ostream *out) { *out << tested.name; }

// The caller's record before loading, so that an untouched record shows.
const QByteArray kUntouched(kSysInfoRecordSize, '\xA5');

// The head's kind is ignored. A larger head fills the record and skips its extra bytes. A smaller
// head fills the record's start and zeros the rest, and a zero head gives an all-zero record.
// Every failure returns Unreadable with the record untouched: a truncated record, a negative or
// oversized size, a partial head, or an empty file.
const RecordCase kRecordCases[] = {
    {"HeadAndRecord", head("", kSysInfoRecordSize) + kBranded, SysInfoLoad::Loaded, kBranded},
    {"HeadKindIsNotChecked", head("Bitmap", kSysInfoRecordSize) + kBranded, SysInfoLoad::Loaded, kBranded},
    {"LargerHeadSkipsTheRest", head("", kSysInfoRecordSize + 9) + kBranded + "123456789", SysInfoLoad::Loaded,
     kBranded},
    {"SmallerHeadLeavesZeroTail", head("", 100) + kBranded.left(100), SysInfoLoad::Loaded,
     zeroPadded(kBranded.left(100))},
    {"ZeroHeadGivesZeroRecord", head("", 0), SysInfoLoad::Loaded, zeroPadded({})},
    {"TruncatedRecord", head("", kSysInfoRecordSize) + kBranded.chopped(1), SysInfoLoad::Unreadable, kUntouched},
    {"NegativeHeadSize", head("", -1) + kBranded, SysInfoLoad::Unreadable, kUntouched},
    // Only the low 32 bits of this size (10) lie within the file.
    {"SizeBeyondFourGibibytes", head("", (qint64(1) << 32) + 10) + kBranded, SysInfoLoad::Unreadable, kUntouched},
    {"LargestSize", head("", std::numeric_limits<qint64>::max()) + kBranded, SysInfoLoad::Unreadable, kUntouched},
    {"ShorterThanAHead", head("", 0).left(13), SysInfoLoad::Unreadable, kUntouched},
    {"EmptyFile", "", SysInfoLoad::Unreadable, kUntouched},
};

class LoadSysInfoTest : public testing::TestWithParam<RecordCase> {
protected:
    // Each case gets a fresh temporary folder from the fixture.
    QTemporaryDir m_folder;
};

TEST_P(LoadSysInfoTest, FillsOrLeavesTheRecord)
{
    const QString path = m_folder.filePath("sysinfo.qv");
    ASSERT_TRUE(fixtures::writeFile(path, GetParam().file));
    TSysInfoRecord record;
    // The record is filled byte by byte, so the comparison below covers padding too.
    std::memcpy(&record, kUntouched.constData(), sizeof record);

    EXPECT_EQ(LoadSysInfo(path, record), GetParam().result);
    EXPECT_EQ(recordBytes(record), GetParam().record);
}

INSTANTIATE_TEST_SUITE_P(SysInfoRecord, LoadSysInfoTest, testing::ValuesIn(kRecordCases));

TEST(LoadSysInfo, MissingFileLeavesTheRecordToTheCaller)
{
    QTemporaryDir folder;
    TSysInfoRecord record = fixtures::brandedRecord();
    // Missing is reported apart from Unreadable, and the caller's record, here the branded one,
    // keeps its values.
    EXPECT_EQ(LoadSysInfo(folder.filePath("sysinfo.qv"), record), SysInfoLoad::Missing);
    EXPECT_EQ(recordBytes(record), kBranded);
}

}  // namespace
