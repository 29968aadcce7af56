/*
 * Reads one input as a chart-history reply and holds the reader to the bytes: refused only when
 * shorter than the request header, no more bars than whole records, only bars that pass isKept,
 * and a rewrite that keeps the header and reads back to identical bytes.
 */
#include "tests/fuzz/ChartReplyFuzzEntry.h"

#include "wire/ChartHistoryWire.h"

#include <algorithm>

namespace {

// 2020-01-01 00:00:00: seeds hold bars on both sides of it.
constexpr qint64 kCutOff = 1577836800;

bool isKept(const TChartData &bar)
{
    return qint64(bar.Time) >= kCutOff && bar.Open != 0 && bar.Low != 0 && bar.High != 0 && bar.Close != 0;
}

}  // namespace

bool FuzzChartReply(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView message(data, qsizetype(size));
    const std::optional<charthistory::Reply> reply = charthistory::readReply(message, kCutOff);
    if (!reply)
        return message.size() < TChartRequest::kSize;
    // Integer division drops a trailing part record: bytes for two and a half records after the
    // header allow at most two bars.
    const qsizetype records = (message.size() - TChartRequest::kSize) / charthistory::kBarRecordSize;
    if (reply->bars.size() > records || !std::ranges::all_of(reply->bars, isKept))
        return false;
    const QByteArray written = charthistory::replyMessage(reply->header, reply->bars);
    const std::optional<charthistory::Reply> again = charthistory::readReply(written, kCutOff);
    return written.startsWith(message.first(TChartRequest::kSize)) && again &&
           charthistory::replyMessage(again->header, again->bars) == written;
}
