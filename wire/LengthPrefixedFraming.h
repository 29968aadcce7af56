#pragma once
// The plain TCP channel's framing: every message, request or answer, follows its byte count as
// a 4-byte big-endian integer. Used by both ends.

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace lengthprefixed {

QByteArray frame(QByteArrayView message);

// Collects the bytes of a connection and hands out whole messages.
class FrameReader {
public:
    void append(QByteArrayView bytes) { m_buffer.append(bytes); }
    // The next whole message; nullopt until all of it has arrived. Throws ChannelError for a
    // count no message may have.
    std::optional<QByteArray> takeMessage();
    bool isEmpty() const { return m_buffer.isEmpty(); }

private:
    QByteArray m_buffer;
};

}  // namespace lengthprefixed
