// The binary message: the call of the worked example byte for byte, every value both ways, and
// a table of damaged messages that the reader refuses.

#include "wire/BinMessageError.h"
#include "wire/BinMessageFormat.h"
#include "wire/BinMessageReader.h"
#include "wire/BinMessageWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Tests the binary message codec through a fixed client id used in every hand-built header.
// BinMessageWriter takes a BinMessage (type, client id, request id, interface name, message name),
// writes it as a 28-byte header plus the two names, and appends each value in call order.
// BinMessageReader takes the bytes, gives the header back through message(), and must then be read
// with the same sequence of typed reads that wrote it. The tests pin exact bytes for some calls
// and round-trip every scalar and variant. They also check struct field order, compression and the
// calendar range. A table of damaged inputs must each raise a BinMessageError whose text names the
// byte offset.
const QUuid kClientId("{01234567-89AB-CDEF-0123-456789ABCDEF}");

QByteArray hex(const char *text)
{
    // Spaces are removed before decoding, so the tables below can be grouped by field.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The header that request("CalcService", …) produces with kClientId. Hand-built inputs append the
// names and body to it, so they share its type and request id 0.
const QByteArray kHeaderOfTheSumCall = hex("52 4f 31 30 37 00 00 00 00 00 00 00 67 45 23 01 ab 89 ef cd 01 23 45 67 89 ab cd ef");

BinMessage request(const QString &interfaceName, const QString &messageName)
{
    // Request id 0 and type Message, so two requests compare equal whenever their names match.
    return {BinMessageType::Message, kClientId, 0, interfaceName, messageName};
}

TEST(BinMessage, WritesTheSumCallByteForByte)
{
    BinMessageWriter writer(request("CalcService", "Sum"));
    writer.writeInt32(1);
    writer.writeInt32(2);
    // 58 bytes: 28 header, 4 + 11 for "CalcService", 4 + 3 for "Sum", then two 4-byte integers.
    // Each name is a little-endian 32-bit length followed by its bytes.
    const QByteArray expected = kHeaderOfTheSumCall
        + hex("0b 00 00 00 43 61 6c 63 53 65 72 76 69 63 65  03 00 00 00 53 75 6d  01 00 00 00  02 00 00 00");
    // Comparing hex text makes a failure show which byte differs, not just that the arrays differ.
    EXPECT_EQ(writer.bytes().toHex(' '), expected.toHex(' '));
    EXPECT_EQ(writer.bytes().size(), 58);
}

TEST(BinMessage, ReadsTheSumAnswer)
{
    // The answer keeps the call's header and changes only the message name, so 28 + 15 + 15 + 4
    // bytes hold one int32.
    BinMessageReader reader(kHeaderOfTheSumCall + hex("0b000000") + "CalcService" + hex("0b000000") + "SumResponse" + hex("03000000"));
    EXPECT_EQ(reader.message(), request("CalcService", "SumResponse"));
    EXPECT_EQ(reader.readInt32(), 3);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_NO_THROW(reader.expectEnd());
}

TEST(BinMessage, WritesDateTimeAndCurrencyAsThePeersDo)
{
    BinMessageWriter writer(request("A", "B"));
    writer.writeDateTime(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    writer.writeCurrency({123400});
    // The last 16 bytes are the 8-byte date-time and the 8-byte currency. The scaled value 123400
    // is 0x01E208, written little-endian as 08 e2 01 followed by five zero bytes.
    EXPECT_EQ(writer.bytes().sliced(writer.bytes().size() - 16).toHex(' '), hex("02 c9 3a 17 a4 1d e6 40  08 e2 01 00 00 00 00 00").toHex(' '));
}

TEST(BinMessage, EveryScalarComesBack)
{
    // Extreme values throughout. -0.1 has no exact binary form, so exact equality shows every bit
    // of the double survives. The date-times include a moment before the day-count origin and one
    // with milliseconds.
    const Decimal decimal{0xFFFFFFFF, 2, 3, 28, true};
    const QUuid guid = QUuid::createUuid();
    // An Event with a non-zero request id checks that the header's type and id survive, not only
    // the Message defaults.
    BinMessageWriter writer({BinMessageType::Event, kClientId, 0xBEEF, "NotifyEvent", "OnSendMessage"});
    writer.writeInt32(std::numeric_limits<qint32>::min());
    writer.writeInt64(std::numeric_limits<qint64>::max());
    writer.writeDouble(-0.1);
    writer.writeCurrency({-123456789012});
    writer.writeDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    writer.writeDateTime(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)));
    writer.writeBoolean(true);
    writer.writeAnsiString(QStringLiteral("系统广播 a"));
    writer.writeUtf8String(QStringLiteral("买涨 ü"));
    // The emoji needs a surrogate pair, so the wide string must carry more than one 16-bit unit
    // per character.
    writer.writeWideString(QStringLiteral("買跌 😀"));
    writer.writeGuid(guid);
    writer.writeDecimal(decimal);
    writer.writeBinary(QByteArray("\0\1\2", 3));
    writer.writeBinary(std::nullopt);
    // A null binary and an empty one are written differently and read back apart.
    writer.writeBinary(QByteArray());

    BinMessageReader reader(writer.bytes());
    EXPECT_EQ(reader.message(), (BinMessage{BinMessageType::Event, kClientId, 0xBEEF, "NotifyEvent", "OnSendMessage"}));
    EXPECT_EQ(reader.readInt32(), std::numeric_limits<qint32>::min());
    EXPECT_EQ(reader.readInt64(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(reader.readDouble(), -0.1);
    EXPECT_EQ(reader.readCurrency().scaled, -123456789012);
    EXPECT_EQ(reader.readDateTime(), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_EQ(reader.readDateTime(), QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)));
    EXPECT_TRUE(reader.readBoolean());
    EXPECT_EQ(reader.readAnsiString(), QStringLiteral("系统广播 a"));
    EXPECT_EQ(reader.readUtf8String(), QStringLiteral("买涨 ü"));
    EXPECT_EQ(reader.readWideString(), QStringLiteral("買跌 😀"));
    EXPECT_EQ(reader.readGuid(), guid);
    EXPECT_EQ(reader.readDecimal(), decimal);
    EXPECT_EQ(reader.readBinary(), QByteArray("\0\1\2", 3));
    EXPECT_EQ(reader.readBinary(), std::nullopt);
    EXPECT_EQ(reader.readBinary(), QByteArray());
    EXPECT_NO_THROW(reader.expectEnd());
}

TEST(BinMessage, StringsTakeTheirOwnEncodings)
{
    BinMessageWriter writer(request("A", "B"));
    writer.writeAnsiString(QStringLiteral("中"));
    writer.writeUtf8String(QStringLiteral("中"));
    writer.writeWideString(QStringLiteral("中"));
    // Skips the 28-byte header and the names "A" and "B" (4 + 1 bytes each). 中 takes 2 GBK bytes,
    // then 3 UTF-8 bytes. The wide string's length is 1, counting 16-bit units rather than bytes.
    EXPECT_EQ(writer.bytes().sliced(28 + 10).toHex(' '),
              hex("02 00 00 00 d6 d0  03 00 00 00 e4 b8 ad  01 00 00 00 2d 4e").toHex(' '));
}

TEST(BinMessage, NamesAndStructTypesRefuseTextGbkCannotHold)
{
    // The constructor itself throws when a name holds a character the 8-bit encoding cannot
    // represent. A struct type name is checked the same way.
    EXPECT_THROW(BinMessageWriter(request("😀", "B")), BinMessageError);
    BinMessageWriter writer(request("A", "B"));
    EXPECT_THROW(writer.writeStruct(QStringLiteral("😀"), {}), BinMessageError);
}

TEST(BinMessage, EveryVariantComesBack)
{
    // The list covers each integer width and signedness separately, so the reader must restore the
    // exact metatype, not just an equal value.
    const QVariantList variants{
        QVariant(),
        QVariant::fromValue(nullptr),
        QVariant::fromValue(qint16(-2)),
        QVariant(-3),
        QVariant(1.5f),
        QVariant(2.25),
        QVariant::fromValue(Currency{123400}),
        QVariant(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))),
        QVariant(QStringLiteral("买涨")),
        QVariant(true),
        QVariant::fromValue(Decimal{1, 0, 0, 2, false}),
        QVariant::fromValue(qint8(-8)),
        QVariant::fromValue(quint8(200)),
        QVariant::fromValue(quint16(60000)),
        QVariant::fromValue(quint32(4000000000u)),
        QVariant::fromValue(qint64(-5000000000)),
        QVariant(QUuid::createUuid()),
        QVariant(QByteArray("packet\0bytes", 12)),
        // The parameter list of a numbered query: one array of seven values per parameter.
        QVariantList{QVariantList{"AUserID", "8001", 1, 1, 0, 0, 0}, QVariantList{"ADate", QDateTime(QDate(2024, 5, 6), QTime()), 11, 1, 0, 0, 0}},
        QVariantList{},
    };
    BinMessageWriter writer(request("sysComm", "GetSvrDataByID"));
    for (const QVariant &value : variants)
        writer.writeVariant(value);

    BinMessageReader reader(writer.bytes());
    for (const QVariant &expected : variants) {
        const QVariant value = reader.readVariant();
        // Checked apart from value equality, because QVariant can compare equal across numeric
        // types.
        EXPECT_EQ(value.metaType(), expected.metaType()) << expected.metaType().name();
        EXPECT_EQ(value, expected) << expected.metaType().name();
    }
    EXPECT_TRUE(reader.atEnd());
}

TEST(BinMessage, ReadsTheVariantFormsItDoesNotWrite)
{
    // The bytes after the header use encodings the writer never produces, as the inline comments
    // say. Each variant starts with a 4-byte type code.
    BinMessageReader reader(kHeaderOfTheSumCall + hex("01000000 41 01000000 42")
                            + hex("00010000 02000000 d6 d0")                  // 8-bit string
                            + hex("02010000 03000000 e4 b8 ad")               // Unicode string as UTF-8
                            + hex("0a000000")                                 // error: empty
                            + hex("0b000000 ffffffff")                        // the platform's true
                            + hex("03200000 01000000 02000000 03000000 07000000 03000000 08000000"));  // integers 1..2
    EXPECT_EQ(reader.readVariant(), QVariant(QStringLiteral("中")));
    // Both the 8-bit and the UTF-8 form become a QString.
    EXPECT_EQ(reader.readVariant(), QVariant(QStringLiteral("中")));
    // The error form has no payload and is read as an invalid QVariant.
    EXPECT_FALSE(reader.readVariant().isValid());
    // Any non-zero boolean, here all bits set, reads as true.
    EXPECT_EQ(reader.readVariant(), QVariant(true));
    // The array's bounds start at 1, not 0, and still yield two elements in order.
    EXPECT_EQ(reader.readVariant(), QVariant(QVariantList{7, 8}));
    EXPECT_TRUE(reader.atEnd());
}

TEST(BinMessage, StructFieldsGoInUpperCaseNameOrder)
{
    QStringList order;
    BinMessageWriter writer(request("A", "B"));
    // Each field records its name when its writer callback runs, which shows the order writeStruct
    // calls them in.
    const auto field = [&order](const QString &name, qint32 value) {
        return BinMessageWriter::StructField{name, [&order, name, value](BinMessageWriter &w) {
                                                 order.append(name);
                                                 w.writeInt32(value);
                                             }};
    };
    // Upper-cased the names are VALUE, A_B, NAME, AB and DATATYPE. Sorting puts AB before A_B
    // because 'B' (0x42) sorts below '_' (0x5F), then DATATYPE, NAME, VALUE.
    writer.writeStruct(QStringLiteral("ParamStruct"), {field("Value", 5), field("A_b", 4), field("name", 3), field("Ab", 2), field("DataType", 1)});
    writer.writeNilStruct();
    writer.writeArrayStart(2);
    writer.writeInt32(10);
    writer.writeInt32(11);
    writer.writeNilArray();
    EXPECT_EQ(order, (QStringList{"Ab", "A_b", "DataType", "name", "Value"}));

    BinMessageReader reader(writer.bytes());
    EXPECT_EQ(reader.readStructStart(), QStringLiteral("ParamStruct"));
    // The values come back in sorted-name order, not the order the fields were listed in.
    for (const qint32 expected : {2, 4, 1, 3, 5})
        EXPECT_EQ(reader.readInt32(), expected);
    // A nil struct and a nil array read as nullopt, not as an empty name or a zero count.
    EXPECT_EQ(reader.readStructStart(), std::nullopt);
    EXPECT_EQ(reader.readArrayStart(4), 2);
    EXPECT_EQ(reader.readInt32(), 10);
    EXPECT_EQ(reader.readInt32(), 11);
    EXPECT_EQ(reader.readArrayStart(), std::nullopt);
    EXPECT_TRUE(reader.atEnd());
}

TEST(BinMessage, ExceptionsAndPollsKeepTheirShape)
{
    // An exception carries its class name in the interface slot and the text in the message slot.
    // Both are written through the header.
    BinMessageWriter exception({BinMessageType::Exception, kClientId, 0, "EROSessionNotFound", QStringLiteral("会话不存在")});
    EXPECT_EQ(BinMessageReader(exception.bytes()).message().messageName, QStringLiteral("会话不存在"));

    BinMessageWriter poll({BinMessageType::Poll, kClientId, 0, {}, {}});
    poll.writeInt32(10);
    poll.writeGuid(kClientId);
    // A poll is the header, one int32 and one guid, with no name fields at all, even empty ones.
    EXPECT_EQ(poll.bytes().size(), 28 + 4 + 16);
    BinMessageReader reader(poll.bytes());
    EXPECT_EQ(reader.message().type, BinMessageType::Poll);
    EXPECT_EQ(reader.readInt32(), 10);
    EXPECT_EQ(reader.readGuid(), kClientId);
}

TEST(BinMessage, ReadsCompressedMessages)
{
    BinMessageWriter writer(request("sysComm", "GetSvrDataByIDResponse"));
    writer.writeBoolean(true);
    writer.writeVariant(QByteArray(10000, 'x'));
    const QByteArray compressed = writer.compressedBytes();
    // 10000 repeated bytes must shrink, or the test stops.
    ASSERT_LT(compressed.size(), writer.bytes().size());
    // Header byte 5 is set to 1 for a compressed message.
    EXPECT_EQ(compressed.at(5), 1);
    // The zlib stream starts right after the uncompressed 28-byte header, with the usual zlib
    // header bytes.
    EXPECT_EQ(compressed.sliced(28, 2).toHex(), "78da");

    BinMessageReader reader(compressed);
    EXPECT_EQ(reader.message().messageName, "GetSvrDataByIDResponse");
    EXPECT_TRUE(reader.readBoolean());
    EXPECT_EQ(reader.readVariant(), QVariant(QByteArray(10000, 'x')));
    EXPECT_TRUE(reader.atEnd());
}

TEST(BinMessage, DayCountsOutsideTheCalendarAreNoDate)
{
    for (const double days : {std::nan(""), std::numeric_limits<double>::infinity(), -693594.0, 2958466.0 + 1, 1e300})
        EXPECT_EQ(binformat::fromDayCount(days), std::nullopt) << days;
    // -693593 is the lowest count that maps, to 0001-01-01. One less is refused above.
    EXPECT_EQ(binformat::fromDayCount(-693593.0), QDateTime(QDate(1, 1, 1), QTime(0, 0)));
    // A count just under one day rounds up to the next midnight, not to 23:59:59.999. Day 1 is
    // 1899-12-31, so day 0 is 1899-12-30.
    EXPECT_EQ(binformat::fromDayCount(0.99999999999), QDateTime(QDate(1899, 12, 31), QTime(0, 0)));
}

struct Malformed {
    const char *name;
    QByteArray bytes;
    // Matched as a substring, so one entry may check only part of the text.
    const char *error;  // a piece of the message
};

QByteArray sumCallWith(const QByteArray &body)
{
    // The Sum call header and names. Any body starts at byte 50 = 28 + 15 + 7.
    return kHeaderOfTheSumCall + hex("0b000000") + "CalcService" + hex("03000000") + "Sum" + body;
}

QByteArray withByte(QByteArray bytes, qsizetype offset, char value)
{
    // Works on the copy passed in, so constants like kHeaderOfTheSumCall stay intact.
    bytes[offset] = value;
    return bytes;
}

QByteArray truncatedCompressed()
{
    BinMessageWriter writer(request("A", "B"));
    writer.writeAnsiString(QString(500, 'z'));
    const QByteArray compressed = writer.compressedBytes();
    // Drops the last four bytes, the size of zlib's trailing checksum, so the stream never
    // completes.
    return compressed.first(compressed.size() - 4);
}

class MalformedMessage : public testing::TestWithParam<Malformed> {};

TEST_P(MalformedMessage, IsRefusedWithWhatAndWhere)
{
    const Malformed &c = GetParam();
    try {
        BinMessageReader reader(c.bytes);
        // Reads until the reader throws. Every entry must therefore fail with a BinMessageError
        // for the checks below to run.
        while (true)
            reader.readVariant();
    } catch (const BinMessageError &error) {
        EXPECT_NE(QString::fromUtf8(error.what()).indexOf(QLatin1String(c.error)), -1) << error.what();
        // Every error starts with this prefix, followed by the offset where reading failed.
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith("binary message, byte ")) << error.what();
    }
}

// Body offsets in the Sum-call entries: the variant's type code sits at byte 50 and its value at
// 54. So a cut integer fails at 54, an unknown type at 50, and the decimal's flags at 54 + 12 =
// 66. ffffffff is -1 and ffffff7f is 2147483647 as little-endian lengths. The DecimalScale entry
// sets scale 0x1d, i.e. 29, one above the 28 that round-trips earlier.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedMessage,
    testing::Values(
        Malformed{"Empty", {}, "does not begin with"},
        Malformed{"OtherSignature", withByte(kHeaderOfTheSumCall, 4, '6'), "byte 0: the message does not begin"},
        Malformed{"Encrypted", hex("726f726f63") + QByteArray(23, 0), "does not begin"},
        Malformed{"ShortHeader", kHeaderOfTheSumCall.first(27), "the header needs 28 bytes, 27 are left"},
        Malformed{"UnknownOptions", withByte(kHeaderOfTheSumCall, 5, 2), "byte 5: unknown message options 0x02"},
        Malformed{"UnknownType", withByte(kHeaderOfTheSumCall, 6, 3), "byte 6: unknown message type 0x03"},
        Malformed{"NoNames", kHeaderOfTheSumCall, "byte 28: a string needs 4 bytes"},
        Malformed{"NegativeNameLength", kHeaderOfTheSumCall + hex("ffffffff"), "byte 28: a string has the negative length -1"},
        Malformed{"HugeNameLength", kHeaderOfTheSumCall + hex("ffffff7f") + "abc", "byte 28: a string of length 2147483647 runs past"},
        Malformed{"TruncatedVariant", sumCallWith(hex("0300 0000 0100")), "byte 54: an integer needs 4 bytes, 2 are left"},
        Malformed{"UnknownVariant", sumCallWith(hex("09000000")), "byte 50: unknown variant type 0x0009"},
        Malformed{"HugeByteArray", sumCallWith(hex("11200000 00000010 00")), "byte 54: a byte array of length 268435456 runs past"},
        Malformed{"HugeVariantArray", sumCallWith(hex("0c200000 00000000 ffffff7f")), "bounds 0..2147483647 does not fit"},
        Malformed{"ReversedBounds", sumCallWith(hex("0c200000 05000000 02000000")), "bounds 5..2 does not fit"},
        Malformed{"DateTimeNaN", sumCallWith(hex("07000000 000000000000f87f")), "byte 54: the date-time nan is no day"},
        Malformed{"DecimalScale", sumCallWith(hex("0e000000 01000000 00000000 00000000 00001d00")), "byte 66: the decimal flags 0x001d0000"},
        Malformed{"UnicodeStringWithoutLength", sumCallWith(hex("02010000")), "byte 54: a UTF-8 string needs 4 bytes"},
        Malformed{"DeepArrays", sumCallWith([] {
                      QByteArray nested;
                      // Forty arrays, each with bounds 0..0 and so exactly one element that is the
                      // next array, pass the depth limit of 32 named in the error.
                      for (int i = 0; i < 40; ++i)
                          nested += hex("0c200000 00000000 00000000");
                      // The innermost element is an ordinary integer, so only the depth makes the
                      // input bad.
                      return nested + hex("03000000 01000000");
                  }()),
                  "nested deeper than 32"},
        Malformed{"NoZlibStream", withByte(sumCallWith({}), 5, 1), "byte 28: the compressed body is no whole zlib stream"},
        Malformed{"TruncatedZlibStream", truncatedCompressed(), "byte 28: the compressed body"}),
    [](const testing::TestParamInfo<Malformed> &param) { return std::string(param.param.name); });

TEST(BinMessage, WideStringLongerThanTheMessageIsRefused)
{
    // The string claims 3 units, but only 4 bytes, i.e. 2 units, follow.
    BinMessageReader reader(sumCallWith(hex("03000000 41004200")));
    EXPECT_THROW(reader.readWideString(), BinMessageError);
}

TEST(BinMessage, LeftOverBytesAreReported)
{
    BinMessageReader reader(sumCallWith(hex("01000000 02")));
    // One stray byte is left after the integer, and expectEnd must report it.
    reader.readInt32();
    EXPECT_THROW(reader.expectEnd(), BinMessageError);
}

}  // namespace
