#pragma once
// Writes one binary message: the header and names first, then each value in the order the
// reader expects it. Messages go uncompressed unless asked otherwise.
//
// Variants map from QVariant: invalid is empty, std::nullptr_t is null, QString goes as an OLE
// string (UTF-8), QByteArray as a byte array (how data packets travel), QVariantList as an
// array of variants from index 0; the integer, floating, date-time, boolean, QUuid, Currency
// and Decimal types as their own codes.

#include "wire/BinMessage.h"
#include "wire/WireValues.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <optional>

class BinMessageWriter {
public:
    // One field of a struct; the writer puts fields in the order the format wants.
    struct StructField {
        QString name;
        std::function<void(BinMessageWriter &)> write;
    };

    explicit BinMessageWriter(const BinMessage &message);

    void writeInt32(qint32 value);
    void writeInt64(qint64 value);
    void writeDouble(double value);
    void writeCurrency(Currency value);
    void writeDateTime(const QDateTime &value);
    void writeBoolean(bool value);
    void writeAnsiString(QStringView value);  // GBK
    void writeUtf8String(QStringView value);
    void writeWideString(QStringView value);
    void writeGuid(const QUuid &value);
    void writeDecimal(const Decimal &value);
    void writeBinary(const std::optional<QByteArray> &value);  // nullopt: not assigned
    void writeVariant(const QVariant &value);
    // Throws BinMessageError for a type name or field that GBK cannot hold.
    void writeStruct(QStringView typeName, QList<StructField> fields);
    void writeNilStruct();
    // The element count; the elements follow, each written by its own call.
    void writeArrayStart(qint32 count);
    void writeNilArray();

    const QByteArray &bytes() const { return m_bytes; }
    // The same message with everything after the header as one zlib stream, as peers may send.
    QByteArray compressedBytes() const;

private:
    void writeHeader(const BinMessage &message);
    void writeUInt8(quint8 value);
    void writeUInt16(quint16 value);
    void writeUInt32(quint32 value);
    void writeSizedBytes(QByteArrayView bytes);
    void writeVariantList(const QVariantList &list, int depth);
    void writeVariantAt(const QVariant &value, int depth);
    bool writeVariantScalar(const QVariant &value);

    QByteArray m_bytes;
};
