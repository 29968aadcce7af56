#pragma once
// Tables the sandbox answers with, written as data packets from rows read out of the database.
// Date-time columns take wall-clock seconds; a null database value is a null field.

#include "dataset/FieldTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

struct PacketColumn {
    QString name;
    FieldType type = FieldType::Integer;
    int size = 0;  // the width of text columns

    static PacketColumn text(const QString &name, int width) { return {name, FieldType::String, width}; }
    static PacketColumn memo(const QString &name) { return {name, FieldType::Memo, 0}; }
    static PacketColumn integer(const QString &name) { return {name, FieldType::Integer, 0}; }
    static PacketColumn largeint(const QString &name) { return {name, FieldType::Largeint, 0}; }
    static PacketColumn number(const QString &name) { return {name, FieldType::Float, 0}; }
    static PacketColumn dateTime(const QString &name) { return {name, FieldType::DateTime, 0}; }
};

QByteArray BuildPacket(const QList<PacketColumn> &columns, const QList<QVariantList> &rows);
