#include "TempInstallation.h"

#include "AnsiText.h"
#include "SysInfo.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <cstring>

QByteArray SysInfoFileBytes(const TSysInfoRecord &record, const QList<PictureSection> &sections)
{
    QByteArray file;
    const auto appendHead = [&file](const QByteArray &kind, qint64 size) {
        TSysInfoHead head{};
        std::memcpy(head.kind, kind.constData(), std::min<std::size_t>(kind.size(), sizeof head.kind));
        head.size = size;
        file.append(reinterpret_cast<const char *>(&head), sizeof head);
    };
    appendHead(QByteArray(), sizeof record);
    file.append(reinterpret_cast<const char *>(&record), sizeof record);
    for (const PictureSection &section : sections) {
        appendHead(section.kind, section.content.size());
        file.append(section.content);
    }
    return file;
}

void SetField(char *field, std::size_t capacity, const QString &text)
{
    const QByteArray scrambled = Encode(ansi::fromUnicode(text));
    std::memset(field, 0, capacity);
    std::memcpy(field, scrambled.constData(), std::min<std::size_t>(scrambled.size(), capacity));
}

QByteArray ImageBytes(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

TempInstallation::TempInstallation()
{
    QDir(root.path()).mkdir(QStringLiteral("bin"));
}

QString TempInstallation::binDir() const
{
    return QDir(root.path()).filePath(QStringLiteral("bin"));
}

QString TempInstallation::logDir() const
{
    return QDir(root.path()).filePath(QStringLiteral("log"));
}

QString TempInstallation::file(const QString &name) const
{
    return QDir(binDir()).filePath(name);
}

void TempInstallation::write(const QString &name, const QByteArray &content) const
{
    QFile out(file(name));
    out.open(QIODevice::WriteOnly);
    out.write(content);
}

QByteArray TempInstallation::read(const QString &relativeToRoot) const
{
    QFile in(QDir(root.path()).filePath(relativeToRoot));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}
