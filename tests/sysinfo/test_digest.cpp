// HashPassword and FileCheckSum: MD5 in the two forms the programs compare with the server's.

#include "sysinfo/SysInfo.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/SysInfoFixtures.h"

namespace {

TEST(HashPassword, IsTheMiddleOfTheMd5HexDigits)
{
    // Each expected value is 16 hex characters, the middle part of the MD5 hex digits that the
    // test name says is kept.
    EXPECT_EQ(HashPassword(QString("abc")), "3ca9a4e972686749");
    EXPECT_EQ(HashPassword(QString()), "8fe098c8825a99e7");
}

TEST(HashPassword, HashesTheTextsGbkBytes)
{
    // A QString is hashed as its GBK bytes, so the text and the same text's GBK bytes give one
    // digest.
    EXPECT_EQ(HashPassword(QString::fromUtf8("中文")), "7510f5eb4f4a3500");
    EXPECT_EQ(HashPassword(QByteArray("\xD6\xD0\xCE\xC4")), "7510f5eb4f4a3500");
}

struct CheckSumCase {
    const char *name;
    QByteArray content;
    const char *checkSum;
};

void PrintTo(const CheckSumCase &tested, std::ostream *out) { *out << tested.name; }

// All 256 byte values repeated 4099 times make 1,049,344 bytes, just over the 1,048,576 of a
// mebibyte.
QByteArray repeatedBytes()
{
    QByteArray bytes;
    for (int byte = 0; byte < 256; ++byte)
        bytes.append(char(byte));
    return bytes.repeated(4099);
}

// Each digest word is written in decimal without padding, so the checksums differ in length.
const CheckSumCase kCheckSumCases[] = {
    {"Abc", "abc", "2555380112295802118021013193821920983336"},
    {"Empty", "", "36498385487877441525507596572118318316"},
    // Larger than any read buffer, so the digest has to span many reads.
    {"OverOneMegabyte", repeatedBytes(), "128725922536754938323585086189982400659"},
};

class FileCheckSumTest : public testing::TestWithParam<CheckSumCase> {};

TEST_P(FileCheckSumTest, JoinsTheLittleEndianWordsInDecimal)
{
    // Each case writes its own file into a fresh temporary folder that is removed afterwards.
    QTemporaryDir folder;
    const QString path = folder.filePath("file.bin");
    ASSERT_TRUE(fixtures::writeFile(path, GetParam().content));
    EXPECT_EQ(FileCheckSum(path), GetParam().checkSum);
}

INSTANTIATE_TEST_SUITE_P(Digest, FileCheckSumTest, testing::ValuesIn(kCheckSumCases));

TEST(FileCheckSum, IsEmptyWhenTheFileCannotBeRead)
{
    QTemporaryDir folder;
    EXPECT_EQ(FileCheckSum(folder.filePath("missing.exe")), QString());
    // A folder fails like a missing file: both give an empty string rather than a checksum.
    EXPECT_EQ(FileCheckSum(folder.path()), QString());
}

}  // namespace
