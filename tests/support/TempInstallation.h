#pragma once
// A throw-away installation folder: "bin/" for the programs and their files, beside which
// the run log makes "log/".

#include "URecord.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QTemporaryDir>

struct PictureSection {
    QByteArray kind;
    QByteArray content;
};

// A system information file: the record behind a canonical head, then the sections.
QByteArray SysInfoFileBytes(const TSysInfoRecord &record, const QList<PictureSection> &sections = {});

// Stores `text` scrambled in a record field.
void SetField(char *field, std::size_t capacity, const QString &text);
template <std::size_t N>
void SetField(char (&field)[N], const QString &text) { SetField(field, N, text); }

QByteArray ImageBytes(const QImage &image, const char *format);

class TempInstallation {
public:
    TempInstallation();

    QString binDir() const;
    QString logDir() const;
    QString file(const QString &name) const;  // a path in binDir()
    void write(const QString &name, const QByteArray &content) const;
    QByteArray read(const QString &relativeToRoot) const;

private:
    QTemporaryDir root;
};
