#pragma once
// Reads one binary message: the header and names when it is made, then each value as the caller
// asks for it. A compressed message is inflated first; byte offsets in errors count in the
// inflated message, header included.
//
// Every length and count is checked against the bytes that are left before anything is
// allocated for it; anything that cannot be read throws BinMessageError naming what and where.
// Variants come back as BinMessageWriter takes them: any variant array as a QVariantList, the
// three string kinds as QString, the error code as empty.

#include "wire/BinMessage.h"
#include "wire/WireValues.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <optional>

class BinMessageReader {
public:
    explicit BinMessageReader(QByteArrayView bytes);

    const BinMessage &message() const { return m_message; }

    qint32 readInt32();
    qint64 readInt64();
    double readDouble();
    Currency readCurrency();
    QDateTime readDateTime();
    bool readBoolean();
    QString readAnsiString();
    QString readUtf8String();
    QString readWideString();
    QUuid readGuid();
    Decimal readDecimal();
    std::optional<QByteArray> readBinary();  // nullopt: not assigned
    QVariant readVariant();
    // The type name, or nullopt for a nil struct; the fields follow in the order of
    // binformat::structFieldPrecedes.
    std::optional<QString> readStructStart();
    // The element count, or nullopt for a nil array; each element takes at least
    // `minElementSize` bytes, so a count the bytes cannot hold is refused at once.
    std::optional<qint32> readArrayStart(qsizetype minElementSize = 1);

    bool atEnd() const { return m_offset == m_bytes.size(); }
    qsizetype offset() const { return m_offset; }
    // Throws when values are left over.
    void expectEnd() const;

private:
    void readHeader();
    quint8 readUInt8(const char *what);
    quint16 readUInt16(const char *what);
    quint32 readUInt32(const char *what);
    QByteArrayView take(qsizetype count, const char *what);
    QByteArrayView readSizedBytes(const char *what);
    qint32 readCount(qsizetype unitSize, const char *what);
    QVariant readVariantAt(int depth);
    QVariant readVariantArray(qint32 code, int depth);
    std::optional<QVariant> readVariantScalar(qint32 code);
    [[noreturn]] void fail(const QString &message, qsizetype offset) const;

    QByteArray m_bytes;  // the message, inflated
    qsizetype m_offset = 0;
    BinMessage m_message;
};
