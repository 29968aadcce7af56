// The ticker feed's text: which lines are ticks and what their fields say, how chunks become
// lines, and the record a tick becomes for the charts.

#include "marketdata/FeedLine.h"
#include "marketdata/TickRecord.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// One feed line and what the parser should make of it. The fields after `kind` matter only for a
// Tick.
struct LineCase {
    const char *name;
    QByteArray line;
    FeedLineKind kind;
    QByteArray symbol = {};
    qint64 time = 0;
    double price = 0;
    double second = 0;
};

// As the cases show, a tick needs exactly four fields. Blanks, tabs, NUL and control bytes
// separate fields, and quotes group them, with an unclosed quote running to the end. A '>'
// anywhere, even inside a quote, marks the line as ignored. The time must be a whole number within
// 64 bits, and both prices must be finite.
const LineCase kLineCases[] = {
    {"Plain", "EURUSD 1000 1.3001 1.3003", FeedLineKind::Tick, "EURUSD", 1000, 1.3001, 1.3003},
    {"RunsOfBlanksAndTabs", "  EURUSD   1000\t1.3001  \t 1.3003  ", FeedLineKind::Tick, "EURUSD", 1000, 1.3001, 1.3003},
    {"NulAndControlBytesAreBlanks", QByteArrayLiteral("XAUUSD\0" "1000\x01" "1850.5 1850.7"), FeedLineKind::Tick, "XAUUSD", 1000,
     1850.5, 1850.7},
    {"SignsAndExponents", "USOIL +1000 +78.5 7.85e1", FeedLineKind::Tick, "USOIL", 1000, 78.5, 78.5},
    {"NegativeTime", "USOIL -5 .5 5.", FeedLineKind::Tick, "USOIL", -5, 0.5, 5},
    {"QuotedSymbolWithBlanks", "\"EUR USD\" 1000 1.3 1.4", FeedLineKind::Tick, "EUR USD", 1000, 1.3, 1.4},
    {"QuotedNumber", "EURUSD \"1000\" 1.3 1.4", FeedLineKind::Tick, "EURUSD", 1000, 1.3, 1.4},
    {"UnclosedQuoteRunsToTheEnd", "EURUSD 1000 1.3 \"1.4", FeedLineKind::Tick, "EURUSD", 1000, 1.3, 1.4},
    {"Empty", "", FeedLineKind::Ignored},
    {"OnlyBlanks", " \t ", FeedLineKind::Ignored},
    {"ThreeFields", "EURUSD 1000 1.3001", FeedLineKind::Ignored},
    {"FiveFields", "EURUSD 1000 1.3001 1.3003 7", FeedLineKind::Ignored},
    {"Banner", "> zord ticker feed", FeedLineKind::Ignored},
    {"PromptOfFourFields", "> user name please", FeedLineKind::Ignored},
    {"GreaterThanInsideAField", "EUR>USD 1000 1.3 1.4", FeedLineKind::Ignored},
    {"GreaterThanInsideAQuote", "\"EUR>\" 1000 1.3 1.4", FeedLineKind::Ignored},
    {"TimeNotANumber", "EURUSD 10x0 1.3001 1.3003", FeedLineKind::BadNumber},
    {"TimeWithDecimals", "EURUSD 1000.5 1.3001 1.3003", FeedLineKind::BadNumber},
    {"TimeBeyond64Bits", "EURUSD 99999999999999999999 1.3 1.3", FeedLineKind::BadNumber},
    {"TwoSigns", "EURUSD +-1000 1.3 1.3", FeedLineKind::BadNumber},
    {"DecimalComma", "EURUSD 1000 1,3001 1.3003", FeedLineKind::BadNumber},
    {"EmptyQuotedPrice", "EURUSD 1000 \"\" 1.3003", FeedLineKind::BadNumber},
    {"NotANumberPrice", "EURUSD 1000 nan 1.3003", FeedLineKind::BadNumber},
    {"InfiniteSecondValue", "EURUSD 1000 1.3 inf", FeedLineKind::BadNumber},
    {"PriceBeyondADouble", "EURUSD 1000 1e400 1.3", FeedLineKind::BadNumber},
};

class FeedLineParsing : public testing::TestWithParam<LineCase> {};

// Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(Lines, FeedLineParsing, testing::ValuesIn(kLineCases),
                         [](const testing::TestParamInfo<LineCase> &line) { return std::string(line.param.name); });

TEST_P(FeedLineParsing, SaysWhatTheLineIsAndReadsItsFields)
{
    const LineCase &expected = GetParam();
    FeedTick tick;
    ASSERT_EQ(ParseFeedLine(expected.line, tick), expected.kind);
    // Only a tick has fields to compare.
    if (expected.kind != FeedLineKind::Tick)
        return;
    EXPECT_EQ(tick.symbol, expected.symbol);
    EXPECT_EQ(tick.timeValue, expected.time);
    EXPECT_DOUBLE_EQ(tick.priceValue, expected.price);
    EXPECT_DOUBLE_EQ(tick.secondValue, expected.second);
}

// The raw texts are kept as received: "+01000" stays as it is, while its value is 1000.
TEST(FeedLineParsing, KeepsTheTimeAndPriceTextsAsReceived)
{
    FeedTick tick;
    ASSERT_EQ(ParseFeedLine("EURUSD +01000 1.30010 1.3003", tick), FeedLineKind::Tick);
    EXPECT_EQ(tick.time, "+01000");
    EXPECT_EQ(tick.price, "1.30010");
    EXPECT_EQ(tick.second, "1.3003");
}

// Every line the reader hands out, chunk by chunk.
QList<QStringList> linesOfChunks(FeedLineReader &reader, const QList<QByteArray> &chunks)
{
    QList<QStringList> lines;
    for (const QByteArray &chunk : chunks) {
        // After each chunk, every complete line is drained. An unfinished tail waits for the next
        // chunk.
        reader.Append(chunk);
        QStringList ofChunk;
        while (const std::optional<QByteArrayView> line = reader.NextLine())
            ofChunk.append(QString::fromUtf8(*line));
        lines.append(ofChunk);
    }
    return lines;
}

TEST(FeedLineReader, EndsLinesAtCrLfCrOrLfAndCompletesALineAcrossChunks)
{
    FeedLineReader reader;
    const QList<QStringList> lines = linesOfChunks(reader, {"a 1\r\nb 2\rc 3\nd", " 4\r", "\ne 5\r\n"});
    // Trace: " 4\r" finishes "d 4" at the CR. The LF that opens the third chunk then ends an empty
    // line, so a CRLF split across chunks gives an extra "".
    EXPECT_EQ(lines, (QList<QStringList>{{"a 1", "b 2", "c 3"}, {"d 4"}, {"", "e 5"}}));
}

TEST(FeedLineReader, SkippingTheRestOfAChunkKeepsItsUnfinishedLine)
{
    FeedLineReader reader;
    reader.Append("x 1\r\ny 2\r\nz");
    // SkipCompleteLines drops "y 2" but keeps the unfinished "z", which the next chunk completes.
    EXPECT_EQ(reader.NextLine().value_or(QByteArrayView()), "x 1");
    reader.SkipCompleteLines();
    reader.Append(" 3\r\n");
    EXPECT_EQ(reader.NextLine().value_or(QByteArrayView()), "z 3");
    EXPECT_FALSE(reader.NextLine());
}

TEST(FeedLineReader, ALineLongerThanTheLimitIsSkippedWholeWhetherItComesInOneChunkOrMany)
{
    const QByteArray longLine(FeedLineReader::kMaxLineLength + 1, 'x');
    FeedLineReader reader;
    // The long line is never ended until the third chunk, where it joins a second long line; the
    // whole of it is skipped. Only "ok 1" comes out.
    const QList<QStringList> inPieces = linesOfChunks(reader, {longLine.left(3000), longLine.mid(3000), longLine + "\r\nok 1\r\n"});
    EXPECT_EQ(inPieces, (QList<QStringList>{{}, {}, {"ok 1"}}));

    // A line of exactly kMaxLineLength bytes is still handed out.
    const QList<QStringList> inOne = linesOfChunks(reader, {longLine + "\r\n" + QByteArray(FeedLineReader::kMaxLineLength, 'y') + "\n"});
    EXPECT_EQ(inOne, (QList<QStringList>{{QString(FeedLineReader::kMaxLineLength, QLatin1Char('y'))}}));
}

TEST(FeedLineReader, ResetForgetsTheUnfinishedLineOfTheOldConnection)
{
    FeedLineReader reader;
    reader.Append("EURUSD 1000 1.30");
    EXPECT_FALSE(reader.NextLine());
    // Without Reset, "EURUSD 1000 1.30" would be glued to the front of the new connection's first
    // line.
    reader.Reset();
    reader.Append("GBPUSD 1001 1.6 1.6\r\n");
    EXPECT_EQ(reader.NextLine().value_or(QByteArrayView()), "GBPUSD 1001 1.6 1.6");
}

TEST(TickRecord, HoldsTheSymbolCutToSevenBytesThePricesAndTheLowWordOfTheTime)
{
    FeedTick tick;
    ASSERT_EQ(ParseFeedLine("LONGSYMBOL 4294967301 1.25 -2.5", tick), FeedLineKind::Tick);
    const TickRecord record = MakeTickRecord(tick);
    // The record is copied into bytes so its layout can be checked by offset.
    unsigned char bytes[sizeof(TickRecord)];
    std::memcpy(bytes, &record, sizeof bytes);

    // The layout read here: symbol in bytes 0–7 with a NUL at 7, price at 8, second value at 16,
    // zeros from 24 to 39, the low 32 bits of the time at 40, and zero at 44.
    EXPECT_STREQ(reinterpret_cast<const char *>(bytes), "LONGSYM");
    double price = 0;
    double second = 0;
    std::uint32_t time = 0;
    std::memcpy(&price, bytes + 8, 8);
    std::memcpy(&second, bytes + 16, 8);
    std::memcpy(&time, bytes + 40, 4);
    EXPECT_EQ(price, 1.25);
    EXPECT_EQ(second, -2.5);
    EXPECT_EQ(time, 5u) << "4294967301 is 2^32 + 5";
    for (std::size_t zero : {std::size_t(7), std::size_t(44)})
        EXPECT_EQ(bytes[zero], 0) << zero;
    for (std::size_t zero = 24; zero < 40; ++zero)
        EXPECT_EQ(bytes[zero], 0) << zero;
}

TEST(TickRecord, AShortSymbolIsPaddedWithZeros)
{
    FeedTick tick;
    ASSERT_EQ(ParseFeedLine("XAG 1 23.5 23.6", tick), FeedLineKind::Tick);
    const TickRecord record = MakeTickRecord(tick);
    // The symbol field is 8 bytes; "XAG" leaves five zero bytes.
    EXPECT_EQ(QByteArray(record.symbol, sizeof record.symbol), QByteArray("XAG\0\0\0\0\0", 8));
}

}  // namespace
