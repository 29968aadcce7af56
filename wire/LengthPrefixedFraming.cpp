/*
 * Puts a 4-byte big-endian byte count before each message of the plain TCP channel. On reading, it
 * hands whole messages out of a buffer and leaves a partial one in place until more bytes are
 * appended.
 */
#include "wire/LengthPrefixedFraming.h"

#include "wire/BinMessageFormat.h"
#include "wire/ChannelError.h"

#include <QtEndian>

namespace lengthprefixed {

namespace {
constexpr qsizetype kCountSize = 4;
}

QByteArray frame(QByteArrayView message)
{
    QByteArray framed(kCountSize, Qt::Uninitialized);
    qToBigEndian(quint32(message.size()), framed.data());
    return framed + message.toByteArray();
}

std::optional<QByteArray> FrameReader::takeMessage()
{
    if (m_buffer.size() < kCountSize)
        return std::nullopt;
    const quint32 count = qFromBigEndian<quint32>(m_buffer.constData());
    // The count is checked before waiting for the body, so an oversized count fails at once
    // instead of being buffered.
    if (count > quint32(binformat::kMaxMessageSize))
        throw ChannelError::framing(QStringLiteral("a message of %1 bytes is larger than %2").arg(count).arg(binformat::kMaxMessageSize));
    if (m_buffer.size() - kCountSize < qsizetype(count))
        return std::nullopt;
    QByteArray message = m_buffer.sliced(kCountSize, count);
    m_buffer.remove(0, kCountSize + count);
    return message;
}

}  // namespace lengthprefixed
