#pragma once
// The framed link of the chart-history service, used by both ends: every message is one frame,
// its payload followed by the end marker "SendOK". With compression the payload is the message's
// byte count (4 bytes, little-endian) and then a zlib stream of it at zlib's default level. A
// payload holding "SendOK" cannot travel.

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace framedlink {

constexpr QByteArrayView kEndMarker = "SendOK";
// Neither end takes a frame larger than this.
constexpr qsizetype kMaxFrameSize = 16 * 1024 * 1024;

QByteArray frame(QByteArrayView message, bool compress);
// What a client sends to keep the link up: one CR as a frame of its own, never compressed.
QByteArray keepAlive();

// Collects the bytes of a connection and hands out the messages of whole frames.
class FrameReader {
public:
    explicit FrameReader(bool compress)
        : m_compress(compress)
    {
    }

    void append(QByteArrayView bytes) { m_buffer.append(bytes); }
    // The next whole frame's message; nullopt until one has arrived. A compressed frame that
    // does not inflate to its count (a keep-alive, for one) is skipped. Throws std::length_error
    // when the bytes so far exceed kMaxFrameSize without an end marker.
    std::optional<QByteArray> takeMessage();

private:
    std::optional<QByteArray> messageOf(QByteArrayView payload) const;

    bool m_compress;
    QByteArray m_buffer;
};

}  // namespace framedlink
