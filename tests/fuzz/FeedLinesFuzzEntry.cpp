#include "tests/fuzz/FeedLinesFuzzEntry.h"

#include "marketdata/FeedLine.h"
#include "marketdata/TickRecord.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>

namespace {

// The ticks one after another, each field behind its length, in one buffer rather than a string
// per tick.
struct Reading {
    QByteArray ticks;
    bool brokenTick = false;

    void add(const FeedTick &tick)
    {
        for (const QByteArrayView field : {tick.symbol, tick.time, tick.price, tick.second}) {
            const qsizetype size = field.size();
            ticks.append(reinterpret_cast<const char *>(&size), sizeof size).append(field);
        }
    }
    // Empty, but keeping the room.
    void clear()
    {
        ticks.truncate(0);
        brokenTick = false;
    }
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
        reading.add(tick);
    }
}

void readInChunks(FeedLineReader &reader, QByteArrayView stream, qsizetype chunkSize, Reading &reading)
{
    reader.Reset();
    reading.clear();
    for (qsizetype at = 0; at < stream.size(); at += chunkSize) {
        reader.Append(stream.sliced(at, std::min(chunkSize, stream.size() - at)));
        readLines(reader, reading);
    }
}

}  // namespace

bool FuzzFeedLines(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return true;
    // Emptied for every input but never freed, as the feed keeps its reader from chunk to chunk.
    // The sanitizers hold freed memory in quarantine, counted by the bytes asked for while a small
    // block takes several times that: buffers made afresh for every input, and a string per tick,
    // swelled the fuzzer to hundreds of megabytes over a few hundred thousand inputs.
    static FeedLineReader reader;
    static Reading chunked;
    static Reading whole;
    const QByteArrayView stream(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    readInChunks(reader, stream, data[0] % 16 + 1, chunked);
    readInChunks(reader, stream, std::max<qsizetype>(stream.size(), 1), whole);
    return !chunked.brokenTick && !whole.brokenTick && chunked.ticks == whole.ticks;
}
