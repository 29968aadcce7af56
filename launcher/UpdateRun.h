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
// The update goes into the user's installation. A file that is up to date there, or (when the
// user's installation has none) among the files the programs were shipped with, is left alone.
// Programs are updated only where they lie in the user's installation: a program file the
// manifest lists is otherwise passed over with a line in the run log, since the package manager
// brings the programs.
//
// Run() blocks; the launcher calls it on a worker thread. The observer's functions are called
// on that thread.

#include "launcher/UpdateManifest.h"
#include "shell/Installation.h"

#include <QByteArray>
#include <QString>

#include <functional>

class FtpClient;
class IniFile;
struct TSysInfoRecord;

struct UpdateSettings {
    QString installDir;  // the user's installation, which the update brings up to date
    QString shippedDir;  // the files shipped with the programs; empty when there are none apart
    bool programsUpdatable = true;
    QString host;
    int port = 0;
    QString manifestName;  // empty when no terminal is installed
    QString user;
    QString password;
    QByteArray signingKey;  // a public key; empty: manifests are not signed

    // From the installation's record and its "Custom.ini" [update] "user", "password" and
    // "signkey" (64 hex digits). The manifest name is that of the terminal beside the programs,
    // else the administrators' terminal's. Throws DecodeError for a record field that does not
    // descramble.
    static UpdateSettings For(const Installation &installation, const TSysInfoRecord &record, const IniFile &customIni);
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
    static constexpr const char *kLauncher = "client";
    // The detached signature of a manifest is a file of this name beside it.
    static QString SignatureName(const QString &manifestName) { return manifestName + QStringLiteral(".sig"); }

    UpdateRun(UpdateSettings settings, UpdateObserver observer);

    UpdateOutcome Run();

    // The terminal installed in the folder: "zor", else "zor_admin", else empty.
    static QString TerminalProgram(const QString &programDir);
    // Whether a manifest name is one of the installation's programs (the terminals, the launcher).
    static bool IsProgram(const QString &name);

private:
    bool connect(FtpClient &ftp);
    std::optional<UpdateManifest> fetchManifest(FtpClient &ftp);
    std::optional<QByteArray> fetchWhole(FtpClient &ftp, const QString &remotePath, qint64 maxSize);
    bool signatureHolds(FtpClient &ftp, const QByteArray &manifest);
    bool updateFile(FtpClient &ftp, const ManifestEntry &entry);
    QString fileInEffect(const QString &name) const;
    bool replaceFile(FtpClient &ftp, const ManifestEntry &entry, qint64 size);
    void say(const QString &text) const;

    UpdateSettings m_settings;
    UpdateObserver m_observer;
};
