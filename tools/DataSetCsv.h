#pragma once
// The CSV form of a client dataset, which cdsdump writes and cdsmake reads: UTF-8, one line
// per record, values quoted as RFC 4180 says, and a header whose cells give each field's name,
// type, width and attributes:
//
//   name:type[:width][:attribute]...
//
//   type        value cells
//   string:N    text of at most N bytes in GBK (a Chinese character takes 2)
//   widestring:N  text of at most N UTF-16 characters; any character
//   memo[:N]    text of any length in GBK (N: the declared width, if any)
//   int16 int32 int64 word autoinc   whole numbers (word: 0 to 65535)
//   bool        true or false
//   float currency   numbers, written in the shortest form that reads back exactly
//   date        yyyy-MM-dd
//   time        HH:mm:ss or HH:mm:ss.zzz
//   datetime    yyyy-MM-dd HH:mm:ss or with .zzz
//   bytes:N     exactly N bytes, in hex
//   varbytes:N  at most N bytes, in hex
//   blob[:N]    bytes of any length, in hex
//
//   attributes: required, readonly, hidden (an autoinc field is always readonly)
//
// An empty cell is null; "" (a quoted empty cell) is an empty text or empty bytes. A field name
// may hold ':' (the type is found from the right). cdsdump --csv of what cdsmake made from a
// CSV that cdsdump wrote gives that CSV back byte for byte.

#include "dataset/ClientDataSet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace cdscsv {

QString headerCell(const FieldDef &field);
// Throws DataSetError with what is wrong with the cell.
FieldDef fieldFromHeaderCell(const QString &cell);

struct CsvDump {
    QByteArray csv;
    QStringList omissions;  // what the packet holds that CSV does not carry
};
// The records of `dataSet` in index order.
CsvDump toCsv(ClientDataSet &dataSet);

struct PacketMaking {
    QByteArray packet;   // when there are no errors
    QStringList errors;  // each begins with "line N: "
};
PacketMaking packetFromCsv(const QByteArray &csv);

}  // namespace cdscsv
