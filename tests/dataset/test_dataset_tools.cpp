// cdsdump and cdsmake: the CSV form of data packets, both ways, in the built programs and in
// process.

#include "tools/DataSetCsv.h"

#include "tests/support/ToolRun.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/dataset/QVariantPrinter.h"

namespace {

// Each test gets its own temporary folder, which is deleted together with the fixture. write fails
// the test if the file cannot be opened or fully written.
class ToolTest : public testing::Test {
protected:
    QString path(const QString &name) const { return m_folder.filePath(name); }
    void write(const QString &name, const QByteArray &content) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
    }

    QTemporaryDir m_folder;
};

// Every type, null against empty text and bytes, quoting, GBK and a character GBK lacks.
const QByteArray kEveryTypeCsv =
    "ID:int32,Frmname:string:50:required,Wide:widestring:20,Note:memo,Small:int16,Big:int64,W:word,N:autoinc,"
    "Flag:bool,F:float,Amount:currency,D:date,T:time,When:datetime,Raw:bytes:2,VB:varbytes:4,Pic:blob,\"a:b,c:int32:hidden\"\n"
    "1,中文简体,😀 wide,\"line1\nline2 \"\"quoted\"\"\",-32768,-9223372036854775808,65535,1,true,0.1,12.34,2024-01-02,"
    "03:04:05.678,2024-01-02 03:04:05,00ff,,\"\",-5\n"
    "2,\"\",,,,,,2,false,-1e+300,0,0001-01-01,00:00:00,9999-12-31 23:59:59.999,0000,0102,0a0b,\n";

// Make and then dump must give back the input unchanged. kEveryTypeCsv is therefore written
// exactly as the dumper writes it: quotes only around text with a comma, line break or quote,
// doubled inner quotes, and bytes as hex.
TEST_F(ToolTest, DumpOfWhatMakeMadeIsTheCsvByteForByte)
{
    write("every.csv", kEveryTypeCsv);

    const ToolRun made = RunTool("cdsmake", {path("every.csv"), path("every.cds")});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    // --csv asks for the CSV form. Without it, cdsdump prints the aligned table shown in
    // DumpShowsAnAlignedTable.
    const ToolRun dumped = RunTool("cdsdump", {"--csv", path("every.cds")});

    ASSERT_EQ(dumped.exitCode, 0) << dumped.err.toStdString();
    EXPECT_EQ(dumped.out, kEveryTypeCsv);
    // Nothing goes to stderr, unlike a packet with pending changes.
    EXPECT_TRUE(dumped.err.isEmpty()) << dumped.err.toStdString();
}

TEST_F(ToolTest, MadePacketHoldsTheValuesTheCsvMeans)
{
    write("every.csv", kEveryTypeCsv);
    ASSERT_EQ(RunTool("cdsmake", {path("every.csv"), path("every.cds")}).exitCode, 0);
    ClientDataSet dataSet;

    dataSet.LoadFromFile(path("every.cds"));

    EXPECT_EQ(dataSet.FieldByName("Frmname").AsString(), QString::fromUtf8("中文简体"));
    EXPECT_EQ(dataSet.FieldByName("Wide").AsString(), QString::fromUtf8("😀 wide"));
    EXPECT_EQ(dataSet.FieldByName("Note").AsString(), "line1\nline2 \"quoted\"");
    // An unquoted empty cell reads as null, and a quoted "" reads as an empty value. So VB is null
    // while Pic holds zero bytes.
    EXPECT_TRUE(dataSet.FieldByName("VB").IsNull());
    EXPECT_EQ(dataSet.FieldByName("Pic").Value(), QVariant(QByteArray("")));
    // The quotes in the header made the colon and the comma part of the name, so the name comes
    // back as "a:b,c".
    EXPECT_EQ(dataSet.FieldByName("a:b,c").AsInteger(), -5);
    // Moves to the second row, whose cells check the other side of each null-or-empty pair.
    dataSet.Next();
    EXPECT_EQ(dataSet.FieldByName("Frmname").Value(), QVariant(QString("")));
    EXPECT_TRUE(dataSet.FieldByName("Wide").IsNull());
    EXPECT_EQ(dataSet.FieldByName("F").AsFloat(), -1e300);
    EXPECT_EQ(dataSet.FieldByName("When").AsDateTime(), QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC));
}

TEST_F(ToolTest, MakeReportsEveryBadLineAndWritesNoFile)
{
    write("pack.csv", "id:int32,name:string:4\n1,abc\n2,中文字\nx,y\n");

    const ToolRun run = RunTool("cdsmake", {path("pack.csv"), path("pack.lg")});

    // Both bad lines are reported in one run, and no output file is left behind.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("pack.csv:line 3: field 'name' (string): '中文字' takes 6 bytes in GBK")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("pack.csv:line 4, field 'id': 'x' is no whole number")) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("pack.lg")));
}

TEST_F(ToolTest, DumpRefusesABrokenPacket)
{
    write("every.csv", kEveryTypeCsv);
    ASSERT_EQ(RunTool("cdsmake", {path("every.csv"), path("every.cds")}).exitCode, 0);
    QFile packet(path("every.cds"));
    ASSERT_TRUE(packet.open(QIODevice::ReadWrite));
    // Cutting off the last byte leaves the last row short. The reader's past-the-end check refuses
    // it, and nothing reaches stdout.
    packet.resize(packet.size() - 1);
    packet.close();

    const ToolRun run = RunTool("cdsdump", {path("every.cds")});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains("run past the end of the packet")) << run.err.toStdString();
}

TEST_F(ToolTest, DumpShowsAnAlignedTable)
{
    write("pack.csv", "ID:int32,Frmname:string:50\n7,中文\n123,\n");
    ASSERT_EQ(RunTool("cdsmake", {path("pack.csv"), path("pack.lg")}).exitCode, 0);

    const ToolRun run = RunTool("cdsdump", {path("pack.lg")});

    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Each column is as wide as its header text: "ID (int32)" is 10 characters, so 7 is
    // right-aligned in 10. A null shows as <null>, and a count line ends the table.
    EXPECT_EQ(QString::fromUtf8(run.out), QString::fromUtf8("ID (int32) | Frmname (string:50)\n"
                                                            "-----------+--------------------\n"
                                                            "         7 | 中文\n"
                                                            "       123 | <null>\n"
                                                            "(2 records)\n"));
}

TEST_F(ToolTest, DumpNamesWhatTheCsvLeavesOut)
{
    ClientDataSet dataSet;
    // AppendRecord leaves the new record as a pending change, which the CSV form cannot hold.
    dataSet.CreateDataSet({FieldDef{"id", FieldType::Integer, 0, {}, {}}});
    dataSet.AppendRecord({1});
    dataSet.SaveToFile(path("pending.cds"));

    const ToolRun run = RunTool("cdsdump", {"--csv", path("pending.cds")});

    // The dump still succeeds, but it reports on stderr what the CSV leaves out.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "id:int32\n1\n");
    EXPECT_TRUE(run.err.contains("1 pending changes")) << run.err.toStdString();
}

// ---- in process ----

TEST(DataSetCsv, DumpThenMakeGivesTheSamePacket)
{
    // In process, without the built programs: CSV to packet, packet to dataset, dataset back to
    // CSV, and that CSV to a packet again.
    const cdscsv::PacketMaking first = cdscsv::packetFromCsv(kEveryTypeCsv);
    ASSERT_EQ(first.errors, QStringList());
    ClientDataSet dataSet;
    dataSet.SetData(first.packet);

    const cdscsv::PacketMaking again = cdscsv::packetFromCsv(cdscsv::toCsv(dataSet).csv);

    ASSERT_EQ(again.errors, QStringList());
    // Packet equality shows that no value, type or attribute is lost through toCsv.
    EXPECT_EQ(again.packet, first.packet);
}

TEST(DataSetCsv, CrLfLinesAndAByteOrderMarkAreRead)
{
    // The first three bytes are the UTF-8 byte order mark, which has to be skipped before the
    // header.
    const cdscsv::PacketMaking made = cdscsv::packetFromCsv("\xEF\xBB\xBF" "a:int32,b:memo\r\n1,\"x\r\ny\"\r\n2,z\r\n");
    ASSERT_EQ(made.errors, QStringList());
    ClientDataSet dataSet;
    dataSet.SetData(made.packet);

    // The CR LF that ends a record becomes LF, but the CR LF inside the quoted value is kept.
    EXPECT_EQ(cdscsv::toCsv(dataSet).csv, "a:int32,b:memo\n1,\"x\r\ny\"\n2,z\n");
}

struct HeaderCase {
    const char *cell;
    FieldDef field;
};

void PrintTo(const HeaderCase &tested, std::ostream *out) { *out << tested.cell; }

// Everything before the type word is the name, so "a:b" keeps its colon and "5" is not taken as a
// width. A memo may carry a width, and attributes follow the type and width.
const HeaderCase kHeaders[] = {
    {"ID:int32", {"ID", FieldType::Integer, 0, {}, {}}},
    {"Frmname:string:50", {"Frmname", FieldType::String, 50, {}, {}}},
    {"Amount:currency", {"Amount", FieldType::Currency, 0, {}, {}}},
    {"Text:memo:100", {"Text", FieldType::Memo, 100, {}, {}}},
    {"a:b:int32:required:hidden", {"a:b", FieldType::Integer, 0, FieldAttribute::Required | FieldAttribute::Hidden, {}}},
    {"5:int64", {"5", FieldType::Largeint, 0, {}, {}}},
    {"pic:varbytes:8:readonly", {"pic", FieldType::VarBytes, 8, FieldAttribute::ReadOnly, {}}},
};

class HeaderCellTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderCellTest, ReadsAndWritesBack)
{
    // Both directions are checked, so each cell is also the exact form headerCell writes.
    EXPECT_EQ(cdscsv::fieldFromHeaderCell(GetParam().cell), GetParam().field);
    EXPECT_EQ(cdscsv::headerCell(GetParam().field), GetParam().cell);
}

INSTANTIATE_TEST_SUITE_P(DataSetCsv, HeaderCellTest, testing::ValuesIn(kHeaders));

struct CsvErrorCase {
    const char *name;
    QByteArray csv;
    const char *error;
};

void PrintTo(const CsvErrorCase &tested, std::ostream *out) { *out << tested.name; }

const CsvErrorCase kCsvErrors[] = {
    {"NotUtf8", "a:memo\n\xff\n", "line 1: the CSV is not UTF-8 text"},
    {"Empty", "", "line 1: the CSV is empty"},
    {"UnknownType", "a:int33\n", "line 1: 'a:int33' is no field: write name:type[:width]"},
    {"NoType", "name\n", "line 1: 'name' is no field"},
    {"StringWithoutWidth", "a:string\n", "line 1: 'a:string': a string field needs its width, as in a:string:20"},
    {"WidthOnInteger", "a:int32:4\n", "line 1: field 'a' (int32) takes no width, but 4 is given"},
    {"StringTooWide", "a:string:70000\n", "line 1: field 'a' (string): width 70000 is outside 1 to 65535"},
    {"NameTwice", "a:int32,A:int32\n", "line 1: field name 'A' is given twice"},
    {"WrongCellCount", "a:int32,b:int32\n1\n", "line 2: 1 values, the header has 2 fields"},
    {"UnclosedQuote", "a:memo\n\"abc\n", "line 2: a quoted value is not closed"},
    {"TextAfterQuote", "a:memo\n\"ab\"c\n", "line 2: text after the closing quote of a value"},
    {"QuoteInsideValue", "a:memo\nab\"c\n", "line 2: a quote inside a value that does not begin with one"},
    {"QuotedEmptyNumber", "a:int32\n\"\"\n", "line 2, field 'a': \"\" is no int32 value; an empty cell without quotes is null"},
    {"OddHex", "a:blob\nabc\n", "line 2, field 'a': expected bytes as pairs of hex digits"},
    {"TooManyBytes", "a:bytes:1\n0102\n", "line 2: field 'a' (bytes): 2 bytes, the field holds 1"},
    {"Boolean", "a:bool\nyes\n", "line 2, field 'a': 'yes' is neither true nor false"},
    {"Number", "a:float\n1,5\n", "line 2: 2 values, the header has 1 fields"},
    {"DayThatIsNot", "a:date\n2024-02-30\n", "line 2: field 'a' (date): '2024-02-30' is no date"},
    {"OutOfRange", "a:int16\n40000\n", "line 2: field 'a' (int16): 40000 is outside -32768 to 32767"},
    {"TextWithoutGbkForm", "a:string:10\n😀\n", "line 2: field 'a' (string): characters without a GBK form: 😀"},
    {"LineCountedAcrossQuotedLineBreaks", "a:memo,b:int32\n\"x\ny\",1\nz,q\n", "line 4, field 'b': 'q' is no whole number"},
    {"RequiredNull", "a:int32:required\n\n", "line 2: field 'a' needs a value"},
};

class CsvErrorTest : public testing::TestWithParam<CsvErrorCase> {};

TEST_P(CsvErrorTest, NamesTheLineAndMakesNoPacket)
{
    // Any error leaves the packet empty. The errors are joined so that a case can match any one of
    // them.
    const cdscsv::PacketMaking made = cdscsv::packetFromCsv(GetParam().csv);

    EXPECT_TRUE(made.packet.isEmpty());
    EXPECT_TRUE(made.errors.join('\n').contains(QString::fromUtf8(GetParam().error))) << made.errors.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(DataSetCsv, CsvErrorTest, testing::ValuesIn(kCsvErrors));

}  // namespace
