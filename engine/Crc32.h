#pragma once

#include <cstddef>
#include <cstdint>

namespace loomia {

// The standard reflected CRC-32 (polynomial 0xEDB88320, as in ZIP and PNG),
// computed incrementally.  Content checksums are verified at copy speed, so
// the update works on eight bytes per step.
class Crc32 {
public:
    void update(const void* data, std::size_t length);
    std::uint32_t value() const { return ~state_; }

private:
    std::uint32_t state_ = 0xFFFFFFFFu;
};

} // namespace loomia
