/*
 * Reads the system information file from its bytes in memory: the head at offset 0 gives the
 * record's length, and heads with their contents follow as sections. The layout walk finds the
 * sections, which are turned into images; the record is copied out separately. The path-based
 * loaders first read the whole file from disk.
 */
#include "sysinfo/SysInfo.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr qsizetype kHeadBytes = kSysInfoHeadSize;

std::optional<TSysInfoHead> headAt(const QByteArray &file, qsizetype offset)
{
    // Fewer than 14 bytes left at offset, including an offset at the end, means no head.
    if (file.size() - offset < kHeadBytes)
        return std::nullopt;
    TSysInfoHead head;
    std::memcpy(&head, file.constData() + offset, kSysInfoHeadSize);
    // Only the size is converted to host order; the kind bytes stay as stored.
    head.size = qFromLittleEndian<std::int64_t>(head.size);
    return head;
}

// The first head, when the record it announces lies within the file.
std::optional<TSysInfoHead> recordHead(const QByteArray &file)
{
    const auto head = headAt(file, 0);
    // The size is bounded by the bytes after the head: in a 100-byte file, record sizes 0 to 86
    // are accepted.
    if (!head || head->size < 0 || head->size > file.size() - kHeadBytes)
        return std::nullopt;
    return head;
}

QByteArray kindText(const TSysInfoHead &head)
{
    return QByteArray(head.kind, qsizetype(strnlen(head.kind, sizeof head.kind)));
}

std::optional<QByteArray> readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll gives no error sign of its own; the device's error state tells a failed read from an
    // empty file.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<SysInfoLayout> ReadSysInfoLayout(const QByteArray &file)
{
    const auto firstHead = recordHead(file);
    if (!firstHead)
        return std::nullopt;
    SysInfoLayout layout{*firstHead, {}, 0};
    qsizetype position = kHeadBytes + firstHead->size;
    while (const auto head = headAt(file, position)) {
        const qsizetype contentOffset = position + kHeadBytes;
        const std::int64_t claimed = head->size;  // a copy: the packed field cannot bind to a reference
        // A negative size counts as empty content, so the walk still moves 14 bytes on and never
        // goes backwards.
        const qsizetype contentSize = std::max<std::int64_t>(claimed, 0);
        // Content running past the end stops the walk; that head and all after it become the
        // trailer.
        if (contentSize > file.size() - contentOffset)
            break;
        layout.sections.append({*head, contentOffset, contentSize});
        position = contentOffset + contentSize;
    }
    layout.trailerOffset = position;
    return layout;
}

bool ReadSysInfoRecord(const QByteArray &file, TSysInfoRecord &record)
{
    const auto head = recordHead(file);
    if (!head)
        return false;
    // Copying into a zeroed local and assigning only after the checks keeps `record` untouched
    // when reading fails.
    TSysInfoRecord stored{};
    const std::int64_t claimed = head->size;  // a copy: the packed field cannot bind to a reference
    const auto storedBytes = std::min<std::int64_t>(claimed, kSysInfoRecordSize);
    std::memcpy(&stored, file.constData() + kHeadBytes, std::size_t(storedBytes));
    record = stored;
    return true;
}

QList<SysInfoSection> ReadSysInfoSections(const QByteArray &file)
{
    QList<SysInfoSection> sections;
    const auto layout = ReadSysInfoLayout(file);
    if (!layout)
        return sections;
    for (const SysInfoSectionPlace &place : layout->sections)
        sections.append({kindText(place.head), place.head.size, file.mid(place.contentOffset, place.contentSize)});
    return sections;
}

QImage DecodePicture(const SysInfoSection &section)
{
    static constexpr std::pair<const char *, const char *> kPictureFormats[] = {
        {"Bitmap", "BMP"},
        {"ICOmap", "ICO"},
        {"jpeg", "JPEG"},
    };
    for (const auto &[kind, format] : kPictureFormats) {
        // The kind must match exactly; a picture section whose content does not decode also gives
        // a null image.
        if (section.kind == kind)
            return QImage::fromData(section.content, format);
    }
    return {};
}

SysInfoLoad LoadSysInfo(const QString &path, TSysInfoRecord &record)
{
    // Checked first so a missing file is told apart from one that exists but cannot be read.
    if (!QFileInfo::exists(path))
        return SysInfoLoad::Missing;
    const auto file = readWholeFile(path);
    if (!file || !ReadSysInfoRecord(*file, record))
        return SysInfoLoad::Unreadable;
    return SysInfoLoad::Loaded;
}

QList<QImage> LoadImages(const QString &path)
{
    QList<QImage> pictures;
    const auto file = readWholeFile(path);
    if (!file)
        return pictures;
    for (const SysInfoSection &section : ReadSysInfoSections(*file)) {
        QImage picture = DecodePicture(section);
        if (!picture.isNull())
            pictures.append(std::move(picture));
    }
    return pictures;
}
