#include "engine/Crc32.h"

#include <zlib.h>

namespace loomia {

void Crc32::update(const void* data, std::size_t length) {
    // zlib's tables are fixed at build time, so concurrent first use is safe.
    value_ = static_cast<std::uint32_t>(crc32_z(value_, static_cast<const Bytef*>(data), length));
}

} // namespace loomia
