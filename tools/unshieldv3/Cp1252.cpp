/*
 * Converts code page 1252 text to UTF-8 byte by byte: the 32 bytes from 0x80 are looked up in the
 * table and every other byte becomes the code point of the same value.
 */
#include "tools/unshieldv3/Cp1252.h"

#include "engine/text/Utf8.h"

#include <cstdint>

namespace loomia::tools {

namespace {

// 0x80 to 0x9F; the rest of the upper half equals Latin-1.
constexpr char16_t upperControls[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

} // namespace

std::string cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    // Each input byte yields at least one output byte, so this is the least the result needs.
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte >= 0x80 && byte < 0xA0) {
            appendUtf8(out, upperControls[byte - 0x80]);
        } else {
            appendUtf8(out, byte);
        }
    }
    return out;
}

} // namespace loomia::tools
