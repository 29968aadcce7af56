/*
 * Converts between Unicode text and the GBK code page with iconv, substituting characters that
 * cannot be converted instead of failing. Each call opens its own Iconv handle, and convert loops
 * over the input in 4 KiB output chunks. A Conversion records the bytes produced and whether
 * anything was substituted. Decoding GBK writes U+FFFD per bad byte, while encoding goes through
 * UTF-8 and writes '?' per whole unconvertible character. isValidUtf8 uses Qt's decoder instead of
 * iconv.
 */
#include "sysinfo/AnsiText.h"

#include <QStringDecoder>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace {

constexpr const char *kAnsiCodePage = "GBK";
constexpr QByteArrayView kUtf8Replacement = "\xEF\xBF\xBD";  // U+FFFD

// How many input bytes one unconvertible character takes.
using InvalidLength = qsizetype (*)(const char *position, qsizetype left);

struct Conversion {
    QByteArray output;
    bool complete = true;  // every character converted, none substituted
};

class Iconv {
public:
    Iconv(const char *to, const char *from)
        : m_handle(iconv_open(to, from))
    {
        // iconv_open returns (iconv_t)-1 for an unsupported pair; qFatal stops the program rather
        // than keep an unusable handle.
        if (m_handle == invalidHandle())
            qFatal("iconv cannot convert from %s to %s", from, to);
    }
    ~Iconv() { iconv_close(m_handle); }
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;

    // Converts `input`, writing `substitute` for each character the conversion cannot take.
    Conversion convert(QByteArrayView input, QByteArrayView substitute, InvalidLength invalidLength)
    {
        Conversion result;
        // iconv's interface takes a non-const pointer but does not write the input.
        char *in = const_cast<char *>(input.data());
        std::size_t inLeft = std::size_t(input.size());
        while (inLeft > 0) {
            char buffer[4096];
            char *out = buffer;
            std::size_t outLeft = sizeof buffer;
            // iconv advances in and out as it goes, so the bytes written before a stop are
            // appended even when it fails.
            const std::size_t done = iconv(m_handle, &in, &inLeft, &out, &outLeft);
            result.output.append(buffer, out - buffer);
            // E2BIG only means the buffer is full: the next pass continues from `in` with a fresh
            // buffer. On success all input is consumed and the loop ends.
            if (done != std::size_t(-1) || errno == E2BIG)
                continue;
            // EILSEQ or EINVAL: the character at `in` has no form in the target, or is cut off.
            const qsizetype skipped = std::min<qsizetype>(invalidLength(in, qsizetype(inLeft)), qsizetype(inLeft));
            in += skipped;
            inLeft -= std::size_t(skipped);
            // One substitute is written per skipped character. For example, an unconvertible
            // character with lead byte 0xF0 is skipped as 4 bytes and gives a single '?'.
            result.output.append(substitute);
            result.complete = false;
        }
        return result;
    }

private:
    static iconv_t invalidHandle() { return reinterpret_cast<iconv_t>(-1); }
    iconv_t m_handle;
};

qsizetype oneByte(const char *, qsizetype)
{
    return 1;
}

qsizetype utf8SequenceLength(const char *position, qsizetype)
{
    const auto lead = static_cast<unsigned char>(*position);
    // For example, lead 0x41 gives 1, 0xC3 gives 2, 0xE4 gives 3 and 0xF0 gives 4.
    if (lead < 0xE0)
        return lead < 0x80 ? 1 : 2;
    return lead < 0xF0 ? 3 : 4;
}

Conversion encode(QStringView text)
{
    // Going through UTF-8 means iconv stops at a lead byte, which utf8SequenceLength can measure.
    return Iconv(kAnsiCodePage, "UTF-8").convert(text.toUtf8(), "?", utf8SequenceLength);
}

}  // namespace

namespace ansi {

QString toUnicode(const QByteArray &gbk)
{
    // Bad GBK input is skipped one byte at a time, each giving one U+FFFD; a lead byte cut off at
    // the end gives one U+FFFD.
    return QString::fromUtf8(Iconv("UTF-8", kAnsiCodePage).convert(gbk, kUtf8Replacement, oneByte).output);
}

QByteArray fromUnicode(QStringView text)
{
    return encode(text).output;
}

bool canEncode(QStringView text)
{
    return encode(text).complete;
}

bool isValidUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of `bytes` count as an error instead of being
    // held for a later call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString ignored = decoder.decode(bytes);
    return !decoder.hasError();
}

}  // namespace ansi
