/*
 * Builds and parses the SuperTCP handshake and frames. Frame::toBytes writes a command byte
 * followed by only the fields that command carries. FrameReader::takeFrame reads them back from
 * its buffer and removes a frame's bytes only once all of them are there. Package and options
 * frames go through takeSized, which checks the length against the reader's maximum before waiting
 * for the body.
 */
#include "wire/SuperTcpFraming.h"

#include "wire/BinMessageFormat.h"
#include "wire/ChannelError.h"

#include <QtEndian>

#include <limits>

namespace supertcp {

namespace {

// This covers the command byte and the 4-byte id; a package's length starts right after it.
constexpr qsizetype kIdFrameSize = 1 + 4;

void appendInt32(QByteArray &bytes, qint32 value)
{
    char big[4];
    qToBigEndian(value, big);
    bytes.append(big, sizeof big);
}

qint32 int32At(const QByteArray &bytes, qsizetype offset)
{
    return qFromBigEndian<qint32>(bytes.constData() + offset);
}

}  // namespace

QByteArray Handshake::toBytes() const
{
    QByteArray bytes = kSignature.toByteArray() + binformat::guidToBytes(clientId);
    appendInt32(bytes, maxPackageSize);
    return bytes;
}

std::optional<Handshake> Handshake::fromBytes(QByteArrayView bytes)
{
    // Comparing only the bytes received so far lets a wrong signature fail at its first
    // mismatching byte, while a correct partial prefix just waits.
    const qsizetype compared = std::min(bytes.size(), kSignature.size());
    if (bytes.first(compared) != kSignature.first(compared))
        throw ChannelError::framing(QStringLiteral("the connection does not begin with \"ERSC10\""));
    if (bytes.size() < kHandshakeSize)
        return std::nullopt;
    Handshake handshake;
    handshake.clientId = binformat::guidFromBytes(bytes.sliced(kSignature.size(), binformat::kGuidSize));
    handshake.maxPackageSize = qFromBigEndian<qint32>(bytes.data() + kSignature.size() + binformat::kGuidSize);
    return handshake;
}

QByteArray Frame::toBytes() const
{
    QByteArray bytes(1, char(command));
    // Options frames have no id, so their length follows the command byte directly, matching
    // takeSized(command, 1).
    if (command != Command::Options)
        appendInt32(bytes, id);
    if (command == Command::Package || command == Command::Options) {
        appendInt32(bytes, qint32(payload.size()));
        bytes.append(payload);
    }
    if (command == Command::NoAck)
        bytes.append(char(reason));
    return bytes;
}

std::optional<Frame> FrameReader::takeFrame()
{
    if (m_buffer.isEmpty())
        return std::nullopt;
    const Command command = Command(quint8(m_buffer[0]));
    switch (command) {
    case Command::Package:
        return takeSized(command, kIdFrameSize);
    case Command::Options:
        return takeSized(command, 1);
    case Command::Ack:
    case Command::Ping:
    case Command::Pong:
    case Command::NoAck: {
        const qsizetype size = kIdFrameSize + (command == Command::NoAck ? 1 : 0);
        if (m_buffer.size() < size)
            return std::nullopt;
        // NoAck's reason byte sits right after the id, at offset 5; Ack, Ping and Pong carry only
        // the id.
        Frame frame{command, int32At(m_buffer, 1), {}, command == Command::NoAck ? quint8(m_buffer[kIdFrameSize]) : quint8(0)};
        m_buffer.remove(0, size);
        return frame;
    }
    }
    // This is reached for command values the switch has no case for, since an enum converted from
    // a byte can hold any value from 0 to 255.
    throw ChannelError::framing(QStringLiteral("unknown SuperTCP command %1").arg(quint8(m_buffer[0])));
}

// A frame whose payload follows a 4-byte length at `lengthOffset`.
std::optional<Frame> FrameReader::takeSized(Command command, qsizetype lengthOffset)
{
    if (m_buffer.size() < lengthOffset + 4)
        return std::nullopt;
    const qint32 length = int32At(m_buffer, lengthOffset);
    if (length < 0 || length > m_maxPackageSize)
        throw ChannelError::framing(QStringLiteral("a SuperTCP frame of %1 bytes, more than the %2 taken").arg(length).arg(m_maxPackageSize));
    const qsizetype size = lengthOffset + 4 + length;
    if (m_buffer.size() < size)
        return std::nullopt;
    // Only a package reads an id from offset 1; an options frame's id is 0.
    Frame frame{command, command == Command::Package ? int32At(m_buffer, 1) : 0, m_buffer.sliced(lengthOffset + 4, length), 0};
    m_buffer.remove(0, size);
    return frame;
}

qint32 PackageIds::next()
{
    // Wraps from the largest qint32 back to 1, so the ids stay positive and skip 0.
    m_last = m_last == std::numeric_limits<qint32>::max() ? 1 : m_last + 1;
    return m_last;
}

}  // namespace supertcp
