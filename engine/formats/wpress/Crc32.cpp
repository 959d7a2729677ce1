#include "engine/formats/wpress/Crc32.h"

#include <libdeflate.h>

namespace loomia {

void Crc32::update(const void* data, std::size_t length) {
    // libdeflate picks its implementation once, safely against concurrent
    // first use; its tables are fixed at build time.
    value_ = libdeflate_crc32(value_, data, length);
}

} // namespace loomia
