// Data packets byte by byte: the layout, every value encoding, properties kept as they came,
// and packets that are refused.

#include "dataset/DataPacket.h"
#include "tests/dataset/DataSetFixtures.h"

#include <QDateTime>

#include <cstring>

#include <gtest/gtest.h>

#include "tests/dataset/QVariantPrinter.h"

namespace {

using datasetfixtures::field;

// The two-field packet of (id int32, name string of width 20) holding (7, "abc").
const QByteArray kWorkedExample = QByteArray::fromHex(
    "96 19 e0 bd  01 00 00 00  18 00 00 00  02 00  01 00 00 00  03 00 00 00  3e 00"
    "02 6964                   04 00 01 00 00 00 00 00"
    "04 6e616d65               01 00 49 00 00 00 01 00"
    "                          05 5749445448 02 00 02 00 14 00"
    "00 00"
    "00 00  07 00 00 00  03 616263");

// Builds the table that kWorkedExample encodes, so the read test and the write test compare
// against the same packet. Its one row is unmodified, and its unchanged bitmap is empty.
DataPacket workedExampleTable()
{
    DataPacket packet;
    packet.fields = {field("id", FieldType::Integer), field("name", FieldType::String, 20)};
    packet.rows = {PacketRow{rowstatus::kUnmodified, {7, QString("abc")}, {}}};
    return packet;
}

TEST(DataPacketLayout, WorkedExampleReads)
{
    // Reading is checked as whole-packet equality, so every field definition and every cell has to
    // match, not only the values.
    EXPECT_EQ(DataPacket::FromBytes(kWorkedExample), workedExampleTable());
}

TEST(DataPacketLayout, WorkedExampleIsWhatTheWriterWrites)
{
    // Both sides are compared as spaced hex, so a failure shows exactly which bytes differ.
    EXPECT_EQ(workedExampleTable().ToBytes().toHex(' '), kWorkedExample.toHex(' '));
}

TEST(DataPacketLayout, NullAndNotChangedCellsTakeNoBytes)
{
    DataPacket packet = workedExampleTable();
    // The unchanged bitmap has one bit per column. Setting bit 1 marks the second column as not
    // changed, even though the row still gives "abc" for it.
    packet.rows = {PacketRow{rowstatus::kModified, {QVariant(), QString("abc")}, QBitArray(2)}};
    packet.rows[0].unchanged.setBit(1);

    const QByteArray bytes = packet.ToBytes();

    // Column 1 null (code 1), column 2 not changed (code 2 in bits 2-3): no value bytes at all.
    EXPECT_EQ(bytes.right(2).toHex(' '), "08 09");
    // Once read back, the null cell and the unchanged cell are both invalid QVariants. Only
    // isUnchanged tells them apart.
    const DataPacket read = DataPacket::FromBytes(bytes);
    EXPECT_FALSE(read.rows[0].values[0].isValid());
    EXPECT_TRUE(read.rows[0].isUnchanged(1));
    EXPECT_FALSE(read.rows[0].values[1].isValid());
}

// ---- value encodings ----

struct ValueCase {
    const char *name;
    FieldDef field;
    QVariant value;
    const char *valueBytes;  // as the row stores them, in hex
};

// Makes gtest print a case by its name in failure output instead of dumping the struct.
void PrintTo(const ValueCase &tested, std::ostream *out) { *out << tested.name; }

// Each case gives one field type's value bytes, little-endian for numbers. The two string cases
// show the length prefix growing from one byte to two once the field width reaches 255. The
// wide-string cases count length in bytes, two per UTF-16 unit: "a中" is 4 bytes, and width 200 can
// reach 400 bytes, so it takes a 2-byte length.
const ValueCase kValueCases[] = {
    {"Smallint", field("f", FieldType::Smallint), -2, "feff"},
    {"Integer", field("f", FieldType::Integer), 7, "07000000"},
    {"Largeint", field("f", FieldType::Largeint), qlonglong(-2), "feffffffffffffff"},
    {"Word", field("f", FieldType::Word), 65535, "ffff"},
    {"AutoInc", field("f", FieldType::AutoInc), 5, "05000000"},
    {"Boolean", field("f", FieldType::Boolean), true, "0100"},
    {"Float", field("f", FieldType::Float), 1.5, "000000000000f83f"},
    {"Currency", field("f", FieldType::Currency), 12.34, "ae47e17a14ae2840"},
    {"Date", field("f", FieldType::Date), QDate(1987, 9, 13), "7b120b00"},
    {"DateOfTimestampExample", field("f", FieldType::Date), QDate(2024, 1, 2), "47460b00"},
    {"Time", field("f", FieldType::Time), QTime(10, 0), "00512502"},
    {"DateTime", field("f", FieldType::DateTime), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC), "004406baef07cd42"},
    {"StringBelow255TakesOneByteLength", field("f", FieldType::String, 254), QString("abc"), "03616263"},
    {"StringFrom255TakesTwoByteLength", field("f", FieldType::String, 255), QString("abc"), "0300616263"},
    {"StringInGbk", field("f", FieldType::String, 10), QString::fromUtf8("中文"), "04d6d0cec4"},
    {"WideStringCountsBytes", field("f", FieldType::WideString, 10), QString::fromUtf8("a中"), "0461002d4e"},
    // 200 characters are 400 bytes, more than a 1-byte length counts.
    {"WideStringOfWideWidth", field("f", FieldType::WideString, 200), QString("a"), "02006100"},
    {"Bytes", field("f", FieldType::Bytes, 3), QByteArray("\x01\x02\x03"), "010203"},
    {"VarBytes", field("f", FieldType::VarBytes, 10), QByteArray("\x01\x02"), "020102"},
    {"Blob", field("f", FieldType::Blob), QByteArray("\x01\x02\x03"), "03000000010203"},
    {"Memo", field("f", FieldType::Memo), QString::fromUtf8("中"), "02000000d6d0"},
};

class ValueEncodingTest : public testing::TestWithParam<ValueCase> {
protected:
    // Builds a one-column, one-row packet from the running case. It can be static because GetParam
    // is static in gtest's parameter interface.
    static DataPacket packetOfOneValue()
    {
        DataPacket packet;
        packet.fields = {GetParam().field};
        packet.rows = {PacketRow{rowstatus::kUnmodified, {GetParam().value}, {}}};
        return packet;
    }
};

TEST_P(ValueEncodingTest, RowHoldsTheValueBytes)
{
    const QByteArray bytes = packetOfOneValue().ToBytes();
    // The number of hex digits divided by 2 is the value's byte count, plus the two bytes ahead of
    // it, which the worked example's row also starts with as 00 00. For the Integer case, 8 hex
    // digits give 4 + 2 = 6 bytes, expected to read "000007000000".
    EXPECT_EQ(bytes.right(qsizetype(std::strlen(GetParam().valueBytes)) / 2 + 2).toHex(),
              QByteArray("0000") + GetParam().valueBytes);
}

TEST_P(ValueEncodingTest, ReadsBackAsWritten)
{
    // This round trip uses no fixed bytes: the reader has to turn each encoding back into an equal
    // QVariant.
    EXPECT_EQ(DataPacket::FromBytes(packetOfOneValue().ToBytes()), packetOfOneValue());
}

INSTANTIATE_TEST_SUITE_P(DataPacket, ValueEncodingTest, testing::ValuesIn(kValueCases));

// ---- properties ----

TEST(DataPacketProperties, TableAndColumnPropertiesComeBack)
{
    // Sets every table-level property the packet has, so a single round trip checks them together.
    DataPacket packet = workedExampleTable();
    packet.primaryKey = {0};
    packet.defaultOrder = {1, 0};
    packet.lcid = 2052;
    packet.autoIncValue = 9;
    // The entry names row 1 after row 0. Rows count from 1, and the ChangeLogNamesRowZero case
    // shows that row 0 is refused. The row's status is set to kInserted to match the entry.
    packet.changeLog = {{1, 0, rowstatus::kInserted}};
    packet.rows[0].status = rowstatus::kInserted;
    // Properties the table does not know: a text and an array, of column and table.
    const PacketProperty serverColumn{"SERVER_COL", 1, 0x49, QByteArray::fromHex("03") + "abc"};
    const PacketProperty mdSemantics{"MD_SEMANTICS", 4, 0x82, QByteArray::fromHex("02000000 01000000 02000000")};
    packet.fields[1].properties = {serverColumn};
    packet.otherProperties = {mdSemantics};

    EXPECT_EQ(DataPacket::FromBytes(packet.ToBytes()), packet);
}

TEST(DataPacketProperties, OwnKindOfBlobIsKept)
{
    DataPacket packet;
    // The length of 9 includes the trailing zero byte of the "Graphics" literal.
    const QByteArray graphics = QByteArray::fromHex("0900") + QByteArray("Graphics", 9);
    packet.fields = {FieldDef{"picture", FieldType::Blob, 0, {}, {PacketProperty{"SUBTYPE", 2, 0x49, graphics}}}};

    const QByteArray bytes = packet.ToBytes();

    // Exactly one SUBTYPE in the output shows the writer emits the column's own property and adds
    // no second one.
    EXPECT_EQ(bytes.count("SUBTYPE"), 1);
    EXPECT_EQ(DataPacket::FromBytes(bytes), packet);
}

TEST(DataPacketProperties, AWidthPropertyOfAnyIntegerTypeIsRead)
{
    QByteArray bytes = kWorkedExample;
    // WIDTH as int32 instead of uint16: the type word tells how to read it.
    bytes.replace(QByteArray::fromHex("5749445448 0200 0200 1400"), QByteArray::fromHex("5749445448 0400 0100 14000000"));
    // The new WIDTH is two bytes longer, so the header's first-row offset at byte 22 must grow by
    // 2. RowOffsetDisagrees shows that the reader checks this offset.
    bytes[22] = char(bytes[22] + 2);

    EXPECT_EQ(DataPacket::FromBytes(bytes).fields[1].size, 20);
}

TEST(DataPacketProperties, DescriptorsBeyondTheRowOffsetWordLeaveItOut)
{
    DataPacket packet = workedExampleTable();
    // A 70000-byte property pushes the first row beyond 65535, the largest value the 2-byte offset
    // at bytes 22-23 can hold.
    packet.otherProperties = {PacketProperty{"BIG", 1, 0x80 | 0x02, QByteArray::fromHex("70110100") + QByteArray(70000, 'x')}};

    const QByteArray bytes = packet.ToBytes();

    // The offset at bytes 22-23 is written as zero, so the reader has to find the first row by
    // itself, right after the descriptors.
    EXPECT_EQ(bytes.mid(18, 6).toHex(' '), "01 00 00 00 00 00");  // metadata only, no offset
    EXPECT_EQ(DataPacket::FromBytes(bytes), packet);
}

// ---- refused packets ----

struct MalformedCase {
    const char *name;
    QByteArray bytes;
    const char *error;
};

void PrintTo(const MalformedCase &tested, std::ostream *out) { *out << tested.name; }

// Overwrites bytes in place starting at offset, so the packet keeps its length and only the named
// bytes change. For example, (22, "3f00") makes the header put the first row at 63.
QByteArray workedExampleWith(qsizetype offset, const char *hex)
{
    QByteArray bytes = kWorkedExample;
    const QByteArray replacement = QByteArray::fromHex(hex);
    bytes.replace(offset, replacement.size(), replacement);
    return bytes;
}

// The worked example with one table property, a CHANGE_LOG of one entry (row, previous row, flags).
QByteArray workedExampleWithChangeLog(const char *entry)
{
    // Keeps bytes 0-59, replaces the two bytes at 60-61 with a property count of one, and appends
    // 33 bytes of property with its 12-byte entry. The first row therefore moves from 62 to 93,
    // which is the 5d written at byte 22.
    return workedExampleWith(22, "5d00").left(60) + QByteArray::fromHex("0100 0a 4348414e47455f4c4f47 0400 8200 03000000")
           + QByteArray::fromHex(entry) + kWorkedExample.mid(62);
}

// Offset of the second column's type word. Bcd and ThreeByteLength write from 2 bytes before it,
// and WidthThatIsAFloat writes 14 bytes after it.
constexpr qsizetype kNameColumnTypeAt = 24 + 11 + 7;
// The byte where the worked example's only row begins, which is the value its header's first-row
// offset gives.
constexpr qsizetype kRowAt = 62;

// Each case breaks one thing in otherwise valid bytes. error is only a distinctive part of the
// message, which names the byte, column or row. For example, 65535 descriptors at 9 bytes each
// make the 589815 bytes in the message.
const MalformedCase kMalformedCases[] = {
    {"Empty", {}, "byte 0, header: the packet has 0 bytes, fewer than its 24-byte header"},
    {"HeaderCut", kWorkedExample.left(23), "fewer than its 24-byte header"},
    {"WrongMagic", workedExampleWith(0, "cdab0000"), "magic number 0x0000abcd is not 0xbde01996"},
    {"UnknownVersion", workedExampleWith(4, "0900"), "version 9 is not a packet version this program reads"},
    {"HeaderSize25", workedExampleWith(8, "19"), "header size 25, where it is always 24"},
    {"NoMetadata", workedExampleWith(18, "02"), "carries no column descriptors"},
    {"MoreColumnsThanBytes", workedExampleWith(12, "ffff"), "65535 column descriptors (589815 bytes) run past the end"},
    {"HugeRowCount", workedExampleWith(14, "ffffff7f"), "byte 62, rows: 2147483647 rows"},
    {"RowOffsetDisagrees", workedExampleWith(22, "3f00"), "byte 62, table properties: the header puts the first row at byte 63"},
    {"NameLengthPastTheEnd", workedExampleWith(24, "40"), "byte 25, column 1: field name (64 bytes) run past the end of the packet, 47 bytes on"},
    {"PropertyCountPastTheEnd", workedExampleWith(kNameColumnTypeAt + 4, "ffff"), "column 2 'name': 65535 properties"},
    {"StringPastTheEnd", workedExampleWith(kRowAt + 6, "10"), "row 1, column 'name': value (16 bytes) run past the end of the packet, 3 bytes on"},
    {"StringLongerThanItsWidth", workedExampleWith(kRowAt - 4, "0200"), "row 1, column 'name': a value of 3 bytes, where the field holds 2"},
    {"BytesAfterTheLastRow", kWorkedExample + "x", "1 bytes follow the last row"},
    {"UnknownBaseType", workedExampleWith(kNameColumnTypeAt, "1f00"), "base type 31 is not a type this program reads"},
    {"Bcd", workedExampleWith(kNameColumnTypeAt - 2, "0800 0500"), "BCD numbers are not read"},
    {"NestedTable", workedExampleWith(kNameColumnTypeAt, "0e04"), "composite column"},
    {"ThreeByteInteger", workedExampleWith(24 + 3, "0300"), "signed integers of 3 bytes are no field type"},
    {"ThreeByteLength", workedExampleWith(kNameColumnTypeAt - 2, "0300"), "with a 3-byte length are no field type"},
    {"WidthThatIsAFloat", workedExampleWith(kNameColumnTypeAt + 14, "0400"), "WIDTH is not a number"},
    {"ChangeLogNamesMissingRow", workedExampleWithChangeLog("09000000 00000000 04000000"),
     "CHANGE_LOG entry 1 names row 9 after row 0, of 1 rows"},
    {"ChangeLogNamesRowZero", workedExampleWithChangeLog("00000000 00000000 04000000"),
     "CHANGE_LOG entry 1 names row 0 after row 0, of 1 rows"},
    {"PrimaryKeyNamesMissingColumn",
     workedExampleWith(22, "5400").left(60) + QByteArray::fromHex("0100 0b 5052494d4152595f4b4559 0200 8200 01000000 0300") + kWorkedExample.mid(62),
     "PRIMARY_KEY names column 3 of 2"},
    {"DayZero", workedExampleWith(24 + 3, "0400 0600").left(kRowAt + 2) + QByteArray::fromHex("00000000 03616263"), "day 0 is outside 0001-01-01 to 9999-12-31"},
    {"TimeBeyondMidnight", workedExampleWith(24 + 3, "0400 0700").left(kRowAt + 2) + QByteArray::fromHex("005c2605 03616263"), "86400000 ms is no time of day"},
};

class MalformedPacketTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedPacketTest, IsRefusedWithWhatAndWhere)
{
    // Matching is by substring. FAIL ends the test when nothing is thrown. An exception of any
    // other type escapes the catch and gtest reports it.
    try {
        DataPacket::FromBytes(GetParam().bytes);
        FAIL() << "read without an error";
    } catch (const DataPacketError &error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().error), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(DataPacket, MalformedPacketTest, testing::ValuesIn(kMalformedCases));

TEST(DataPacketWriting, RefusesAValueLongerThanItsField)
{
    DataPacket packet = workedExampleTable();
    // 21 characters in a field of width 20, so the writer has to throw.
    packet.rows[0].values[1] = QString(21, 'x');

    EXPECT_THROW(packet.ToBytes(), DataPacketError);
}

}  // namespace
