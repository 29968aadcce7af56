/*
 * Builds system information files as raw bytes. A head holds a 6-byte kind and a little-endian
 * 64-bit size, and that many bytes follow it. The record comes first under an empty kind, then any
 * sections. The remaining helpers write one-colour pictures with Qt's image writers, fill a record
 * the way an operator brands it, and read or write whole files.
 */
#include "tests/support/SysInfoFixtures.h"

#include <QBuffer>
#include <QHash>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <tuple>

namespace fixtures {

QByteArray head(QByteArrayView kind, qint64 size)
{
    // The kind is cut to the field's width or padded with NULs, so "jpeg" becomes "jpeg" followed
    // by two NULs.
    QByteArray bytes = kind.toByteArray().left(sizeof(TSysInfoHead::kind)).leftJustified(sizeof(TSysInfoHead::kind), '\0');
    // After the resize, the size's bytes land right after the kind. The size is written exactly as
    // given, negative or huge values included, which the tests use for broken heads.
    bytes.resize(kSysInfoHeadSize);
    qToLittleEndian<qint64>(size, bytes.data() + sizeof(TSysInfoHead::kind));
    return bytes;
}

QByteArray section(QByteArrayView kind, const QByteArray &content)
{
    // The head's size is the content's length, so a section is always consistent with itself.
    return head(kind, content.size()) + content;
}

QByteArray recordBytes(const TSysInfoRecord &record)
{
    // These are the struct's raw bytes, padding included, compared byte for byte by the record
    // tests.
    return QByteArray(reinterpret_cast<const char *>(&record), sizeof record);
}

QByteArray sysInfoFile(const TSysInfoRecord &record, const QByteArray &sections)
{
    // The record's head uses an empty kind and the record's full size.
    return head("", kSysInfoRecordSize) + recordBytes(record) + sections;
}

QByteArray pictureFile(const char *format, QSize size, QColor color)
{
    // The result of save is not checked. A format Qt cannot write gives an empty byte array.
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

const SamplePicture &samplePicture(const char *format)
{
    // The three samples are made once, on the first call, and are shared by every later call.
    static const QHash<QByteArray, SamplePicture> samples = [] {
        QHash<QByteArray, SamplePicture> made;
        for (const auto &[name, size, color] : {std::tuple{"BMP", QSize(4, 3), QColor(Qt::red)},
                                                std::tuple{"ICO", QSize(16, 16), QColor(Qt::green)},
                                                std::tuple{"JPEG", QSize(8, 8), QColor(Qt::blue)}})
            made.insert(name, {pictureFile(name, size, color), size});
        return made;
    }();
    // Only "BMP", "ICO" and "JPEG" are held.
    return *samples.find(format);
}

TSysInfoRecord brandedRecord()
{
    // The record is value-initialized, so every field not set below is zero bytes. setText also
    // zero-fills each text field before copying.
    TSysInfoRecord record{};
    record.channelType = 1;
    record.superTcpServer = {{10, 0, 0, 7}, 8080};
    record.tcpServer = {{10, 0, 0, 8}, 8085};
    record.httpServer = {{192, 168, 1, 20}, 80};
    record.eventPort = 8090;
    setText(record.tickerHost, "feed.example.com");
    record.tickerPort = 9000;
    setText(record.tickerUser, "terminal");
    setText(record.tickerPassword, "s3cret");
    setText(record.updateHost, "update.example.com");
    record.updatePort = 21;
    setText(record.terminalManifest, "zor.xml");
    setText(record.adminManifest, "zor_admin.xml");
    setText(record.footerText, "客服热线 400-000-0000");
    setText(record.windowTitle, "中文 交易终端");
    setText(record.fundPageAddress, "http://funds.example.com/");
    setText(record.aboutText, "关于\n第二行");
    return record;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // Returns true only when the file opened and every byte of content was written.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, just like an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace fixtures
