#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace loomia {

// One entry header of a WPRESS backup: a fixed block of text fields that
// precedes the entry's content.
struct WpressHeader {
    static constexpr std::size_t length = 4377;

    std::string name;                      // the file's name without folder
    std::optional<std::uint64_t> size;     // none when the size field is not a decimal number
    std::string prefix;                    // the folder, "." for the top level
    std::optional<std::uint32_t> checksum; // CRC-32 of the content, when the header carries one

    // Decodes a header block of exactly `length` bytes.
    static WpressHeader decode(std::string_view block);
    static bool isTerminator(std::string_view block);

    // Name present, without folder separators, and a readable size.
    bool isValid() const;
    // The prefix and the name joined, with backslashes turned into "/".
    std::string path() const;
};

// Absolute, climbing ("..") or drive / stream (":") paths may not be unpacked.
bool isUnsafeWpressPath(std::string_view path);

} // namespace loomia
