#pragma once
// The SuperTCP channel's framing, used by both ends. The client opens with a handshake of
// "ERSC10", its client identifier and the largest package it takes; the server answers the same
// way with the identifier to use. Then frames flow both ways, each a command byte and big-endian
// integers: packages (one message each, with an id: positive from the client, negative from the
// server, an answer with its request's id), acknowledgements, refusals, ping and pong.

#include <QByteArray>
#include <QByteArrayView>
#include <QUuid>

#include <optional>

namespace supertcp {

constexpr QByteArrayView kSignature = "ERSC10";
constexpr qsizetype kHandshakeSize = 6 + 16 + 4;
// What this program takes and offers as the largest package.
constexpr qint32 kMaxPackageSize = 10 * 1024 * 1024;

enum class Command : quint8 {
    Package = 1,
    Ack = 2,
    NoAck = 3,
    Ping = 4,
    Pong = 5,
    Options = 6,
};

// Why a package was refused.
enum class NoAckReason : quint8 {
    TooLarge = 0,
    Timeout = 1,
    UnknownCommand = 2,
    QueueFull = 3,
    SupportsOptions = 255,
};

struct Handshake {
    QUuid clientId;
    qint32 maxPackageSize = kMaxPackageSize;

    QByteArray toBytes() const;
    // Nullopt until all of it is there; throws ChannelError for another signature.
    static std::optional<Handshake> fromBytes(QByteArrayView bytes);
    friend bool operator==(const Handshake &, const Handshake &) = default;
};

struct Frame {
    Command command = Command::Package;
    qint32 id = 0;         // the package's, or the number of a ping and its pong
    QByteArray payload;    // a package's message; an options frame's text
    quint8 reason = 0;     // of a refusal

    static Frame package(qint32 id, const QByteArray &message) { return {Command::Package, id, message, 0}; }
    static Frame ack(qint32 id) { return {Command::Ack, id, {}, 0}; }
    QByteArray toBytes() const;
    friend bool operator==(const Frame &, const Frame &) = default;
};

// Collects the bytes after the handshake and hands out whole frames.
class FrameReader {
public:
    explicit FrameReader(qint32 maxPackageSize = kMaxPackageSize)
        : m_maxPackageSize(maxPackageSize)
    {
    }

    void append(QByteArrayView bytes) { m_buffer.append(bytes); }
    // Nullopt until a whole frame is there; throws ChannelError for an unknown command or a
    // package larger than this end takes.
    std::optional<Frame> takeFrame();

private:
    std::optional<Frame> takeSized(Command command, qsizetype lengthOffset);

    qint32 m_maxPackageSize;
    QByteArray m_buffer;
};

// Ids of the client's packages: 1, 2, 3 and so on, back to 1 after the largest.
class PackageIds {
public:
    qint32 next();

private:
    qint32 m_last = 0;
};

}  // namespace supertcp
