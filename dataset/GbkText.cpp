/*
 * Converts between QString and GBK bytes with the `ansi` helpers, taking the Latin-1 path whenever
 * every byte or character is below 0x80, where ASCII and GBK agree. `encodedSize` counts ASCII
 * text as one byte a character without building the bytes, and encodes anything else to count it.
 */
#include "dataset/GbkText.h"

#include "sysinfo/AnsiText.h"

#include <algorithm>

namespace gbk {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

}  // namespace

QString decode(QByteArrayView bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    // GBK has no U+FFFD of its own: each one stands for bytes that were no character.
    return ansi::toUnicode(bytes.toByteArray()).replace(QChar(kReplacement), QChar('?'));
}

QByteArray encode(QStringView text)
{
    if (isAscii(text))
        return text.toLatin1();
    return ansi::fromUnicode(text);
}

bool canEncode(QStringView text)
{
    return isAscii(text) || ansi::canEncode(text);
}

qsizetype encodedSize(QStringView text)
{
    return isAscii(text) ? text.size() : encode(text).size();
}

}  // namespace gbk
