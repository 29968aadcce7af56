/*
 * Packs a parsed tick into the fixed record that the chart tabs read.
 */
#include "marketdata/TickRecord.h"

#include "marketdata/FeedLine.h"

#include <algorithm>
#include <cstring>

TickRecord MakeTickRecord(const FeedTick &tick)
{
    TickRecord record{};
    // At most 7 bytes are copied into the zeroed record, so byte 7 stays NUL: "ABCDEFGHIJ" is
    // stored as "ABCDEFG".
    std::memcpy(record.symbol, tick.symbol.data(), std::min(std::size_t(tick.symbol.size()), kTickRecordSymbolLength));
    record.price = tick.priceValue;
    record.secondValue = tick.secondValue;
    // The conversion keeps the low 32 bits.
    record.time = std::uint32_t(tick.timeValue);
    return record;
}
