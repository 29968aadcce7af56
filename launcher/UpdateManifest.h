#pragma once
// The update manifest: one row per file of the installation, with its name relative to the
// installation folder and the folder it has on the update server (both scrambled), and the
// checksum the installed file must have.
//
// Names come from the server, so a name that would leave the installation folder (absolute,
// "..", empty) is refused: its row is kept out, and the reason listed for the log.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

struct ManifestEntry {
    QString name;        // relative to the installation folder, '/'-separated
    QString remotePath;  // on the update server: the row's folder followed by its name
    QString checkSum;
};

struct UpdateManifest {
    QList<ManifestEntry> entries;
    QStringList refusals;  // one text per row kept out

    // Throws DataSetError for bytes that are no manifest.
    static UpdateManifest FromBytes(const QByteArray &packet);
    // The packet an operator publishes for these entries (names in the clear here).
    static QByteArray ToBytes(const QList<ManifestEntry> &entries);
};

// Whether `name` is a path inside the installation folder: relative, not empty, no "..".
bool IsSafeRelativeName(const QString &name);

// The detached signature of a manifest, with libsodium's Ed25519 keys.
namespace manifestsignature {
constexpr int kPublicKeySize = 32;
constexpr int kSecretKeySize = 64;
constexpr int kSignatureSize = 64;

// A public key from its 64 hex digits; empty when the text is no key.
QByteArray PublicKeyFromHex(const QString &hex);
bool Verify(const QByteArray &manifest, const QByteArray &signature, const QByteArray &publicKey);
QByteArray Sign(const QByteArray &manifest, const QByteArray &secretKey);
// A new key pair: public key, secret key.
std::pair<QByteArray, QByteArray> NewKeyPair();
}  // namespace manifestsignature
