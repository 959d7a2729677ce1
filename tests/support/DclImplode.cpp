#include "support/DclImplode.h"

#include <cstdint>

namespace loomia::test {

namespace {

// Bits go into each byte from the least significant end.
class BitWriter {
public:
    void put(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            current_ |= static_cast<std::uint8_t>(((value >> i) & 1u) << used_);
            if (++used_ == 8) {
                out_ += static_cast<char>(current_);
                current_ = 0;
                used_ = 0;
            }
        }
    }
    std::string finish() {
        if (used_ > 0) {
            out_ += static_cast<char>(current_);
        }
        return out_;
    }

private:
    std::string out_;
    std::uint8_t current_ = 0;
    int used_ = 0;
};

} // namespace

std::string dclImplodeLiterals(std::string_view data) {
    BitWriter bits;
    bits.put(0, 8); // literals are plain bytes, not Huffman coded
    bits.put(6, 8); // dictionary of 64 << 6 = 4096 bytes
    for (const char c : data) {
        bits.put(0, 1); // literal follows
        bits.put(static_cast<std::uint8_t>(c), 8);
    }
    // End of stream: a length/distance flag, then length symbol 15 (its
    // 7-bit code is all ones, stored inverted as zeros) with the extra-bits
    // value 255, i.e. the length 264 + 255 = 519 no real match can have.
    bits.put(1, 1);
    bits.put(0, 7);
    bits.put(0xFF, 8);
    return bits.finish();
}

} // namespace loomia::test
