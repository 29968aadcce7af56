#pragma once
// The terminal's installation: the folder beside the programs and the system information
// it was branded with.

#include "sysinfo/URecord.h"

#include <QImage>
#include <QList>
#include <QString>

// The running program's folder, where its settings and data files live.
QString InstallationDir();

// The record read from SysInfoPath; all zero until loaded.
extern TSysInfoRecord SysInfo;
// The file the record came from: "sysinfo.qv" at start, the account kind's file after login.
extern QString SysInfoPath;
// The pictures of "sysinfo.qv": icon, login, main window and launcher pictures, in that order.
extern QList<QImage> SysInfoImages;
