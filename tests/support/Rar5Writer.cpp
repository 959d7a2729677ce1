#include "support/Rar5Writer.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <stdexcept>

namespace loomia::test {

namespace {

using Bytes = std::string;
using Block16 = std::array<unsigned char, 16>;

constexpr std::string_view signature{"Rar!\x1a\x07\x01\x00", 8};

enum HeaderType : std::uint64_t { mainHeader = 1, fileHeader = 2, encryptionHeader = 4, endHeader = 5 };
constexpr std::uint64_t hasExtraArea = 0x0001;
constexpr std::uint64_t hasDataArea = 0x0002;
constexpr std::uint64_t dataFromPreviousVolume = 0x0008;
constexpr std::uint64_t dataInNextVolume = 0x0010;
constexpr std::uint64_t archiveIsVolume = 0x0001;
constexpr std::uint64_t volumeNumberPresent = 0x0002;
constexpr std::uint64_t notLastVolume = 0x0001;
constexpr std::uint64_t fileIsDirectory = 0x0001;
constexpr std::uint64_t fileHasUnixTime = 0x0002;
constexpr std::uint64_t fileHasCrc = 0x0004;
constexpr std::uint64_t hostUnix = 1;
constexpr std::uint64_t extraFileEncryption = 0x01;
constexpr std::uint64_t passwordCheckPresent = 0x0001;

// Variable-length integer: 7 bits per byte, lowest first, high bit = more.
void putVint(Bytes& out, std::uint64_t value) {
    do {
        unsigned char byte = value & 0x7f;
        value >>= 7;
        if (value != 0) {
            byte |= 0x80;
        }
        out.push_back(static_cast<char>(byte));
    } while (value != 0);
}

void putUint32(Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

template <std::size_t N> void putBytes(Bytes& out, const std::array<unsigned char, N>& bytes) {
    out.append(reinterpret_cast<const char*>(bytes.data()), N);
}

std::uint32_t crc32Of(std::string_view data) {
    return static_cast<std::uint32_t>(
        ::crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

template <std::size_t N> std::array<unsigned char, N> randomBytes() {
    std::array<unsigned char, N> bytes{};
    if (RAND_bytes(bytes.data(), N) != 1) {
        throw std::runtime_error("RAND_bytes failed");
    }
    return bytes;
}

// A whole header block: CRC32, size, then type, flags, optional sizes,
// the type's own fields and the extra area.
Bytes headerBlock(std::uint64_t type, std::uint64_t flags, const Bytes& fields, const Bytes& extra = {},
                  std::optional<std::uint64_t> dataSize = std::nullopt) {
    Bytes body;
    putVint(body, type);
    putVint(body, flags | (extra.empty() ? 0 : hasExtraArea) | (dataSize ? hasDataArea : 0));
    if (!extra.empty()) {
        putVint(body, extra.size());
    }
    if (dataSize) {
        putVint(body, *dataSize);
    }
    body += fields;
    body += extra;
    Bytes sized;
    putVint(sized, body.size());
    sized += body;
    Bytes block;
    putUint32(block, crc32Of(sized));
    return block + sized;
}

// The three values RAR 5 derives from a password: PBKDF2-HMAC-SHA256 with
// 2^log2 rounds gives the AES key; 16 and 32 further rounds continue the
// same sum into the checksum key and the password check value.
struct DerivedKeys {
    std::array<unsigned char, 32> key{};
    std::array<unsigned char, 8> check{};
};

DerivedKeys deriveKeys(const std::string& password, const Block16& salt, std::uint8_t log2) {
    std::array<unsigned char, 32> u{};
    std::array<unsigned char, 32> sum{};
    unsigned int length = 32;
    Bytes first(reinterpret_cast<const char*>(salt.data()), salt.size());
    first += std::string("\0\0\0\1", 4);
    HMAC(EVP_sha256(), password.data(), static_cast<int>(password.size()),
         reinterpret_cast<const unsigned char*>(first.data()), first.size(), u.data(), &length);
    sum = u;
    const std::uint64_t rounds[3] = {(std::uint64_t{1} << log2) - 1, 16, 16};
    std::array<std::array<unsigned char, 32>, 3> results{};
    for (int stage = 0; stage < 3; ++stage) {
        for (std::uint64_t i = 0; i < rounds[stage]; ++i) {
            HMAC(EVP_sha256(), password.data(), static_cast<int>(password.size()), u.data(), u.size(),
                 u.data(), &length);
            for (std::size_t k = 0; k < sum.size(); ++k) {
                sum[k] ^= u[k];
            }
        }
        results[stage] = sum;
    }
    DerivedKeys keys;
    keys.key = results[0];
    for (std::size_t i = 0; i < 32; ++i) {
        keys.check[i % 8] ^= results[2][i];
    }
    return keys;
}

// Check value field: the 8-byte password check and the first 4 bytes of its SHA-256.
Bytes checkValue(const DerivedKeys& keys) {
    Bytes out;
    putBytes(out, keys.check);
    std::array<unsigned char, 32> digest{};
    SHA256(keys.check.data(), keys.check.size(), digest.data());
    out.append(reinterpret_cast<const char*>(digest.data()), 4);
    return out;
}

// AES-256-CBC without padding of data zero-filled to a multiple of 16 bytes.
Bytes encrypt(const DerivedKeys& keys, const Block16& iv, Bytes data) {
    data.resize((data.size() + 15) / 16 * 16, '\0');
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                            EVP_CIPHER_CTX_free);
    Bytes out(data.size(), '\0');
    int written = 0;
    if (!context ||
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, keys.key.data(), iv.data()) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
        EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                          reinterpret_cast<const unsigned char*>(data.data()),
                          static_cast<int>(data.size())) != 1) {
        throw std::runtime_error("AES encryption failed");
    }
    return out;
}

} // namespace

std::vector<std::string> makeRar5Volumes(const std::vector<Rar5Entry>& entries, const Rar5Options& options) {
    const bool encrypted = !options.password.empty();
    const bool hiddenHeaders = encrypted && options.encryptHeaders;
    if (hiddenHeaders && options.volumeDataSize > 0) {
        throw std::invalid_argument("encrypted headers in volumes are not written");
    }
    const Block16 salt = randomBytes<16>();
    std::optional<DerivedKeys> keys;
    if (encrypted) {
        keys = deriveKeys(options.password, salt, options.kdfLog2);
    }

    std::vector<Bytes> volumes;
    std::size_t budget = 0; // file data the current volume may still take
    // With encrypted headers every block after the encryption header is
    // written as a fresh IV followed by the block encrypted under it.
    auto put = [&](const Bytes& block) {
        if (hiddenHeaders) {
            const Block16 iv = randomBytes<16>();
            putBytes(volumes.back(), iv);
            volumes.back() += encrypt(*keys, iv, block);
        } else {
            volumes.back() += block;
        }
    };
    auto startVolume = [&] {
        volumes.emplace_back(signature);
        budget = options.volumeDataSize;
        if (hiddenHeaders) {
            Bytes fields;
            putVint(fields, 0); // AES-256
            putVint(fields, passwordCheckPresent);
            fields.push_back(static_cast<char>(options.kdfLog2));
            putBytes(fields, salt);
            fields += checkValue(*keys);
            volumes.back() += headerBlock(encryptionHeader, 0, fields);
        }
        Bytes fields;
        if (options.volumeDataSize == 0) {
            putVint(fields, 0); // a single archive, not solid
        } else if (volumes.size() == 1) {
            putVint(fields, archiveIsVolume);
        } else {
            putVint(fields, archiveIsVolume | volumeNumberPresent);
            putVint(fields, volumes.size() - 1);
        }
        put(headerBlock(mainHeader, 0, fields));
    };
    auto endVolume = [&](bool last) {
        Bytes fields;
        putVint(fields, last ? 0 : notLastVolume);
        put(headerBlock(endHeader, 0, fields));
    };

    startVolume();
    for (const Rar5Entry& entry : entries) {
        Bytes extra;
        Bytes data = entry.directory ? Bytes{} : entry.data;
        if (encrypted && !entry.directory) {
            const Block16 iv = randomBytes<16>();
            Bytes record;
            putVint(record, extraFileEncryption);
            putVint(record, 0); // AES-256
            putVint(record, passwordCheckPresent);
            record.push_back(static_cast<char>(options.kdfLog2));
            putBytes(record, salt);
            putBytes(record, iv);
            record += checkValue(*keys);
            putVint(extra, record.size());
            extra += record;
            data = encrypt(*keys, iv, data);
        }
        // The data goes in parts, each behind its own copy of the header;
        // a part's CRC covers its packed bytes, the last part's the whole file.
        std::size_t done = 0;
        do {
            if (options.volumeDataSize > 0 && budget == 0 && done < data.size()) {
                endVolume(false);
                startVolume();
            }
            const std::size_t part =
                options.volumeDataSize == 0 ? data.size() : std::min(budget, data.size() - done);
            const bool before = done > 0;
            const bool after = done + part < data.size();
            const Bytes piece = data.substr(done, part);

            Bytes fields;
            putVint(fields, (entry.directory ? fileIsDirectory : 0) | fileHasUnixTime |
                                (entry.directory ? 0 : fileHasCrc));
            putVint(fields, entry.directory ? 0 : entry.data.size());
            putVint(fields, entry.directory ? 040755 : 0100644); // Unix mode
            putUint32(fields, entry.modified);
            if (!entry.directory) {
                putUint32(fields, after ? crc32Of(piece) : crc32Of(entry.data));
            }
            putVint(fields, 0); // compression: version 0, method 0 = stored
            putVint(fields, hostUnix);
            putVint(fields, entry.name.size());
            fields += entry.name;
            const std::uint64_t flags =
                (before ? dataFromPreviousVolume : 0) | (after ? dataInNextVolume : 0);
            put(headerBlock(fileHeader, flags, fields, extra,
                            entry.directory ? std::nullopt : std::optional<std::uint64_t>(piece.size())));
            volumes.back() += piece;
            done += part;
            budget -= std::min(budget, part);
        } while (done < data.size());
    }
    endVolume(true);
    return volumes;
}

std::string makeRar5(const std::vector<Rar5Entry>& entries, const Rar5Options& options) {
    Rar5Options single = options;
    single.volumeDataSize = 0;
    return makeRar5Volumes(entries, single).front();
}

} // namespace loomia::test
