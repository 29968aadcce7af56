/*
 * Dumps one input to a description and its content files, writes those files to a temporary
 * folder, and creates a file from the description. An input the dump refuses passes; any other
 * must create with no errors and equal the input byte for byte.
 */
#include "tests/fuzz/DescriptionFuzzEntry.h"

#include "tools/SysInfoDescription.h"

#include <QFile>
#include <QTemporaryDir>

bool FuzzSysInfoDescription(const std::uint8_t *data, std::size_t size)
{
    const QByteArray file = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto dumped = sysinfotool::dumpDescription(file);
    if (!dumped)
        return true;
    // One folder for the whole run: each input overwrites the content files its description names.
    static const QTemporaryDir folder;
    for (const sysinfotool::ContentFile &content : dumped->files) {
        QFile contentFile(folder.filePath(content.name));
        // A failed open or short write leaves content the creation cannot match, so it fails the
        // input.
        if (!contentFile.open(QIODevice::WriteOnly) || contentFile.write(content.content) != content.content.size())
            return false;
    }
    const sysinfotool::Creation creation =
        sysinfotool::createFromDescription(dumped->description.toUtf8(), QDir(folder.path()));
    return creation.errors.isEmpty() && creation.file == file;
}
