#pragma once

#include <cstddef>
#include <cstdint>

namespace loomia {

// The standard reflected CRC-32 (polynomial 0xEDB88320, initial value
// 0xFFFFFFFF, final complement, as in ZIP and PNG), computed incrementally.
// Content checksums are verified at copy speed, so this uses libdeflate's
// carry-less-multiply implementation rather than a byte-at-a-time table.
class Crc32 {
public:
    void update(const void* data, std::size_t length);
    std::uint32_t value() const { return value_; }

private:
    std::uint32_t value_ = 0; // kept conditioned, as libdeflate expects it
};

} // namespace loomia
