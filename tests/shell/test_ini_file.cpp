/*
 * Tests IniFile reads and writes against a zor.ini in a temporary installation. It covers lookups
 * with defaults, case-insensitive section and key names, strict parsing of numbers and booleans,
 * and writes that edit the file in place while keeping other lines, comments, line-end style and
 * text encoding. Each test writes the file through the fixture, opens an IniFile on it, and
 * compares either the values read or the raw bytes left after writes.
 */
#include "shell/IniFile.h"
#include "sysinfo/AnsiText.h"
#include "tests/support/TempInstallation.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

class IniFileTest : public testing::Test {
protected:
    // Writes the given bytes as zor.ini and returns an IniFile opened on it. Each call overwrites
    // the previous content, so a loop can reuse one fixture.
    IniFile withContent(const QByteArray &content)
    {
        folder.write(QStringLiteral("zor.ini"), content);
        return IniFile(path());
    }
    QString path() const { return folder.file(QStringLiteral("zor.ini")); }
    // Reads the same file that path() names. read() is given the bin/ prefix, which file() and
    // write() do not take.
    QByteArray content() const { return folder.read(QStringLiteral("bin/zor.ini")); }

    TempInstallation folder;
};

// Reads on a missing file return the defaults and must not create it. The first write then creates
// the file with LF line ends and stores the value true as 1.
TEST_F(IniFileTest, MissingFileReadsDefaultsAndFirstWriteCreatesIt)
{
    IniFile ini(path());
    EXPECT_EQ(ini.ReadString("user", "userID", "none"), "none");
    EXPECT_EQ(ini.ReadInteger("user", "index", -1), -1);
    EXPECT_FALSE(ini.ReadBool("user", "save", false));
    EXPECT_TRUE(ini.ReadBool("user", "save", true));
    EXPECT_FALSE(QFile::exists(path()));

    ASSERT_TRUE(ini.WriteBool("user", "save", true));
    EXPECT_EQ(content(), "[user]\nsave=1\n");
    EXPECT_TRUE(ini.ReadBool("user", "save", false));
}

// A write keeps the case of the section and key as spelled in the file and drops the spaces around
// '=', so "UserID = trader7" becomes "UserID=trader8".
TEST_F(IniFileTest, SectionAndKeyNamesIgnoreLetterCase)
{
    IniFile ini = withContent("[User]\nUserID = trader7\n[dingzhicol]\nbillpname=130\n");
    EXPECT_EQ(ini.ReadString("user", "userid"), "trader7");
    EXPECT_EQ(ini.ReadInteger("DINGZHICOL", "BillPName", 120), 130);

    ASSERT_TRUE(ini.WriteString("USER", "userId", "trader8"));
    EXPECT_EQ(content(), "[User]\nUserID=trader8\n[dingzhicol]\nbillpname=130\n");
}

TEST_F(IniFileTest, NumbersAndBooleansFallBackToTheirDefaults)
{
    struct Case {
        const char *value;
        int integer;  // read with default 99
        bool boolean; // read with default true
    };
    // Only a whole decimal integer within int range parses. Surrounding spaces and a leading + are
    // allowed. An empty value, trailing letters, "1.5", "0x10" and 99999999999 (above 2147483647)
    // all give the default 99. ReadBool is false only where the value parses as 0; every other
    // case here yields true.
    const Case cases[] = {
        {"42", 42, true},     {" -7 ", -7, true},    {"0", 0, false},       {"+3", 3, true},
        {"", 99, true},       {"12abc", 99, true},   {"abc", 99, true},     {"1.5", 99, true},
        {"99999999999", 99, true},                   {"0x10", 99, true},
    };
    for (const Case &testCase : cases) {
        IniFile ini = withContent(QByteArray("[user]\nkey=") + testCase.value + "\n");
        EXPECT_EQ(ini.ReadInteger("user", "key", 99), testCase.integer) << testCase.value;
        EXPECT_EQ(ini.ReadBool("user", "key", true), testCase.boolean) << testCase.value;
    }
}

// Values come back raw: commas and a second '=' stay, and an empty value is returned as empty
// rather than as the default. The double quotes around tel are removed.
TEST_F(IniFileTest, TextsAreTakenAsTheyStand)
{
    IniFile ini = withContent("[nomal]\nbtnamount=10,50,100\ntel=\"021 1234\"\nwebsize=\nnote=a=b\n");
    EXPECT_EQ(ini.ReadString("nomal", "btnamount", "x"), "10,50,100");
    EXPECT_EQ(ini.ReadString("nomal", "tel", "x"), "021 1234");
    EXPECT_EQ(ini.ReadString("nomal", "websize", "x"), "");
    EXPECT_EQ(ini.ReadString("nomal", "note", "x"), "a=b");
    EXPECT_EQ(ini.ReadString("other", "tel", "x"), "x");
}

// A key before any section header, a line commented with ';', and a key that sits in a later
// section are all invisible to a lookup in [user].
TEST_F(IniFileTest, KeysOutsideTheirSectionAreNotFound)
{
    IniFile ini = withContent("orphan=1\n; save=1\n[user]\n[nomal]\nsave=1\n");
    EXPECT_EQ(ini.ReadInteger("user", "orphan", 5), 5);
    EXPECT_EQ(ini.ReadInteger("user", "save", 5), 5);
}

// A new key goes after the last key of its section and before the blank line that separates it
// from the next section. A section that is absent is appended at the end of the file.
TEST_F(IniFileTest, WritesKeepOtherLinesOrderAndComments)
{
    IniFile ini = withContent("; written by the operator\n"
                              "[user]\n"
                              "LG=2\n"
                              "; remembered login\n"
                              "save=0\n"
                              "\n"
                              "[dingzhicol]\n"
                              "billamount=95\n");
    ASSERT_TRUE(ini.WriteBool("user", "save", true));
    ASSERT_TRUE(ini.WriteInteger("user", "Splitter1", 390));
    ASSERT_TRUE(ini.WriteInteger("dingzhicol", "billfitloss", 80));
    ASSERT_TRUE(ini.WriteString("new", "k", "v"));
    EXPECT_EQ(content(), "; written by the operator\n"
                         "[user]\n"
                         "LG=2\n"
                         "; remembered login\n"
                         "save=1\n"
                         "Splitter1=390\n"
                         "\n"
                         "[dingzhicol]\n"
                         "billamount=95\n"
                         "billfitloss=80\n"
                         "[new]\n"
                         "k=v\n");
}

// A file with CRLF line ends gets CRLF on the lines written back, including the newly added index
// line.
TEST_F(IniFileTest, WindowsLineEndsStayWindowsLineEnds)
{
    IniFile ini = withContent("[user]\r\nsave=0\r\n");
    EXPECT_FALSE(ini.ReadBool("user", "save", true));
    ASSERT_TRUE(ini.WriteInteger("user", "index", 2));
    EXPECT_EQ(content(), "[user]\r\nsave=0\r\nindex=2\r\n");
}

// Each line-break character in a written value becomes one space: \n gives one space and \r\n
// gives two. So "[evil]" stays part of the value and cannot start a section.
TEST_F(IniFileTest, AValueCannotBreakTheFileIntoLines)
{
    IniFile ini(path());
    ASSERT_TRUE(ini.WriteString("user", "userID", "a\nb\r\n[evil]"));
    EXPECT_EQ(ini.ReadString("user", "userID"), "a b  [evil]");
    EXPECT_EQ(ini.ReadString("evil", "x", "none"), "none");
}

TEST_F(IniFileTest, GbkFilesAreReadAndWrittenBackAsGbk)
{
    // ansi::fromUnicode gives the GBK bytes. A file without a UTF-8 mark is read as GBK, and a new
    // line written into it is encoded in GBK too.
    const QByteArray gbkLine = ansi::fromUnicode(u"tel=客服电话 400-800");
    IniFile ini = withContent("[nomal]\n" + gbkLine + "\n");
    EXPECT_EQ(ini.ReadString("nomal", "tel"), QStringLiteral("客服电话 400-800"));

    ASSERT_TRUE(ini.WriteString("nomal", "websize", QStringLiteral("网址")));
    EXPECT_EQ(content(), "[nomal]\n" + gbkLine + "\n" + ansi::fromUnicode(u"websize=网址") + "\n");
}

TEST_F(IniFileTest, Utf8FilesStayUtf8)
{
    // The leading bytes EF BB BF are the UTF-8 byte-order mark. Both the mark and the encoding
    // must survive a write.
    IniFile ini = withContent("\xEF\xBB\xBF[user]\nuserID=交易员\n");
    EXPECT_EQ(ini.ReadString("user", "userID"), QStringLiteral("交易员"));
    ASSERT_TRUE(ini.WriteString("user", "LG", "1"));
    EXPECT_EQ(content(), "\xEF\xBB\xBF[user]\nuserID=交易员\nLG=1\n");
}

TEST_F(IniFileTest, AFileThatCannotBeReadIsNeverOverwritten)
{
    // A folder named zor.ini makes the file unreadable. Reads then fall back to their defaults,
    // and the write reports failure instead of replacing the folder.
    QDir(folder.binDir()).mkdir(QStringLiteral("zor.ini"));  // a folder where the file should be
    IniFile ini(path());
    EXPECT_EQ(ini.ReadInteger("user", "index", -1), -1);
    EXPECT_FALSE(ini.WriteInteger("user", "index", 1));
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

}  // namespace
