#include "engine/Crc32.h"

#include <array>
#include <bit>
#include <cstring>

namespace loomia {

namespace {

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

// Table 0 is the usual byte-wise table; table k advances a byte's remainder
// by k further zero bytes, so eight bytes can be folded in at once.
Tables buildTables() {
    Tables tables{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
        tables[0][byte] = crc;
    }
    for (std::size_t k = 1; k < tables.size(); ++k) {
        for (std::size_t byte = 0; byte < 256; ++byte) {
            const std::uint32_t previous = tables[k - 1][byte];
            tables[k][byte] = (previous >> 8) ^ tables[0][previous & 0xFFu];
        }
    }
    return tables;
}

// Built on first use; the initialisation of a function-local static is
// thread-safe, so concurrent first readers wait for one construction.
const Tables& tables() {
    static const Tables instance = buildTables();
    return instance;
}

std::uint32_t load32(const unsigned char* bytes) {
    std::uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    if constexpr (std::endian::native == std::endian::big) {
        value = __builtin_bswap32(value);
    }
    return value;
}

} // namespace

void Crc32::update(const void* data, std::size_t length) {
    const Tables& t = tables();
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::uint32_t crc = state_;
    while (length >= 8) {
        const std::uint32_t low = load32(bytes) ^ crc;
        const std::uint32_t high = load32(bytes + 4);
        crc = t[7][low & 0xFFu] ^ t[6][(low >> 8) & 0xFFu] ^ t[5][(low >> 16) & 0xFFu] ^ t[4][low >> 24] ^
              t[3][high & 0xFFu] ^ t[2][(high >> 8) & 0xFFu] ^ t[1][(high >> 16) & 0xFFu] ^ t[0][high >> 24];
        bytes += 8;
        length -= 8;
    }
    while (length > 0) {
        crc = (crc >> 8) ^ t[0][(crc ^ *bytes) & 0xFFu];
        ++bytes;
        --length;
    }
    state_ = crc;
}

} // namespace loomia
