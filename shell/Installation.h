#pragma once
// The terminal's installation: where its files are, and the system information it was branded
// with.
//
// Two layouts, and LocateInstallation is the one place that decides which is in force:
// - portable: a folder holds the programs and every file beside them, and the programs write
//   there too (a build's bin/, which development, the tests and the demonstration script use);
// - packaged: the programs in PREFIX/bin, the files the package shipped in PREFIX/share/zor, read
//   and never written; each user's own installation in the XDG data folder ($XDG_DATA_HOME/zor,
//   ~/.local/share/zor by default) holds what the programs write (zor.ini, charts.json, ...), the
//   run log, the operator's files (sysinfo.qv, sysinfomn.qv, Custom.ini) and what the launcher's
//   updates bring.
// In both, a file of the user's installation takes precedence over a shipped one of the same
// name, and the environment variable ZOR_INSTALLATION names another user installation (the
// demo's) in place of the usual one.

#include "shell/RunLog.h"
#include "sysinfo/URecord.h"

#include <QImage>
#include <QList>
#include <QProcessEnvironment>
#include <QString>

enum class InstallationLayout { Portable, Packaged };

// The file `name` of the user's installation when it is there, else the shipped one when it is
// there (no shipped folder: none), else the place in the user's installation where it belongs.
QString UsersOrShippedFile(const QString &userDir, const QString &shippedDir, const QString &name);

struct Installation {
    InstallationLayout layout = InstallationLayout::Portable;
    QString programDir;  // the programs; the launcher starts the terminal from here
    QString shippedDir;  // the files the programs came with
    QString userDir;     // the user's own installation

    // The user's file, else the shipped one (UsersOrShippedFile).
    QString FileToRead(const QString &name) const { return UsersOrShippedFile(userDir, shippedDir, name); }
    // Updates replace programs only where the programs are the user's own files.
    bool ProgramsUpdatable() const { return programDir == userDir; }
    // The run log and the debug log of `program`: beside the programs' folder as "log/" when the
    // programs lie in the user's installation, else in the user's installation.
    LogFiles LogFilesOf(const QString &program) const;
};

// The installation of programs in `programDir`. A folder holding the language pack "LGpack.lg"
// is portable; programs whose PREFIX/share/zor holds it run from a package; any other folder is
// portable. Reads XDG_DATA_HOME, HOME and ZOR_INSTALLATION from `environment`.
Installation LocateInstallation(const QString &programDir, const QProcessEnvironment &environment);

// The running program's installation, located once; the user's installation is made (mode 0700)
// when it does not exist yet.
const Installation &CurrentInstallation();

// The running program's own installation folder: where it writes and the operator's files are.
QString InstallationDir();

// The file `name` that the programs read from the installation folder `folder`: the one there
// when it exists; for the running program's installation, else the shipped one.
QString InstalledFile(const QString &folder, const QString &name);

// The run log and debug log of `program` for the installation folder `folder`.
LogFiles InstallationLogFiles(const QString &folder, const QString &program);

// The record read from SysInfoPath; all zero until loaded.
extern TSysInfoRecord SysInfo;
// The file the record came from: "sysinfo.qv" at start, the account kind's file after login.
extern QString SysInfoPath;
// The pictures of "sysinfo.qv": icon, login, main window and launcher pictures, in that order.
extern QList<QImage> SysInfoImages;
