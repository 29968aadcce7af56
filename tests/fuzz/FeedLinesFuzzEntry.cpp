#include "tests/fuzz/FeedLinesFuzzEntry.h"

#include "marketdata/FeedLine.h"
#include "marketdata/TickRecord.h"

#include <QList>

#include <algorithm>
#include <cmath>

namespace {

struct Reading {
    QList<QByteArray> ticks;
    bool brokenTick = false;
};

bool fieldIsClean(QByteArrayView field)
{
    return !field.contains('>') && !field.contains('\r') && !field.contains('\n');
}

bool isWellFormed(const FeedTick &tick)
{
    const TickRecord record = MakeTickRecord(tick);
    const double price = record.price;
    const double second = record.secondValue;
    return fieldIsClean(tick.symbol) && fieldIsClean(tick.time) && fieldIsClean(tick.price) && fieldIsClean(tick.second)
        && record.symbol[kTickRecordSymbolLength] == '\0' && record.time == std::uint32_t(tick.timeValue)
        && std::isfinite(price) && std::isfinite(second);
}

// As the feed's data-in handler reads them: a line that is no tick costs only itself.
void readLines(FeedLineReader &reader, Reading &reading)
{
    while (const std::optional<QByteArrayView> line = reader.NextLine()) {
        FeedTick tick;
        if (ParseFeedLine(*line, tick) != FeedLineKind::Tick)
            continue;
        reading.brokenTick = reading.brokenTick || !isWellFormed(tick);
        reading.ticks.append(tick.symbol.toByteArray() + '|' + tick.time.toByteArray() + '|' + tick.price.toByteArray() + '|'
                             + tick.second.toByteArray());
    }
}

Reading readInChunks(QByteArrayView stream, qsizetype chunkSize)
{
    Reading reading;
    FeedLineReader reader;
    for (qsizetype at = 0; at < stream.size(); at += chunkSize) {
        reader.Append(stream.sliced(at, std::min(chunkSize, stream.size() - at)));
        readLines(reader, reading);
    }
    return reading;
}

}  // namespace

bool FuzzFeedLines(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return true;
    const QByteArrayView stream(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const Reading chunked = readInChunks(stream, data[0] % 16 + 1);
    const Reading whole = readInChunks(stream, std::max<qsizetype>(stream.size(), 1));
    return !chunked.brokenTick && !whole.brokenTick && chunked.ticks == whole.ticks;
}
