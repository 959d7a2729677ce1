/*
 * Wraps OpenSSL's one-shot Ed25519 signing and verification for raw 32-byte keys and 64-byte
 * signatures. Each call builds its key and digest context from raw bytes, and unique_ptr deleters
 * free them on every return path. No state is kept between calls. Failures come back as empty
 * arrays, an empty optional or false, with no message.
 */
#include "updates/framework/Ed25519.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>

namespace loomia::updates {

namespace {

constexpr int keySize = 32;
constexpr int signatureSize = 64;

// Deleters for the OpenSSL objects, so that early returns do not leak them.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct KeyContextFree {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

const unsigned char* bytes(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}

// Reads the raw key into a 32-byte buffer; a failed read or any other length gives an empty array.
QByteArray rawKey(EVP_PKEY* key, bool isPrivate) {
    QByteArray raw(keySize, '\0');
    size_t length = keySize;
    auto* out = reinterpret_cast<unsigned char*>(raw.data());
    const int ok = isPrivate ? EVP_PKEY_get_raw_private_key(key, out, &length)
                             : EVP_PKEY_get_raw_public_key(key, out, &length);
    return ok == 1 && length == keySize ? raw : QByteArray();
}

Key privateKeyFrom(const QByteArray& privateKey) {
    if (privateKey.size() != keySize) {
        return nullptr;
    }
    // A key of the wrong size never reaches OpenSSL; a rejected key comes back as a null pointer.
    return Key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytes(privateKey), keySize));
}

} // namespace

Ed25519KeyPair generateEd25519KeyPair() {
    std::unique_ptr<EVP_PKEY_CTX, KeyContextFree> context(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    EVP_PKEY* made = nullptr;
    // On failure both halves of the pair are empty arrays.
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &made) != 1) {
        return {};
    }
    const Key key(made);
    // Both halves come from the same generated key.
    return {rawKey(key.get(), true), rawKey(key.get(), false)};
}

std::optional<QByteArray> ed25519PublicKey(const QByteArray& privateKey) {
    const Key key = privateKeyFrom(privateKey);
    if (!key) {
        return std::nullopt;
    }
    return rawKey(key.get(), false);
}

std::optional<QByteArray> signEd25519(const QByteArray& privateKey, const QByteArray& message) {
    const Key key = privateKeyFrom(privateKey);
    const Context context(EVP_MD_CTX_new());
    // Ed25519 takes no separate digest, hence the null digest arguments and the one-shot
    // EVP_DigestSign over the whole message.
    if (!key || !context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return std::nullopt;
    }
    QByteArray signature(signatureSize, '\0');
    size_t length = signatureSize;
    // A signature of any length other than 64 bytes counts as failure.
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       bytes(message), static_cast<size_t>(message.size())) != 1 ||
        length != signatureSize) {
        return std::nullopt;
    }
    return signature;
}

bool verifyEd25519(const QByteArray& publicKey, const QByteArray& signature, const char* data, qint64 size) {
    // Wrong sizes and negative lengths are rejected before any OpenSSL object is made.
    if (publicKey.size() != keySize || signature.size() != signatureSize || size < 0) {
        return false;
    }
    const Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(publicKey), keySize));
    const Context context(EVP_MD_CTX_new());
    // A key OpenSSL refuses gives false, the same answer as a bad signature.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return false;
    }
    return EVP_DigestVerify(context.get(), bytes(signature), signatureSize,
                            reinterpret_cast<const unsigned char*>(data), static_cast<size_t>(size)) == 1;
}

bool verifyEd25519File(const QByteArray& publicKey, const QByteArray& signature, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const qint64 size = file.size();
    // An empty file is verified as the empty message without mapping it.
    if (size == 0) {
        return verifyEd25519(publicKey, signature, "", 0);
    }
    // Ed25519 hashes the whole message twice, so it needs all of it at once.
    const uchar* mapped = file.map(0, size);
    if (mapped == nullptr) {
        return false;
    }
    const bool valid = verifyEd25519(publicKey, signature, reinterpret_cast<const char*>(mapped), size);
    // The map is released before the verdict is returned.
    file.unmap(const_cast<uchar*>(mapped));
    return valid;
}

} // namespace loomia::updates
