/*
 * Reads and writes the update manifest as a ClientDataSet packet, and signs or checks its bytes
 * with libsodium. FromBytes decodes each row's name and folder, turns backslashes into slashes and
 * keeps only names IsSafeRelativeName accepts, recording each other row as a refusal. ToBytes is
 * its reverse, recovering each folder from the remote path. The signature functions start
 * libsodium before use and work on the manifest's raw bytes, so a signature covers the packet
 * exactly as sent.
 */
#include "launcher/UpdateManifest.h"

#include "dataset/ClientDataSet.h"
#include "dataset/DataSetError.h"
#include "sysinfo/AnsiText.h"
#include "sysinfo/SysInfo.h"

#include <sodium.h>

#include <mutex>

namespace {

const QString kName = QStringLiteral("Fname");
const QString kPath = QStringLiteral("Fpath");
const QString kCheckSum = QStringLiteral("FcheckSum");

QString decoded(const QString &scrambled)
{
    return ansi::toUnicode(Decode(scrambled.toLatin1()));
}

void initialiseSodiumOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // A throw from call_once leaves the flag unset, so the next call tries to start libsodium
        // again.
        if (sodium_init() < 0)
            throw std::runtime_error("libsodium cannot start");
    });
}

}  // namespace

bool IsSafeRelativeName(const QString &name)
{
    // A drive letter would be absolute where manifests are written.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':'))
        || name.contains(QChar(0)))
        return false;
    // Example: "bin/app" passes; "bin//app", "./app" and "a/../b" fail on an empty, "." or ".."
    // segment, and a trailing slash fails on its empty last segment.
    for (const QString &segment : name.split(QLatin1Char('/')))
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    return true;
}

UpdateManifest UpdateManifest::FromBytes(const QByteArray &packet)
{
    ClientDataSet rows;
    rows.SetData(packet);
    UpdateManifest manifest;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        QString name;
        try {
            // Manifests made on Windows separate folders with backslashes.
            name = decoded(rows.FieldByName(kName).AsString()).replace(QLatin1Char('\\'), QLatin1Char('/'));
            const QString folder = decoded(rows.FieldByName(kPath).AsString());
            if (!IsSafeRelativeName(name)) {
                manifest.refusals.append(QStringLiteral("a name outside the installation: \"%1\"").arg(name));
                continue;
            }
            // remotePath is the folder and name joined with no separator added between them.
            manifest.entries.append({name, folder + name, rows.FieldByName(kCheckSum).AsString()});
        } catch (const DecodeError &error) {
            // A row that cannot be decoded is listed by its record number, and the rows after it
            // are still read.
            manifest.refusals.append(QStringLiteral("an unreadable name in row %1: %2").arg(rows.RecNo()).arg(QString::fromUtf8(error.what())));
        }
    }
    return manifest;
}

QByteArray UpdateManifest::ToBytes(const QList<ManifestEntry> &entries)
{
    ClientDataSet rows;
    rows.CreateDataSet({{kName, FieldType::String, 255, {}, {}}, {kPath, FieldType::String, 255, {}, {}},
                        {kCheckSum, FieldType::String, 64, {}, {}}});
    for (const ManifestEntry &entry : entries) {
        // The folder is what is left once the name's length is cut from the end, e.g.
        // "upd/bin/app" with name "bin/app" gives "upd/".
        const QString folder = entry.remotePath.left(entry.remotePath.size() - entry.name.size());
        rows.AppendRecord({QString::fromLatin1(Encode(ansi::fromUnicode(entry.name))),
                           QString::fromLatin1(Encode(ansi::fromUnicode(folder))), entry.checkSum});
    }
    rows.MergeChangeLog();
    return rows.Data();
}

namespace manifestsignature {

QByteArray PublicKeyFromHex(const QString &hex)
{
    const QByteArray key = QByteArray::fromHex(hex.trimmed().toLatin1());
    // The round trip through toHex refuses text that fromHex would read with characters skipped;
    // upper-case digits pass because the comparison is with the lowered text.
    return key.size() == kPublicKeySize && key.toHex() == hex.trimmed().toLower().toLatin1() ? key : QByteArray();
}

bool Verify(const QByteArray &manifest, const QByteArray &signature, const QByteArray &publicKey)
{
    initialiseSodiumOnce();
    // Wrong sizes are refused before libsodium sees the buffers, which it reads at fixed lengths.
    if (signature.size() != kSignatureSize || publicKey.size() != kPublicKeySize)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       reinterpret_cast<const unsigned char *>(manifest.constData()), quint64(manifest.size()),
                                       reinterpret_cast<const unsigned char *>(publicKey.constData()))
           == 0;
}

QByteArray Sign(const QByteArray &manifest, const QByteArray &secretKey)
{
    initialiseSodiumOnce();
    if (secretKey.size() != kSecretKeySize)
        throw std::invalid_argument("a signing key has 64 bytes");
    QByteArray signature(kSignatureSize, '\0');
    // The null length pointer is accepted; the signature always fills all kSignatureSize bytes.
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(manifest.constData()), quint64(manifest.size()),
                         reinterpret_cast<const unsigned char *>(secretKey.constData()));
    return signature;
}

std::pair<QByteArray, QByteArray> NewKeyPair()
{
    initialiseSodiumOnce();
    QByteArray publicKey(kPublicKeySize, '\0');
    QByteArray secretKey(kSecretKeySize, '\0');
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(publicKey.data()), reinterpret_cast<unsigned char *>(secretKey.data()));
    return {publicKey, secretKey};
}

}  // namespace manifestsignature
