/*
 * Finds where the terminal's programs, shipped files and per-user files are, and resolves file and
 * log paths against them. LocateInstallation decides the layout from the environment it is given.
 * CurrentInstallation runs it once for the running program and caches the result, which
 * InstallationDir, InstalledFile and InstallationLogFiles all consult. This file also defines the
 * global system information record, its path and its pictures.
 */
#include "shell/Installation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

TSysInfoRecord SysInfo{};
QString SysInfoPath;
QList<QImage> SysInfoImages;

namespace {

const QString kLanguagePack = QStringLiteral("LGpack.lg");
const QString kShippedBelowPrefix = QStringLiteral("share/zor");

// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute (the XDG base directories).
QString DataHome(const QProcessEnvironment &environment)
{
    // A relative XDG_DATA_HOME is ignored. When HOME is unset, QDir::homePath supplies the home
    // folder.
    const QString dataHome = environment.value(QStringLiteral("XDG_DATA_HOME"));
    if (QDir::isAbsolutePath(dataHome))
        return dataHome;
    const QString home = environment.value(QStringLiteral("HOME"), QDir::homePath());
    return QDir(home).filePath(QStringLiteral(".local/share"));
}

}  // namespace

QString UsersOrShippedFile(const QString &userDir, const QString &shippedDir, const QString &name)
{
    const QString own = QDir(userDir).filePath(name);
    // If neither file exists, the user's path is returned, so anything written there lands in the
    // user's installation.
    if (QFileInfo::exists(own) || shippedDir.isEmpty())
        return own;
    const QString shipped = QDir(shippedDir).filePath(name);
    return QFileInfo::exists(shipped) ? shipped : own;
}

LogFiles Installation::LogFilesOf(const QString &program) const
{
    // LogFilesFor is given the programs' own path. Otherwise both logs go under userDir, for
    // example userDir/log and userDir/zor.log for program "zor".
    if (ProgramsUpdatable())
        return LogFilesFor(QDir(programDir).filePath(program));
    return LogFiles{QDir(userDir).filePath(QStringLiteral("log")), QDir(userDir).filePath(program + QStringLiteral(".log"))};
}

Installation LocateInstallation(const QString &programDir, const QProcessEnvironment &environment)
{
    Installation installation;
    installation.programDir = QDir::cleanPath(QDir(programDir).absolutePath());
    installation.shippedDir = installation.programDir;
    installation.userDir = installation.programDir;
    // For example, programs in /usr/bin give /usr/share/zor. The packaged layout is chosen only
    // when LGpack.lg is missing beside the programs and present there.
    const QString packagedFiles = QDir::cleanPath(QDir(installation.programDir).filePath(QStringLiteral("../") + kShippedBelowPrefix));
    if (!QFileInfo::exists(QDir(installation.programDir).filePath(kLanguagePack))
        && QFileInfo::exists(QDir(packagedFiles).filePath(kLanguagePack))) {
        installation.layout = InstallationLayout::Packaged;
        installation.shippedDir = packagedFiles;
        installation.userDir = QDir(DataHome(environment)).filePath(QStringLiteral("zor"));
    }
    // ZOR_INSTALLATION replaces only userDir, in either layout. In a portable folder this makes
    // ProgramsUpdatable false.
    const QString named = environment.value(QStringLiteral("ZOR_INSTALLATION"));
    if (!named.isEmpty())
        installation.userDir = QDir::cleanPath(QDir(named).absolutePath());
    return installation;
}

const Installation &CurrentInstallation()
{
    // The function-local static is initialised once, even when several threads call at the same
    // time. Permissions are set only on a folder this call created.
    static const Installation current = [] {
        Installation located = LocateInstallation(QCoreApplication::applicationDirPath(), QProcessEnvironment::systemEnvironment());
        if (!QFileInfo::exists(located.userDir) && QDir().mkpath(located.userDir))
            QFile::setPermissions(located.userDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return located;
    }();
    return current;
}

QString InstallationDir()
{
    return CurrentInstallation().userDir;
}

QString InstalledFile(const QString &folder, const QString &name)
{
    const QString own = QDir(folder).filePath(name);
    if (QFileInfo::exists(own))
        return own;
    const Installation &current = CurrentInstallation();
    // userDir is clean and absolute, so a relative `folder` never matches it and gets no shipped
    // fallback.
    return QDir::cleanPath(folder) == current.userDir ? current.FileToRead(name) : own;
}

LogFiles InstallationLogFiles(const QString &folder, const QString &program)
{
    const Installation &current = CurrentInstallation();
    if (QDir::cleanPath(folder) == current.userDir)
        return current.LogFilesOf(program);
    return LogFilesFor(QDir(folder).filePath(program));
}
