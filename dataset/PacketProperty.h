#pragma once
// A property of a packet column or of the packet itself that the table does not interpret: it is
// kept as it came and written back unchanged.

#include <QByteArray>
#include <QtGlobal>

struct PacketProperty {
    QByteArray name;   // as stored: 8-bit characters
    quint16 size = 0;  // the size word
    quint16 type = 0;  // the type word with its flags
    QByteArray value;  // every byte after the type word: element count or length, then the data

    friend bool operator==(const PacketProperty &, const PacketProperty &) = default;
};
