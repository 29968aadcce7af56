#pragma once
// One run of the update: log in to the update server, fetch the manifest of the installed
// terminal, and bring every listed file up to date. The run says whether it reached the server,
// so that the launcher can tell the user it starts the installed version unchecked; every later
// failure ends the run quietly. What happened goes to the run log.
//
// A file is downloaded beside its target, its checksum compared with the manifest, and only
// then moved over the old one, so a failed or wrong download never leaves a broken file. When
// the installation has a signing key, the manifest counts only with a valid signature.
//
// Run() blocks; the launcher calls it on a worker thread. The observer's functions are called
// on that thread.

#include "launcher/UpdateManifest.h"

#include <QByteArray>
#include <QString>

#include <functional>

class FtpClient;
class IniFile;
struct TSysInfoRecord;

struct UpdateSettings {
    QString installDir;
    QString host;
    int port = 0;
    QString manifestName;  // empty when no terminal is installed
    QString user;
    QString password;
    QByteArray signingKey;  // a public key; empty: manifests are not signed

    // From the installation's record and its "Custom.ini" [update] "user", "password" and
    // "signkey" (64 hex digits). The manifest name is the terminal's, else the administrators'
    // terminal's. Throws DecodeError for a record field that does not descramble.
    static UpdateSettings For(const QString &installDir, const TSysInfoRecord &record, const IniFile &customIni);
};

struct UpdateObserver {
    std::function<void(const QString &)> message;
    std::function<void(qint64 size)> transferStarted;
    std::function<void(qint64 received)> transferProgress;
    std::function<void()> transferEnded;
};

enum class UpdateOutcome {
    Checked,            // logged in: whatever the manifest listed and could be fetched is up to date
    ServerUnreachable,  // no connection or no login: nothing was checked
};

class UpdateRun {
public:
    static constexpr const char *kTerminal = "zor";
    static constexpr const char *kAdminTerminal = "zor_admin";
    // The detached signature of a manifest is a file of this name beside it.
    static QString SignatureName(const QString &manifestName) { return manifestName + QStringLiteral(".sig"); }

    UpdateRun(UpdateSettings settings, UpdateObserver observer);

    UpdateOutcome Run();

    // The terminal installed in the folder: "zor", else "zor_admin", else empty.
    static QString TerminalProgram(const QString &installDir);

private:
    bool connect(FtpClient &ftp);
    std::optional<UpdateManifest> fetchManifest(FtpClient &ftp);
    std::optional<QByteArray> fetchWhole(FtpClient &ftp, const QString &remotePath, qint64 maxSize);
    bool signatureHolds(FtpClient &ftp, const QByteArray &manifest);
    bool updateFile(FtpClient &ftp, const ManifestEntry &entry);
    bool replaceFile(FtpClient &ftp, const ManifestEntry &entry, qint64 size);
    void say(const QString &text) const;

    UpdateSettings m_settings;
    UpdateObserver m_observer;
};
