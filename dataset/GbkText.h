#pragma once
// 8-bit text of packets: GBK, with a quick way through for plain ASCII, which most values are.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace gbk {

// Bytes that are no GBK character become '?', so that every text read can be written again.
QString decode(QByteArrayView bytes);
// Characters without a GBK form become '?'; fields refuse such text before it gets here.
QByteArray encode(QStringView text);
bool canEncode(QStringView text);
// The bytes `text` takes in GBK.
qsizetype encodedSize(QStringView text);

}  // namespace gbk
