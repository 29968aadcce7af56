#pragma once
// Writes a DataPacket as packet bytes.

#include "dataset/DataPacket.h"

#include <QByteArray>
#include <QString>

class DataPacketWriter {
public:
    explicit DataPacketWriter(const DataPacket &packet);

    QByteArray write();

private:
    void writeHeader();
    void writeColumn(const FieldDef &field);
    void writeDataSetProperties();
    void writeRow(const PacketRow &row);
    void writeValue(const FieldDef &field, const QVariant &value);
    void writeVarying(int prefixBytes, qint64 maxBytes, const QByteArray &bytes);
    void writeName(const QByteArray &name, const char *what);
    void writeProperty(const PacketProperty &property);
    template <typename T>
    void put(T value);
    [[noreturn]] void fail(const QString &message) const;

    const DataPacket &m_packet;
    QByteArray m_out;
    // What is being written, for messages: a field descriptor, or a value of a row.
    qsizetype m_row = -1;
    qsizetype m_column = -1;
};
