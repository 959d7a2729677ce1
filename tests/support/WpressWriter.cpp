/*
 * Builds WPRESS backup bytes for tests: fixed 4,377-byte header blocks with NUL-padded text
 * fields, each followed by the entry's content, and an all-zero block at the end. The default
 * checksum field comes from a plain bitwise CRC-32 computed here.
 */
#include "support/WpressWriter.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace loomia::test {

namespace {

void place(std::string& block, std::size_t offset, std::size_t length, std::string_view text) {
    // Too long throws; shorter text leaves the rest of the field NUL.
    if (text.size() > length) {
        throw std::invalid_argument("WPRESS field too long");
    }
    std::copy(text.begin(), text.end(), block.begin() + static_cast<std::ptrdiff_t>(offset));
}

} // namespace

std::string wpressHeader(std::string_view name, std::string_view sizeText, std::string_view prefix,
                         std::string_view checksumField) {
    // Field places: name 0-254, size 255-268, time 269-280, prefix 281-4368, checksum 4369-4376;
    // unused bytes stay NUL.
    std::string block(4377, '\0');
    place(block, 0, 255, name);
    place(block, 255, 14, sizeText);
    place(block, 269, 12, "1700000000");
    place(block, 281, 4088, prefix);
    place(block, 4369, 8, checksumField);
    return block;
}

std::string wpressEntry(const WpressItem& item) {
    const std::string size = item.sizeText.value_or(std::to_string(item.content.size()));
    const std::string checksum = item.checksumField ? *item.checksumField : crc32Hex(item.content);
    return wpressHeader(item.name, size, item.prefix, checksum) + item.content;
}

std::string wpressTerminator() {
    return std::string(4377, '\0');
}

std::uint32_t referenceCrc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) {
            // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is applied without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

std::string crc32Hex(std::string_view bytes, bool upperCase) {
    char text[9];
    // text holds the 8 digits and the terminating NUL.
    std::snprintf(text, sizeof text, upperCase ? "%08X" : "%08x", referenceCrc32(bytes));
    return text;
}

} // namespace loomia::test
