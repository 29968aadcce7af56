/*
 * Turns a system information file into an editable key = value description and back.
 * dumpDescription reads the layout and writes one line per record field. It then writes one line
 * per section, saving each non-empty content as a numbered file for the caller to write, and any
 * trailer bytes. createFromDescription feeds each line to DescriptionReader, which fills a
 * Described, and assemble then builds the file bytes from it. A record field is dumped in its
 * readable form only when parsing that form gives back the same bytes, and otherwise as NAME.raw
 * hex. Errors are gathered for every line before any bytes are assembled.
 */
#include "tools/SysInfoDescription.h"

#include "sysinfo/AnsiText.h"
#include "sysinfo/SysInfo.h"
#include "sysinfo/URecord.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace sysinfotool {
namespace {

constexpr qsizetype kHeadBytes = kSysInfoHeadSize;
constexpr qsizetype kRecordBytes = kSysInfoRecordSize;
// The width of a head's kind; headBytes writes the head's 64-bit size right after it.
constexpr qsizetype kKindBytes = sizeof(TSysInfoHead::kind);
// Channel types run from 0 to 3.
constexpr qint64 kMaxChannelType = 3;
constexpr qint64 kMaxPort = 65535;
constexpr qint64 kMaxOctet = 255;
constexpr QLatin1StringView kRawSuffix(".raw");

// What is wrong with one value; the caller adds where it stands.
class DescriptionError : public std::runtime_error {
public:
    // The message crosses std::runtime_error as UTF-8 via toStdString, and callers turn it back
    // into QString.
    explicit DescriptionError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// Decides how a record field is parsed from its value and written back as one.
enum class FieldType { ChannelType, Hex, Server, Port, Text };

struct RecordField {
    const char *name;
    qsizetype offset;
    qsizetype size;
    FieldType type;
};

// Offset and size come straight from TSysInfoRecord, so the table follows the struct's layout.
#define RECORD_FIELD(name, member, type) \
    RecordField { name, offsetof(TSysInfoRecord, member), sizeof(TSysInfoRecord::member), FieldType::type }

// The order matters: fieldsCoverRecord needs the fields in offset order without gaps, and dump
// writes them in this order.
constexpr RecordField kRecordFields[] = {
    RECORD_FIELD("channel_type", channelType, ChannelType),
    RECORD_FIELD("reserved", reserved, Hex),
    RECORD_FIELD("supertcp_server", superTcpServer, Server),
    RECORD_FIELD("tcp_server", tcpServer, Server),
    RECORD_FIELD("http_server", httpServer, Server),
    RECORD_FIELD("event_port", eventPort, Port),
    RECORD_FIELD("ticker_host", tickerHost, Text),
    RECORD_FIELD("ticker_port", tickerPort, Port),
    RECORD_FIELD("ticker_user", tickerUser, Text),
    RECORD_FIELD("ticker_password", tickerPassword, Text),
    RECORD_FIELD("unused_text", unusedText, Text),
    RECORD_FIELD("update_host", updateHost, Text),
    RECORD_FIELD("update_port", updatePort, Port),
    RECORD_FIELD("terminal_manifest", terminalManifest, Text),
    RECORD_FIELD("admin_manifest", adminManifest, Text),
    RECORD_FIELD("footer_text", footerText, Text),
    RECORD_FIELD("window_title", windowTitle, Text),
    RECORD_FIELD("fund_page_address", fundPageAddress, Text),
    RECORD_FIELD("about_text", aboutText, Text),
};

#undef RECORD_FIELD

// Round trips depend on every record byte belonging to exactly one field.
constexpr bool fieldsCoverRecord()
{
    // Adding up the sizes in order: a field left out, moved or resized makes some offset differ
    // and stops the build at the static_assert.
    qsizetype next = 0;
    for (const RecordField &field : kRecordFields) {
        if (field.offset != next)
            return false;
        next += field.size;
    }
    return next == kRecordBytes;
}
static_assert(fieldsCoverRecord());

struct PictureKind {
    const char *name;
    const char *extension;
};

// The name is what the kind bytes hold, NUL-padded; the extension names the dumped content file.
constexpr PictureKind kPictureKinds[] = {{"Bitmap", "bmp"}, {"ICOmap", "ico"}, {"jpeg", "jpg"}};

const RecordField *recordField(const QString &name)
{
    for (const RecordField &field : kRecordFields) {
        if (name == QLatin1String(field.name))
            return &field;
    }
    return nullptr;
}

QByteArray paddedKind(const char *name)
{
    // Pads with NULs up to kKindBytes, so "jpeg" becomes jpeg followed by NUL bytes; leftJustified
    // does not cut a longer name.
    return QByteArray(name).leftJustified(kKindBytes, '\0');
}

const PictureKind *pictureKindNamed(const QString &name)
{
    for (const PictureKind &kind : kPictureKinds) {
        if (name == QLatin1String(kind.name))
            return &kind;
    }
    return nullptr;
}

// Only a kind the readers recognise, NUL-padded as create writes it, is dumped as a picture.
const PictureKind *pictureKindStoredAs(QByteArrayView kindBytes)
{
    // Needs the exact padded bytes, so a kind that merely starts with a picture name is dumped as
    // a generic section.
    for (const PictureKind &kind : kPictureKinds) {
        if (kindBytes == paddedKind(kind.name))
            return &kind;
    }
    return nullptr;
}

QString hex(QByteArrayView bytes)
{
    // Writes upper-case hex; parseHex reads either case.
    return QString::fromLatin1(bytes.toByteArray().toHex().toUpper());
}

QByteArray littleEndian32(qint64 value)
{
    // Writes only the low 32 bits; every caller passes a port already checked to be from 0 to
    // 65535.
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian<qint32>(qint32(value), bytes.data());
    return bytes;
}

QString entryLine(const QString &key, const QString &value)
{
    // An empty value writes "key =" with no trailing space.
    return value.isEmpty() ? key + " =" : key + " = " + value;
}

// ---- values: reading ----

qint64 parseNumber(const QString &value, qint64 minimum, qint64 maximum)
{
    // The pattern allows only digits after an optional minus, so "+5", " 5" and "0x10" are
    // refused; a number too large for qint64 leaves ok false.
    static const QRegularExpression decimal("^-?[0-9]+$");
    bool ok = false;
    const qint64 number = decimal.match(value).hasMatch() ? value.toLongLong(&ok) : 0;
    if (!ok || number < minimum || number > maximum)
        throw DescriptionError(QString("'%1' is not a number from %2 to %3").arg(value).arg(minimum).arg(maximum));
    return number;
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// Hex digits of either case, `expectedBytes` bytes of them unless that is negative. Checked by a
// scan: a pattern of repeated pairs runs out of the pattern engine's stack on values of 21,845
// bytes and more, such as the trailer of a file cut inside a large picture.
QByteArray parseHex(const QString &value, qsizetype expectedBytes = -1)
{
    // An empty value passes and gives zero bytes.
    if (value.size() % 2 != 0 || !std::all_of(value.cbegin(), value.cend(), isHexDigit))
        throw DescriptionError("expected pairs of hex digits");
    const QByteArray bytes = QByteArray::fromHex(value.toLatin1());
    if (expectedBytes >= 0 && bytes.size() != expectedBytes)
        throw DescriptionError(QString("expected %1 bytes (%2 hex digits), not %3")
                                   .arg(expectedBytes)
                                   .arg(2 * expectedBytes)
                                   .arg(bytes.size()));
    return bytes;
}

QByteArray parseServer(const QString &value)
{
    const qsizetype colon = value.lastIndexOf(':');
    const QStringList octets = value.left(colon).split('.');
    // Without a colon, left(-1) returns the whole value, so colon < 0 is tested alongside the
    // octet count.
    if (colon < 0 || octets.size() != 4)
        throw DescriptionError("expected an IPv4 address and a port, such as 10.0.0.1:8080");
    QByteArray entry;
    for (const QString &octet : octets)
        entry.append(char(parseNumber(octet, 0, kMaxOctet)));
    return entry + littleEndian32(parseNumber(value.mid(colon + 1), 0, kMaxPort));
}

QString unescapeText(const QString &value)
{
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            text += value[i];
            continue;
        }
        // A backslash must be followed by a known escape letter; \s gives a space.
        if (++i == value.size())
            throw DescriptionError("the text ends in a lone \\; write \\\\ for a backslash");
        switch (value[i].unicode()) {
        case '\\': text += '\\'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 's': text += ' '; break;
        default: throw DescriptionError(QString("unknown escape \\%1; use \\\\ \\n \\r \\t or \\s").arg(value[i]));
        }
    }
    return text;
}

QString charactersWithoutGbkForm(const QString &text)
{
    QString found;
    for (const char32_t character : text.toUcs4()) {
        const QString one = QString::fromUcs4(&character, 1);
        // Each character without a GBK form is listed once, in the order it first appears.
        if (!ansi::canEncode(one) && !found.contains(one))
            found += one;
    }
    return found;
}

qsizetype textCapacity(qsizetype fieldSize)
{
    // For example, a 101-byte field holds 50 GBK bytes, and a 1-byte field holds none.
    return (fieldSize - 1) / 2;
}

QByteArray parseText(const QString &value, qsizetype fieldSize)
{
    const QString text = unescapeText(value);
    if (!ansi::canEncode(text))
        throw DescriptionError("characters without a GBK form: " + charactersWithoutGbkForm(text));
    const QByteArray gbk = ansi::fromUnicode(text);
    if (gbk.size() > textCapacity(fieldSize))
        throw DescriptionError(QString("the text takes %1 bytes in GBK (a Chinese character takes 2); "
                                       "the field holds %2")
                                   .arg(gbk.size())
                                   .arg(textCapacity(fieldSize)));
    // The encoded text is NUL-padded to the field's full size.
    return Encode(gbk).leftJustified(fieldSize, '\0');
}

QByteArray parseFieldValue(const RecordField &field, const QString &value)
{
    switch (field.type) {
    case FieldType::ChannelType:
        return QByteArray(1, char(parseNumber(value, 0, kMaxChannelType)));
    case FieldType::Hex:
        return parseHex(value, field.size);
    case FieldType::Server:
        return parseServer(value);
    case FieldType::Port:
        return littleEndian32(parseNumber(value, 0, kMaxPort));
    case FieldType::Text:
        return parseText(value, field.size);
    }
    // Every FieldType has a case above.
    Q_UNREACHABLE();
}

// ---- values: writing ----

QString escapeText(const QString &text)
{
    QString escaped;
    for (const QChar character : text) {
        switch (character.unicode()) {
        case '\\': escaped += "\\\\"; break;
        case '\n': escaped += "\\n"; break;
        case '\r': escaped += "\\r"; break;
        case '\t': escaped += "\\t"; break;
        default: escaped += character;
        }
    }
    // Values are trimmed when read, so spaces at either end need their escape.
    if (escaped.startsWith(' '))
        escaped.replace(0, 1, "\\s");
    // Only the outermost spaces need the escape: "  a" becomes "\s a", whose inner space survives
    // trimming.
    if (escaped.endsWith(' '))
        escaped.replace(escaped.size() - 1, 1, "\\s");
    return escaped;
}

bool hasControlCharacters(const QString &text)
{
    for (const QChar character : text) {
        const bool escaped = character == '\n' || character == '\r' || character == '\t';
        // \n, \r and \t have escapes; any other control character has none, so such text cannot be
        // written in readable form.
        if (!escaped && (character.unicode() < 0x20 || character.unicode() == 0x7F))
            return true;
    }
    return false;
}

std::optional<QString> readableText(QByteArrayView field)
{
    // Stops at the first NUL so the padding is left out, or takes the whole field when there is
    // none; if bytes after that NUL matter, the comparison in recordFieldLine sends the field to
    // raw form.
    const QByteArray scrambled(field.data(), qsizetype(strnlen(field.data(), std::size_t(field.size()))));
    QString text;
    try {
        // Bytes that do not decode make the field fall back to raw form.
        text = ansi::toUnicode(Decode(scrambled));
    } catch (const DecodeError &) {
        return std::nullopt;
    }
    if (hasControlCharacters(text))
        return std::nullopt;
    return escapeText(text);
}

std::optional<QString> readableValue(const RecordField &field, QByteArrayView bytes)
{
    // Each byte is shown as an unsigned decimal.
    const auto byteAt = [&bytes](qsizetype index) { return QString::number(quint8(bytes[index])); };
    switch (field.type) {
    case FieldType::ChannelType:
        return byteAt(0);
    case FieldType::Hex:
        return hex(bytes);
    case FieldType::Server:
        // Four address bytes, then the port as 32-bit little-endian, mirroring parseServer.
        return QStringList{byteAt(0), byteAt(1), byteAt(2), byteAt(3)}.join('.') + ':'
            + QString::number(qFromLittleEndian<qint32>(bytes.data() + 4));
    case FieldType::Port:
        return QString::number(qFromLittleEndian<qint32>(bytes.data()));
    case FieldType::Text:
        return readableText(bytes);
    }
    Q_UNREACHABLE();
}

// The readable form when create turns it back into exactly these bytes, else the raw form.
QString recordFieldLine(const RecordField &field, QByteArrayView bytes)
{
    const QString name = QLatin1String(field.name);
    const auto readable = readableValue(field, bytes);
    try {
        // A readable form that parsing refuses, or that parses to different bytes, falls back to
        // raw. For example, a port field holding 70000 dumps as event_port.raw = 70110100.
        if (readable && parseFieldValue(field, *readable) == bytes)
            return entryLine(name, *readable);
    } catch (const DescriptionError &) {
    }
    return entryLine(name + ".raw", hex(bytes));
}

// ---- dump ----

const QByteArray kDefaultHeadKind(kKindBytes, '\0');

QStringList recordLines(const QByteArray &file, const TSysInfoHead &head)
{
    QStringList lines;
    const QByteArray kind(head.kind, kKindBytes);
    // head_kind and head_size are written only when they differ from the defaults create uses.
    if (kind != kDefaultHeadKind)
        lines << entryLine("head_kind", hex(kind));
    if (head.size != kRecordBytes)
        lines << entryLine("head_size", QString::number(head.size));
    // A short record reads as zero beyond its stored bytes, which is what create fills in.
    const qint64 storedSize = head.size;  // a copy: the packed field cannot bind to a reference
    // For example, a head size of 100 takes the first 100 record bytes and zeros after them; a
    // file that ends early is padded the same way.
    const QByteArray record = file.mid(kHeadBytes, std::min<qint64>(storedSize, kRecordBytes))
                                  .leftJustified(kRecordBytes, '\0');
    for (const RecordField &field : kRecordFields)
        lines << recordFieldLine(field, QByteArrayView(record).sliced(field.offset, field.size));
    if (head.size > kRecordBytes)
        lines << entryLine("record_tail", hex(file.mid(kHeadBytes + kRecordBytes, head.size - kRecordBytes)));
    return lines;
}

QString sectionLine(const QByteArray &file, const SysInfoSectionPlace &place, int number, QList<ContentFile> &files)
{
    const QByteArray kind(place.head.kind, kKindBytes);
    // Keeps the kind and the size as stored, since a head without content has nothing to save.
    if (place.contentSize == 0)
        return entryLine("empty_section", hex(kind) + ' ' + QString::number(place.head.size));
    const PictureKind *picture = pictureKindStoredAs(kind);
    // Numbered from 01 in two digits: for example, a third section of the jpeg kind becomes
    // section-03.jpg, and a kind that is not a picture gets .bin.
    const QString name = QString("section-%1.").arg(number, 2, 10, QChar('0'))
        + QLatin1String(picture ? picture->extension : "bin");
    files.append({name, file.mid(place.contentOffset, place.contentSize)});
    if (picture)
        return entryLine("picture", QLatin1String(picture->name) + ' ' + name);
    return entryLine("section", hex(kind) + ' ' + name);
}

// These comment lines are skipped by readLine when the dump is read back.
const char *const kDumpHeader =
    "# System information file description (sysinfo-tool --help explains the keys).\n"
    "# Texts take the escapes \\\\ \\n \\r \\t, and \\s for a space at either end.\n"
    "# Content paths are relative to this file's folder.\n";

// ---- create ----

struct DescribedSection {
    // The description line it came from, for error messages.
    int line = 0;
    QByteArray kind;
    qint64 size = 0;                        // for a head without content
    QString path;                           // the content's file; empty for a head without content
    const PictureKind *picture = nullptr;  // for a picture line
};

// The defaults are what a description that leaves keys out stands for: a zero head kind, a zero
// record, and a size worked out from the record plus its tail.
struct Described {
    QByteArray headKind = kDefaultHeadKind;
    std::optional<qint64> headSize;
    QByteArray record = QByteArray(kRecordBytes, '\0');
    QByteArray recordTail;
    QList<DescribedSection> sections;
    QByteArray trailer;
};

QString trimmedBlanks(QStringView text)
{
    // CR counts as blank, so lines of a CR LF file, split on '\n', lose their CR.
    const auto isBlank = [](QChar character) { return character == ' ' || character == '\t' || character == '\r'; };
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text.toString();
}

// "FIRST REST": the first word and the rest of the value.
std::pair<QString, QString> splitFirstWord(const QString &value, const char *expected)
{
    // Splits at the first space or tab and trims the rest, so a path may contain spaces: "Bitmap
    // my logo.bmp" gives Bitmap and "my logo.bmp".
    static const QRegularExpression blank("[ \t]");
    const qsizetype gap = value.indexOf(blank);
    const QString rest = gap < 0 ? QString() : trimmedBlanks(QStringView(value).sliced(gap + 1));
    if (rest.isEmpty())
        throw DescriptionError(QString("expected %1").arg(expected));
    return {value.left(gap), rest};
}

DescribedSection pictureEntry(const QString &value, int line)
{
    const auto [kindName, path] = splitFirstWord(value, "a kind (Bitmap, ICOmap or jpeg) and a file");
    const PictureKind *kind = pictureKindNamed(kindName);
    if (!kind)
        throw DescriptionError("unknown picture kind '" + kindName + "'; use Bitmap, ICOmap or jpeg, "
                               "or a section line for other kinds");
    // The size stays 0 because a content section's head size is the content's length.
    return {line, paddedKind(kind->name), 0, path, kind};
}

// A section or an empty section: its kind as 6 bytes in hex, then a file or a size.
DescribedSection sectionEntry(const QString &key, const QString &value, int line)
{
    const bool withContent = key == "section";
    const auto [kindHex, rest] = splitFirstWord(value, withContent ? "the kind's 6 bytes in hex and a file"
                                                                   : "the kind's 6 bytes in hex and a size of 0 or less");
    // The kind must be exactly kKindBytes bytes of hex.
    const QByteArray kind = parseHex(kindHex, kKindBytes);
    if (withContent)
        return {line, kind, 0, rest, nullptr};
    // An empty section's size must be 0 or less.
    return {line, kind, parseNumber(rest, std::numeric_limits<qint64>::min(), 0), QString(), nullptr};
}

QString fieldNameOf(const QString &key)
{
    // "tcp_server.raw" gives "tcp_server"; a key without the suffix is returned unchanged.
    return key.endsWith(kRawSuffix) ? key.chopped(kRawSuffix.size()) : key;
}

void applyEntry(Described &described, const QString &key, const QString &value, int line)
{
    const QString fieldName = fieldNameOf(key);
    if (const RecordField *field = recordField(fieldName)) {
        const bool raw = key != fieldName;
        // A raw value must be exactly the field's size, so replace never changes the record's
        // length.
        const QByteArray bytes = raw ? parseHex(value, field->size) : parseFieldValue(*field, value);
        described.record.replace(field->offset, field->size, bytes);
    } else if (key == "picture") {
        described.sections.append(pictureEntry(value, line));
    } else if (key == "section" || key == "empty_section") {
        described.sections.append(sectionEntry(key, value, line));
    } else if (key == "head_kind") {
        described.headKind = parseHex(value, kKindBytes);
    } else if (key == "head_size") {
        // head_size accepts any non-negative number; storedRecord checks that it fits the record
        // and tail.
        described.headSize = parseNumber(value, 0, std::numeric_limits<qint64>::max());
    } else if (key == "record_tail") {
        described.recordTail = parseHex(value);
    } else if (key == "trailer") {
        described.trailer = parseHex(value);
    } else {
        throw DescriptionError("unknown key '" + key + "'");
    }
}

class DescriptionReader {
public:
    void readLine(const QString &text, int line)
    {
        const QString content = trimmedBlanks(text);
        if (content.isEmpty() || content.startsWith('#'))
            return;
        // Only the first '=' splits, so a value may contain '='.
        const qsizetype equals = content.indexOf('=');
        if (equals < 0)
            throw DescriptionError("expected key = value");
        const QString key = trimmedBlanks(QStringView(content).left(equals));
        // The key is claimed before its value is parsed, so a second line with the same key is
        // refused as a repeat even when the first line's value was refused.
        claimKey(key, line);
        applyEntry(m_described, key, trimmedBlanks(QStringView(content).sliced(equals + 1)), line);
    }

    const Described &described() const { return m_described; }

private:
    // A record field and its raw form count as one key; only section lines repeat.
    void claimKey(const QString &key, int line)
    {
        // Section lines may repeat, and their order is the order of sections in the file.
        if (key == "picture" || key == "section" || key == "empty_section")
            return;
        const QString name = fieldNameOf(key);
        // Lines are numbered from 1, so 0 means the key has not been given yet.
        const int firstLine = m_keyLines.value(name, 0);
        if (firstLine > 0)
            throw DescriptionError(QString("%1 is already given on line %2").arg(name).arg(firstLine));
        m_keyLines.insert(name, line);
    }

    Described m_described;
    QHash<QString, int> m_keyLines;
};

QString fieldAt(qsizetype offset)
{
    // The first field whose end lies beyond the offset, for the message naming which field
    // head_size cuts off.
    for (const RecordField &field : kRecordFields) {
        if (offset < field.offset + field.size)
            return QLatin1String(field.name);
    }
    return {};
}

QByteArray storedRecord(const Described &described)
{
    const qint64 tailSize = described.recordTail.size();
    // Without head_size, the size is the record plus any tail; for example, 10 tail bytes give
    // kRecordBytes + 10.
    const qint64 size = described.headSize.value_or(kRecordBytes + tailSize);
    if (size > kRecordBytes) {
        // Above the record's size, the tail must make up exactly the difference.
        if (tailSize != size - kRecordBytes)
            throw DescriptionError(QString("head_size %1 needs a record_tail of %2 bytes; it has %3")
                                       .arg(size)
                                       .arg(size - kRecordBytes)
                                       .arg(tailSize));
        return described.record + described.recordTail;
    }
    if (tailSize > 0)
        throw DescriptionError(QString("record_tail needs a head_size above %1").arg(kRecordBytes));
    // Below it, the bytes cut off must all be zero, mirroring dump's zero padding of a short
    // record; otherwise the error names the first field that holds data.
    for (qsizetype offset = size; offset < kRecordBytes; ++offset) {
        if (described.record[offset] != '\0')
            throw DescriptionError(QString("head_size %1 leaves out %2, which is not empty").arg(size).arg(fieldAt(offset)));
    }
    return described.record.left(size);
}

QByteArray headBytes(const QByteArray &kind, qint64 size)
{
    QByteArray head = kind;
    head.resize(kHeadBytes);
    // The size goes in as 64-bit little-endian, right after the kind.
    qToLittleEndian<qint64>(size, head.data() + kKindBytes);
    return head;
}

QByteArray readContent(const DescribedSection &section, const QDir &baseDir)
{
    QFile file(baseDir.filePath(section.path));
    // A relative path is resolved against baseDir; QDir::filePath leaves an absolute path as it
    // is.
    if (!file.open(QIODevice::ReadOnly))
        throw DescriptionError("cannot read '" + section.path + "': " + file.errorString());
    const QByteArray content = file.readAll();
    // Empty content is refused, so a zero-size content section is never written in place of an
    // empty_section head.
    if (content.isEmpty())
        throw DescriptionError("'" + section.path + "' is empty; use empty_section for a head without content");
    return content;
}

QByteArray sectionBytes(const DescribedSection &section, const QDir &baseDir, QStringList &warnings)
{
    if (section.path.isEmpty())
        return headBytes(section.kind, section.size);
    const QByteArray content = readContent(section, baseDir);
    // A picture that does not decode only adds a warning; its bytes still go into the file.
    if (section.picture && DecodePicture({section.picture->name, content.size(), content}).isNull())
        warnings << QString("line %1: '%2' does not decode as %3; the programs will pass it over")
                        .arg(section.line)
                        .arg(section.path, QLatin1String(section.picture->name));
    // The head's size is the content's length.
    return headBytes(section.kind, content.size()) + content;
}

QByteArray assemble(const Described &described, const QDir &baseDir, Creation &creation)
{
    QByteArray file;
    // Record errors and section errors are gathered together; the bytes are built anyway, and
    // createFromDescription drops them when there are errors.
    try {
        const QByteArray record = storedRecord(described);
        file = headBytes(described.headKind, record.size()) + record;
    } catch (const DescriptionError &error) {
        // A record error carries no line number, because it comes from several keys at once.
        creation.errors << QString::fromStdString(error.what());
    }
    for (const DescribedSection &section : described.sections) {
        try {
            file += sectionBytes(section, baseDir, creation.warnings);
        } catch (const DescriptionError &error) {
            creation.errors << QString("line %1: %2").arg(section.line).arg(error.what());
        }
    }
    return file + described.trailer;
}

}  // namespace

std::optional<Dump> dumpDescription(const QByteArray &file)
{
    // nullopt when the file's layout does not read.
    const auto layout = ReadSysInfoLayout(file);
    if (!layout)
        return std::nullopt;
    Dump dump;
    QStringList lines = recordLines(file, layout->firstHead);
    // An empty line separates the record's keys from the section lines.
    lines << QString();
    for (qsizetype i = 0; i < layout->sections.size(); ++i)
        lines << sectionLine(file, layout->sections[i], int(i + 1), dump.files);
    // A trailer line appears only when bytes remain after the last section.
    if (layout->trailerOffset < file.size())
        lines << entryLine("trailer", hex(QByteArrayView(file).sliced(layout->trailerOffset)));
    dump.description = kDumpHeader + lines.join('\n') + '\n';
    return dump;
}

Creation createFromDescription(const QByteArray &description, const QDir &baseDir)
{
    Creation creation;
    // Checked first because fromUtf8 would silently replace invalid bytes.
    if (!ansi::isValidUtf8(description)) {
        creation.errors << "the description is not UTF-8 text";
        return creation;
    }
    QString text = QString::fromUtf8(description);
    // A leading byte order mark is dropped.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    DescriptionReader reader;
    const QStringList lines = text.split('\n');
    // Every line is read even after an error, so all bad lines are reported at once; assembling
    // only happens when there are none.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        try {
            reader.readLine(lines[i], int(i + 1));
        } catch (const DescriptionError &error) {
            creation.errors << QString("line %1: %2").arg(i + 1).arg(error.what());
        }
    }
    if (!creation.errors.isEmpty())
        return creation;
    QByteArray file = assemble(reader.described(), baseDir, creation);
    if (creation.errors.isEmpty())
        creation.file = std::move(file);
    return creation;
}

QString descriptionFormatHelp()
{
    QString help = "Record fields (left out: zero or empty):\n";
    for (const RecordField &field : kRecordFields) {
        QString form;
        switch (field.type) {
        // The help text lists what each field type accepts.
        case FieldType::ChannelType: form = "0 to 3: HTTP, SuperTCP, TCP, HTTP"; break;
        case FieldType::Hex: form = QString("%1 hex digits").arg(2 * field.size); break;
        case FieldType::Server: form = "IPv4 address and port, such as 10.0.0.1:8080"; break;
        case FieldType::Port: form = "port, 0 to 65535"; break;
        case FieldType::Text: form = QString("text of up to %1 bytes in GBK").arg(textCapacity(field.size)); break;
        }
        // The negative width left-aligns each field name in 19 columns.
        help += QString("  %1 = %2\n").arg(QLatin1String(field.name), -19).arg(form);
    }
    return help + R"(  NAME.raw = HEX      any record field as its stored bytes, for values the
                      readable form cannot hold

Texts are plain UTF-8 with the escapes \\ \n \r \t, and \s for a space at either
end of the value; a Chinese character takes 2 bytes in GBK.

Sections, in file order:
  picture = KIND PATH       KIND is Bitmap, ICOmap or jpeg; PATH the picture's file
  section = HEX PATH        a section of any kind, given as its 6 bytes in hex
  empty_section = HEX SIZE  a head without content, SIZE 0 or less

Rarely needed (dump writes them for files made by other tools):
  head_kind = HEX      the 6 kind bytes of the head before the record (default zero)
  head_size = N        the record's stored size (default 21786, plus record_tail)
  record_tail = HEX    bytes stored after the record's 21786 bytes
  trailer = HEX        bytes after the last section

Lines starting with # are comments. Relative paths are relative to the
description file's folder.
)";
}

}  // namespace sysinfotool
