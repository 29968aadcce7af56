// The messages of the chart-history link: the request's bytes, which requests a service takes,
// and what a reader makes of replies: the header, the cut-off, zero prices, short and long
// replies.

#include "tests/charts/ChartFixtures.h"
#include "wire/ChartHistoryWire.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

TEST(ChartRequest, TheMessageIsCommandHundredAndTheRecordWithItsFieldsInPlace)
{
    const QByteArray message = charthistory::requestMessage(RequestFor(QStringLiteral("XAUUSD"), 240));
    // 152 bytes are the 4-byte command followed by the 148-byte record; the record offsets are
    // symbol at 68, period at 80, and two further fields at 84 and 88.
    QByteArray expected(152, '\0');
    qToLittleEndian<quint32>(100, expected.data());
    expected.replace(4 + 68, 6, "XAUUSD");
    qToLittleEndian<quint32>(240, expected.data() + 4 + 80);
    qToLittleEndian<quint32>(2, expected.data() + 4 + 84);
    qToLittleEndian<quint32>(8, expected.data() + 4 + 88);
    // Comparing hex with spaces shows which byte differs when the test fails.
    EXPECT_EQ(message.toHex(' '), expected.toHex(' '));
}

TEST(ChartRequest, TheSymbolKeepsElevenCharactersAndItsEndingNul)
{
    // Fourteen characters are cut to eleven so that the twelfth byte of the symbol field, record
    // offset 79, holds the ending NUL.
    TChartRequest request = RequestFor(QStringLiteral("ABCDEFGHIJKLMN"), 5);
    EXPECT_EQ(request.symbol(), QStringLiteral("ABCDEFGHIJK"));
    EXPECT_EQ(request.bytes()[68 + 11], '\0');
    request.setSymbol(QStringLiteral("EURUSD"));
    EXPECT_EQ(request.symbol(), QStringLiteral("EURUSD")) << "a shorter symbol clears the longer one";
}

TEST(ChartRequest, ASymbolOfTwelveBytesWithoutNulIsReadNoFurther)
{
    // Sixteen letters overrun the symbol field into the period at offset 80; a symbol with no NUL
    // is read as its first twelve bytes only.
    QByteArray record(148, '\0');
    record.replace(68, 16, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(TChartRequest::fromBytes(record)->symbol(), QStringLiteral("ABCDEFGHIJKL"));
}

TEST(ChartRequest, TheMessageZeroesBytesNinetySixToHundredThreeAndKeepsTheRest)
{
    // A record of all 0x7f bytes shows which bytes the message keeps: only record offsets 96 to
    // 103 come out zeroed, and message bytes are read past the 4-byte command.
    const std::optional<TChartRequest> record = TChartRequest::fromBytes(QByteArray(148, '\x7f'));
    ASSERT_TRUE(record);
    const QByteArray message = charthistory::requestMessage(*record);
    for (qsizetype offset = 0; offset < 148; ++offset) {
        const bool zeroed = offset >= 96 && offset < 104;
        EXPECT_EQ(message[4 + offset], zeroed ? '\0' : '\x7f') << "record offset " << offset;
    }
}

TEST(ChartRequest, APageOfOlderBarsCarriesTheOldestBarsStart)
{
    // The oldest bar's start rides in the message even though record offsets 100 to 103 stay zero.
    const QByteArray message = charthistory::requestMessage(RequestFor(QStringLiteral("XAUUSD"), 5), 0x6789ABCD);
    const std::optional<TChartRequest> read = charthistory::readRequest(message);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->before(), 0x6789ABCDu);
    EXPECT_EQ(message.mid(4 + 100, 4), QByteArray(4, '\0'));
    // Encoding the read request again without a second argument sends 0, so the value given to
    // requestMessage, not the one in the record, decides the page.
    EXPECT_EQ(charthistory::readRequest(charthistory::requestMessage(*read))->before(), 0u) << "the newest bars";
}

TEST(ChartRequest, AServiceTakesOnlyAWholeHistoryCommand)
{
    const QByteArray request = charthistory::requestMessage(RequestFor(QStringLiteral("XAUUSD"), 60));
    QByteArray otherCommand = request;
    // Command 101 differs from the history command 100 in its first byte only.
    otherCommand[0] = 101;
    const struct {
        const char *name;
        QByteArray message;
        bool taken;
    } cases[] = {
        {"whole", request, true},
        {"one byte short", request.chopped(1), false},
        {"one byte more", request + '\0', false},
        {"another command", otherCommand, false},
        {"empty", QByteArray(), false},
    };
    // Only a message of exactly the request's length with command 100 is taken; one byte less or
    // more, another command or nothing gives no request.
    for (const auto &[name, message, taken] : cases) {
        const std::optional<TChartRequest> read = charthistory::readRequest(message);
        EXPECT_EQ(read.has_value(), taken) << name;
        if (read) {
            // The lowercase symbol still matches, so sameChart does not go by the symbol's case.
            EXPECT_TRUE(read->sameChart(RequestFor(QStringLiteral("xauusd"), 60))) << name;
        }
    }
}

TEST(ChartReply, AReplyShorterThanItsHeaderIsNone)
{
    // 147 bytes fall short of the 148-byte header and give nothing, while exactly 148 bytes give a
    // reply with a header and no bars.
    EXPECT_FALSE(charthistory::readReply(QByteArray(147, '\0'), 0));
    const std::optional<charthistory::Reply> empty = charthistory::readReply(QByteArray(148, '\0'), 0);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->bars.isEmpty());
}

TEST(ChartReply, BarsComeBackAsTheyWentWithTheHeader)
{
    const TChartRequest header = RequestFor(QStringLiteral("XAGUSD"), 1440);
    TChartData reserved = BarAt(At("2026-12-15T00:00:00"));
    // A recognisable Reserved value shows the field travels untouched.
    reserved.Reserved = 0x0102030405060708ULL;
    // BarAt takes time, open, low, high and close; the newer bar comes first, so an equal list
    // shows the reader keeps the reply's order and does not sort.
    const QList<TChartData> bars = {BarAt(At("2026-12-16T00:00:00"), 23.5, 23.1, 24.0, 23.9), reserved};
    const std::optional<charthistory::Reply> reply = charthistory::readReply(charthistory::replyMessage(header, bars), 0);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->header.bytes().toByteArray(), header.bytes().toByteArray());
    EXPECT_EQ(reply->bars, bars) << "in the reply's order";
}

TEST(ChartReply, BarsBeforeTheCutOffOrWithAZeroPriceAreDropped)
{
    // A bar older than the cut-off is dropped while one exactly at it is kept, and a zero in any
    // of the four prices drops the bar, negative zero included since it compares equal to zero.
    const qint64 cutOff = At("2021-12-16T12:00:00");
    const struct {
        const char *name;
        TChartData bar;
        bool kept;
    } cases[] = {
        {"at the cut-off", BarAt(cutOff), true},
        {"a second before it", BarAt(cutOff - 1), false},
        {"zero open", BarAt(cutOff, 0, 1, 2, 1.5), false},
        {"zero low", BarAt(cutOff, 1.5, 0, 2, 1.5), false},
        {"zero high", BarAt(cutOff, 1.5, 1, 0, 1.5), false},
        {"zero close", BarAt(cutOff, 1.5, 1, 2, 0), false},
        {"negative zero close", BarAt(cutOff, 1.5, 1, 2, -0.0), false},
    };
    for (const auto &[name, bar, kept] : cases) {
        const QByteArray message = charthistory::replyMessage(RequestFor(QStringLiteral("XAUUSD"), 1), {bar});
        EXPECT_EQ(charthistory::readReply(message, cutOff)->bars.size(), kept ? 1 : 0) << name;
    }
}

TEST(ChartReply, EveryRecordOfALongReplyIsReadAndAPartialOneIsNot)
{
    QList<TChartData> bars;
    for (int index = 0; index < 2000; ++index)
        bars.append(BarAt(At("2026-12-01T00:00:00") + index * 60));
    // Two thousand one-minute bars push the body past 65535 bytes, and the 43 trailing 0x01 bytes
    // do not make a whole record and must be left unread.
    const QByteArray message = charthistory::replyMessage(RequestFor(QStringLiteral("XAUUSD"), 1), bars) + QByteArray(43, '\1');
    ASSERT_GT(message.size() - 148, 65535);
    const std::optional<charthistory::Reply> reply = charthistory::readReply(message, 0);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->bars, bars);
}

}  // namespace
