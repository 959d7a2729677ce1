#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace loomia::updates {

// Ed25519 signatures over whole release archives (OpenSSL).  Keys are the
// raw 32-byte forms; signatures are 64 bytes.
struct Ed25519KeyPair {
    QByteArray privateKey;
    QByteArray publicKey;
};

Ed25519KeyPair generateEd25519KeyPair();
// None when the private key is not a valid 32-byte key.
std::optional<QByteArray> signEd25519(const QByteArray& privateKey, const QByteArray& message);
// The public key that belongs to a private key; none when it is not valid.
std::optional<QByteArray> ed25519PublicKey(const QByteArray& privateKey);

// True only for a valid signature of these bytes by this key; a key or
// signature of the wrong size is simply false.
bool verifyEd25519(const QByteArray& publicKey, const QByteArray& signature, const char* data, qint64 size);

// The same for a file, read through a memory map.
bool verifyEd25519File(const QByteArray& publicKey, const QByteArray& signature, const QString& path);

} // namespace loomia::updates
