#include "engine/text/VisibleText.h"

#include <cstdint>
#include <cstdio>

namespace loomia {

namespace {

// The length of the character at text[i] that must be escaped, its code
// point in `code`; 0 for a character shown as it is.  Works on the bytes:
// text that is not valid UTF-8 is passed through unchanged around it.
std::size_t hiddenAt(std::string_view text, std::size_t i, LineBreaks lineBreaks, char32_t& code) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t first = byte(i);
    if (first < 0x20 || first == 0x7F) {
        if (lineBreaks == LineBreaks::kept && (first == '\n' || first == '\t')) {
            return 0;
        }
        code = first;
        return 1;
    }
    if (first == 0xC2 && i + 1 < text.size() && byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9F) {
        code = byte(i + 1); // C1: U+0080..U+009F
        return 2;
    }
    if (first == 0xD8 && i + 1 < text.size() && byte(i + 1) == 0x9C) {
        code = 0x061C; // ARABIC LETTER MARK
        return 2;
    }
    if (first == 0xE2 && i + 2 < text.size() && (byte(i + 1) == 0x80 || byte(i + 1) == 0x81)) {
        const char32_t candidate = 0x2000 + ((byte(i + 1) & 0x3F) << 6) + (byte(i + 2) & 0x3F);
        const bool bidi = candidate == 0x200E || candidate == 0x200F ||
                          (candidate >= 0x202A && candidate <= 0x202E) ||
                          (candidate >= 0x2066 && candidate <= 0x2069);
        if ((bidi || candidate == 0x2028 || candidate == 0x2029) && (byte(i + 2) & 0xC0) == 0x80) {
            code = candidate;
            return 3;
        }
    }
    return 0;
}

// Only bytes below 0x20, DEL and the lead bytes 0xC2, 0xD8 and 0xE2 can start
// such a character.
bool mayStartHidden(std::uint8_t byte) {
    return byte < 0x20 || byte == 0x7F || byte == 0xC2 || byte == 0xD8 || byte == 0xE2;
}

} // namespace

bool needsVisibleEscapes(std::string_view text, LineBreaks lineBreaks) {
    char32_t code = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (mayStartHidden(static_cast<std::uint8_t>(text[i])) && hiddenAt(text, i, lineBreaks, code) != 0) {
            return true;
        }
    }
    return false;
}

std::string visibleText(std::string_view text, LineBreaks lineBreaks) {
    std::string shown;
    shown.reserve(text.size());
    std::size_t copied = 0;
    char32_t code = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length =
            mayStartHidden(static_cast<std::uint8_t>(text[i])) ? hiddenAt(text, i, lineBreaks, code) : 0;
        if (length == 0) {
            ++i;
            continue;
        }
        shown.append(text.substr(copied, i - copied));
        char escape[16];
        std::snprintf(escape, sizeof escape, "<U+%04X>", static_cast<unsigned>(code));
        shown.append(escape);
        i += length;
        copied = i;
    }
    shown.append(text.substr(copied));
    return shown;
}

} // namespace loomia
