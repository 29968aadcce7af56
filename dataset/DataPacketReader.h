#pragma once
// Reads the bytes of a data packet into a DataPacket, checking every count and length against
// the bytes that are left before it is used.

#include "dataset/DataPacket.h"

#include <QByteArrayView>
#include <QString>

class DataPacketReader {
public:
    explicit DataPacketReader(QByteArrayView bytes);

    DataPacket read();

private:
    struct Header {
        quint16 columnCount = 0;
        quint32 rowCount = 0;
        quint32 properties = 0;
        quint16 firstRowOffset = 0;
    };

    Header readHeader(DataPacket &packet);
    FieldDef readColumn();
    void applyColumnProperty(FieldDef &field, const PacketProperty &property, QByteArray &subtype, int &width);
    void finishColumn(FieldDef &field, quint16 size, quint16 type, const QByteArray &subtype, int width);
    void readDataSetProperties(DataPacket &packet, const Header &header);
    void applyDataSetProperty(DataPacket &packet, const PacketProperty &property, const Header &header);
    QList<int> readColumnNumbers(const PacketProperty &property, int columnCount);
    PacketProperty readProperty();
    void readRows(DataPacket &packet, const Header &header);
    PacketRow readRow(const QList<FieldDef> &fields);
    QVariant readValue(const FieldDef &field);
    QByteArrayView readVaryingBytes(int prefixBytes, qint64 maxBytes);

    qint64 readUnsigned(int bytes, const char *what);
    QByteArrayView take(qint64 count, const char *what);
    void requireLeft(qint64 count, const QString &what) const;
    [[noreturn]] void fail(const QString &message) const;

    // What is being read, for messages; kept as numbers so that rows cost no text.
    enum class Part { Header, Column, TableProperties, Rows, Row, End };

    QByteArrayView m_bytes;
    qsizetype m_offset = 0;
    Part m_part = Part::Header;
    qsizetype m_column = -1;      // the column descriptor, or the value within a row
    qsizetype m_row = -1;
    QString m_columnName;         // of the column descriptor being read
    const QList<FieldDef> *m_fields = nullptr;
};
