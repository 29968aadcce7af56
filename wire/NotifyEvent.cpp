/*
 * Turns the three sink events into complete binary event messages and back, calls the matching
 * sink handler, and packs several messages into one length-prefixed blob. parameters() ties each
 * event's fields in wire order. encode and readEvent both walk that tuple, so one list keeps
 * writing and reading in step.
 */
#include "wire/NotifyEvent.h"

#include "wire/BinMessageError.h"
#include "wire/BinMessageReader.h"
#include "wire/BinMessageWriter.h"

#include <QtEndian>

#include <tuple>

namespace notifyevent {

namespace {

// In the blob each event's length is a little-endian int32, unlike the big-endian counts of the
// framings.
constexpr qsizetype kLengthSize = 4;

// The parameters of each event in wire order; reading and writing both go by these.
auto parameters(OnSendMessage &event)
{
    return std::tie(event.aClientID, event.aMessage, event.aType, event.Adata);
}

auto parameters(OnShutDown &event)
{
    return std::tie(event.aClientID, event.aReason);
}

auto parameters(OnTickerBroad &event)
{
    return std::tie(event.AClientID, event.ASymbol, event.ATime, event.AData, event.AData2);
}

// The overloads pick the wire form by field type: QString fields go as ANSI strings, QVariant
// fields as variants.
void writeParameter(BinMessageWriter &writer, const QString &text)
{
    writer.writeAnsiString(text);
}

void writeParameter(BinMessageWriter &writer, const QVariant &data)
{
    writer.writeVariant(data);
}

void readParameter(BinMessageReader &reader, QString &text)
{
    text = reader.readAnsiString();
}

void readParameter(BinMessageReader &reader, QVariant &data)
{
    data = reader.readVariant();
}

template <typename Named>
Event readEvent(BinMessageReader &reader)
{
    Named event;
    // The comma fold reads the tied fields left to right, so they are filled in the order
    // parameters() lists them.
    std::apply([&reader](auto &...parameter) { (readParameter(reader, parameter), ...); }, parameters(event));
    return event;
}

// Names are compared exactly, and an unknown name throws before any parameter is read.
Event readNamedEvent(BinMessageReader &reader, const QString &name)
{
    if (name == QLatin1String(OnSendMessage::kName))
        return readEvent<OnSendMessage>(reader);
    if (name == QLatin1String(OnShutDown::kName))
        return readEvent<OnShutDown>(reader);
    if (name == QLatin1String(OnTickerBroad::kName))
        return readEvent<OnTickerBroad>(reader);
    throw BinMessageError(QStringLiteral("\"%1\" is no event of \"%2\"").arg(name, QLatin1String(kSinkName)));
}

}  // namespace

QByteArray encode(const Event &event, const QUuid &clientId)
{
    // A copy, so that the parameters can be tied; its strings and variants share their data.
    return std::visit(
        [&clientId](auto named) {
            // The header carries the Event type, the client id, 0 in the field after it, the sink
            // name and the event's kName.
            BinMessageWriter writer({BinMessageType::Event, clientId, 0, QLatin1String(kSinkName), QLatin1String(named.kName)});
            std::apply([&writer](const auto &...parameter) { (writeParameter(writer, parameter), ...); }, parameters(named));
            return writer.bytes();
        },
        event);
}

Event decode(QByteArrayView message)
{
    BinMessageReader reader(message);
    const BinMessage &header = reader.message();
    if (header.type != BinMessageType::Event)
        throw BinMessageError(QStringLiteral("a message of type 0x%1 is no event").arg(int(header.type), 2, 16, QLatin1Char('0')));
    if (header.interfaceName != QLatin1String(kSinkName))
        throw BinMessageError(QStringLiteral("an event of \"%1\", not of \"%2\"").arg(header.interfaceName, QLatin1String(kSinkName)));
    Event event = readNamedEvent(reader, header.messageName);
    reader.expectEnd();
    return event;
}

void deliver(const Event &event, NotifyEventSink &sink)
{
    // get_if returns null for every alternative not held, so only the branch of the held event
    // runs.
    if (const auto *message = std::get_if<OnSendMessage>(&event))
        sink.OnSendMessage(message->aClientID, message->aMessage, message->aType, message->Adata);
    else if (const auto *shutDown = std::get_if<OnShutDown>(&event))
        sink.OnShutDown(shutDown->aClientID, shutDown->aReason);
    else if (const auto *ticker = std::get_if<OnTickerBroad>(&event))
        sink.OnTickerBroad(ticker->AClientID, ticker->ASymbol, ticker->ATime, ticker->AData, ticker->AData2);
}

QByteArray joinEventsData(const QList<QByteArray> &messages)
{
    QByteArray eventsData;
    for (const QByteArray &message : messages) {
        char length[kLengthSize];
        // For example, a 300-byte message gets the prefix 2C 01 00 00 before its bytes.
        qToLittleEndian(qint32(message.size()), length);
        eventsData.append(length, kLengthSize).append(message);
    }
    return eventsData;
}

QList<QByteArray> splitEventsData(QByteArrayView eventsData)
{
    QList<QByteArray> messages;
    qsizetype offset = 0;
    // An empty blob yields an empty list. Otherwise each round must find a whole length and body,
    // and the loop ends when the offset equals the size.
    while (offset < eventsData.size()) {
        const qsizetype left = eventsData.size() - offset;
        if (left < kLengthSize)
            throw BinMessageError(QStringLiteral("events data, byte %1: %2 bytes are left, too few for an event's length").arg(offset).arg(left));
        const qint32 length = qFromLittleEndian<qint32>(eventsData.data() + offset);
        // left - kLengthSize is what remains after the length, so with 10 bytes left a length of 6
        // passes and 7 fails. A negative length is refused too.
        if (length < 0 || length > left - kLengthSize)
            throw BinMessageError(QStringLiteral("events data, byte %1: the event length %2 runs past the end, %3 bytes are left")
                                      .arg(offset)
                                      .arg(length)
                                      .arg(left - kLengthSize));
        messages.append(eventsData.sliced(offset + kLengthSize, length).toByteArray());
        offset += kLengthSize + length;
    }
    return messages;
}

}  // namespace notifyevent
