#pragma once
// The definition of one field of a client dataset.

#include "dataset/FieldTypes.h"
#include "dataset/PacketProperty.h"

#include <QList>
#include <QString>

struct FieldDef {
    QString name;
    FieldType type = FieldType::Unknown;
    // String: width in GBK bytes; WideString: width in characters; Bytes: the number of bytes;
    // VarBytes: the most bytes. Memo and Blob: the declared width, 0 for none. Others: 0.
    int size = 0;
    FieldAttributes attributes;
    // Further column properties a packet carried (a blob's own kind of content, for one), kept
    // for the packets this table writes.
    QList<PacketProperty> properties;

    friend bool operator==(const FieldDef &, const FieldDef &) = default;
};
