// mkmanifest: publishes an update. Builds the manifest of a folder that mirrors an installation
// (scrambled names and folders, checksums), signs it when given a signing key, and makes the
// key pair whose public half installations put in "Custom.ini" [update] "signkey".

#include "launcher/UpdateManifest.h"
#include "sysinfo/SysInfo.h"
#include "tools/CdsToolIo.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QSaveFile>

namespace {

const QString kProgram = "mkmanifest";

const char *const kUsage = R"(Usage:
  mkmanifest [--folder REMOTE] [--sign KEYFILE] FOLDER MANIFEST
      Writes the update manifest MANIFEST listing every file below FOLDER by its
      path relative to FOLDER. On the update server the files lie below the
      folder REMOTE (for example "zor/"; empty: the login folder), as they lie
      below FOLDER. With --sign, also writes MANIFEST.sig, the manifest's
      signature with the secret key in KEYFILE.
  mkmanifest keygen KEYFILE
      Makes a key pair: writes the secret key to KEYFILE (readable by its owner
      only) and prints the public key, the "signkey" of the installations.
  mkmanifest --help
      Shows this text.

Exit status: 0 done, 1 failed, 2 wrong arguments.
)";

// Writes through QSaveFile, so an existing file is replaced only when commit succeeds.
// Permissions, when given, are set before the commit, as for the owner-only secret key file.
bool writeFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions = {})
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    if (permissions)
        file.setPermissions(permissions);
    return file.commit();
}

// Walks every file below the folder, hidden ones and those in subfolders included. It skips the
// manifest and its .sig by absolute path, so a manifest written inside the folder it lists does
// not list itself.
QList<ManifestEntry> entriesOf(const QString &folder, const QString &remoteFolder, const QString &manifestPath)
{
    QList<ManifestEntry> entries;
    const QDir root(QFileInfo(folder).absoluteFilePath());
    const QString skipped = QFileInfo(manifestPath).absoluteFilePath();
    QDirIterator files(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (QFileInfo(path).absoluteFilePath() == skipped || QFileInfo(path).absoluteFilePath() == skipped + ".sig")
            continue;
        // The remote path is remoteFolder prefixed exactly as given, so the remote folder needs
        // its own trailing slash. For example "pub/" and "bin/a.dll" give "pub/bin/a.dll".
        const QString name = root.relativeFilePath(path);
        entries.append({name, remoteFolder + name, FileCheckSum(path)});
    }
    // Sorting by name makes the order independent of the directory walk, so the same folder gives
    // the same manifest bytes and signature.
    std::sort(entries.begin(), entries.end(), [](const ManifestEntry &a, const ManifestEntry &b) { return a.name < b.name; });
    return entries;
}

int make(const QString &folder, const QString &manifestPath, const QString &remoteFolder, const QString &keyFile)
{
    if (!QFileInfo(folder).isDir())
        return cdstool::fail(kProgram, QString("%1 is no folder").arg(folder));
    // The key file holds hex text that must decode, after trimming, to exactly kSecretKeySize
    // bytes. Otherwise the tool fails before anything is written.
    QByteArray secretKey;
    if (!keyFile.isEmpty()) {
        const auto key = cdstool::readFile(kProgram, keyFile);
        if (!key)
            return cdstool::kFailed;
        secretKey = QByteArray::fromHex(key->trimmed());
        if (secretKey.size() != manifestsignature::kSecretKeySize)
            return cdstool::fail(kProgram, QString("%1 holds no secret key").arg(keyFile));
    }
    const QList<ManifestEntry> entries = entriesOf(folder, remoteFolder, manifestPath);
    const QByteArray manifest = UpdateManifest::ToBytes(entries);
    if (!writeFile(manifestPath, manifest))
        return cdstool::fail(kProgram, QString("cannot write %1").arg(manifestPath));
    // The signature covers the exact bytes just written and is made only when a key was read. If
    // writing the .sig fails, the manifest already written stays.
    if (!secretKey.isEmpty() && !writeFile(manifestPath + ".sig", manifestsignature::Sign(manifest, secretKey)))
        return cdstool::fail(kProgram, QString("cannot write %1.sig").arg(manifestPath));
    cdstool::out() << entries.size() << " files" << Qt::endl;
    return 0;
}

int makeKeys(const QString &keyFile)
{
    // The secret key is saved as hex plus a newline, readable and writable by its owner only. Only
    // the public key goes to standard output.
    const auto [publicKey, secretKey] = manifestsignature::NewKeyPair();
    if (!writeFile(keyFile, secretKey.toHex() + '\n', QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return cdstool::fail(kProgram, QString("cannot write %1").arg(keyFile));
    cdstool::out() << QString::fromLatin1(publicKey.toHex()) << Qt::endl;
    return 0;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    auto arguments = cdstool::argumentsUnlessHelp(application, kUsage);
    if (!arguments)
        return 0;
    // "keygen" counts as the command only as the first of exactly two arguments.
    if (arguments->size() == 2 && arguments->first() == "keygen")
        return makeKeys(arguments->last());
    QString remoteFolder;
    QString keyFile;
    // Options are taken from the front while more than two arguments remain, so they must come
    // before FOLDER and MANIFEST. A repeated option overwrites the earlier value. Anything other
    // than two arguments left prints the usage with the usage-error status.
    while (arguments->size() > 2 && (arguments->first() == "--folder" || arguments->first() == "--sign")) {
        const QString option = arguments->takeFirst();
        (option == "--folder" ? remoteFolder : keyFile) = arguments->takeFirst();
    }
    if (arguments->size() == 2)
        return make(arguments->first(), arguments->last(), remoteFolder, keyFile);
    cdstool::err() << kUsage;
    return cdstool::kUsageError;
}
