// Scrambled text fields: Decode, Encode and DecodeField with the built-in key
// 5A 4F 52 71 76 2E 1D C3, under which "abc" is stored as "3B2D31".

#include "sysinfo/SysInfo.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct DecodeCase {
    const char *name;
    QByteArray scrambled;
    QByteArray plain;
};

void PrintTo(const DecodeCase &tested, std::ostream *out) { *out << tested.name; }

// Decode reads pairs of hex digits. A lone or odd last digit is dropped, and letters may be in
// either case. Ten zero bytes decode from the key's hex written out once and then cut to ten
// bytes, so the key repeats every eight bytes.
const DecodeCase kDecodeCases[] = {
    {"Empty", "", ""},
    {"OneCharacter", "3", ""},
    {"OddLastCharacterIgnored", "3B2D31F", "abc"},
    {"EitherLetterCase", "3b2D31", "abc"},
    {"KeyRepeatsAfterEightBytes", "5A4F5271762E1DC35A4F", QByteArray(10, '\0')},
    {"HighBytes", "A5B08D8E", "\xFF\xFF\xDF\xFF"},
};

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, GivesThePlainBytes)
{
    EXPECT_EQ(Decode(GetParam().scrambled), GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(Scramble, DecodeTest, testing::ValuesIn(kDecodeCases));

class InvalidPairTest : public testing::TestWithParam<const char *> {};

TEST_P(InvalidPairTest, Throws)
{
    // Decode throws DecodeError on a bad pair instead of returning the bytes before it.
    EXPECT_THROW(Decode(GetParam()), DecodeError);
}

// Signs, blanks and prefixes that a number parser would let through are no hex digits.
INSTANTIATE_TEST_SUITE_P(Scramble, InvalidPairTest, testing::Values("3G", "G3", "+1", "-1", " 1", "0x", "3B2Dz1"));

TEST(Encode, WritesUpperCaseHexWithTheRepeatingKey)
{
    // Ten NUL bytes encode to the key's eight bytes and then its first two again, in upper-case
    // hex.
    EXPECT_EQ(Encode(QByteArray(10, '\0')), "5A4F5271762E1DC35A4F");
    EXPECT_EQ(Encode("\xFF\xFF"), "A5B0");
}

TEST(Encode, DecodeRestoresEveryByteValue)
{
    // All 256 byte values go through Encode and Decode, so no value is lost or merged.
    QByteArray everyByte;
    for (int byte = 0; byte < 256; ++byte)
        everyByte.append(char(byte));
    EXPECT_EQ(Decode(Encode(everyByte)), everyByte);
}

TEST(DecodeField, EndsAtTheFirstNul)
{
    // Decoding stops at the NUL, so the non-hex tail after it is never parsed.
    const char field[51] = "3B2D31\0not hex";
    EXPECT_EQ(DecodeField(field), "abc");
}

TEST(DecodeField, UsesAFullFieldWithoutNul)
{
    char field[51];
    // Twenty-five bytes encode to 50 hex digits, and the extra '7' fills the 51st byte. With no
    // NUL, DecodeField reads all 51 bytes and drops the odd last digit, giving the 25 'x' back.
    const QByteArray scrambled = Encode(QByteArray(25, 'x')) + "7";
    ASSERT_EQ(scrambled.size(), qsizetype(sizeof field));
    std::memcpy(field, scrambled.constData(), sizeof field);
    EXPECT_EQ(DecodeField(field), QString(25, 'x'));
}

TEST(DecodeField, ReadsTheTextAsGbk)
{
    // The field is zero-initialized, so a NUL ends the scrambled text.
    char field[51] = {};
    const QByteArray scrambled = Encode("\xD6\xD0\xCE\xC4");
    std::memcpy(field, scrambled.constData(), std::size_t(scrambled.size()));
    EXPECT_EQ(DecodeField(field), QString::fromUtf8("中文"));
}

TEST(DecodeField, ThrowsOnAnInvalidPair)
{
    // The first two pairs are valid, yet the bad third pair still throws.
    const char field[51] = "3B2DZZ";
    EXPECT_THROW(DecodeField(field), DecodeError);
}

}  // namespace
