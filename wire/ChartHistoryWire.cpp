/*
 * Encodes and decodes the chart-history request record and the request and reply messages, all
 * with little-endian fields. TChartRequest keeps its 148 raw bytes and reads or writes numbers and
 * the symbol in place, so bytes without an accessor pass through unchanged. requestMessage puts
 * the command before the record and overwrites its paging field. readRequest checks that layout
 * and hands the record to fromBytes. replyMessage echoes a header and appends 44-byte bars, which
 * readReply parses back with barAt, filtering as it goes.
 */
#include "wire/ChartHistoryWire.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

constexpr qsizetype kSymbolSize = 12;
// Record bytes 96..103. requestMessage clears them and then writes the paging time into the first
// four.
constexpr qsizetype kZeroedOffset = 96;
constexpr qsizetype kZeroedSize = 8;

double doubleAt(const char *bytes)
{
    return qFromLittleEndian<double>(bytes);
}

// Appends as many bytes as the value's own type is wide, low byte first: 4 for a quint32, 8 for a
// double or quint64.
void appendNumber(QByteArray &bytes, auto value)
{
    char encoded[sizeof value];
    qToLittleEndian(value, encoded);
    bytes.append(encoded, sizeof value);
}

// Field offsets inside one 44-byte record are time 0, open 4, low 12, high 20, close 28 and
// reserved 36, the same order replyMessage writes. LastPrice and SecondValue stay 0.
TChartData barAt(const char *record)
{
    TChartData bar;
    bar.Time = qFromLittleEndian<quint32>(record);
    bar.Open = doubleAt(record + 4);
    bar.Low = doubleAt(record + 12);
    bar.High = doubleAt(record + 20);
    bar.Close = doubleAt(record + 28);
    bar.Reserved = qFromLittleEndian<quint64>(record + 36);
    return bar;
}

bool hasZeroPrice(const TChartData &bar)
{
    return bar.Open == 0 || bar.Low == 0 || bar.High == 0 || bar.Close == 0;
}

}  // namespace

std::optional<TChartRequest> TChartRequest::fromBytes(QByteArrayView bytes)
{
    // Bytes past the first kSize are ignored.
    if (bytes.size() < kSize)
        return std::nullopt;
    TChartRequest request;
    std::memcpy(request.m_bytes.data(), bytes.data(), kSize);
    return request;
}

QString TChartRequest::symbol() const
{
    const char *text = m_bytes.data() + kSymbolOffset;
    // Stops at the first NUL or after 12 bytes, so a field filled to its end yields 12 characters.
    return QString::fromLatin1(text, qsizetype(qstrnlen(text, kSymbolSize)));
}

void TChartRequest::setSymbol(const QString &symbol)
{
    // The field is cleared first and then gets at most 11 Latin-1 bytes, so its twelfth byte stays
    // NUL and symbol() finds the end.
    const QByteArray text = symbol.left(kMaxSymbolLength).toLatin1();
    char *field = m_bytes.data() + kSymbolOffset;
    std::fill_n(field, kSymbolSize, '\0');
    std::memcpy(field, text.constData(), size_t(text.size()));
}

bool TChartRequest::sameChart(const TChartRequest &other) const
{
    return period() == other.period() && symbol().compare(other.symbol(), Qt::CaseInsensitive) == 0;
}

quint32 TChartRequest::number(qsizetype offset) const
{
    return qFromLittleEndian<quint32>(m_bytes.data() + offset);
}

void TChartRequest::setNumber(qsizetype offset, quint32 value)
{
    qToLittleEndian(value, m_bytes.data() + offset);
}

namespace charthistory {

QByteArray requestMessage(const TChartRequest &request, quint32 before)
{
    QByteArray message;
    message.reserve(kRequestMessageSize);
    appendNumber(message, kHistoryCommand);
    message.append(request.bytes());
    // Offsets are the record's plus 4 for the command. The record's own value at 96 is replaced,
    // so only `before` reaches the wire.
    std::fill_n(message.data() + 4 + kZeroedOffset, kZeroedSize, '\0');
    qToLittleEndian(before, message.data() + 4 + kZeroedOffset);
    return message;
}

std::optional<TChartRequest> readRequest(QByteArrayView message)
{
    // Exactly 152 bytes: 4 of command and 148 of record.
    if (message.size() != kRequestMessageSize || qFromLittleEndian<quint32>(message.data()) != kHistoryCommand)
        return std::nullopt;
    return TChartRequest::fromBytes(message.sliced(4));
}

QByteArray replyMessage(const TChartRequest &header, const QList<TChartData> &bars)
{
    QByteArray message;
    message.reserve(TChartRequest::kSize + bars.size() * kBarRecordSize);
    message.append(header.bytes());
    for (const TChartData &bar : bars) {
        appendNumber(message, bar.Time);
        // LastPrice and SecondValue are not sent.
        for (const double price : {bar.Open, bar.Low, bar.High, bar.Close})
            appendNumber(message, price);
        appendNumber(message, bar.Reserved);
    }
    return message;
}

std::optional<Reply> readReply(QByteArrayView message, qint64 cutOff)
{
    std::optional<TChartRequest> header = TChartRequest::fromBytes(message);
    if (!header)
        return std::nullopt;
    Reply reply{*header, {}};
    const QByteArrayView records = message.sliced(TChartRequest::kSize);
    // Integer division drops a trailing partial record: 100 bytes after the header give 2 bars,
    // and 12 bytes go unread.
    const qsizetype count = records.size() / kBarRecordSize;
    reply.bars.reserve(count);
    for (qsizetype index = 0; index < count; ++index) {
        const TChartData bar = barAt(records.data() + index * kBarRecordSize);
        // The time is widened to qint64, so a cutOff of 0 or below keeps every time. A single
        // price of exactly 0 drops the bar.
        if (qint64(bar.Time) >= cutOff && !hasZeroPrice(bar))
            reply.bars.append(bar);
    }
    return reply;
}

}  // namespace charthistory
