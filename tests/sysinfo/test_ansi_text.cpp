// GBK, the installation's code page, against Unicode.

#include "sysinfo/AnsiText.h"

#include <gtest/gtest.h>

namespace {

const QByteArray kChineseGbk = "\xD6\xD0\xCE\xC4\xBC\xF2\xCC\xE5";  // 中文简体

// Conversion in both directions and canEncode all agree on text that GBK covers.
TEST(AnsiText, ChineseTextTravelsBothWays)
{
    const QString chinese = QString::fromUtf8("中文简体");
    EXPECT_EQ(ansi::fromUnicode(chinese), kChineseGbk);
    EXPECT_EQ(ansi::toUnicode(kChineseGbk), chinese);
    EXPECT_TRUE(ansi::canEncode(chinese));
}

TEST(AnsiText, CharactersOutsideGbkBecomeQuestionMarks)
{
    // Each character GBK lacks becomes one '?', the emoji too, even though it takes two UTF-16
    // code units.
    const QString text = QString::fromUtf8("a😀b한");
    EXPECT_FALSE(ansi::canEncode(text));
    EXPECT_EQ(ansi::fromUnicode(text), "a?b?");
}

TEST(AnsiText, InvalidGbkBytesAreReplacedAndTheRestKept)
{
    // A byte that starts no pair and a lead byte cut off at the end each become one U+FFFD. The
    // bytes around them still decode.
    EXPECT_EQ(ansi::toUnicode("\xFF" "z\xD6\xD0\x81"), QString::fromUtf8("\uFFFDz中\uFFFD"));
}

struct Utf8Case {
    const char *name;
    QByteArray bytes;
    bool valid;
};

// Lets gtest show the case name in parameter output instead of the raw bytes.
void PrintTo(const Utf8Case &tested, std::ostream *out) { *out << tested.name; }

// Each invalid case breaks the one rule of strict UTF-8 that its name gives. The GBK text is
// well-formed GBK but not UTF-8.
const Utf8Case kUtf8Cases[] = {
    {"Ascii", "plain text", true},
    {"Chinese", "\xE4\xB8\xAD\xE6\x96\x87", true},
    {"Emoji", "\xF0\x9F\x98\x80", true},
    {"Overlong", "\xC0\xAF", false},
    {"Surrogate", "\xED\xA0\x80", false},
    {"BeyondUnicode", "\xF4\x90\x80\x80", false},
    {"CutOffSequence", "\xE4\xB8", false},
    {"LoneContinuationByte", "a\x80", false},
    {"Gbk", kChineseGbk, false},
};

class Utf8Test : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, IsValidOnlyWhenStrictlyWellFormed)
{
    EXPECT_EQ(ansi::isValidUtf8(GetParam().bytes), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(AnsiText, Utf8Test, testing::ValuesIn(kUtf8Cases));

}  // namespace
