/*
 * Builds outgoing frames and splits an incoming byte stream back into messages. frame optionally
 * deflates behind a length prefix and ends with the marker. FrameReader buffers bytes and cuts at
 * each marker. messageOf checks and inflates the payload, and takeMessage loops past any payload
 * it rejects.
 */
#include "wire/FramedLink.h"

#include "wire/ZlibStream.h"

#include <QtEndian>

#include <stdexcept>

namespace framedlink {

namespace {

constexpr qsizetype kCountSize = 4;

}  // namespace

QByteArray frame(QByteArrayView message, bool compress)
{
    QByteArray bytes;
    if (compress) {
        bytes.resize(kCountSize);
        // The count is the uncompressed size, and messageOf later requires the inflated bytes to
        // match it.
        qToLittleEndian(quint32(message.size()), bytes.data());
        bytes.append(zlibstream::deflate(message, zlibstream::kDefaultLevel));
    } else {
        bytes.append(message);
    }
    bytes.append(kEndMarker);
    return bytes;
}

QByteArray keepAlive()
{
    return QByteArray("\r") + kEndMarker.toByteArray();
}

std::optional<QByteArray> FrameReader::takeMessage()
{
    while (true) {
        // The search runs from the start of the buffer, so the first marker ends the frame.
        const qsizetype end = m_buffer.indexOf(kEndMarker);
        if (end < 0) {
            if (m_buffer.size() > kMaxFrameSize)
                throw std::length_error("a frame larger than the link takes");
            return std::nullopt;
        }
        const std::optional<QByteArray> message = messageOf(QByteArrayView(m_buffer).first(end));
        // The frame and its marker are removed even when the payload is rejected, so the loop
        // moves on to the next frame.
        m_buffer.remove(0, end + kEndMarker.size());
        if (message)
            return message;
    }
}

std::optional<QByteArray> FrameReader::messageOf(QByteArrayView payload) const
{
    // Uncompressed payloads pass as they are, so a keep-alive arrives as a one-byte "\r" message.
    if (!m_compress)
        return payload.toByteArray();
    // A keep-alive's single CR is shorter than the count field, so it is skipped here.
    if (payload.size() < kCountSize)
        return std::nullopt;
    const quint32 count = qFromLittleEndian<quint32>(payload.data());
    // Refuses an oversized count before inflate receives it as the size bound.
    if (count > quint32(kMaxFrameSize))
        return std::nullopt;
    std::optional<QByteArray> message = zlibstream::inflate(payload.sliced(kCountSize), qsizetype(count));
    if (!message || message->size() != qsizetype(count))
        return std::nullopt;
    return message;
}

}  // namespace framedlink
