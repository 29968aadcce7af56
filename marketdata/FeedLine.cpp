/*
 * Cuts the feed's byte stream into lines and parses each line into a tick. splitFields finds the
 * fields as views into the line without copying. ParseFeedLine converts the time to a 64-bit
 * integer and the two numbers to finite doubles with from_chars, which ignores the locale.
 * FeedLineReader walks the current chunk by m_position. It carries the start of an unfinished line
 * in m_unfinished until a later chunk ends it. It drops a line over kMaxLineLength by setting
 * m_skippingLongLine until the next line end.
 */
#include "marketdata/FeedLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace {

constexpr int kFieldCount = 4;

// Lambdas rather than functions, so that the searches inline them.
constexpr auto isBlank = [](char c) { return uchar(c) <= ' '; };
constexpr auto isLineEnd = [](char c) { return c == '\r' || c == '\n'; };

// False unless the line has exactly four fields.
bool splitFields(QByteArrayView line, QByteArrayView (&fields)[kFieldCount])
{
    const char *position = line.data();
    const char *const end = position + line.size();
    int count = 0;
    for (;;) {
        position = std::find_if_not(position, end, isBlank);
        // An empty or all-blank line has zero fields and fails; trailing blanks are fine.
        if (position == end)
            return count == kFieldCount;
        // A fifth field means the line is not a tick, so the scan stops early.
        if (count == kFieldCount)
            return false;
        if (*position == '"') {
            // With no closing quote, the field runs to the end of the line. A closing quote needs
            // no blank after it: `"A"B` gives the fields A and B.
            const char *const close = std::find(position + 1, end, '"');
            fields[count++] = QByteArrayView(position + 1, close);
            position = close == end ? end : close + 1;
        } else {
            const char *const fieldEnd = std::find_if(position, end, isBlank);
            fields[count++] = QByteArrayView(position, fieldEnd);
            position = fieldEnd;
        }
    }
}

// from_chars takes a leading '-' but not a '+'.
const char *afterPlusSign(const char *first, const char *last)
{
    // "+5" becomes "5". "+-5" and a lone "+" keep their sign, so from_chars rejects them rather
    // than reading -5.
    return last - first > 1 && first[0] == '+' && first[1] != '-' ? first + 1 : first;
}

bool toInt64(QByteArrayView text, qint64 &value)
{
    const char *const last = text.data() + text.size();
    const auto [end, error] = std::from_chars(afterPlusSign(text.data(), last), last, value);
    // The whole field must be consumed: "12x" and an empty field fail, as does a value beyond the
    // 64-bit range.
    return error == std::errc() && end == last;
}

bool toFiniteDouble(QByteArrayView text, double &value)
{
    const char *const last = text.data() + text.size();
    const auto [end, error] = std::from_chars(afterPlusSign(text.data(), last), last, value, std::chars_format::general);
    // general accepts fixed and exponent forms. isfinite rejects the "inf" and "nan" that
    // from_chars would accept.
    return error == std::errc() && end == last && std::isfinite(value);
}

}  // namespace

FeedLineKind ParseFeedLine(QByteArrayView line, FeedTick &tick)
{
    QByteArrayView fields[kFieldCount];
    // Blanks and quotes are never '>', so a '>' anywhere in the line is in one of its fields.
    if (!splitFields(line, fields) || line.contains('>'))
        return FeedLineKind::Ignored;
    // These views, and so the tick, are valid only as long as the line's storage, that is until
    // the reader's next call.
    tick.symbol = fields[0];
    tick.time = fields[1];
    tick.price = fields[2];
    tick.second = fields[3];
    // The text fields are set before conversion, so a BadNumber tick still carries what was
    // received.
    if (!toInt64(tick.time, tick.timeValue) || !toFiniteDouble(tick.price, tick.priceValue)
        || !toFiniteDouble(tick.second, tick.secondValue))
        return FeedLineKind::BadNumber;
    return FeedLineKind::Tick;
}

void FeedLineReader::Append(QByteArrayView chunk)
{
    // Replaces rather than adds: the previous chunk must be read out, and its unfinished tail
    // already sits in m_unfinished.
    m_chunk = chunk;
    m_position = 0;
}

std::optional<QByteArrayView> FeedLineReader::NextLine()
{
    for (;;) {
        const QByteArrayView rest = m_chunk.sliced(m_position);
        const char *const lineEnd = std::find_if(rest.begin(), rest.end(), isLineEnd);
        if (lineEnd == rest.end()) {
            keepUnfinished(rest);
            return std::nullopt;
        }
        // CR LF is taken as one end only when both bytes are in this chunk. A CR that ends one
        // chunk and an LF that starts the next yield an extra empty line, which ParseFeedLine
        // ignores.
        const bool crLf = *lineEnd == '\r' && lineEnd + 1 != rest.end() && lineEnd[1] == '\n';
        m_position += (lineEnd - rest.begin()) + (crLf ? 2 : 1);
        QByteArrayView line(rest.begin(), lineEnd);
        if (!m_unfinished.isEmpty()) {
            m_unfinished.append(line);
            // The joined line moves into m_joinedLine and m_unfinished takes the old buffer,
            // emptied with its capacity kept. The returned view stays valid until the next join.
            m_joinedLine.swap(m_unfinished);
            m_unfinished.truncate(0);
            line = m_joinedLine;
        }
        // Any line end clears the skip flag, and the line it ends, the tail of an over-long one,
        // is dropped; so is any line over 4096 bytes.
        if (!std::exchange(m_skippingLongLine, false) && line.size() <= kMaxLineLength)
            return line;
    }
}

void FeedLineReader::SkipCompleteLines()
{
    const QByteArrayView rest = m_chunk.sliced(m_position);
    const auto unreadEnd = std::make_reverse_iterator(rest.begin());
    const auto lastEnd = std::find_if(std::make_reverse_iterator(rest.end()), unreadEnd, isLineEnd);
    // A line end among the unread bytes means the carried start belonged to a line now dropped, so
    // it is discarded; only the bytes after the last end are kept.
    if (lastEnd != unreadEnd) {
        m_unfinished.truncate(0);
        m_skippingLongLine = false;
    }
    keepUnfinished(QByteArrayView(lastEnd.base(), rest.end()));
}

void FeedLineReader::Reset()
{
    m_chunk = {};
    m_position = 0;
    m_unfinished.truncate(0);
    m_skippingLongLine = false;
}

void FeedLineReader::keepUnfinished(QByteArrayView rest)
{
    m_position = m_chunk.size();
    if (m_skippingLongLine)
        return;
    m_unfinished.append(rest);
    // The limit applies to the carried start: 3000 bytes kept plus 1500 more makes 4500 > 4096, so
    // the buffer is dropped and the rest of that line is skipped.
    if (m_unfinished.size() > kMaxLineLength) {
        m_unfinished.truncate(0);
        m_skippingLongLine = true;
    }
}
