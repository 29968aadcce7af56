#pragma once
// System information files built byte by byte, for the tests and the benchmarks.

#include "sysinfo/AnsiText.h"
#include "sysinfo/SysInfo.h"
#include "sysinfo/URecord.h"

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>

#include <algorithm>
#include <cstring>

namespace fixtures {

// A head of `kind` (cut or NUL-padded to its 6 bytes) and `size`.
QByteArray head(QByteArrayView kind, qint64 size);
QByteArray section(QByteArrayView kind, const QByteArray &content);
QByteArray recordBytes(const TSysInfoRecord &record);
// The usual file: a head of the record's size, `record`, then `sections`.
QByteArray sysInfoFile(const TSysInfoRecord &record, const QByteArray &sections = {});

// A `size` picture of one `color` in an image file format Qt writes ("BMP", "ICO", "JPEG").
QByteArray pictureFile(const char *format, QSize size, QColor color);

// A small picture of each format the files carry, each of its own size, so that a list of
// sizes tells which pictures came back: "BMP" 4x3 red, "ICO" 16x16 green, "JPEG" 8x8 blue.
struct SamplePicture {
    QByteArray file;
    QSize size;
};
const SamplePicture &samplePicture(const char *format);

// A record as an operator brands it.
TSysInfoRecord brandedRecord();

// Stores `text` scrambled into a record text field, as the operator tool does.
template <std::size_t N>
void setText(char (&field)[N], const QString &text)
{
    const QByteArray scrambled = Encode(ansi::fromUnicode(text));
    std::memset(field, 0, N);
    std::memcpy(field, scrambled.constData(), std::min<std::size_t>(N, std::size_t(scrambled.size())));
}

bool writeFile(const QString &path, const QByteArray &content);
QByteArray readFile(const QString &path);

}  // namespace fixtures
