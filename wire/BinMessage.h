#pragma once
// What a binary message says before its values: its kind, the client it belongs to and its two
// names. The values follow in an order both ends know; BinMessageWriter writes them and
// BinMessageReader reads them.

#include <QString>
#include <QUuid>

enum class BinMessageType : quint8 {
    Message = 0x00,       // a request or its answer
    Exception = 0x01,     // the server's error
    Event = 0x02,         // the server calls an event sink
    Poll = 0x80,          // asks for queued events; no names
    PollResponse = 0x81,  // the queued events; no names
};

struct BinMessage {
    BinMessageType type = BinMessageType::Message;
    QUuid clientId;          // the terminal's identity; answers carry it back
    quint16 userData = 0;
    QString interfaceName;   // service or event sink; an exception's class name
    QString messageName;     // operation or event; an exception's text

    bool hasNames() const { return type != BinMessageType::Poll && type != BinMessageType::PollResponse; }
    friend bool operator==(const BinMessage &, const BinMessage &) = default;
};
