// sysinfo-tool: descriptions that create files, and files that dump to descriptions which
// create them again byte for byte.

#include "tools/SysInfoDescription.h"

#include "tests/support/ToolRun.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/SysInfoFixtures.h"

namespace {

using fixtures::head;
using fixtures::section;

// Pictures and the branded record built once from the fixtures, so every case compares against the
// same bytes. kBrandedFile is the record wrapped as a whole sysinfo file; kBrandedRecord is the
// bare record, for cases that write their own head in front of it.
const QByteArray kBmp = fixtures::samplePicture("BMP").file;
const QByteArray kIco = fixtures::samplePicture("ICO").file;
const QByteArray kJpeg = fixtures::samplePicture("JPEG").file;
const QByteArray kBrandedRecord = fixtures::recordBytes(fixtures::brandedRecord());
const QByteArray kBrandedFile = fixtures::sysInfoFile(fixtures::brandedRecord());

// Zeroes the whole field first, so every byte past the copied ones is NUL, then copies the view's
// bytes. Callers pass at most N bytes: a 9-byte view into a larger field leaves the rest of the
// field zero.
template <std::size_t N>
void setBytes(char (&field)[N], QByteArrayView bytes)
{
    std::memset(field, 0, N);
    std::memcpy(field, bytes.data(), std::size_t(bytes.size()));
}

// Starts from the branded record, lets the case change it through the function pointer, and wraps
// the result as a complete file. Only lambdas without captures convert to this pointer type, which
// is why every case lambda below captures nothing.
QByteArray brandedWith(void (*change)(TSysInfoRecord &))
{
    TSysInfoRecord record = fixtures::brandedRecord();
    change(record);
    return fixtures::sysInfoFile(record);
}

// Gives gtest one printable string of error or warning lines for its failure messages.
std::string joined(const QStringList &lines)
{
    return lines.join('\n').toStdString();
}

// ---- the tool program ----

ToolRun runTool(const QStringList &arguments, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    // Runs the built tool by name with these arguments and this environment; ToolRun carries the
    // exit code and the captured stdout and stderr.
    return RunTool("sysinfo-tool", arguments, environment);
}

// Each test gets its own temporary folder, removed with the fixture; path() resolves a name inside
// it.
class ToolTest : public testing::Test {
protected:
    QString path(const QString &name) const { return m_folder.filePath(name); }
    void write(const QString &name, const QByteArray &content) const
    {
        // A failing ASSERT here returns only from this helper, not from the calling test, which
        // then goes on without the file.
        ASSERT_TRUE(fixtures::writeFile(path(name), content));
    }

    QTemporaryDir m_folder;
};

// Exercises every kind of line: a comment, a blank line, numbers, address:port servers, plain and
// Chinese text, an escaped newline in about_text, and picture lines giving a kind and then a path
// under the test's folder.
const char *const kBrandingDescription = R"(# branding of the real-account installation
channel_type = 1
supertcp_server = 10.0.0.7:8080
http_server = 192.168.1.20:80
ticker_host = feed.example.com
ticker_port = 9000
window_title = 中文 交易终端
about_text = 关于\n第二行

picture = ICOmap pictures/app.ico
picture = Bitmap pictures/login.bmp
picture = jpeg pictures/main.jpg
)";

// Round trip through the program: create from a hand-written description, check the loaded record,
// dump to a description plus picture files in "dumped", then create again from that dump. The
// second file has to equal the first byte for byte. The dump is saved inside "dumped" so that its
// picture names resolve next to the files dump wrote there.
TEST_F(ToolTest, CreateDumpCreateGivesTheSameFile)
{
    ASSERT_TRUE(QDir(m_folder.path()).mkdir("pictures"));
    write("pictures/app.ico", kIco);
    write("pictures/login.bmp", kBmp);
    write("pictures/main.jpg", kJpeg);
    write("branding.txt", kBrandingDescription);

    const ToolRun created = runTool({"create", path("branding.txt"), path("sysinfo.qv")});
    ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
    TSysInfoRecord record{};
    ASSERT_EQ(LoadSysInfo(path("sysinfo.qv"), record), SysInfoLoad::Loaded);
    EXPECT_EQ(record.channelType, 1);
    // Index 3 is the last octet of the address.
    EXPECT_EQ(record.superTcpServer.address[3], 7);
    EXPECT_EQ(std::int32_t{record.superTcpServer.port}, 8080);  // a copy: packed fields bind to no reference
    EXPECT_EQ(DecodeField(record.windowTitle), QString::fromUtf8("中文 交易终端"));
    EXPECT_EQ(DecodeField(record.aboutText), QString::fromUtf8("关于\n第二行"));
    // Three picture lines give three image sections.
    EXPECT_EQ(LoadImages(path("sysinfo.qv")).size(), 3);

    const ToolRun dumped = runTool({"dump", path("sysinfo.qv"), path("dumped")});
    ASSERT_EQ(dumped.exitCode, 0) << dumped.err.toStdString();
    EXPECT_TRUE(dumped.out.contains("window_title = 中文 交易终端\n"));
    EXPECT_TRUE(dumped.out.contains("supertcp_server = 10.0.0.7:8080\n"));
    // Dumped pictures are named by their position, not by their source names: the Bitmap was the
    // second picture line, so it comes out as section-02.
    EXPECT_TRUE(dumped.out.contains("picture = Bitmap section-02.bmp\n"));
    write("dumped/description.txt", dumped.out);

    const ToolRun recreated = runTool({"create", path("dumped/description.txt"), path("again.qv")});
    ASSERT_EQ(recreated.exitCode, 0) << recreated.err.toStdString();
    // Byte equality of the two created files, not just of their decoded fields.
    EXPECT_EQ(fixtures::readFile(path("again.qv")), fixtures::readFile(path("sysinfo.qv")));
}

TEST_F(ToolTest, CreateWithAnErrorWritesNoFile)
{
    write("branding.txt", "window_title = Zor\ntitel = Zor\n");

    const ToolRun run = runTool({"create", path("branding.txt"), path("sysinfo.qv")});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("line 2: unknown key 'titel'")) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("sysinfo.qv")));
}

// Cutting the last byte leaves the record shorter than the file claims; dump exits with 1 and
// prints no partial description.
TEST_F(ToolTest, DumpRefusesAFileWhoseRecordIsCut)
{
    write("sysinfo.qv", kBrandedFile.chopped(1));

    const ToolRun run = runTool({"dump", path("sysinfo.qv"), path("dumped")});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty());
}

// Each case sets the scramble key in the child's environment and gives the field bytes expected
// for the title "abc".
struct KeyCase {
    const char *name;
    const char *environmentKey;
    QByteArray scrambledTitle;  // "abc" under the key in use
};

// Lets gtest print the case name in place of the struct's raw bytes.
void PrintTo(const KeyCase &tested, std::ostream *out) { *out << tested.name; }

// The third key is too short; going by the case name, the tool then falls back to its built-in
// key.
const KeyCase kKeyCases[] = {
    {"ZeroKey", "0000000000000000", "616263"},
    {"OwnKey", "0102030405060708", "606060"},
    {"InvalidKeyFallsBackToBuiltIn", "0102030405", "3B2D31"},
};

class ToolKeyTest : public ToolTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(ToolKeyTest, ScramblesWithTheKeyInUse)
{
    write("branding.txt", "window_title = abc\n");
    // The key goes only into this child's environment, not into the test process's own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ZOR_SCRAMBLE_KEY", GetParam().environmentKey);

    ASSERT_EQ(runTool({"create", path("branding.txt"), path("sysinfo.qv")}, environment).exitCode, 0);

    TSysInfoRecord record{};
    ASSERT_EQ(LoadSysInfo(path("sysinfo.qv"), record), SysInfoLoad::Loaded);
    // QByteArray(const char *) stops at the first NUL, so this compares the stored bytes before
    // the field's terminator, without DecodeField.
    EXPECT_EQ(QByteArray(record.windowTitle), GetParam().scrambledTitle);
}

INSTANTIATE_TEST_SUITE_P(SysInfoTool, ToolKeyTest, testing::ValuesIn(kKeyCases));

// ---- dump and create in process ----

struct OddFileCase {
    const char *name;
    // The exact bytes that dumping and then creating must reproduce.
    QByteArray file;
    const char *dumpLine;  // a line the description has to hold
};

void PrintTo(const OddFileCase &tested, std::ostream *out) { *out << tested.name; }

// Files that a plain description cannot express: heads whose kind or size does not match the
// record, field bytes that do not survive decoding and re-encoding as text, numbers outside the
// description's ranges, and sections or tails that are not pictures. Each case expects the
// raw-hex, head_, record_tail, section or trailer line that carries those bytes over. Cases ending
// in ".raw = " check only that the field falls back to hex.
const OddFileCase kOddFiles[] = {
    {"Branded", kBrandedFile, "ticker_user = terminal"},
    {"HeadKindBytes", head("Bitmap", kSysInfoRecordSize) + kBrandedRecord, "head_kind = 4269746D6170"},
    {"ShortRecord", head("", 100) + kBrandedRecord.left(100), "head_size = 100"},
    {"RecordCutInsideATextField", head("", 50) + kBrandedRecord.left(50), "head_size = 50"},
    {"ZeroRecord", head("", 0), "head_size = 0"},
    {"LongRecord", head("", kSysInfoRecordSize + 5) + kBrandedRecord + "\x01\x02\x03\x04\x05",
     "record_tail = 0102030405"},
    {"BytesAfterTextNul", brandedWith([](TSysInfoRecord &r) { setBytes(r.windowTitle, QByteArrayView("3B2D31\0zz", 9)); }),
     "window_title.raw = 334232443331007A7A00"},
    {"LowerCaseHex", brandedWith([](TSysInfoRecord &r) { setBytes(r.tickerUser, "3b2d31"); }),
     "ticker_user.raw = 336232643331"},
    {"InvalidHexPair", brandedWith([](TSysInfoRecord &r) { setBytes(r.updateHost, "ZZ"); }), "update_host.raw = 5A5A00"},
    {"TextNotGbk", brandedWith([](TSysInfoRecord &r) { setBytes(r.footerText, Encode("\xFF\xFF")); }),
     "footer_text.raw = 4135423000"},
    {"TextFillsTheField",
     brandedWith([](TSysInfoRecord &r) { setBytes(r.tickerPassword, Encode(QByteArray(25, 'x')) + "7"); }),
     "ticker_password.raw = "},
    {"ControlCharacterInText", brandedWith([](TSysInfoRecord &r) { fixtures::setText(r.footerText, "a\x01" "b"); }),
     "footer_text.raw = "},
    {"NulInsideDecodedText",
     brandedWith([](TSysInfoRecord &r) { setBytes(r.windowTitle, Encode(QByteArray("a\0b", 3))); }),
     "window_title.raw = "},
    {"TextWithEscapes", brandedWith([](TSysInfoRecord &r) { fixtures::setText(r.windowTitle, "  a\\b\nc\td "); }),
     R"(window_title = \s a\\b\nc\td\s)"},
    {"ReservedBytes", brandedWith([](TSysInfoRecord &r) { std::memcpy(r.reserved, "\x01\x02\x03\x04\x05\x06\x07\x08", 8); }),
     "reserved = 0102030405060708"},
    {"ChannelTypeBeyondThree", brandedWith([](TSysInfoRecord &r) { r.channelType = 9; }), "channel_type.raw = 09"},
    {"PortOutOfRange", brandedWith([](TSysInfoRecord &r) { r.tickerPort = -1; }), "ticker_port.raw = FFFFFFFF"},
    {"ServerPortOutOfRange", brandedWith([](TSysInfoRecord &r) { r.httpServer.port = 70000; }),
     "http_server.raw = C0A8011470110100"},
    {"PicturesOfEachKind", kBrandedFile + section("Bitmap", kBmp) + section("ICOmap", kIco) + section("jpeg", kJpeg),
     "picture = ICOmap section-02.ico"},
    {"UnknownKindSection", kBrandedFile + section("PNGmap", "0123456789"), "section = 504E476D6170 section-01.bin"},
    {"PictureKindWithBytesAfterNul", kBrandedFile + section(QByteArrayView("jpeg\0X", 6), kJpeg),
     "section = 6A7065670058 section-01.bin"},
    {"EmptyHeads", kBrandedFile + head("Bitmap", 0) + head("jpeg", -5) + section("Bitmap", kBmp),
     "empty_section = 6A7065670000 -5"},
    {"PartialHeadTrailer", kBrandedFile + section("Bitmap", kBmp) + "abc", "trailer = 616263"},
    {"TruncatedSectionTrailer", kBrandedFile + head("jpeg", 100) + "abc",
     "trailer = 6A70656700006400000000000000616263"},
    // Tens of thousands of hex digits on one line, as in a file cut inside a large picture.
    {"LongTrailer", kBrandedFile + head("jpeg", 100000) + QByteArray(40000, 'z'), "trailer = 6A706567"},
};

class OddFileTest : public testing::TestWithParam<OddFileCase> {};

// Dumps in process, writes every content file the dump produced into a fresh folder, and creates
// from the description with that folder as the base. There must be no errors, and the result must
// equal the input. The description goes back as UTF-8, the form create reads.
TEST_P(OddFileTest, DumpThenCreateGivesTheSameBytes)
{
    const auto dumped = sysinfotool::dumpDescription(GetParam().file);
    // An empty result means dump refused the file; the rest of the test needs a description.
    ASSERT_TRUE(dumped);
    EXPECT_TRUE(dumped->description.contains(GetParam().dumpLine)) << dumped->description.toStdString();

    QTemporaryDir folder;
    // The ASSERT ends the test at the first file that cannot be written, since create would then
    // fail on a missing picture.
    for (const sysinfotool::ContentFile &content : dumped->files)
        ASSERT_TRUE(fixtures::writeFile(folder.filePath(content.name), content.content));
    const sysinfotool::Creation creation =
        sysinfotool::createFromDescription(dumped->description.toUtf8(), QDir(folder.path()));

    ASSERT_EQ(creation.errors, QStringList()) << dumped->description.toStdString();
    EXPECT_EQ(creation.file, GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(SysInfoTool, OddFileTest, testing::ValuesIn(kOddFiles));

struct CreateErrorCase {
    const char *name;
    QByteArray description;
    const char *error;
};

void PrintTo(const CreateErrorCase &tested, std::ostream *out) { *out << tested.name; }

const CreateErrorCase kCreateErrors[] = {
    {"NotUtf8", "window_title = \xD6\xD0\n", "not UTF-8"},
    {"NoEqualsSign", "# title\nwindow_title\n", "line 2: expected key = value"},
    {"UnknownKey", "titel = Zor\n", "line 1: unknown key 'titel'"},
    {"UnknownRawKey", "title.raw = 00\n", "unknown key 'title.raw'"},
    {"KeyGivenTwice", "window_title = a\nwindow_title.raw = 00\n", "line 2: window_title is already given on line 1"},
    {"TextTooLong", "ticker_host = abcdefghijklmnopqrstuvwxyz\n", "takes 26 bytes in GBK (a Chinese character takes 2); the field holds 25"},
    {"ChineseTextTooLong", "ticker_user = 一二三四五六七八九十一二三\n", "takes 26 bytes"},
    {"CharacterWithoutGbkForm", "window_title = Zor 😀\n", "characters without a GBK form: 😀"},
    {"UnknownEscape", "window_title = a\\qb\n", "unknown escape \\q"},
    {"LoneBackslash", "window_title = a\\\n", "lone \\"},
    {"AddressOctetTooLarge", "tcp_server = 10.0.0.256:80\n", "'256' is not a number from 0 to 255"},
    {"HostNameForAddress", "tcp_server = example.com:80\n", "expected an IPv4 address and a port"},
    {"AddressWithoutPort", "tcp_server = 10.0.0.1\n", "expected an IPv4 address and a port"},
    {"PortTooLarge", "ticker_port = 65536\n", "'65536' is not a number from 0 to 65535"},
    {"NegativePort", "http_server = 10.0.0.1:-80\n", "'-80' is not a number from 0 to 65535"},
    {"ChannelTypeTooLarge", "channel_type = 4\n", "'4' is not a number from 0 to 3"},
    {"RawOfWrongLength", "event_port.raw = 0102\n", "expected 4 bytes (8 hex digits), not 2"},
    {"OddHexDigits", "trailer = 012\n", "expected pairs of hex digits"},
    {"MissingPicture", "picture = Bitmap nowhere.bmp\n", "line 1: cannot read 'nowhere.bmp'"},
    {"UnknownPictureKind", "picture = png login.png\n", "unknown picture kind 'png'"},
    {"PictureWithoutPath", "picture = Bitmap\n", "expected a kind (Bitmap, ICOmap or jpeg) and a file"},
    {"EmptySectionWithContentSize", "empty_section = 000000000000 5\n", "'5' is not a number from"},
    {"ShortHeadCutsAField", "head_size = 100\nwindow_title = Zor\n", "head_size 100 leaves out window_title, which is not empty"},
    {"LongHeadWithoutItsTail", "head_size = 21790\nrecord_tail = 00\n", "needs a record_tail of 4 bytes; it has 1"},
};

class CreateErrorTest : public testing::TestWithParam<CreateErrorCase> {};

TEST_P(CreateErrorTest, IsReportedAndNoFileMade)
{
    QTemporaryDir folder;
    const sysinfotool::Creation creation =
        sysinfotool::createFromDescription(GetParam().description, QDir(folder.path()));

    // Matches a fragment anywhere in all error lines joined, so the test does not depend on how
    // many errors are reported.
    EXPECT_TRUE(creation.errors.join('\n').contains(QString::fromUtf8(GetParam().error))) << joined(creation.errors);
    // No bytes at all come back once any error is reported.
    EXPECT_TRUE(creation.file.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(SysInfoTool, CreateErrorTest, testing::ValuesIn(kCreateErrors));

// Texts can fill their fields exactly: 25 ASCII bytes for ticker_host, 50 Chinese characters at 2
// GBK bytes each (100 bytes) for window_title, and 10240 bytes for about_text. QDir() is enough as
// the base because no picture is read.
TEST(CreateFromDescription, TextsFillTheirFieldsToCapacity)
{
    const QString hostAtLimit(25, 'h');
    const QString titleAtLimit = QString::fromUtf8("中").repeated(50);
    const QString aboutAtLimit(10240, 'a');
    const QString description =
        "ticker_host = " + hostAtLimit + "\nwindow_title = " + titleAtLimit + "\nabout_text = " + aboutAtLimit + "\n";

    const sysinfotool::Creation creation = sysinfotool::createFromDescription(description.toUtf8(), QDir());

    ASSERT_EQ(creation.errors, QStringList());
    TSysInfoRecord record{};
    // Parses the record from the bytes in memory, with no file involved.
    ASSERT_TRUE(ReadSysInfoRecord(creation.file, record));
    EXPECT_EQ(DecodeField(record.tickerHost), hostAtLimit);
    EXPECT_EQ(DecodeField(record.windowTitle), titleAtLimit);
    EXPECT_EQ(DecodeField(record.aboutText), aboutAtLimit);
}

TEST(CreateFromDescription, WarnsOfAPictureThatDoesNotDecode)
{
    QTemporaryDir folder;
    // A PNG image listed under a Bitmap picture line.
    ASSERT_TRUE(fixtures::writeFile(folder.filePath("login.png"), fixtures::pictureFile("PNG", {4, 4}, Qt::red)));

    const sysinfotool::Creation creation =
        sysinfotool::createFromDescription("\npicture = Bitmap login.png\n", QDir(folder.path()));

    EXPECT_EQ(creation.errors, QStringList());
    EXPECT_FALSE(creation.file.isEmpty());
    EXPECT_TRUE(creation.warnings.join('\n').contains("line 2: 'login.png' does not decode as Bitmap")) << joined(creation.warnings);
}

}  // namespace
