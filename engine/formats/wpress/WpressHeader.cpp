/*
 * Decodes one fixed-size WPRESS entry header into its fields and judges the result. decode cuts
 * the name, size, folder prefix and checksum out of the block at fixed offsets; text fields stop
 * at the first zero byte and are repaired to UTF-8 and trimmed. path joins prefix and name, and
 * isUnsafeWpressPath then screens that joined path.
 */
#include "engine/formats/wpress/WpressHeader.h"

#include "engine/text/Utf8.h"

#include <algorithm>
#include <charconv>

namespace loomia {

namespace {

struct Field {
    std::size_t offset;
    std::size_t length;
};

// The checksum ends at 4369 + 8 = 4377, the header's length; bytes 269 to 280 sit between the size
// and prefix fields unread.
constexpr Field nameField{0, 255};
constexpr Field sizeField{255, 14};
// Bytes 269 to 280 hold the modification time, which is not used.
constexpr Field prefixField{281, 4088};
constexpr Field checksumField{4369, 8};

std::string_view bytesOf(std::string_view block, Field field) {
    return block.substr(field.offset, field.length);
}

// Up to the first zero byte, repaired to UTF-8 and trimmed.
std::string textField(std::string_view block, Field field) {
    std::string_view bytes = bytesOf(block, field);
    // Without a zero byte find gives npos and the whole field is kept.
    bytes = bytes.substr(0, bytes.find('\0'));
    return std::string(trimWhitespace(repairUtf8(bytes)));
}

std::optional<std::uint64_t> decimal(std::string_view text) {
    // Digits only, so "1024" gives 1024 while "", "+5" or "12a" give none.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt; // beyond 64 bits
    }
    return value;
}

// All eight bytes must be hexadecimal digits; anything else (zeros, blanks,
// fewer digits) means the entry carries no checksum.
std::optional<std::uint32_t> expectedCrc(std::string_view block) {
    const std::string text = repairUtf8(bytesOf(block, checksumField));
    if (text.size() != checksumField.length || !std::all_of(text.begin(), text.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        })) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    // Eight hex digits fit 32 bits exactly, so even "FFFFFFFF" parses without overflow.
    std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return value;
}

} // namespace

WpressHeader WpressHeader::decode(std::string_view block) {
    WpressHeader header;
    header.name = textField(block, nameField);
    header.size = decimal(textField(block, sizeField));
    header.prefix = textField(block, prefixField);
    header.checksum = expectedCrc(block);
    return header;
}

bool WpressHeader::isTerminator(std::string_view block) {
    return std::all_of(block.begin(), block.end(), [](char c) { return c == '\0'; });
}

bool WpressHeader::isValid() const {
    // A name with a separator is refused, so folders come only from the prefix.
    return !name.empty() && name.find_first_of("/\\") == std::string::npos && size.has_value();
}

std::string WpressHeader::path() const {
    // Prefix "wp-content" and name "a.txt" give "wp-content/a.txt"; an empty or "." prefix leaves
    // the bare name.
    std::string joined = prefix.empty() || prefix == "." ? name : prefix + "/" + name;
    std::replace(joined.begin(), joined.end(), '\\', '/');
    return joined;
}

bool isUnsafeWpressPath(std::string_view path) {
    if (path.starts_with('/') || path.find(':') != std::string_view::npos) {
        return true;
    }
    std::size_t start = 0;
    // "<=" lets the part after the last "/" be checked too: "a/.." yields "a", then "..".
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (path.substr(start, end - start) == "..") {
            return true;
        }
        start = end + 1;
    }
    return false;
}

} // namespace loomia
