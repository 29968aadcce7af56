#pragma once
// Text in the installation's ANSI code page (GBK) meets Unicode here, and nowhere else.

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace ansi {

QString toUnicode(const QByteArray &gbk);
// Characters GBK cannot hold become '?'.
QByteArray fromUnicode(QStringView text);
// Whether every character of `text` has a GBK form.
bool canEncode(QStringView text);
bool isValidUtf8(const QByteArray &bytes);

}  // namespace ansi
