/*
 * Runs one update check against the FTP server. UpdateSettings::For gathers the folders, the
 * server and account, the manifest belonging to the installed terminal and an optional signing
 * key. Run connects, fetches the manifest, verifies it when a key is set, and walks its entries in
 * order. Each entry whose file in effect is missing or has another checksum is downloaded into a
 * QSaveFile in the user's folder and committed only when length and MD5 match; the first failed
 * replacement stops the walk. Messages and progress go to the observer's optional callbacks, and
 * problems to the run log.
 */
#include "launcher/UpdateRun.h"

#include "launcher/FtpClient.h"
#include "shell/IniFile.h"
#include "shell/RunLog.h"
#include "sysinfo/SysInfo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString kUpdate = QStringLiteral("update");
// Defaults of the update server's account, kept for installations that do not set their own.
const QString kDefaultUser = QStringLiteral("zorupdate");
const QString kDefaultPassword = QStringLiteral("plimsoxtarun");
// A manifest larger than this is no manifest.
constexpr qint64 kMaxManifestSize = 16 * 1024 * 1024;

QFileDevice::Permissions executable()
{
    return QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
}

}  // namespace

UpdateSettings UpdateSettings::For(const Installation &installation, const TSysInfoRecord &record, const IniFile &customIni)
{
    UpdateSettings settings;
    settings.installDir = installation.userDir;
    if (installation.shippedDir != installation.userDir)
        settings.shippedDir = installation.shippedDir;
    settings.programsUpdatable = installation.ProgramsUpdatable();
    settings.host = DecodeField(record.updateHost);
    settings.port = record.updatePort;
    const QString terminal = UpdateRun::TerminalProgram(installation.programDir);
    // With neither terminal present, manifestName stays empty; Size then returns -1 for it, so the
    // run logs a missing manifest and updates nothing.
    if (terminal == QLatin1String(UpdateRun::kTerminal))
        settings.manifestName = DecodeField(record.terminalManifest);
    else if (terminal == QLatin1String(UpdateRun::kAdminTerminal))
        settings.manifestName = DecodeField(record.adminManifest);
    settings.user = customIni.ReadString(kUpdate, QStringLiteral("user"), kDefaultUser);
    settings.password = customIni.ReadString(kUpdate, QStringLiteral("password"), kDefaultPassword);
    // Without a signkey value signingKey stays empty, and fetchManifest then skips the signature
    // check.
    const QString key = customIni.ReadString(kUpdate, QStringLiteral("signkey"));
    if (!key.isEmpty()) {
        settings.signingKey = manifestsignature::PublicKeyFromHex(key);
        // A key that is set but unreadable must not turn checking off.
        if (settings.signingKey.isEmpty())
            settings.signingKey = QByteArray(manifestsignature::kPublicKeySize, '\0');
    }
    return settings;
}

UpdateRun::UpdateRun(UpdateSettings settings, UpdateObserver observer)
    : m_settings(std::move(settings))
    , m_observer(std::move(observer))
{
}

QString UpdateRun::TerminalProgram(const QString &programDir)
{
    // kTerminal is looked for first, so a folder holding both programs counts as the plain
    // terminal.
    for (const char *program : {kTerminal, kAdminTerminal})
        if (QFileInfo::exists(QDir(programDir).filePath(QLatin1String(program))))
            return QLatin1String(program);
    return {};
}

bool UpdateRun::IsProgram(const QString &name)
{
    const QString fileName = QFileInfo(name).fileName();
    // Only the last path component is compared, so a terminal in a subfolder counts as a program
    // too.
    return fileName == QLatin1String(kTerminal) || fileName == QLatin1String(kAdminTerminal) || fileName == QLatin1String(kLauncher);
}

QString UpdateRun::fileInEffect(const QString &name) const
{
    return UsersOrShippedFile(m_settings.installDir, m_settings.shippedDir, name);
}

void UpdateRun::say(const QString &text) const
{
    if (m_observer.message)
        m_observer.message(text);
}

UpdateOutcome UpdateRun::Run()
{
    FtpClient ftp(m_settings.host, m_settings.port, m_settings.user, m_settings.password);
    if (!connect(ftp))
        return UpdateOutcome::ServerUnreachable;
    // A missing, unsigned or unreadable manifest still ends as Checked; only a failed login gives
    // ServerUnreachable.
    if (const std::optional<UpdateManifest> manifest = fetchManifest(ftp)) {
        for (const QString &refusal : manifest->refusals)
            WriteLog(QStringLiteral("update: manifest row refused, ") + refusal);
        // Entries run in manifest order, and the break leaves every later entry untouched once one
        // replacement fails.
        for (const ManifestEntry &entry : manifest->entries)
            if (!updateFile(ftp, entry))
                break;
    }
    say(QStringLiteral("Check finished."));
    return UpdateOutcome::Checked;
}

bool UpdateRun::connect(FtpClient &ftp)
{
    say(QStringLiteral("Connect to server..."));
    if (ftp.Connect())
        return true;
    WriteLog(QStringLiteral("update: cannot log in to %1:%2: %3").arg(m_settings.host).arg(m_settings.port).arg(ftp.lastError()));
    return false;
}

// The whole file, when the server announces its size and sends exactly that many bytes.
std::optional<QByteArray> UpdateRun::fetchWhole(FtpClient &ftp, const QString &remotePath, qint64 maxSize)
{
    const qint64 size = ftp.Size(remotePath);
    // A size of 0 counts as missing, so an empty file is never fetched; a 20 MB manifest exceeds
    // kMaxManifestSize and is not downloaded either.
    if (size <= 0 || size > maxSize)
        return std::nullopt;
    QByteArray bytes;
    if (m_observer.transferStarted)
        m_observer.transferStarted(size);
    // `size` serves as maxSize, so more bytes than announced abort the download, and fewer are
    // caught by the length check below.
    const bool ok = ftp.Download(remotePath, bytes, size, m_observer.transferProgress);
    if (m_observer.transferEnded)
        m_observer.transferEnded();
    if (!ok || bytes.size() != size)
        return std::nullopt;
    return bytes;
}

std::optional<UpdateManifest> UpdateRun::fetchManifest(FtpClient &ftp)
{
    say(QStringLiteral("Checking for application update..."));
    const std::optional<QByteArray> bytes = fetchWhole(ftp, m_settings.manifestName, kMaxManifestSize);
    if (!bytes) {
        WriteLog(QStringLiteral("update: no manifest \"%1\" on the server").arg(m_settings.manifestName));
        return std::nullopt;
    }
    // The check comes after the download but before parsing, so the rows of a manifest that fails
    // it are never read.
    if (!m_settings.signingKey.isEmpty() && !signatureHolds(ftp, *bytes)) {
        WriteLog(QStringLiteral("update: the manifest \"%1\" has no valid signature; nothing is updated").arg(m_settings.manifestName));
        return std::nullopt;
    }
    try {
        return UpdateManifest::FromBytes(*bytes);
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("update: unreadable manifest: ") + ErrorText(error));
        return std::nullopt;
    }
}

bool UpdateRun::signatureHolds(FtpClient &ftp, const QByteArray &manifest)
{
    // The signature file is fetched whole, at most kSignatureSize bytes; Verify then refuses any
    // other length.
    const std::optional<QByteArray> signature = fetchWhole(ftp, SignatureName(m_settings.manifestName), manifestsignature::kSignatureSize);
    return signature && manifestsignature::Verify(manifest, *signature, m_settings.signingKey);
}

// False stops the run: the download of a file that should change failed.
bool UpdateRun::updateFile(FtpClient &ftp, const ManifestEntry &entry)
{
    const QString local = fileInEffect(entry.name);
    // The file in effect may be the shipped one; when its checksum already matches, nothing is
    // written to the user's folder.
    if (QFileInfo::exists(local) && FileCheckSum(local) == entry.checkSum)
        return true;
    // When programs are not updatable they are skipped even if their checksum differs, and the run
    // goes on.
    if (!m_settings.programsUpdatable && IsProgram(entry.name)) {
        WriteLog(QStringLiteral("update: \"%1\" is a program, which the package manager brings; not updated").arg(entry.name));
        return true;
    }
    const qint64 size = ftp.Size(entry.remotePath);
    // A file missing on the server is logged and skipped; the run continues with the next entry.
    if (size <= 0) {
        WriteLog(QStringLiteral("update: \"%1\" is not on the server; skipped").arg(entry.remotePath));
        return true;
    }
    // transferStarted and transferEnded pair up around the download whatever its result.
    if (m_observer.transferStarted)
        m_observer.transferStarted(size);
    const bool replaced = replaceFile(ftp, entry, size);
    if (m_observer.transferEnded)
        m_observer.transferEnded();
    return replaced;
}

bool UpdateRun::replaceFile(FtpClient &ftp, const ManifestEntry &entry, qint64 size)
{
    // Writing always goes to installDir, even when the file in effect came from the shipped
    // folder.
    const QString local = QDir(m_settings.installDir).filePath(entry.name);
    const QFileInfo old(fileInEffect(entry.name));
    // A folder of the shipped files gets its counterpart in the user's installation.
    if (old.exists() && !QFileInfo::exists(QFileInfo(local).path()))
        QDir().mkpath(QFileInfo(local).path());
    // QSaveFile writes to a temporary file and replaces `local` only on commit, so a failed
    // download leaves the old file as it was.
    QSaveFile file(local);
    if (!file.open(QIODevice::WriteOnly)) {
        WriteLog(QStringLiteral("update: cannot write \"%1\": %2").arg(local, file.errorString()));
        return false;
    }
    QCryptographicHash md5(QCryptographicHash::Md5);
    qint64 written = 0;
    const bool downloaded = ftp.Download(entry.remotePath, [&](const char *data, size_t count) {
        md5.addData(QByteArrayView(data, qsizetype(count)));
        written += qint64(count);
        // A short write makes the sink answer false, which aborts the transfer.
        return file.write(data, qint64(count)) == qint64(count);
    }, m_observer.transferProgress);
    // The first failing test names the logged reason: transfer error, then length, then MD5.
    QString failure;
    if (!downloaded)
        failure = ftp.lastError();
    else if (written != size)
        failure = QStringLiteral("%1 bytes instead of %2").arg(written).arg(size);
    else if (CheckSumText(md5.result()) != entry.checkSum)
        failure = QStringLiteral("its checksum is not the manifest's");
    if (failure.isEmpty()) {
        // The new file keeps the old one's permissions; a terminal arriving new can run.
        if (old.exists())
            file.setPermissions(old.permissions());
        else if (IsProgram(entry.name))
            file.setPermissions(file.permissions() | executable());
        // commit can still fail, for example when the temporary file cannot take the target's
        // place; its error text becomes the failure.
        if (file.commit())
            return true;
        failure = file.errorString();
    } else {
        // Cancelling discards the temporary file, so a partly downloaded or mismatched file never
        // replaces the old one.
        file.cancelWriting();
    }
    WriteLog(QStringLiteral("update: \"%1\" not replaced: %2").arg(entry.remotePath, failure));
    return false;
}
