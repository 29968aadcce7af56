#include "shell/RtfText.h"

#include "sysinfo/AnsiText.h"

#include <QByteArrayView>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// A longer parameter is damage; its further digits are read but not counted.
constexpr int kMaxParameterDigits = 10;

// Groups that these words open hold no text of the document.
constexpr std::array<std::string_view, 24> kSkippedDestinations = {
    "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "fldinst", "header",
    "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf", "footnote",
    "listtable", "listoverridetable", "revtbl", "rsidtbl", "filetbl", "themedata", "latentstyles",
    "datastore",
};

struct WordText {
    std::string_view word;
    char16_t text;
};
constexpr std::array<WordText, 14> kWordTexts = {{
    {"par", u'\n'}, {"line", u'\n'}, {"row", u'\n'}, {"tab", u'\t'}, {"cell", u'\t'},
    {"emdash", u'\u2014'}, {"endash", u'\u2013'}, {"bullet", u'\u2022'},
    {"lquote", u'\u2018'}, {"rquote", u'\u2019'}, {"ldblquote", u'\u201C'}, {"rdblquote", u'\u201D'},
    {"emspace", u'\u2003'}, {"enspace", u'\u2002'},
}};

// Windows-1252 from 0x80 to 0x9F, where it differs from Latin-1; 0 where it has no character.
constexpr std::array<char16_t, 32> kWindows1252Controls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

enum class CodePage { Gbk, Windows1252, Utf8 };

CodePage CodePageNumbered(int number)
{
    switch (number) {
    case 1252:
        return CodePage::Windows1252;
    case 65001:
        return CodePage::Utf8;
    default:
        return CodePage::Gbk;
    }
}

QString FromWindows1252(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        const char16_t special = code >= 0x80 && code < 0xA0 ? kWindows1252Controls[code - 0x80] : 0;
        text += QChar(special != 0 ? special : char16_t(code));
    }
    return text;
}

QString Decode(const QByteArray &bytes, CodePage codePage)
{
    switch (codePage) {
    case CodePage::Windows1252:
        return FromWindows1252(bytes);
    case CodePage::Utf8:
        return QString::fromUtf8(bytes);
    case CodePage::Gbk:
        break;
    }
    return ansi::toUnicode(bytes);
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The byte that two hexadecimal digits give, or nothing when `digits` are not two of them.
std::optional<char> HexByte(QByteArrayView digits)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(digits.begin(), digits.end(), value, 16);
    if (digits.size() != 2 || error != std::errc() || end != digits.end())
        return std::nullopt;
    return char(value);
}

bool IsSkippedDestination(std::string_view word)
{
    return std::find(kSkippedDestinations.begin(), kSkippedDestinations.end(), word) != kSkippedDestinations.end();
}

std::optional<QChar> TextOfWord(std::string_view word)
{
    for (const WordText &entry : kWordTexts) {
        if (entry.word == word)
            return QChar(entry.text);
    }
    return std::nullopt;
}

struct Group {
    bool skipped = false;
    int substituteLength = 1;  // \ucN: characters written after each \uN for readers without Unicode
};

class RtfReader {
public:
    explicit RtfReader(QByteArrayView document)
        : input(document)
    {
    }

    QString Read();

private:
    bool AtEnd() const { return position >= input.size(); }
    char Peek() const { return input[position]; }
    Group &Current() { return groups.back(); }

    void ReadControl();
    void ReadControlWord();
    std::optional<int> ReadParameter();
    void ReadHexByte();
    void ReadControlSymbol(char symbol);
    void ApplyControlWord(std::string_view word, std::optional<int> parameter);
    void AppendUnicode(int parameter);
    bool Ignores();
    void AppendText(QChar character);
    void FlushBytes();

    QByteArrayView input;
    qsizetype position = 0;
    std::vector<Group> groups{Group{}};  // the first stands for what lies outside the document
    int substitutesLeft = 0;
    CodePage codePage = CodePage::Gbk;
    QByteArray pendingBytes;  // a run of text bytes, read in the code page as a whole
    QString text;
};

QString RtfReader::Read()
{
    while (!AtEnd()) {
        const char c = input[position++];
        if (c == '{') {
            groups.push_back(Current());
        } else if (c == '}') {
            groups.pop_back();
            substitutesLeft = 0;
            if (groups.size() == 1)
                break;  // the document's group has closed: whatever follows is not the document
        } else if (c == '\\') {
            ReadControl();
        } else if (c != '\r' && c != '\n' && !Ignores()) {
            pendingBytes += c;
        }
    }
    FlushBytes();
    return text;
}

void RtfReader::ReadControl()
{
    if (AtEnd())
        return;
    if (IsLetter(Peek())) {
        ReadControlWord();
        return;
    }
    const char symbol = input[position++];
    if (symbol == '\'')
        ReadHexByte();
    else
        ReadControlSymbol(symbol);
}

void RtfReader::ReadControlWord()
{
    const qsizetype start = position;
    while (!AtEnd() && IsLetter(Peek()))
        ++position;
    const std::string_view word(input.data() + start, std::size_t(position - start));
    const std::optional<int> parameter = ReadParameter();
    if (!AtEnd() && Peek() == ' ')
        ++position;  // the space only ends the word

    if (word == "bin") {
        // Binary data, perhaps holding braces and backslashes, is never text.
        if (parameter && *parameter > 0)
            position += std::min<qsizetype>(*parameter, input.size() - position);
        return;
    }
    if (!Ignores())
        ApplyControlWord(word, parameter);
}

std::optional<int> RtfReader::ReadParameter()
{
    const bool negative = position + 1 < input.size() && Peek() == '-' && IsDigit(input[position + 1]);
    if (negative)
        ++position;
    qint64 value = 0;
    int digits = 0;
    for (; !AtEnd() && IsDigit(Peek()); ++position) {
        if (digits++ < kMaxParameterDigits)
            value = value * 10 + (Peek() - '0');
    }
    if (digits == 0)
        return std::nullopt;
    return int(std::clamp<qint64>(negative ? -value : value, INT_MIN, INT_MAX));
}

void RtfReader::ReadHexByte()
{
    const std::optional<char> byte = HexByte(input.sliced(position, std::min<qsizetype>(2, input.size() - position)));
    if (!byte)
        return;  // a broken escape stands for nothing
    position += 2;
    if (!Ignores())
        pendingBytes += *byte;
}

void RtfReader::ReadControlSymbol(char symbol)
{
    if (symbol == '*') {
        Current().skipped = true;  // an ignorable destination; this reader knows none of them
        return;
    }
    if (Ignores())
        return;
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        pendingBytes += symbol;
        break;
    case '~':
        AppendText(QChar(u'\u00A0'));
        break;
    case '_':
        AppendText(QChar(u'\u2011'));
        break;
    case '\r':
    case '\n':
        AppendText(QChar(u'\n'));  // a backslash before a line end is a paragraph mark
        break;
    default:
        break;  // optional hyphens, index marks and unknown symbols show nothing
    }
}

void RtfReader::ApplyControlWord(std::string_view word, std::optional<int> parameter)
{
    if (IsSkippedDestination(word)) {
        Current().skipped = true;
    } else if (!parameter) {
        if (const std::optional<QChar> wordText = TextOfWord(word))
            AppendText(*wordText);
    } else if (word == "u") {
        AppendUnicode(*parameter);
    } else if (word == "uc") {
        Current().substituteLength = std::max(*parameter, 0);
    } else if (word == "ansicpg") {
        FlushBytes();  // the bytes so far are in the code page before this one
        codePage = CodePageNumbered(*parameter);
    }
}

void RtfReader::AppendUnicode(int parameter)
{
    // Writers give characters above 32767 as negative numbers.
    const int code = parameter < 0 ? parameter + 0x10000 : parameter;
    if (code >= 0 && code <= 0xFFFF)
        AppendText(QChar(char16_t(code)));
    substitutesLeft = Current().substituteLength;
}

// Whether the token just read is left out: it lies in a skipped group, or it is one of the
// substitute characters after a \uN.
bool RtfReader::Ignores()
{
    if (Current().skipped)
        return true;
    if (substitutesLeft == 0)
        return false;
    --substitutesLeft;
    return true;
}

void RtfReader::AppendText(QChar character)
{
    FlushBytes();
    text += character;
}

void RtfReader::FlushBytes()
{
    if (pendingBytes.isEmpty())
        return;
    text += Decode(pendingBytes, codePage);
    pendingBytes.clear();
}

}  // namespace

QString RtfToText(const QByteArray &document)
{
    if (!document.startsWith("{\\rtf"))
        return ansi::isValidUtf8(document) ? QString::fromUtf8(document) : ansi::toUnicode(document);
    return RtfReader(document).Read();
}
