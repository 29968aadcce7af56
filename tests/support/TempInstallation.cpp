/*
 * Lays out a QTemporaryDir that is removed together with the object. The constructor makes bin/,
 * and log/ is only named here. Every path is built from root.path().
 */
#include "tests/support/TempInstallation.h"

#include <QDir>
#include <QFile>

TempInstallation::TempInstallation()
{
    QDir(root.path()).mkdir(QStringLiteral("bin"));
}

QString TempInstallation::binDir() const
{
    return QDir(root.path()).filePath(QStringLiteral("bin"));
}

Installation TempInstallation::portable() const
{
    // An empty environment is passed, so no environment variable steers where the installation is
    // found.
    return LocateInstallation(binDir(), QProcessEnvironment());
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
    // Neither the open nor the write is checked, so a failure just leaves no file.
    out.open(QIODevice::WriteOnly);
    out.write(content);
}

QByteArray TempInstallation::read(const QString &relativeToRoot) const
{
    // The path is relative to the root, not bin/, so files under log/ can be read too.
    QFile in(QDir(root.path()).filePath(relativeToRoot));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}
