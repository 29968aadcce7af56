#pragma once
// Settings files in the Windows profile syntax: "[section]" lines and "key=value" lines.
//
// Section and key names compare without letter case; a missing file, section or key reads
// as its default; integers are decimal text and an invalid one reads as the default;
// booleans are integers (0 false, any other true) written as "1" or "0". Every write goes
// to disk at once and keeps the other lines, their order and their comments. Files
// written on Windows are GBK; a file is read as UTF-8 when it is valid UTF-8, else as GBK,
// and written back in the encoding it was read in.

#include <QString>

class IniFile {
public:
    explicit IniFile(QString path);

    const QString &path() const { return filePath; }

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;

    // False when the file could not be written; the file is then unchanged.
    bool WriteString(const QString &section, const QString &key, const QString &value);
    bool WriteInteger(const QString &section, const QString &key, int value);
    bool WriteBool(const QString &section, const QString &key, bool value);

private:
    QString filePath;
};
