/*
 * Reads and writes profile-style settings files without caching anything: every read decodes the
 * whole file again with ReadIniText and looks the key up, and every write reads the file, changes
 * one line with SetValue and rewrites the whole file. A read therefore always sees the latest
 * write, even one made through another IniFile object. Lines that are not the key being written
 * are kept as they were read, except that every line end becomes the one the file mostly used.
 */
#include "shell/IniFile.h"

#include "sysinfo/AnsiText.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <optional>

namespace {

struct IniText {
    QStringList lines;
    QString lineEnd = QStringLiteral("\n");
    bool isGbk = false;
    bool hadUtf8Bom = false;
    bool unreadable = false;  // exists but cannot be read: never overwrite it
};

IniText ReadIniText(const QString &path)
{
    IniText text;
    QFile file(path);
    if (!file.exists())
        return text;
    if (!file.open(QIODevice::ReadOnly)) {
        text.unreadable = true;
        return text;
    }
    QByteArray bytes = file.readAll();
    // The BOM is removed before the UTF-8 check and the split into lines, so it cannot stick to
    // the first line; hadUtf8Bom lets Encode put it back.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text.hadUtf8Bom = true;
        bytes.remove(0, 3);
    }
    text.isGbk = !ansi::isValidUtf8(bytes);
    const QString content = text.isGbk ? ansi::toUnicode(bytes) : QString::fromUtf8(bytes);
    // A single CRLF makes the whole file CRLF: on writing, every line, including any that had only
    // LF, is joined with "\r\n".
    if (content.contains(QLatin1String("\r\n")))
        text.lineEnd = QStringLiteral("\r\n");
    // For example, "a=1\r\nb=2\r\n" splits into "a=1\r", "b=2\r" and "". The loop chops the
    // carriage returns and the empty last entry is dropped, leaving two lines. WriteString appends
    // lineEnd again after the join.
    text.lines = content.split(QLatin1Char('\n'));
    for (QString &line : text.lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    if (!text.lines.isEmpty() && text.lines.back().isEmpty())
        text.lines.removeLast();  // the final line end
    return text;
}

// Text after the first ']' is ignored, so "[ Main ] ;note" names "Main"; a '[' with no ']' is not
// a header.
std::optional<QString> SectionName(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    return trimmed.mid(1, close - 1).trimmed();
}

struct KeyLine {
    QString key;
    QString value;
};

// Only ';' starts a comment. A line with no '=' or with '=' first has no key. Quotes are removed
// only when the same kind stands at both ends: "\"abc\"" gives abc, "\"abc'" stays as it is.
std::optional<KeyLine> ParseKeyLine(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
        return std::nullopt;
    const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
    if (equals <= 0)
        return std::nullopt;
    QString value = trimmed.sliced(equals + 1).trimmed();
    const bool quoted = value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
                        value.back() == value.front();
    if (quoted)
        value = value.mid(1, value.size() - 2);
    return KeyLine{trimmed.first(equals).trimmed(), value};
}

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Lines [first, end) hold the keys of the first section called `section`; first == -1 when absent.
struct SectionRange {
    qsizetype header = -1;
    qsizetype end = -1;
};

// The range ends at the next header of any name. A later section with the same name is never
// searched or written.
SectionRange FindSection(const QStringList &lines, const QString &section)
{
    SectionRange range;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<QString> name = SectionName(lines[i]);
        if (!name)
            continue;
        if (range.header >= 0) {
            range.end = i;
            return range;
        }
        if (SameName(*name, section))
            range.header = i;
    }
    if (range.header >= 0)
        range.end = lines.size();
    return range;
}

std::optional<QString> FindValue(const QString &path, const QString &section, const QString &key)
{
    const IniText text = ReadIniText(path);
    const SectionRange range = FindSection(text.lines, section);
    // A missing or unreadable file has no lines, so header stays -1 and the loop never runs. The
    // first key that matches wins.
    for (qsizetype i = range.header + 1; range.header >= 0 && i < range.end; ++i) {
        const std::optional<KeyLine> line = ParseKeyLine(text.lines[i]);
        if (line && SameName(line->key, key))
            return line->value;
    }
    return std::nullopt;
}

void SetValue(QStringList &lines, const QString &section, const QString &key, const QString &value)
{
    const SectionRange range = FindSection(lines, section);
    // A section that is absent is appended at the end together with its key. A missing file gets
    // exactly these two lines.
    if (range.header < 0) {
        lines << QLatin1Char('[') + section + QLatin1Char(']') << key + QLatin1Char('=') + value;
        return;
    }
    qsizetype insertAt = range.header + 1;
    for (qsizetype i = range.header + 1; i < range.end; ++i) {
        const std::optional<KeyLine> line = ParseKeyLine(lines[i]);
        if (!line)
            continue;
        // The key keeps the spelling it has in the file, so "Name=" stays as it is when "name" is
        // written.
        if (SameName(line->key, key)) {
            lines[i] = line->key + QLatin1Char('=') + value;
            return;
        }
        insertAt = i + 1;
    }
    // A new key goes right after the section's last key line, or after the header when there is
    // none. In "[A]", "x=1", "", "[B]", a new y lands between "x=1" and the blank line.
    lines.insert(insertAt, key + QLatin1Char('=') + value);
}

QByteArray Encode(const IniText &text, const QString &content)
{
    // A GBK file whose new content GBK cannot encode is written as UTF-8, and a later read will
    // then take it as UTF-8.
    if (text.isGbk && ansi::canEncode(content))
        return ansi::fromUnicode(content);
    QByteArray bytes = content.toUtf8();
    if (text.hadUtf8Bom)
        bytes.prepend("\xEF\xBB\xBF");
    return bytes;
}

// A line break inside a value would otherwise split it into a separate line when the file is next
// read.
QString OneLine(QString value)
{
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

}  // namespace

IniFile::IniFile(QString path)
    : filePath(std::move(path))
{
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    return FindValue(filePath, section, key).value_or(defaultValue);
}

int IniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    const std::optional<QString> value = FindValue(filePath, section, key);
    if (!value)
        return defaultValue;
    bool ok = false;
    // The value has already been trimmed; "12abc" or "0x10" fails to convert and gives the
    // default.
    const int number = value->toInt(&ok, 10);
    return ok ? number : defaultValue;
}

bool IniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    // Text such as "yes" is not an integer, so it gives the default, not true.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    IniText text = ReadIniText(filePath);
    if (text.unreadable)
        return false;
    SetValue(text.lines, section, key, OneLine(value));
    const QString content = text.lines.join(text.lineEnd) + text.lineEnd;

    // QSaveFile writes a temporary file and replaces the target on commit. With the direct-write
    // fallback, a folder where no temporary file can be made is written in place instead.
    QSaveFile file(filePath);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(Encode(text, content));
    return file.commit();
}

bool IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool IniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
