#include "shell/Installation.h"

#include <QCoreApplication>

TSysInfoRecord SysInfo{};
QString SysInfoPath;
QList<QImage> SysInfoImages;

QString InstallationDir()
{
    return QCoreApplication::applicationDirPath();
}
