/*
 * Scrambles and unscrambles text fields with a repeating 8-byte XOR key, each byte written as two
 * hex digits. Decode and Encode share one key, chosen once from the environment or the built-in
 * table, so a text decodes to its bytes only under the key it was encoded with.
 */
#include "sysinfo/AnsiText.h"
#include "sysinfo/ScrambleKey.h"
#include "sysinfo/SysInfo.h"

#include <QtGlobal>

#include <cstring>
#include <optional>
#include <string>

namespace {

using ScrambleKeyBytes = std::array<std::uint8_t, 8>;

int hexDigitValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    return -1;
}

// The byte of two hex digits, or -1 when either is no hex digit.
int hexPairValue(const char *pair)
{
    const int high = hexDigitValue(pair[0]);
    const int low = hexDigitValue(pair[1]);
    if (high < 0 || low < 0)
        return -1;
    return high << 4 | low;
}

// A wrong length or any non-hex character rejects the whole text, so a partly valid key is never
// used.
std::optional<ScrambleKeyBytes> parseKey(const QByteArray &text)
{
    ScrambleKeyBytes key{};
    if (text.size() != qsizetype(2 * key.size()))
        return std::nullopt;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const int byte = hexPairValue(text.constData() + 2 * i);
        if (byte < 0)
            return std::nullopt;
        key[i] = std::uint8_t(byte);
    }
    return key;
}

ScrambleKeyBytes keyFromEnvironment()
{
    const QByteArray text = qgetenv("ZOR_SCRAMBLE_KEY");
    if (text.isEmpty())
        return kScrambleKey;
    if (const auto key = parseKey(text))
        return *key;
    qWarning("ZOR_SCRAMBLE_KEY is not 16 hex digits; using the built-in key");
    return kScrambleKey;
}

}  // namespace

const ScrambleKeyBytes &ScrambleKey()
{
    // A function-local static is initialised once, even when the first calls come from several
    // threads.
    static const ScrambleKeyBytes key = keyFromEnvironment();
    return key;
}

QByteArray Decode(const QByteArray &scrambled)
{
    const ScrambleKeyBytes &key = ScrambleKey();
    // An odd trailing character is dropped: 5 characters decode to 2 bytes.
    const qsizetype length = scrambled.size() / 2;
    QByteArray plain(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i) {
        const char *pair = scrambled.constData() + 2 * i;
        const int byte = hexPairValue(pair);
        // The reported position is 1-based: a bad pair at byte 3 starts at character 7.
        if (byte < 0)
            throw DecodeError("invalid hex pair \"" + std::string(pair, 2) + "\" at character "
                              + std::to_string(2 * i + 1) + " of a scrambled text");
        // Byte i uses key byte i mod 8; XOR with the same key byte undoes Encode's step.
        plain[i] = char(byte ^ key[std::size_t(i) % key.size()]);
    }
    return plain;
}

QByteArray Encode(const QByteArray &plain)
{
    const ScrambleKeyBytes &key = ScrambleKey();
    QByteArray mixed(plain.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < plain.size(); ++i)
        mixed[i] = char(std::uint8_t(plain[i]) ^ key[std::size_t(i) % key.size()]);
    return mixed.toHex().toUpper();
}

QString DecodeField(const char *field, std::size_t capacity)
{
    // strnlen stops at capacity, so a field that fills its array without a NUL is still read
    // within bounds.
    const std::size_t length = strnlen(field, capacity);
    return ansi::toUnicode(Decode(QByteArray(field, qsizetype(length))));
}
