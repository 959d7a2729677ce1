#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace loomia::test {

// Builds WPRESS backups byte by byte, including malformed ones.
struct WpressItem {
    std::string name{};
    std::string prefix = ".";
    std::string content{};
    // The size field's text; by default the content's length.
    std::optional<std::string> sizeText{};
    // The checksum field's 8 raw bytes; by default the content's CRC-32 in
    // lower-case hexadecimal.
    std::optional<std::string> checksumField{};
};

// One 4,377-byte header block with the given field texts.
std::string wpressHeader(std::string_view name, std::string_view sizeText, std::string_view prefix,
                         std::string_view checksumField);
// Header and content of one entry.
std::string wpressEntry(const WpressItem& item);
// The all-zero block that ends a backup.
std::string wpressTerminator();
// CRC-32 of the bytes as 8 hexadecimal digits, computed independently of the
// engine (bit by bit), in lower case unless asked otherwise.
std::string crc32Hex(std::string_view bytes, bool upperCase = false);
std::uint32_t referenceCrc32(std::string_view bytes);

} // namespace loomia::test
