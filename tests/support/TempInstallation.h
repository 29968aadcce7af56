#pragma once
// A throw-away installation folder: "bin/" for the programs and their files, beside which
// the run log makes "log/".

#include "shell/Installation.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TempInstallation {
public:
    TempInstallation();

    QString binDir() const;
    // binDir() as a portable installation: programs, shipped files and the user's in one folder.
    Installation portable() const;
    QString logDir() const;
    QString file(const QString &name) const;  // a path in binDir()
    void write(const QString &name, const QByteArray &content) const;
    QByteArray read(const QString &relativeToRoot) const;

private:
    QTemporaryDir root;
};
