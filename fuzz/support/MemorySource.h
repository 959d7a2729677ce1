#pragma once

#include "ByteSource.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace loomia::fuzz {

// The input as the bottom layer of xip's stream of sources.
class MemorySource : public tools::xip::ByteSource {
public:
    MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t read(std::uint8_t* buffer, std::size_t size) override {
        const std::size_t step = std::min(size, size_ - position_);
        if (step > 0) {
            std::memcpy(buffer, data_ + position_, step);
        }
        position_ += step;
        return step;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// Reads a source to its end, as xip reads the rest of its payload.
inline void drain(tools::xip::ByteSource& source) {
    std::uint8_t buffer[65536];
    while (source.read(buffer, sizeof buffer) > 0) {
    }
}

} // namespace loomia::fuzz
