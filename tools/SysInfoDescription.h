#pragma once
// The readable text form of a system information file. Dump and create are inverse: every
// file the programs accept dumps to a description that creates it again byte for byte.

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace sysinfotool {

// A section's content under the file name its description line gives it.
struct ContentFile {
    QString name;
    QByteArray content;
};

struct Dump {
    QString description;
    QList<ContentFile> files;
};

// nullopt when the programs cannot read the record of `file`.
std::optional<Dump> dumpDescription(const QByteArray &file);

struct Creation {
    QByteArray file;        // the system information file, when there are no errors
    QStringList errors;     // each names its line where it has one
    QStringList warnings;   // the file is made, but the programs will pass something over
};

// `description` is UTF-8 text; relative content paths in it resolve against `baseDir`.
Creation createFromDescription(const QByteArray &description, const QDir &baseDir);

// The description's keys and forms, for --help.
QString descriptionFormatHelp();

}  // namespace sysinfotool
