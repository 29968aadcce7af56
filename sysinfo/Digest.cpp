/*
 * Turns passwords and files into MD5-based text: a password hash from the text's code-page bytes,
 * and a file checksum built from the digest's 4-byte words.
 */
#include "sysinfo/AnsiText.h"
#include "sysinfo/SysInfo.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>

QString HashPassword(const QString &text)
{
    return HashPassword(ansi::fromUnicode(text));
}

QString HashPassword(const QByteArray &bytes)
{
    // The digest as 32 lower-case hex digits, of which the 16 starting at index 8 are kept.
    const QByteArray digits = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
    return QString::fromLatin1(digits.mid(8, 16));
}

QString FileCheckSum(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return {};
    return CheckSumText(hash.result());
}

QString CheckSumText(const QByteArray &md5Digest)
{
    QString checkSum;
    // Each whole 4-byte word becomes an unsigned decimal number, joined without separators, so a
    // 16-byte MD5 digest gives four numbers.
    for (qsizetype offset = 0; offset + 4 <= md5Digest.size(); offset += 4)
        checkSum += QString::number(qFromLittleEndian<quint32>(md5Digest.constData() + offset));
    return checkSum;
}
